#include "ContractWatch.h"

#include "SimContract.h"
#include "SimInstrument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace seiran::sim {

void PrintTo(ContractRule rule, std::ostream* os)
{
    *os << contractRuleName(rule);
}

} // namespace seiran::sim

namespace seiran::test {

namespace {

class ContractListener final : public ::testing::EmptyTestEventListener {
public:
    // Test-end events reach the listeners last-added first, so the failure added here is part of
    // the test's result before the printer reports it.
    void OnTestEnd(const ::testing::TestInfo&) override { failOnBreaches("during this test"); }

    static void failOnBreaches(const char* when)
    {
        const std::vector<std::string> breaches = sim::takeUnclaimedBreaches();
        if (breaches.empty())
            return;
        std::string text = "The simulated instrument saw breaches of its contract " + std::string(when) + ":";
        for (const std::string& b : breaches)
            text += "\n  " + b;
        ADD_FAILURE() << text;
    }
};

} // namespace

int contractWatchStatus(int status)
{
    // Breaches of a suite's own set-up or tear-down belong to no test.
    const std::vector<std::string> breaches = sim::takeUnclaimedBreaches();
    if (breaches.empty())
        return status;
    std::fprintf(stderr, "The simulated instrument saw breaches of its contract outside any test:\n");
    for (const std::string& b : breaches)
        std::fprintf(stderr, "  %s\n", b.c_str());
    return 1;
}

std::vector<sim::ContractRule> takeBreachRules(sim::SimInstrument& instrument)
{
    std::vector<sim::ContractRule> rules;
    for (const sim::ContractError& e : instrument.takeContractErrors())
        rules.push_back(e.rule);
    return rules;
}

void installContractWatch()
{
    sim::watchContractBreaches(true);
    sim::SimInstrument::setRecordingByDefault(true);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ContractListener);
}

} // namespace seiran::test

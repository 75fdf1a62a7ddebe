#include "ContractWatch.h"

#include "SimContract.h"
#include "SimInstrument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
#ifdef SEIRAN_CONTRACT_REPORT_ONLY
        std::fprintf(stderr, "%s\n", text.c_str());
#else
        ADD_FAILURE() << text;
#endif
    }
};

} // namespace

int contractWatchStatus(int status)
{
    // Breaches of a suite's own set-up or tear-down belong to no test.
    const std::vector<std::string> breaches = sim::takeUnclaimedBreaches();
    if (breaches.empty())
        return status;
#ifdef SEIRAN_CONTRACT_REPORT_ONLY
    for (const std::string& b : breaches)
        std::fprintf(stderr, "  %s\n", b.c_str());
    return status;
#endif
    std::fprintf(stderr, "The simulated instrument saw breaches of its contract outside any test:\n");
    for (const std::string& b : breaches)
        std::fprintf(stderr, "  %s\n", b.c_str());
    return 1;
}

void installContractWatch()
{
    sim::watchContractBreaches(true);
    sim::SimInstrument::setRecordingByDefault(true);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ContractListener);
}

} // namespace seiran::test

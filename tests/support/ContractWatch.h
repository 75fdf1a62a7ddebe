#pragma once

#include "SimContract.h"

#include <iosfwd>
#include <vector>

namespace seiran::sim {
class SimInstrument;
// Failure messages name the rule.
void PrintTo(ContractRule rule, std::ostream* os);
} // namespace seiran::sim

namespace seiran::test {

// Every test program watches the simulated instruments it makes: recording is on, and a test
// fails when an instrument saw a breach of the contract that the test did not take with
// SimInstrument::takeContractErrors() or takeBreachRules(). Call once, before RUN_ALL_TESTS.
void installContractWatch();
// The program's exit status: `status`, or 1 when breaches were left outside any test.
int contractWatchStatus(int status);

// Takes the breaches `instrument` saw so far and gives their rules in the order they were seen:
// a test that breaks the contract on purpose compares them with the ones it expects.
std::vector<sim::ContractRule> takeBreachRules(sim::SimInstrument& instrument);

} // namespace seiran::test

#pragma once

namespace seiran::test {

// Every test program watches the simulated instruments it makes: recording is on, and a test
// fails when an instrument saw a breach of the contract that the test did not take with
// SimInstrument::takeContractErrors(). Call once, before RUN_ALL_TESTS.
void installContractWatch();
// The program's exit status: `status`, or 1 when breaches were left outside any test.
int contractWatchStatus(int status);

} // namespace seiran::test

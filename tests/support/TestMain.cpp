// The main of the test programs: GoogleTest with the contract of the simulated instrument watched.

#include "ContractWatch.h"

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    ::testing::InitGoogleTest(&argc, argv);
    seiran::test::installContractWatch();
    return seiran::test::contractWatchStatus(RUN_ALL_TESTS());
}

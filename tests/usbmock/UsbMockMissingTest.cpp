/*
 * Reports the mock USB test as skipped because umockdev was not found.
 */
#include <gtest/gtest.h>

TEST(MockUsbPath, NeedsUmockdev)
{
    GTEST_SKIP() << "umockdev-1.0 (Debian: libumockdev-dev, umockdev) was not found when the build was configured";
}

// _NSGetExecutablePath over /proc/self/exe.

#include <gtest/gtest.h>

#include <mach-o/dyld.h>

#include <stdlib.h>

#include <climits>
#include <string>
#include <vector>

TEST(NSGetExecutablePathTest, AnswersTheRunningProgram)
{
    char buffer[PATH_MAX];
    uint32_t size = sizeof(buffer);
    ASSERT_EQ(_NSGetExecutablePath(buffer, &size), 0);
    // With a null buffer realpath allocates the result, hence the free below.
    char* resolved = realpath("/proc/self/exe", nullptr);
    ASSERT_NE(resolved, nullptr);
    EXPECT_STREQ(buffer, resolved);
    free(resolved);
    EXPECT_EQ(std::string(buffer).substr(std::string(buffer).rfind('/') + 1), "TestPlatform");
}

TEST(NSGetExecutablePathTest, TooSmallBufferTellsTheSizeNeeded)
{
    // A size of 0 fails with -1, and the call writes the number of bytes needed, terminator
    // included, into size.
    uint32_t size = 0;
    EXPECT_EQ(_NSGetExecutablePath(nullptr, &size), -1);
    ASSERT_GT(size, 1u);
    std::vector<char> buffer(size);
    // One byte less than needed still fails, and the call raises oneShort back to the full size.
    uint32_t oneShort = size - 1;
    EXPECT_EQ(_NSGetExecutablePath(buffer.data(), &oneShort), -1);
    EXPECT_EQ(oneShort, size);
    EXPECT_EQ(_NSGetExecutablePath(buffer.data(), &size), 0);
    EXPECT_EQ(std::string(buffer.data()).size() + 1, size);
    EXPECT_EQ(_NSGetExecutablePath(buffer.data(), nullptr), -1);
}

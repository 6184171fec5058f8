/*
 * Checks the Mach clock, sysctlbyname and the hooks by which tests steer both. The clock is either
 * real, counting monotonic nanoseconds with a timebase of 1/1, or driven by a scope object that
 * sets its start and timebase and moves only on request. Leaving the scope brings the real clock
 * back. The sysctl tests cover the size and value protocol, the error codes and the overrides,
 * which stay in force until they are cleared.
 */
#include <gtest/gtest.h>

#include <mach/mach_time.h>
#include <sys/sysctl.h>

#include <errno.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

#include "Darwin/DarwinTestHooks.h"

namespace {

TEST(MachTime, RealClockIsMonotonicNanoseconds)
{
    // A driven clock left over from another test would make every comparison below meaningless.
    ASSERT_FALSE(DarwinIsClockDriven());
    mach_timebase_info_data_t timebase{};
    ASSERT_EQ(KERN_SUCCESS, mach_timebase_info(&timebase));
    EXPECT_EQ(1u, timebase.numer);
    EXPECT_EQ(1u, timebase.denom);

    timespec before{};
    // The two Mach readings are enclosed by readings of the system's monotonic clock. The four
    // values can stand in order only if both clocks share origin and unit; equal neighbours are
    // allowed, as the clock may not tick between calls.
    clock_gettime(CLOCK_MONOTONIC, &before);
    const uint64_t first = mach_absolute_time();
    const uint64_t second = mach_absolute_time();
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &after);
    const auto ns = [](const timespec& t) { return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec); };
    EXPECT_LE(ns(before), first);
    EXPECT_LE(first, second);
    EXPECT_LE(second, ns(after));
}

TEST(MachTime, TimebaseRefusesNull)
{
    EXPECT_EQ(KERN_INVALID_ARGUMENT, mach_timebase_info(nullptr));
}

TEST(MachTime, DrivenClockMovesOnlyWhenTold)
{
    {
        DarwinDrivenClockScope clock(1000, 125, 3);
        EXPECT_TRUE(DarwinIsClockDriven());
        EXPECT_EQ(1000u, mach_absolute_time());
        // The second reading shows that asking for the time does not move a driven clock.
        EXPECT_EQ(1000u, mach_absolute_time());
        mach_timebase_info_data_t timebase{};
        ASSERT_EQ(KERN_SUCCESS, mach_timebase_info(&timebase));
        EXPECT_EQ(125u, timebase.numer);
        EXPECT_EQ(3u, timebase.denom);

        EXPECT_TRUE(DarwinAdvanceClock(24));
        EXPECT_EQ(1024u, mach_absolute_time());
        EXPECT_TRUE(DarwinSetClock(5000));
        EXPECT_EQ(5000u, mach_absolute_time());
        EXPECT_FALSE(DarwinSetClock(4999)) << "a monotonic clock never goes back";
        // The refused move has left the time where it was.
        EXPECT_EQ(5000u, mach_absolute_time());
    }
    EXPECT_FALSE(DarwinIsClockDriven());
    EXPECT_FALSE(DarwinAdvanceClock(1));
    // No real time lies beyond the largest value, so this refusal cannot be about going back:
    // without a scope the clock simply cannot be set.
    EXPECT_FALSE(DarwinSetClock(UINT64_MAX));
    mach_timebase_info_data_t timebase{};
    mach_timebase_info(&timebase);
    EXPECT_EQ(1u, timebase.numer);
    EXPECT_EQ(1u, timebase.denom);
}

TEST(MachTime, ObserversSeeEveryMove)
{
    struct SCounter
    {
        int calls = 0;
        uint64_t seen = 0;
        // Observers are a plain function plus a context pointer, and the same pair is needed to
        // remove one again.
        static void Observe(void* context)
        {
            auto* self = static_cast<SCounter*>(context);
            ++self->calls;
            // Reads the clock from inside the notification, which shows whether the new time is
            // already in place.
            self->seen = mach_absolute_time();
        }
    } counter;

    DarwinDrivenClockScope clock;
    DarwinAddClockObserver(&SCounter::Observe, &counter);
    DarwinAdvanceClock(10);
    DarwinSetClock(30);
    EXPECT_FALSE(DarwinSetClock(20));
    EXPECT_EQ(2, counter.calls) << "a refused move notifies nothing";
    EXPECT_EQ(30u, counter.seen) << "observers run after the move";
    // Removed while the counter still exists, since the hook holds its address. The advance that
    // follows must leave the count at 2.
    DarwinRemoveClockObserver(&SCounter::Observe, &counter);
    DarwinAdvanceClock(10);
    EXPECT_EQ(2, counter.calls);
}

TEST(Sysctl, LogicalCpuIsTheOnlineProcessorCount)
{
    int32_t count = 0;
    size_t length = sizeof count;
    // The length is the buffer's capacity on the way in and the number of bytes written on the way
    // out.
    ASSERT_EQ(0, sysctlbyname("hw.logicalcpu", &count, &length, nullptr, 0));
    EXPECT_EQ(sizeof count, length);
    EXPECT_EQ(sysconf(_SC_NPROCESSORS_ONLN), count);

    size_t sizeOnly = 0;
    // With no buffer only the size is answered, which lets a caller allocate before it reads.
    ASSERT_EQ(0, sysctlbyname("hw.logicalcpu", nullptr, &sizeOnly, nullptr, 0));
    EXPECT_EQ(sizeof(int32_t), sizeOnly);
}

TEST(Sysctl, FailuresSetErrno)
{
    int32_t value = 0;
    int64_t wide = 0;
    char small = 0;
    struct SCase
    {
        const char* name;
        void* oldp;
        size_t length;
        size_t* lengthPointer;
        void* newp;
        int error;
    };
    // Most rows point at this one variable, so the loop has to load it again from the row before
    // each call.
    size_t length = 0;
    const SCase cases[] = {
        {"hw.nosuchvalue", &value, sizeof value, &length, nullptr, ENOENT},
        {nullptr, &value, sizeof value, &length, nullptr, EINVAL},
        {"hw.logicalcpu", &value, sizeof value, nullptr, nullptr, EINVAL},
        {"hw.logicalcpu", &small, sizeof small, &length, nullptr, ENOMEM},
        {"hw.logicalcpu", &value, sizeof value, &length, &wide, EPERM},
    };
    for (const SCase& c : cases)
    {
        length = c.length;
        // Cleared so that an error code left by the row before cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(-1, sysctlbyname(c.name, c.oldp, c.lengthPointer, c.newp, c.newp ? sizeof wide : 0))
            << (c.name ? c.name : "(null)") << " errno " << c.error;
        EXPECT_EQ(c.error, errno);
    }
    EXPECT_EQ(0, small) << "a refused read writes nothing";
}

TEST(Sysctl, OverridesAnswerInsteadOfTheSystem)
{
    DarwinSysctlOverrideInt32("hw.logicalcpu", 3);
    int32_t count = 0;
    size_t length = sizeof count;
    EXPECT_EQ(0, sysctlbyname("hw.logicalcpu", &count, &length, nullptr, 0));
    EXPECT_EQ(3, count);

    // Replaces the value set above for the same name; from now on the call fails with this error.
    DarwinSysctlOverrideError("hw.logicalcpu", EIO);
    errno = 0;
    EXPECT_EQ(-1, sysctlbyname("hw.logicalcpu", &count, &length, nullptr, 0));
    EXPECT_EQ(EIO, errno);

    // Later tests in the process need the system's own answer again.
    DarwinSysctlClearOverrides();
    EXPECT_EQ(0, sysctlbyname("hw.logicalcpu", &count, &length, nullptr, 0));
    EXPECT_EQ(sysconf(_SC_NPROCESSORS_ONLN), count);
}

} // namespace

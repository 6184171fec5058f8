// Data providers: the release callback runs once, when the last reference goes, on that thread.
// This group starts threads.

#include <gtest/gtest.h>

#include "CGTestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace CGTest;

namespace {

// Makes small images over a data provider that borrows the test's pixel vector, and records when
// and on which thread its release callback runs. The images keep the provider alive after the test
// drops its own reference, so the callback waits for the last image. It reports through the
// Release passed as the info pointer, so that record and the vector must outlive the provider and
// its images.
struct Release
{
    // Atomic so that a callback wrongly run by two threads at once would still be counted twice.
    std::atomic<int> calls{0};
    std::atomic<const void*> data{nullptr};
    std::thread::id thread;
};

void OnRelease(void* info, const void* data, size_t)
{
    auto* release = static_cast<Release*>(info);
    // A plain member, written before the count goes up; the test that reads it joins the releasing
    // thread first.
    release->thread = std::this_thread::get_id();
    release->data = data;
    ++release->calls;
}

CGImageRef NewImageOver(CGDataProviderRef provider)
{
    Ref<CGColorSpaceRef> space(CGColorSpaceCreateDeviceRGB());
    // Two rows of 8 bytes need 16 bytes from the provider.
    return CGImageCreate(2, 2, 8, 32, 8, space, kCGBitmapByteOrder32Little | kCGImageAlphaPremultipliedFirst,
                         provider, nullptr, true, kCGRenderingIntentDefault);
}

TEST(CGDataProviderTest, CallbackRunsOnceWhenTheLastImageGoes)
{
    std::vector<unsigned char> pixels(16, 0);
    Release release;
    CGDataProviderRef provider = CGDataProviderCreateWithData(&release, pixels.data(), pixels.size(), OnRelease);
    CGImageRef first = NewImageOver(provider);
    CGImageRef second = NewImageOver(provider);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // From here on only the two images keep the provider alive.
    CGDataProviderRelease(provider);
    CGImageRelease(first);
    EXPECT_EQ(release.calls.load(), 0);
    CGImageRelease(second);
    EXPECT_EQ(release.calls.load(), 1);
    EXPECT_EQ(release.data.load(), pixels.data());
}

TEST(CGDataProviderTest, CallbackRunsOnTheThreadThatDropsTheLastReference)
{
    std::vector<unsigned char> pixels(16, 0);
    Release release;
    CGDataProviderRef provider = CGDataProviderCreateWithData(&release, pixels.data(), pixels.size(), OnRelease);
    CGImageRef first = NewImageOver(provider);
    CGImageRef second = NewImageOver(provider);
    CGDataProviderRelease(provider);
    CGImageRelease(first);
    std::thread::id other;
    std::thread t([&] {
        other = std::this_thread::get_id();
        CGImageRelease(second);
    });
    // Joining makes both other and release.thread readable here without a race.
    t.join();
    EXPECT_EQ(release.calls.load(), 1);
    EXPECT_EQ(release.thread, other);
}

TEST(CGDataProviderTest, ImagesReleasedConcurrentlyReleaseTheDataOnce)
{
    std::vector<unsigned char> pixels(16, 0);
    // Repeating gives a race in the reference count more chances to show. Each round has a Release
    // of its own, so its count starts at 0.
    for (int round = 0; round < 20; ++round)
    {
        Release release;
        CGDataProviderRef provider = CGDataProviderCreateWithData(&release, pixels.data(), pixels.size(), OnRelease);
        std::vector<CGImageRef> images;
        for (int i = 0; i < 4; ++i)
            images.push_back(NewImageOver(provider));
        // Dropped before the threads start, so the last reference always goes on one of them.
        CGDataProviderRelease(provider);
        std::vector<std::thread> threads;
        for (CGImageRef image : images)
            threads.emplace_back([image] { CGImageRelease(image); });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(release.calls.load(), 1);
    }
}

TEST(CGDataProviderTest, ImageRefusesAProviderTooSmall)
{
    // One byte short of the 16 the image needs.
    std::vector<unsigned char> pixels(15, 0);
    Release release;
    // Releasing the provider at the end of the test runs OnRelease, so release and pixels are
    // declared before it.
    Ref<CGDataProviderRef> provider(CGDataProviderCreateWithData(&release, pixels.data(), pixels.size(), OnRelease));
    EXPECT_EQ(NewImageOver(provider), nullptr);
}

} // namespace

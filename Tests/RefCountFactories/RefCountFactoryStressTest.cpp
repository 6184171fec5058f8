/*
 * Runs the curve factories under contention and checks the life of the values through one shared
 * record. Two writers replace values, the audio thread collects and reads them, and a sweeper
 * frees what has been replaced. The threads share the parameter lock, the factory list and the
 * done flag. The writers finish first, then done ends the other two loops, and the totals are read
 * after the factories are gone.
 */
#include <gtest/gtest.h>

#include "RefCountFactories/TrackedValues.h"
#include "Support/ListOf.h"
#include "Support/ParameterCollection.h"
#include "Vantry/DataModel/Objects/CCurveInfo.h"
#include "Vantry/DataModel/Plugin/TMTRefCountCaptureObjectFactories.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CThread.h"

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using RefCountTest::CAudioThreadScope;
using RefCountTest::CLifeRecord;
using RefCountTest::CTrackedCurve;
using Vantry::DataModel::Objects::CCurveInfo;
using Vantry::DataModel::Objects::IConstCurveInfo;

namespace {

using CCurveFactories = Vantry::Audio::Plugin::TMTRefCountCaptureObjectFactories<IConstCurveInfo, CCurveInfo>;
using CCurveFactory = CCurveFactories::Factory;

constexpr int kWritesPerWriter = 100000;
constexpr int kFactories = 4;

class RefCountFactoryStress : public ::testing::TestWithParam<bool>
{
};

// A simulated audio thread collecting in a loop, two writers and a sweeper, with or without
// the sweeper pinned as the release thread: every value made is destroyed exactly once, and
// none on the audio thread.
TEST_P(RefCountFactoryStress, EveryValueIsDestroyedOnceAndNeverOnTheAudioThread)
{
    const bool pinned = GetParam();
    CLifeRecord record;
    // A plain long is enough: the audio thread alone writes it, and it is read after that thread
    // was joined.
    long collections = 0;
    {
        Vantry::System::CCriticalSection parameterLock;
        const TestSupport::TNamedDescriptions<CCurveInfo, IConstCurveInfo> infos(kFactories, "input");
        CCurveFactories factories(infos.GetList(), &parameterLock);
        std::vector<CCurveFactory*> list;
        for (int i = 0; i < kFactories; ++i)
            list.push_back(&factories.GetFactory(i));
        TestSupport::TParameterCollection<CCurveFactory> collection(parameterLock, list);

        std::atomic<bool> done{false};
        // Holds back the audio thread and the writers until pinning is done; otherwise an early
        // write could sweep on a thread that is not the release thread.
        std::promise<void> sweeperReady;
        std::thread sweeper([&] {
            if (pinned)
            {
                for (CCurveFactory* pFactory : list)
                    pFactory->PinReleaseThread(Vantry::System::CThread::GetCurrentThreadHandle());
            }
            sweeperReady.set_value();
            while (!done)
            {
                for (CCurveFactory* pFactory : list)
                    pFactory->ReleaseUnusedValues();
                std::this_thread::yield();
            }
        });
        sweeperReady.get_future().wait();

        std::thread audio([&] {
            CAudioThreadScope scope;
            double sum = 0.0;
            while (!done)
            {
                if (collection.Collect())
                    ++collections;
                for (size_t i = 0; i < kFactories; ++i)
                {
                    // An item may be missing, so null is skipped; a held one is read without the
                    // lock while the writers go on replacing values.
                    if (const auto* pItem = collection.GetHeld(i))
                        sum += pItem->GetValue().GetValue(0.0);
                }
            }
            // The last references are given up inside the audio scope, so even this release must
            // not destroy a value.
            collection.Collect();
            collection.ReleaseAll();
            EXPECT_GE(sum, 0.0);
        });

        auto writer = [&](int first) {
            for (int i = 0; i < kWritesPerWriter; ++i)
            {
                // Both writers go round all four factories, so they compete for each of them.
                CCurveFactory& factory = *list[static_cast<size_t>(i % kFactories)];
                factory.SetValue(CTrackedCurve(first + i, record));
                // GetValue returns a new copy the caller must delete. As 1000 is a multiple of 4,
                // these reads fall on factory 0.
                if (i % 1000 == 0)
                    delete &factory.GetValue();
            }
        };
        std::thread writer1(writer, 0);
        std::thread writer2(writer, kWritesPerWriter);
        writer1.join();
        writer2.join();
        done = true;
        audio.join();
        sweeper.join();
        // The sweeper has ended, so a pin to it would leave no running thread allowed to sweep.
        for (CCurveFactory* pFactory : list)
            pFactory->UnpinReleaseThread();
        EXPECT_EQ(record.GetDestroyedOnAudioThread(), 0);
    }
    EXPECT_GT(collections, 0);
    EXPECT_EQ(record.GetLiveCount(), 0);
    EXPECT_EQ(record.GetMadeCount(), record.GetDestroyedCount());
    // Each write makes the temporary and the factory's copy: 2 writers × 100000 writes × 2 objects
    // = 400000. Copies from GetValue come on top.
    EXPECT_GE(record.GetMadeCount(), 4L * kWritesPerWriter);
}

INSTANTIATE_TEST_SUITE_P(ReleaseThread, RefCountFactoryStress, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Pinned" : "AnyThread"; });

} // namespace

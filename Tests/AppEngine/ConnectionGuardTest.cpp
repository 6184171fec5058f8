// Removal guards: each fires once, when the registry removes its id, in arming order; guards of
// several registries are armed and disarmed on their own threads at once.

#include "Vantry/AppEngine/CAppObjectsDictionary.h"
#include "Vantry/AppEngine/ConnectCommands.h"
#include "Vantry/Runtime/CDynamicObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Vantry::AppEngine::CAppObjectsDictionary;
using Vantry::AppEngine::CConnectionGuard;
using Vantry::Runtime::CDynamicObject;

TEST(ConnectionGuard, EachFiresOnceForItsOwnIdInArmingOrderUnlessDisarmed)
{
    CAppObjectsDictionary registry;
    for (const char* pId : {"a", "b", "c"})
        ASSERT_TRUE(registry.Add(pId, new CDynamicObject, true));
    std::vector<std::string> fired;
    // Declared ahead of the guards because the first undo captures it by reference, though it is
    // filled only after the second guard is armed. Being declared after the registry, it is also
    // destroyed before it.
    std::unique_ptr<CConnectionGuard> pLater;
    CConnectionGuard first(registry, "a", [&] {
        fired.push_back("a1");
        // This runs while "a" is being removed. The third guard has not had its turn yet, so
        // disarming it here keeps "a3" out of the list.
        pLater->Disconnect(); // an undo may disarm a guard of the same id
    });
    CConnectionGuard second(registry, "a", [&] { fired.push_back("a2"); });
    pLater = std::make_unique<CConnectionGuard>(registry, "a", [&] { fired.push_back("a3"); });
    CConnectionGuard other(registry, "b", [&] { fired.push_back("b"); });
    CConnectionGuard disarmed(registry, "c", [&] { fired.push_back("c"); });
    disarmed.Disconnect();

    registry.Remove("c");
    registry.Remove("a");
    EXPECT_EQ(fired, (std::vector<std::string>{"a1", "a2"}));
    // The id is back, but both guards were spent by the first removal, so the list stays at two
    // entries instead of growing to four.
    ASSERT_TRUE(registry.Add("a", new CDynamicObject, true));
    registry.Remove("a");
    EXPECT_EQ(fired.size(), 2u) << "a guard fires once";
    registry.Remove("b");
    EXPECT_EQ(fired.back(), "b");
}

TEST(ConnectionGuard, RegistriesOfSeveralThreadsArmAndDisarmAtOnce)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    constexpr int kGuards = 100;
    // Sized before a thread starts and never resized. Thread t increments element t alone, so the
    // counters need no lock.
    std::vector<int> firedPerThread(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &firedPerThread] {
            for (int round = 0; round < kRounds; ++round)
            {
                CAppObjectsDictionary registry;
                std::vector<std::unique_ptr<CConnectionGuard>> guards;
                for (int i = 0; i < kGuards; ++i)
                {
                    const std::string id = "p" + std::to_string(i);
                    registry.Add(id.c_str(), new CDynamicObject, true);
                    guards.push_back(std::make_unique<CConnectionGuard>(registry, id.c_str(),
                                                                        [&firedPerThread, t] { ++firedPerThread[t]; }));
                }
                // Half the objects go (their guards fire), the other half's guards are disarmed.
                for (int i = 0; i < kGuards; i += 2)
                    registry.Remove(("p" + std::to_string(i)).c_str());
                // The odd ids are still registered here, so their guards go while armed and before
                // the registry does. An undo run by this would push the count past 50 per round.
                guards.clear();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The even ids 0 to 98 make 50 removals per round, so 40 rounds give 2000 per thread.
    for (int fired : firedPerThread)
        EXPECT_EQ(fired, kRounds * kGuards / 2);
}

} // namespace

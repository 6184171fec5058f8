// The output hand-over of 12 curves as the audio thread runs it: refer each output to its
// thread-safe factory under the hand-over lock, then fire the changed ones, with a timer
// proxy (whose listeners only set flags) attached to every factory.

#include <benchmark/benchmark.h>

#include "Vantry/Containers/IConstVector.h"
#include "Vantry/DataModel/Objects/CCurveInfo.h"
#include "Vantry/DataModel/Plugin/TConstMTCaptureObjectFactories.h"
#include "Vantry/DataModel/TConstCaptureObjectTimerProxy.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/ITimerProvider.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using Vantry::DataModel::Objects::CCurveInfo;
using Vantry::DataModel::Objects::IConstCurveInfo;
using Vantry::Math::CConstantFunction;
using Vantry::Math::IFunction;
using CCurveFactories = Vantry::Audio::Plugin::TConstMTCaptureObjectFactories<IConstCurveInfo, CCurveInfo>;
using CCurveProxy = Vantry::DataModel::TConstCaptureObjectTimerProxy<const IFunction&, IConstCurveInfo>;

constexpr int kCount = 12;

// Presents borrowed objects as a constant vector. It holds pointers only, so the objects must
// outlive the list, and GetAt expects an index from 0 to GetCount() - 1.
template <class I>
class CListOf : public Vantry::Containers::IConstVector<I>
{
public:
    explicit CListOf(std::vector<const I*> items) : m_Items(std::move(items)) {}
    int GetCount() const override { return static_cast<int>(m_Items.size()); }
    const I& GetAt(int index) const override { return *m_Items[static_cast<size_t>(index)]; }

private:
    std::vector<const I*> m_Items;
};

// Timers that never tick: the proxies only register with it.
class CIdleTimers : public Vantry::System::ITimerProvider
{
public:
    void AddTimer(int, Vantry::Core::ICommand*) override {}
    void RemoveTimer(Vantry::Core::ICommand* pCommand, bool destroy) override
    {
        // AddTimer keeps nothing, so a command stays with its caller until it is removed with
        // destroy set. It then has to be deleted here or it would leak.
        if (destroy)
            delete pCommand;
    }
};

void BM_HandOverTwelveCurves(benchmark::State& state)
{
    std::vector<std::unique_ptr<CCurveInfo>> infos;
    // Two full sets of outputs, so that each round can refer every factory to another object than
    // the round before. Curve 3, for example, alternates between the constants 3 and 103.
    std::vector<std::unique_ptr<CConstantFunction>> outputs[2];
    std::vector<const IConstCurveInfo*> infoList;
    std::vector<const IFunction*> outputList;
    for (int i = 0; i < kCount; ++i)
    {
        infos.push_back(std::make_unique<CCurveInfo>(("curve" + std::to_string(i)).c_str()));
        outputs[0].push_back(std::make_unique<CConstantFunction>(i));
        outputs[1].push_back(std::make_unique<CConstantFunction>(100 + i));
        infoList.push_back(infos.back().get());
        outputList.push_back(outputs[0].back().get());
    }
    Vantry::System::CCriticalSection handOverLock;
    // Both lists are temporaries that end with this statement, while the infos and functions they
    // point to live on in the vectors above. The factories start on set 0.
    CCurveFactories factories(CListOf<IConstCurveInfo>(infoList), CListOf<IFunction>(outputList), &handOverLock);
    CIdleTimers timers;
    // Declared after the factories and the timers, so the proxies are destroyed first, while the
    // objects they were given still exist.
    std::vector<std::unique_ptr<CCurveProxy>> proxies;
    for (int i = 0; i < kCount; ++i)
        proxies.push_back(std::make_unique<CCurveProxy>(&factories.GetAt(i), &timers));

    int which = 0;
    for (auto _ : state)
    {
        // Flips between 1 and 0. The first round picks set 1, so it already differs from the set
        // the factories were built with.
        which ^= 1;
        // The audio thread must not wait for the lock, so a failed try skips the whole round, both
        // the referring and the firing.
        if (handOverLock.TryLock())
        {
            for (int i = 0; i < kCount; ++i)
                factories.GetFactory(i).Refer(*outputs[which][static_cast<size_t>(i)]);
            // The lock is released before the firing, so listeners do not run under it and it is
            // held only for the 12 Refer calls.
            handOverLock.Unlock();
            for (int i = 0; i < kCount; ++i)
                benchmark::DoNotOptimize(factories.GetFactory(i).NotifyIfChanged());
        }
    }
}
BENCHMARK(BM_HandOverTwelveCurves);

} // namespace

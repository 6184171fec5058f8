#pragma once

// One plug-in instance over the product's analyser, fed a sine on both channels; the
// analyser's worker is run by hand after every block.

#include "PluginInternalsTestSupport.h"
#include "Support/AudioBlockTestSupport.h"

#include "PluginsFilters/CMorlinMulti.h"
#include "Vantry/Math/IFunction.h"
#include "Vantry/System/CWorkerThreadsPool.h"

#include <cstring>

namespace PluginInternalsTest {

struct SAnalyserSine
{
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 512;
    static constexpr double kFrequency = 1000.0;
    // The analyser's default frame of 2048 points.
    static constexpr double kBinWidth = kRate / 2048.0;

    // Connected and initialised; the adapter's params start at their defaults.
    SAnalyserSine()
        : pAnalyser(new PluginsFilters::CMorlinMulti(&pool))
        , instance({}, {}, "AU", true, [this](CAudioPluginSetup& setup) {
            delete setup.dsp;
            setup.dsp = pAnalyser;
        })
    {
        instance.pFilter = nullptr;
        for (int i = 0; i < instance.inputs.GetCount(); ++i)
            instance.inputs.GetVector()[i].SetValue(instance.inputs.GetAt(i).GetInfo().GetDefault());
        instance.Connect();
        instance.pInternals->Initialize(HostSetup(kBlock), kRate);
    }

    CAudioPluginInternalsBase& Internals() { return *instance.pInternals; }

    // Two seconds of the sine, then one more block that hands the outputs over.
    void Feed()
    {
        TestSupport::CTestBlock block(2, kBlock);
        long long position = 0;
        for (int b = 0; b < static_cast<int>(2 * kRate) / kBlock; ++b)
        {
            block.FillSine(0, kFrequency, kRate, 1.0, position);
            block.FillSine(1, kFrequency, kRate, 1.0, position);
            position += kBlock;
            RunBlock(Internals(), kBlock, &block.Get());
            pAnalyser->GetCore().RunIfPending();
        }
        RunBlock(Internals(), kBlock, &block.Get());
    }

    // The index of the output curve of that name, -1 when there is none.
    int FindOutputCurve(const char* pName)
    {
        auto& curves = Internals().GetOutputCurves();
        for (int i = 0; i < curves.GetCount(); ++i)
            if (std::strcmp(curves.GetAt(i).GetInfo().GetName(), pName) == 0)
                return i;
        return -1;
    }

    // The frequency of the curve's highest level below 20 kHz, in quarter bins, and that level.
    static void FindPeak(const Vantry::Math::IFunction& curve, double& frequency, double& level)
    {
        frequency = 0.0;
        level = -1e300;
        for (double x = kBinWidth; x < 20000.0; x += kBinWidth / 4)
        {
            const double value = curve.GetValue(x);
            if (value > level)
            {
                level = value;
                frequency = x;
            }
        }
    }

    DarwinDrivenClockScope clock;
    Vantry::System::CWorkerThreadsPool pool{0, 0.5f};
    // Owned by the internals.
    PluginsFilters::CMorlinMulti* pAnalyser;
    SInstance instance;
};

} // namespace PluginInternalsTest

#pragma once

// A prepared analyser filter whose block step runs only when the test asks (a pool without
// threads), fed with sines or silence in blocks.

#include "PluginsFilters/CMorlinMulti.h"
#include "Support/AudioBlockTestSupport.h"

#include "Vantry/Audio/DSP/FilterProperties.h"
#include "Vantry/System/CWorkerThreadsPool.h"

#include <memory>

namespace MorlinMultiTestSupport {

using PluginsFilters::CMorlinMulti;
using namespace Vantry::Audio::DSP;

// 44 × 48000 / 2048: the centre of bin 44 at Precision 7 and 48 kHz.
constexpr double kBinCentre = 1031.25;
// The level of a full-scale sine at a bin centre, in dB of power.
constexpr double kFullScaleLevel = -6.0206;

struct SFixture
{
    explicit SFixture(double sampleRate = 48000.0, int blockLength = 512)
        : block(2, blockLength)
    {
        Prepare(sampleRate, blockLength);
    }

    void Prepare(double sampleRate, int maxBlock)
    {
        ProcessingSetup setup;
        setup.applyDefaults = true;
        setup.maxBlockSize = maxBlock;
        filter.Prepare(setup, sampleRate);
        fs = sampleRate;
    }

    // Hands a change of the given params to the filter as the plug-in core does outside blocks.
    void SetParams(std::initializer_list<std::pair<int, double>> values)
    {
        CFilterProperties set;
        set.ResizeToFilter(filter);
        for (const auto& [index, value] : values) {
            set.GetParams().SetAt(index, value);
            set.GetChangeFlags(kFilterParams).GetAt(index).SetDirty();
        }
        filter.OnParamsChanged(set);
    }

    // Runs the block step if it was scheduled.
    void Step() { filter.GetCore().RunIfPending(); }

    // Feeds blocks of the left and right amplitudes of a sine at the frequency, stepping after
    // each block.
    void FeedSine(int blocks, double left, double right, double frequency = kBinCentre)
    {
        for (int b = 0; b < blocks; ++b) {
            block.FillSine(0, frequency, fs, left, position);
            block.FillSine(1, frequency, fs, right, position);
            position += block.GetLength();
            filter.Process(block.Get());
            Step();
        }
    }

    // Steps, collects and answers curve i at x.
    double Collect(int curve, double x = kBinCentre)
    {
        Step();
        filter.UpdateOutputs();
        return Read(curve, x);
    }

    double Read(int curve, double x = kBinCentre) const
    {
        return filter.GetOutputCurveValues().GetAt(curve).GetValue(x);
    }

    Vantry::System::CWorkerThreadsPool pool {0, 0.5f};
    CMorlinMulti filter {&pool};
    TestSupport::CTestBlock block;
    double fs = 0.0;
    long long position = 0;
};

} // namespace MorlinMultiTestSupport

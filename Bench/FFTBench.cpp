#include <benchmark/benchmark.h>

#include <fftw3.h>
#include <kiss_fftr.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Bench/BenchSupport.h"
#include "Vantry/Audio/DSP/RealFFTVariants.h"
#include "Vantry/Audio/DSP/TFFT.h"
#include "Vantry/Audio/DSP/TFFTAnalyzer.h"

// Forward real transforms of N noise samples (items are transforms). RealFFT works in place,
// so each pass first copies the input into its buffer; FFTW runs the same way (in-place
// r2c) and also out of place, its fastest form, which needs no copy. KissFFT (float, the
// only build the system ships) runs out of place.

namespace {

using Vantry::Audio::DSP::TFFT;

std::vector<double> Noise(int n)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& v : x)
        v = dist(rng);
    return x;
}

void SetItems(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["N"] = static_cast<double>(state.range(0));
}

void BM_RealFFT(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> input = Noise(n);
    std::vector<double> a(input);
    TFFT fft;
    fft.SetCount(n);
    fft.Transform(1, a.data());
    for (auto _ : state)
    {
        std::memcpy(a.data(), input.data(), sizeof(double) * input.size());
        fft.Transform(1, a.data());
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    SetItems(state);
}

// One build of RealFFT, forced, the same way (RealFFT itself runs the widest one).
void BM_RealFFTBuild(benchmark::State& state, Vantry::Audio::DSP::FFTVariants::RealFFTFunction (*build)())
{
    const auto transform = build();
    if (transform == nullptr)
    {
        state.SkipWithError("not built for this processor");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> input = Noise(n);
    std::vector<double> a(input);
    TFFT fft;
    fft.SetCount(n);
    transform(n, 1, a.data(), fft.GetIp(), fft.GetW());
    for (auto _ : state)
    {
        std::memcpy(a.data(), input.data(), sizeof(double) * input.size());
        transform(n, 1, a.data(), fft.GetIp(), fft.GetW());
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    SetItems(state);
}

Vantry::Audio::DSP::FFTVariants::RealFFTFunction PortableBuild()
{
    return &Vantry::Audio::DSP::FFTVariants::Portable;
}

void BM_FFTWInPlace(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> input = Noise(n);
    double* a = fftw_alloc_real(static_cast<std::size_t>(n + 2));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, a, reinterpret_cast<fftw_complex*>(a), FFTW_MEASURE);
    for (auto _ : state)
    {
        std::memcpy(a, input.data(), sizeof(double) * input.size());
        fftw_execute(plan);
        benchmark::DoNotOptimize(a);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(a);
    SetItems(state);
}

void BM_FFTWOutOfPlace(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> input = Noise(n);
    double* in = fftw_alloc_real(static_cast<std::size_t>(n));
    fftw_complex* out = fftw_alloc_complex(static_cast<std::size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    std::memcpy(in, input.data(), sizeof(double) * input.size());
    for (auto _ : state)
    {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
    SetItems(state);
}

void BM_KissFFTReal(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> noise = Noise(n);
    std::vector<kiss_fft_scalar> input(noise.begin(), noise.end());
    std::vector<kiss_fft_cpx> out(static_cast<std::size_t>(n / 2 + 1));
    kiss_fftr_cfg config = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    for (auto _ : state)
    {
        kiss_fftr(config, input.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    kiss_fftr_free(config);
    SetItems(state);
}

using CAnalyzer = Vantry::Audio::DSP::TFFTAnalyzer<float, double, Vantry::Core::CDoubleSplineLookupTable>;

// The analyser as the filter configures it at its defaults.
void ConfigureAnalyzer(CAnalyzer& analyzer, int n, int frames, double fs)
{
    analyzer.SetFloor(-300.0);
    analyzer.Configure(n, frames, fs, 0.0, fs * 0.3, 22000.0);
    analyzer.SetAbsoluteThreshold(1e-30);
    analyzer.SetRelativeThreshold(0.2);
    analyzer.SetSlope(3.0 * 0.33219280948873625);
    analyzer.SetPeakDecay(20.0 / fs);
}

// The analyser as the filter drives it at 48 kHz: every sample through AddSample and one
// UpdateSpectra per block of 512 (items are samples; xRealTime is the multiple of real time).
void BM_AnalyzerThroughput(benchmark::State& state)
{
    constexpr int kBlock = 512;
    constexpr double kFs = 48000.0;
    const int n = static_cast<int>(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    CAnalyzer analyzer;
    ConfigureAnalyzer(analyzer, n, frames, kFs);
    const std::vector<double> noise = Noise(kBlock);
    const std::vector<float> block(noise.begin(), noise.end());
    for (auto _ : state)
    {
        for (const float x : block)
            analyzer.AddSample(x);
        benchmark::DoNotOptimize(analyzer.UpdateSpectra());
    }
    const double samples = static_cast<double>(state.iterations()) * kBlock;
    state.SetItemsProcessed(static_cast<std::int64_t>(samples));
    state.counters["xRealTime"] = benchmark::Counter(samples / kFs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalyzerThroughput)->Args({2048, 1})->Args({32768, 15});

// The analyser's cost per completed frame against FFTW's in-place transform of the same size,
// in one run and on CPU time: blocks of 512 fed with AddSamples and one UpdateSpectra per
// block, as the filter drives it; then as many FFTW transforms (copy and execute) as frames
// completed. Counters: analyser_frame_us, fftw_us and their ratio.
void BM_AnalyzerFrameVsFFTW(benchmark::State& state)
{
    constexpr int kBlock = 512;
    constexpr double kFs = 48000.0;
    const int n = static_cast<int>(state.range(0));
    const int frames = static_cast<int>(state.range(1));
    CAnalyzer analyzer;
    ConfigureAnalyzer(analyzer, n, frames, kFs);
    const std::vector<double> noise = Noise(n);
    std::vector<float> samples(noise.begin(), noise.end());
    const std::uint64_t transforms0 = analyzer.GetTransformCount();
    int offset = 0;
    const double analyser0 = BenchSupport::ThreadCpuSeconds();
    for (auto _ : state)
    {
        analyzer.AddSamples(samples.data() + offset, kBlock);
        offset = (offset + kBlock) % (n > kBlock ? n - kBlock : 1);
        benchmark::DoNotOptimize(analyzer.UpdateSpectra());
    }
    const double analyserSeconds = BenchSupport::ThreadCpuSeconds() - analyser0;
    const auto transforms = static_cast<long long>(analyzer.GetTransformCount() - transforms0);

    double* a = fftw_alloc_real(static_cast<std::size_t>(n + 2));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, a, reinterpret_cast<fftw_complex*>(a), FFTW_MEASURE);
    const long long runs = transforms > 100 ? transforms : 100;
    const double fftw0 = BenchSupport::ThreadCpuSeconds();
    for (long long i = 0; i < runs; ++i)
    {
        std::memcpy(a, noise.data(), sizeof(double) * noise.size());
        fftw_execute(plan);
        benchmark::DoNotOptimize(a);
        benchmark::ClobberMemory();
    }
    const double fftwSeconds = BenchSupport::ThreadCpuSeconds() - fftw0;
    fftw_destroy_plan(plan);
    fftw_free(a);

    const double frameMicros = transforms > 0 ? analyserSeconds * 1e6 / static_cast<double>(transforms) : 0.0;
    const double fftwMicros = fftwSeconds * 1e6 / static_cast<double>(runs);
    state.counters["analyser_frame_us"] = frameMicros;
    state.counters["fftw_us"] = fftwMicros;
    state.counters["ratio"] = fftwMicros > 0.0 ? frameMicros / fftwMicros : 0.0;
}
BENCHMARK(BM_AnalyzerFrameVsFFTW)->Args({1024, 1})->Args({2048, 1})->Args({32768, 15})->Unit(benchmark::kMicrosecond);

// RealFFT against FFTW's in-place transform in one run, each timed over batches of transforms
// (at least 64 Ki samples a batch, so that a transform of 0.3 µs is not timed alone), the two
// alternating batch by batch on the same buffers. Counters: realfft_us, fftw_us per transform
// and their ratio.
void BM_RealFFTVsFFTWBatch(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int batch = n >= 65536 ? 1 : 65536 / n;
    const std::vector<double> input = Noise(n);
    std::vector<double> a(input);
    TFFT fft;
    fft.SetCount(n);
    double* b = fftw_alloc_real(static_cast<std::size_t>(n + 2));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, b, reinterpret_cast<fftw_complex*>(b), FFTW_MEASURE);
    double realSeconds = 0.0, fftwSeconds = 0.0;
    for (auto _ : state)
    {
        const double t0 = BenchSupport::ThreadCpuSeconds();
        for (int i = 0; i < batch; ++i)
        {
            std::memcpy(a.data(), input.data(), sizeof(double) * input.size());
            fft.Transform(1, a.data());
            benchmark::DoNotOptimize(a.data());
            benchmark::ClobberMemory();
        }
        const double t1 = BenchSupport::ThreadCpuSeconds();
        for (int i = 0; i < batch; ++i)
        {
            std::memcpy(b, input.data(), sizeof(double) * input.size());
            fftw_execute(plan);
            benchmark::DoNotOptimize(b);
            benchmark::ClobberMemory();
        }
        realSeconds += t1 - t0;
        fftwSeconds += BenchSupport::ThreadCpuSeconds() - t1;
    }
    fftw_destroy_plan(plan);
    fftw_free(b);
    const double transforms = static_cast<double>(state.iterations()) * batch;
    state.counters["realfft_us"] = realSeconds * 1e6 / transforms;
    state.counters["fftw_us"] = fftwSeconds * 1e6 / transforms;
    state.counters["ratio"] = fftwSeconds > 0.0 ? realSeconds / fftwSeconds : 0.0;
}
BENCHMARK(BM_RealFFTVsFFTWBatch)->RangeMultiplier(2)->Range(64, 32768)->Unit(benchmark::kMicrosecond);

#define FFT_SIZES Arg(256)->Arg(2048)->Arg(8192)->Arg(32768)
BENCHMARK(BM_RealFFT)->FFT_SIZES;
BENCHMARK_CAPTURE(BM_RealFFTBuild, Portable, &PortableBuild)->FFT_SIZES;
BENCHMARK_CAPTURE(BM_RealFFTBuild, Avx2, &Vantry::Audio::DSP::FFTVariants::Avx2)->FFT_SIZES;
BENCHMARK_CAPTURE(BM_RealFFTBuild, Avx512, &Vantry::Audio::DSP::FFTVariants::Avx512)->FFT_SIZES;
BENCHMARK(BM_FFTWInPlace)->FFT_SIZES;
BENCHMARK(BM_FFTWOutOfPlace)->FFT_SIZES;
BENCHMARK(BM_KissFFTReal)->FFT_SIZES;

} // namespace

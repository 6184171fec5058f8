#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TIConstValue.h"
#include "Vantry/Graphics/CBitmap.h"
#include "Vantry/Graphics/CFont.h"
#include "Vantry/Graphics/CTextDrawer.h"
#include "Vantry/Graphics/Fonts.h"

// Measuring text without a surface (a 2 x 2 bitmap and a surface per call) against measuring on a
// kept surface; a label whose text changes at every frame (text change, auto-size, draw); the
// abbreviation of 200-byte labels, alone and as the abbreviate fit mode of a drawer.

namespace {

using namespace Vantry::Graphics;

struct STextValue : Vantry::Core::TIConstValue<const char*>
{
    const char* GetValue() const override { return text.c_str(); }
    Vantry::Core::IEventProvider& GetValueChangedEvent() const override { return event; }
    void Set(std::string value)
    {
        text = std::move(value);
        event.Notify();
    }
    std::string text;
    mutable Vantry::Core::CEventProvider event;
};

std::unique_ptr<CFont> LabelFont()
{
    CFontDescription description;
    description.SetFace("DejaVu Sans");
    description.SetSize(11, kFontSizeCharacter);
    return std::make_unique<CFont>(description);
}

// 200 bytes of words, as a long parameter label.
std::string LongLabel()
{
    std::string label;
    const char* words[] = {"Frequency", "Range", "Low-cut", "(Hz)", "Threshold", "Release", "Sidechain", "Gain"};
    for (int i = 0; label.size() < 200; ++i)
    {
        if (!label.empty())
            label += ' ';
        label += words[i % 8];
    }
    label.resize(200);
    return label;
}

void MeasureWithoutSurface(benchmark::State& state)
{
    auto pFont = LabelFont();
    for (auto _ : state)
        benchmark::DoNotOptimize(MeasureText("-12.5 dB", pFont.get(), nullptr));
}
BENCHMARK(MeasureWithoutSurface);

void MeasureOnAKeptSurface(benchmark::State& state)
{
    auto pFont = LabelFont();
    CDIBBitmap bitmap(Vantry::Core::C2DSize(2, 2), 32);
    std::unique_ptr<IDrawSurface> pSurface(bitmap.CreateDrawSurface());
    for (auto _ : state)
        benchmark::DoNotOptimize(MeasureText("-12.5 dB", pFont.get(), pSurface.get()));
}
BENCHMARK(MeasureOnAKeptSurface);

// One frame of a value display refreshed at 50 Hz: new text, auto-size, draw.
void ChangingLabelFrame(benchmark::State& state)
{
    auto pFont = LabelFont();
    STextValue value;
    value.Set("0.0 dB");
    CTextDrawer drawer(&value);
    drawer.SetFont(*pFont);
    CDIBBitmap bitmap(Vantry::Core::C2DSize(120, 24), 32);
    std::unique_ptr<IDrawSurface> pSurface(bitmap.CreateDrawSurface());
    int frame = 0;
    for (auto _ : state)
    {
        value.Set(std::to_string(-60.0 + (frame++ % 600) * 0.1) + " dB");
        drawer.Draw(*pSurface);
    }
}
BENCHMARK(ChangingLabelFrame);

void AbbreviateLongLabel(benchmark::State& state)
{
    const Vantry::Core::CCharString label(LongLabel().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(AbbreviateText(label, 40));
}
BENCHMARK(AbbreviateLongLabel);

void AbbreviateFitModeDraw(benchmark::State& state)
{
    auto pFont = LabelFont();
    STextValue value;
    value.Set(LongLabel());
    CTextDrawer drawer(&value);
    drawer.SetFont(*pFont);
    drawer.SetAutoSize(false);
    drawer.SetSize(Vantry::Core::C2DSize(120, 20));
    drawer.SetFitMode(static_cast<EFitTextMode>(state.range(0)));
    CDIBBitmap bitmap(Vantry::Core::C2DSize(120, 20), 32);
    std::unique_ptr<IDrawSurface> pSurface(bitmap.CreateDrawSurface());
    for (auto _ : state)
        drawer.Draw(*pSurface);
}
BENCHMARK(AbbreviateFitModeDraw)->Arg(kFitTruncate)->Arg(kFitEllipsis)->Arg(kFitAbbreviate);

} // namespace

/*
 * Keeps the recent past of a curve as a ring of pixel columns (rows when vertical) and draws it
 * with the newest step at the right or lower edge. While running, a tick turns the elapsed time
 * into a number of steps, samples the curve once and fills those steps by interpolating from the
 * previous snapshot. Drawing does not sample the curve: it stretches the ring in two pieces, split
 * after m_Position, the newest step. Ring, grid size and history must agree, so OnTick and Draw
 * both call UpdateGrid before using them.
 */
#include "Vantry/DataModel/GUIWidgets/CGUICurveOverTimeColorMapDrawer.h"

#include "Vantry/DataModel/GUIWidgets/ColorMapPixels.h"
#include "Vantry/Graphics/DrawOperations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vantry::DataModel::GUIWidgets {

namespace {

// index mod count in [0, count).
std::int64_t Wrap(std::int64_t index, std::int64_t count)
{
    // The remainder takes the sign of index, so -1 % 100 is -1 and becomes 99.
    const std::int64_t r = index % count;
    return r < 0 ? r + count : r;
}

// The steps due: (elapsed - consumed) / duration x steps + 0.5, truncated; kept far inside 64 bits.
std::int64_t DueSteps(double elapsedMs, double consumedMs, int durationMs, int timeSteps)
{
    const double due = (elapsedMs - consumedMs) / durationMs * timeSteps + 0.5;
    // std::clamp would let a not-a-number through, and converting it to an integer is undefined.
    if (std::isnan(due))
        return 0;
    // The bound also leaves room for the caller to add the ring position without overflow.
    constexpr double kLimit = 4.0e18;
    return static_cast<std::int64_t>(std::clamp(due, -kLimit, kLimit));
}

} // namespace

CGUICurveOverTimeColorMapDrawer::CGUICurveOverTimeColorMapDrawer(Controls::ICurveViewer& viewer)
    : m_Viewer(viewer), m_pRing(std::make_unique<Graphics::CDIBBitmap>(Core::C2DSize(0, 0), 32))
{
    GetSizeEvent().AddListener(&m_ExtraPixelsForwarder);
    m_Viewer.GetZoomChangedEvent().AddListener(&m_ExtraPixelsForwarder);
    m_Viewer.GetChangedEvent().AddListener(&m_CurveChangedCommand);
    Restart();
}

CGUICurveOverTimeColorMapDrawer::~CGUICurveOverTimeColorMapDrawer()
{
    GetSizeEvent().RemoveAllListeners(&m_ExtraPixelsForwarder);
    m_Viewer.GetZoomChangedEvent().RemoveAllListeners(&m_ExtraPixelsForwarder);
    m_Viewer.GetChangedEvent().RemoveAllListeners(&m_CurveChangedCommand);
}

void CGUICurveOverTimeColorMapDrawer::OnExtraPixelsChanged()
{
    m_ExtraPixelsChangedEvent.Notify();
}

bool CGUICurveOverTimeColorMapDrawer::SetOpacity(double alpha)
{
    m_dOpacity = alpha;
    return true;
}

// Steps already in the ring keep their pixels; a new colour shows only in steps written
// afterwards.
void CGUICurveOverTimeColorMapDrawer::SetLowColor(const Graphics::RGBColor& color)
{
    if (color == m_LowColor)
        return;
    m_LowColor = color;
    Graphics::RgbToHsv(m_Colors, color);
    m_ChangeEvent.Notify();
}

void CGUICurveOverTimeColorMapDrawer::SetHighColor(const Graphics::RGBColor& color)
{
    if (color == m_HighColor)
        return;
    m_HighColor = color;
    Graphics::RgbToHsvEnd(m_Colors, color);
    m_ChangeEvent.Notify();
}

void CGUICurveOverTimeColorMapDrawer::SetSampleRate(float rate)
{
    // Compared as a float: a not-a-number rate is stored once, then equal to nothing.
    if (m_SampleRate == rate || (std::isnan(m_SampleRate) && std::isnan(rate)))
        return;
    m_SampleRate = rate;
    m_ChangeEvent.Notify();
}

void CGUICurveOverTimeColorMapDrawer::SetAntiAlias(bool antiAlias)
{
    if (m_bAntiAlias == antiAlias)
        return;
    m_bAntiAlias = antiAlias;
    m_ChangeEvent.Notify();
}

void CGUICurveOverTimeColorMapDrawer::SetOrientation(int orientation)
{
    if (m_Orientation == orientation)
        return;
    m_Orientation = orientation;
    Restart();
    RaiseRedraw();
}

void CGUICurveOverTimeColorMapDrawer::SetDurationMs(int durationMs)
{
    if (m_DurationMs == durationMs)
        return;
    m_DurationMs = durationMs;
    Restart();
    RaiseRedraw();
}

// Pausing leaves the ring as it is, so the last image stays on show. Resuming starts from an empty
// ring, so the paused time is not filled in as a burst of steps.
void CGUICurveOverTimeColorMapDrawer::SetPaused(bool paused)
{
    if (m_bRunning != paused)
        return;
    m_bRunning = !paused;
    if (m_bRunning)
        Restart();
}

double CGUICurveOverTimeColorMapDrawer::GetXExtraPixels() const
{
    return (m_Viewer.GetXConfig().GetZoom() - 1) * GetSize().GetWidth();
}

double CGUICurveOverTimeColorMapDrawer::GetYExtraPixels() const
{
    return (m_Viewer.GetYConfig().GetZoom() - 1) * GetSize().GetHeight();
}

// Clears the ring, the snapshots and the clock together: m_ConsumedMs counts from the start of
// m_Watch, so resetting one without the other would make the next step count wrong. Position -1
// means that no step exists yet, and the draw methods then draw nothing.
void CGUICurveOverTimeColorMapDrawer::Restart()
{
    m_Watch.Stop();
    m_Watch.Start();
    m_pRing->Clear();
    for (std::array<double, 2>& values : m_History)
        values = {0.0, 0.0};
    m_CurrentSnapshot = 0;
    m_ConsumedMs = 0;
    m_Position = -1;
}

void CGUICurveOverTimeColorMapDrawer::OnTick()
{
    if (!m_bRunning)
        return;
    const bool known = m_Orientation == kHorizontal || m_Orientation == kVertical;
    const bool vertical = m_Orientation == kVertical;
    if (known)
        UpdateGrid(vertical);
    // Advance divides by the sample count less one and by the duration, so smaller values must not
    // reach it.
    if (m_GridSize.GetWidth() < 2 || m_GridSize.GetHeight() < 2 || m_DurationMs < 1)
        return;
    if (known)
        Advance(vertical);
    RaiseRedraw();
}

// Fits the grid to the widget size and sample rate, carrying the image, the newest position and
// the current snapshot over to the new size. Where the x configuration has steps (a count other
// than -1), they set the number of samples across the time axis; the time axis itself follows the
// sample rate in both cases.
void CGUICurveOverTimeColorMapDrawer::UpdateGrid(bool vertical)
{
    const Core::C2DSize size = GetSize();
    int width = ColorMapPixels::SamplesFromRate(size.GetWidth(), m_SampleRate);
    int height = ColorMapPixels::SamplesFromRate(size.GetHeight(), m_SampleRate);
    const double steps = m_Viewer.GetXConfig().GetZoomedStepsCount();
    if (steps != -1.0)
    {
        if (vertical)
            width = ColorMapPixels::SamplesFromSteps(steps, size.GetWidth());
        else
            height = ColorMapPixels::SamplesFromSteps(steps, size.GetHeight());
    }
    const Core::C2DSize wanted(width, height);
    if (wanted == m_GridSize)
        return;

    // The old image stretched into the new ring.
    auto pRing = std::make_unique<Graphics::CDIBBitmap>(wanted, 32);
    if (pRing->GetPixels() != nullptr)
    {
        std::unique_ptr<Graphics::IDrawSurface> pSurface(pRing->CreateDrawSurface());
        if (pSurface)
        {
            const Core::C2DSize old = m_pRing->GetSize();
            ColorMapPixels::DrawStretched(*pSurface, *m_pRing, Core::C2DRectangle(0, 0, old.GetWidth(), old.GetHeight()),
                                          Core::C2DRectangle(0, 0, width, height), 1.0);
        }
    }
    // The newest step keeps its place relative to the time axis.
    const std::int64_t oldSteps = vertical ? m_GridSize.GetHeight() : m_GridSize.GetWidth();
    // Going from 200 to 100 steps moves position 150 to 100 * 150 / 200 = 75. The old position is
    // below the old count, so the result stays below a new count that is not 0.
    const std::int64_t newSteps = vertical ? height : width;
    if (oldSteps > 0 && m_Position >= 0)
        m_Position = static_cast<int>(newSteps * m_Position / oldSteps);
    m_pRing = std::move(pRing);
    m_GridSize = wanted;

    // The current snapshot resampled linearly to the new sample count.
    const size_t newCount = static_cast<size_t>(vertical ? width : height);
    // A copy is needed because the loop below overwrites entries that later samples still read.
    const std::vector<std::array<double, 2>> old = m_History;
    const size_t oldCount = old.size();
    m_History.resize(newCount, std::array<double, 2>{0.0, 0.0});
    // There is no earlier snapshot to resample, so the history starts afresh.
    if (oldCount == 0)
    {
        Restart();
        return;
    }
    const int current = m_CurrentSnapshot;
    for (size_t k = 0; k < newCount; ++k)
    {
        // Growing from 4 to 8 samples, k = 3 gives p = 1.5, halfway between old samples 1 and 2.
        // At k = 7, p = 3.5 and both indices are held at 3, the last old sample.
        const double p = static_cast<double>(k) * static_cast<double>(oldCount) / static_cast<double>(newCount);
        const auto whole = static_cast<size_t>(p);
        const size_t i0 = std::min(whole, oldCount - 1);
        const size_t i1 = std::min(whole + 1, oldCount - 1);
        // Only the current slot is resampled: Advance overwrites the other one before reading it.
        m_History[k][current] =
            old[i0][current] + (old[i1][current] - old[i0][current]) * (p - static_cast<double>(whole));
    }
}

// Writes one time step into the ring, asking valueAt for the value of each sample. A vertical step
// is a row with sample 0 at the left; a horizontal step is a column with sample 0 at the bottom,
// hence the reversed row index.
template <class ValueAt>
void CGUICurveOverTimeColorMapDrawer::WriteStep(bool vertical, int timeIndex, int samples, ValueAt valueAt)
{
    auto* pPixels = static_cast<std::uint32_t*>(m_pRing->GetPixels());
    const auto stride = static_cast<size_t>(m_pRing->GetSize().GetWidth());
    for (int i = 0; i < samples; ++i)
    {
        const double value = valueAt(i);
        if (pPixels == nullptr)
            continue;
        Graphics::RGBColor color;
        Graphics::InterpolateHsv(m_Colors, color, value);
        const size_t index = vertical ? static_cast<size_t>(timeIndex) * stride + static_cast<size_t>(i)
                                      : static_cast<size_t>(samples - 1 - i) * stride + static_cast<size_t>(timeIndex);
        // Pixels are stored opaque; m_dOpacity is applied when the ring is drawn, so changing it
        // needs no rewriting.
        pPixels[index] = ColorMapPixels::PackPixel(color, 255);
    }
}

// Moves the ring on by the steps due since the last call. Expects at least 2 samples and a
// duration of at least 1 ms, which OnTick checks.
void CGUICurveOverTimeColorMapDrawer::Advance(bool vertical)
{
    const int timeSteps = vertical ? m_GridSize.GetHeight() : m_GridSize.GetWidth();
    // The smaller count keeps every sample index inside both the ring and m_History.
    const int samples = std::min(vertical ? m_GridSize.GetWidth() : m_GridSize.GetHeight(),
                                 static_cast<int>(m_History.size()));
    m_LastWrittenCount = 0;
    if (m_Position < 0)
        m_Position = 0;
    const std::int64_t old = m_Position;

    // With 300 steps over 10000 ms, a tick at 50 ms gives 1.5 + 0.5 = 2 steps and consumes 66.7
    // ms. The tick at 100 ms then has 33.3 ms left, which gives 1.5, truncated to 1 step, and
    // brings the consumed time to 100 ms. Charging for whole steps instead of the elapsed time
    // keeps rounding errors from adding up.
    const std::int64_t n = DueSteps(m_Watch.GetElapsedMilliseconds(), m_ConsumedMs, m_DurationMs, timeSteps);
    std::int64_t product = 0;
    // The product is exact in integers; the floating-point form takes over only when it does not
    // fit 64 bits.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(m_DurationMs), n, &product))
        m_ConsumedMs += static_cast<double>(m_DurationMs) * static_cast<double>(n) / timeSteps;
    else
        m_ConsumedMs += static_cast<double>(product) / timeSteps;
    const std::int64_t end = old + n;
    const auto endIndex = static_cast<int>(Wrap(end, timeSteps));
    // When no step is due the snapshots are not swapped, so the next interpolation still starts
    // from the last one drawn.
    if (endIndex == old)
        return;

    // The new snapshot of the curve.
    const int previous = m_CurrentSnapshot;
    // The two slots of each history entry alternate: the former current snapshot becomes the start
    // of the interpolation, and the older one is overwritten.
    const int current = 1 - previous;
    m_CurrentSnapshot = current;
    const double dx = 1.0 / (samples - 1);
    double x = 0;
    for (int i = 0; i < samples; ++i, x += dx)
        m_History[static_cast<size_t>(i)][current] = m_Viewer.GetPositionAt(true, x);

    // The newest step from it and the steps between interpolated. Of those, only the last ring's
    // worth: the earlier ones would be written over; when there are more than a ring of them, the
    // first of the last ring falls on the newest step's place.
    const std::int64_t m = end - old;
    // With 100 time steps and m = 250, k runs from 150 to 249, exactly one ring; with m = 10 it
    // runs from 1 to 9, and step 10 is the newest one written separately.
    const std::int64_t first = std::max<std::int64_t>(1, m - timeSteps);
    if (m <= timeSteps)
    {
        WriteStep(vertical, endIndex, samples,
                  [this, current](int i) { return m_History[static_cast<size_t>(i)][current]; });
        ++m_LastWrittenCount;
    }
    for (std::int64_t k = first; k < m; ++k)
    {
        // For m = 4, the steps between lie at 1/4, 2/4 and 3/4 of the way from the previous
        // snapshot to the current one.
        const double fraction = static_cast<double>(k) / static_cast<double>(m);
        WriteStep(vertical, static_cast<int>(Wrap(old + k, timeSteps)), samples,
                  [this, previous, current, fraction](int i) {
                      const std::array<double, 2>& values = m_History[static_cast<size_t>(i)];
                      return values[previous] + (values[current] - values[previous]) * fraction;
                  });
        ++m_LastWrittenCount;
    }
    m_Position = endIndex;
}

void CGUICurveOverTimeColorMapDrawer::Draw(Graphics::IDrawSurface& surface) const
{
    if (m_Orientation != kHorizontal && m_Orientation != kVertical)
        return;
    // Drawing follows the size at once: the grid is a cache of the drawer's own state.
    auto& self = const_cast<CGUICurveOverTimeColorMapDrawer&>(*this);
    self.UpdateGrid(m_Orientation == kVertical);
    if (m_Orientation == kVertical)
        DrawVertical(surface);
    else
        DrawHorizontal(surface);
}

// Draws the columns up to m_Position against the right edge and the older ones, which follow it in
// the ring, to their left, so time runs from left to right.
void CGUICurveOverTimeColorMapDrawer::DrawHorizontal(Graphics::IDrawSurface& surface) const
{
    const int steps = m_GridSize.GetWidth();
    const int samples = m_GridSize.GetHeight();
    // A grid without columns or rows (a size made 0) has nothing to divide the width by.
    if (m_Position < 0 || m_Position >= steps || samples < 1)
        return;
    const Core::C2DSize size = GetSize();
    const int w = size.GetWidth(), h = size.GetHeight();
    // At width 300 with 100 steps and position 24, w1 = 25 * 3 = 75: columns 0 to 24 cover x from
    // 225 to 300, and columns 25 to 99 cover 0 to 225. Both pieces use the same w1, so rounding
    // leaves no gap or overlap between them.
    const int w1 = Graphics::SaturateToInt((m_Position + 1) * (static_cast<double>(w) / steps) + 0.5);
    Graphics::IBitmap& ring = *m_pRing;
    ColorMapPixels::DrawStretched(surface, ring, Core::C2DRectangle(0, 0, m_Position + 1, samples),
                                  Core::C2DRectangle(w - w1, 0, w1, h), m_dOpacity);
    // When the newest step is in the last column, the first piece was the whole ring and no older
    // columns remain.
    if (steps - m_Position >= 2)
        ColorMapPixels::DrawStretched(surface, ring, Core::C2DRectangle(m_Position + 1, 0, steps - m_Position - 1, samples),
                                      Core::C2DRectangle(0, 0, w - w1, h), m_dOpacity);
}

// The same split along rows: those up to m_Position end at the lower edge, and the older ones lie
// above them.
void CGUICurveOverTimeColorMapDrawer::DrawVertical(Graphics::IDrawSurface& surface) const
{
    const int steps = m_GridSize.GetHeight();
    const int samples = m_GridSize.GetWidth();
    if (m_Position < 0 || m_Position >= steps || samples < 1)
        return;
    const Core::C2DSize size = GetSize();
    const int w = size.GetWidth(), h = size.GetHeight();
    // At height 200 with 50 steps and position 9, h1 = 10 * 4 = 40, so the first ten rows fill the
    // lowest 40 pixels.
    const int h1 = Graphics::SaturateToInt((m_Position + 1) * (static_cast<double>(h) / steps) + 0.5);
    Graphics::IBitmap& ring = *m_pRing;
    ColorMapPixels::DrawStretched(surface, ring, Core::C2DRectangle(0, 0, samples, m_Position + 1),
                                  Core::C2DRectangle(0, h - h1, w, h1), m_dOpacity);
    if (steps - m_Position >= 2)
        ColorMapPixels::DrawStretched(surface, ring, Core::C2DRectangle(0, m_Position + 1, samples, steps - m_Position - 1),
                                      Core::C2DRectangle(0, 0, w, h - h1), m_dOpacity);
}

} // namespace Vantry::DataModel::GUIWidgets

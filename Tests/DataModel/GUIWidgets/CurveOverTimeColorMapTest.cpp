// The curve-over-time colour map on the driven clock: the ticks of the refresh timer write the
// due columns (the newest from the curve, the others interpolated), drawing scrolls the ring, and
// size, steps, colours, pause, orientation and duration act as they should; long stalls, empty
// grids and huge sample counts stay bounded.

#include "DataModel/DescriptionTestSupport.h"
#include "DataModel/GUIWidgets/ColorMapsTestSupport.h"
#include "Darwin/DarwinTestHooks.h"
#include "Graphics/RecordingDrawSurface.h"
#include "Support/AllocationCounterState.h"
#include "Support/NonFinite.h"
#include "Support/TimerTestSupport.h"
#include "Vantry/DataModel/GUIWidgets/CGUICurveOverTimeColorMap.h"
#include "Vantry/GUI/COSXTimerProvider.h"

#include <CoreFoundation/CFRunLoopTestHooks.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <vector>

using namespace Vantry;
using namespace Vantry::DataModel::GUIWidgets;
using ColorMapsTest::BitmapPixel;
using ColorMapsTest::OpaqueColorAt;

namespace {

constexpr uint64_t kSonogramMs = 1000000; // driven clock ticks per millisecond

// The clock moves only when a test advances it, so the number of columns due at each tick is known
// exactly. With the default duration of 5000 ms, a widget 500 pixels wide gets one column each 10
// ms.
class CurveOverTimeColorMapTest : public ::testing::Test
{
protected:
    // A widget of the size over the curve m_Offset + 0.6 x, ticked by run-loop timers, and shown:
    // its first draw makes the grid (and restarts the history, as the grid had no samples).
    void Make(int w, int h)
    {
        // Calling this again builds the new widget before the old one is destroyed, so for a
        // moment both use the same timers and curve.
        m_pWidget = std::make_unique<CGUICurveOverTimeColorMap>(&m_Timers, &m_Curve.curve);
        m_pWidget->GetGraphics().SetSize(Core::C2DSize(w, h));
        // Nothing is painted as no position is set yet, but the call is needed for its effect: it
        // creates the grid, so later ticks start from a known state.
        EXPECT_EQ(Paints(w, h), 0);
    }
    CGUICurveOverTimeColorMapDrawer& Drawer() { return m_pWidget->GetDrawer(); }
    // Only moves the clock. A test that wants exactly one tick after a long time follows it with
    // OnTick instead of running the timers.
    static void Advance(uint64_t ms) { DarwinAdvanceClock(ms * kSonogramMs); }
    // Moves the clock on and runs the timers due.
    static void Run(int ms)
    {
        Advance(static_cast<uint64_t>(ms));
        CFRunLoopTestRunUntilIdle(kCFRunLoopDefaultMode);
    }
    // x and y are places in the ring's memory, not on the screen; drawing rotates the ring so that
    // the newest column comes last.
    uint32_t Ring(int x, int y) { return BitmapPixel(Drawer().GetRing(), x, y); }
    // Copies the pixels so that a later state can be compared with them; a ring without pixels
    // gives an empty vector.
    std::vector<uint32_t> RingCopy()
    {
        const Graphics::CDIBBitmap& ring = Drawer().GetRing();
        const auto* p = static_cast<const uint32_t*>(ring.GetPixels());
        const size_t count = size_t(ring.GetSize().GetWidth()) * size_t(ring.GetSize().GetHeight());
        return p ? std::vector<uint32_t>(p, p + count) : std::vector<uint32_t>();
    }
    // The value of sample i of the curve's snapshot s.
    double History(int i, int s) { return Drawer().GetHistory()[static_cast<size_t>(i)][static_cast<size_t>(s)]; }
    // Draws into a fresh image and returns the number of paints: 0 when nothing is shown, 2 when
    // both parts of the ring are. It is a real drawing, so it also applies a pending change of
    // size to the grid.
    int Paints(int w, int h)
    {
        ColorMapsTest::SCairoImage image(std::max(w, 1), std::max(h, 1));
        GraphicsTest::RecordingDrawSurface recorder(*image.surface);
        Drawer().Draw(recorder);
        return recorder.Count("Paint");
    }

    // Declared first, so the clock is under the test's control before the timers and the widget
    // read it, and is given back after they are gone.
    DarwinDrivenClockScope m_Clock{1000000 * kSonogramMs};
    GUI::COSXTimerProvider m_Timers{CFRunLoopGetCurrent()};
    double m_Offset = 0.2;
    // The lambda reads m_Offset at each evaluation, so assigning that member changes the curve
    // from the next tick on without notifying anyone.
    ColorMapsTest::SUnitCurve m_Curve{[this](double x) { return m_Offset + 0.6 * x; }};
    Graphics::HsvRange m_Colors;
    // Declared last, so the widget is destroyed before the timers and the curve it points to.
    std::unique_ptr<CGUICurveOverTimeColorMap> m_pWidget;
};

TEST_F(CurveOverTimeColorMapTest, NothingIsDrawnUntilTheFirstTickSetsPositionZero)
{
    Make(500, 4);
    EXPECT_EQ(Drawer().GetPosition(), -1);
    EXPECT_EQ(Paints(500, 4), 0);
    Advance(1);
    // One millisecond is a tenth of a column, so none is written, yet the tick moves the position
    // from -1 to 0 and the ring counts as drawable from then on.
    Drawer().OnTick();
    EXPECT_EQ(Drawer().GetPosition(), 0);
    EXPECT_EQ(Drawer().GetGridSize(), Core::C2DSize(500, 4));
    EXPECT_EQ(Ring(0, 3), 0u) << "no column was due";
    EXPECT_EQ(Paints(500, 4), 2);
}

TEST_F(CurveOverTimeColorMapTest, EachTickWritesTheNewestColumnAndInterpolatesTheOthers)
{
    Make(500, 4);
    ColorMapsTest::CRedrawRecorder redraws(Drawer());
    Run(50);
    // 50 ms at 10 ms a column make five columns due, numbered 1 to 5.
    ASSERT_EQ(Drawer().GetPosition(), 5);
    ASSERT_EQ(redraws.rectangles, std::vector<Core::C2DRectangle>{Core::C2DRectangle(0, 0, 500, 4)});
    const int first = Drawer().GetSnapshotIndex();
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(History(i, first), 0.2 + 0.6 * i / 3, 1e-12);
        // Sample 0 at the bottom; the column of the curve, then fractions of it from zero.
        EXPECT_EQ(Ring(5, 3 - i), OpaqueColorAt(m_Colors, History(i, first)));
        // The snapshot before the first one is all zeros, so column k holds k / 5 of the new
        // value: for sample 0 these are 0.04, 0.08, 0.12 and 0.16 before the 0.2 in column 5.
        for (int k = 1; k < 5; ++k)
            EXPECT_EQ(Ring(k, 3 - i), OpaqueColorAt(m_Colors, History(i, first) * k / 5)) << k;
        // The columns on both sides of the five due stay blank.
        EXPECT_EQ(Ring(0, 3 - i), 0u);
        EXPECT_EQ(Ring(6, 3 - i), 0u);
    }

    m_Offset = 0.4;
    Run(50);
    ASSERT_EQ(Drawer().GetPosition(), 10);
    const int second = Drawer().GetSnapshotIndex();
    ASSERT_NE(first, second);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Ring(10, 3 - i), OpaqueColorAt(m_Colors, History(i, second)));
        // Columns 6 to 9 now run from the first snapshot to the second. For sample 0 column 7
        // holds 0.2 + (0.4 - 0.2) * 2 / 5 = 0.28.
        for (int k = 1; k < 5; ++k)
            EXPECT_EQ(Ring(5 + k, 3 - i), OpaqueColorAt(m_Colors, History(i, first) +
                                                                      (History(i, second) - History(i, first)) * k / 5))
                << k;
    }
    EXPECT_DOUBLE_EQ(Drawer().GetConsumedMs(), 100);
}

TEST_F(CurveOverTimeColorMapTest, AWholeNumberOfRingsDueWritesNothingButIsConsumed)
{
    Make(500, 4);
    Run(50);
    const std::vector<uint32_t> before = RingCopy();
    // 5000 ms are 500 columns, one full turn of the ring, which brings the position back to 5. The
    // time must still be consumed, 50 + 5000 = 5050, or the next tick would find it due again.
    Advance(5000);
    Drawer().OnTick();
    EXPECT_EQ(Drawer().GetPosition(), 5);
    EXPECT_DOUBLE_EQ(Drawer().GetConsumedMs(), 5050);
    EXPECT_EQ(RingCopy(), before);
}

TEST_F(CurveOverTimeColorMapTest, DrawingPutsTheNewestColumnAtTheRightEdge)
{
    Make(100, 4);
    // 100 columns in 5000 ms take 50 ms each, so 1850 ms make 37 of them.
    Advance(5000 * 37 / 100);
    Drawer().OnTick();
    ASSERT_EQ(Drawer().GetPosition(), 37);
    ColorMapsTest::SCairoImage image(100, 4);
    GraphicsTest::RecordingDrawSurface recorder(*image.surface);
    Drawer().Draw(recorder);
    // Ring columns 0 to 37 are the newer part, 38 wide, and are moved right by 100 - 38 = 62.
    // Columns 38 to 99 are the older part and fill the 62 pixels on the left. Screen column 99 is
    // thus ring column 37, and screen column 0 is ring column 38.
    EXPECT_EQ(recorder.CallsStartingWith("Rectangle"),
              (std::vector<std::string>{"Rectangle 0 0 38 4", "Rectangle 0 0 62 4"}));
    EXPECT_EQ(recorder.CallsStartingWith("Translate"), (std::vector<std::string>{"Translate 62 0", "Translate 0 0"}));
    EXPECT_EQ(image.Pixel(99, 3), Ring(37, 3));
    EXPECT_EQ(image.Pixel(0, 3), Ring(38, 3));
}

TEST_F(CurveOverTimeColorMapTest, AResizeStretchesTheImageAndResamplesTheHistory)
{
    Make(500, 4);
    Run(50);
    const int current = Drawer().GetSnapshotIndex();
    std::vector<double> old;
    for (int i = 0; i < 4; ++i)
        old.push_back(History(i, current));
    m_pWidget->GetGraphics().SetSize(Core::C2DSize(250, 8));
    ColorMapsTest::SCanvas canvas(250, 8);
    Drawer().Draw(*canvas.surface);
    EXPECT_EQ(Drawer().GetGridSize(), Core::C2DSize(250, 8));
    // The position is scaled with the width and cut to a whole column: 5 * 250 / 500 = 2.5 becomes
    // 2.
    EXPECT_EQ(Drawer().GetPosition(), 2);
    for (int k = 0; k < 8; ++k)
    {
        // New sample k is read at k / 2 in the old snapshot: k = 3 lies halfway between samples 1
        // and 2. For k = 7 both neighbours are clamped to sample 3, so the last value is repeated.
        const double p = k * 4 / 8.0;
        const int i0 = std::min(int(p), 3), i1 = std::min(int(p) + 1, 3);
        EXPECT_DOUBLE_EQ(History(k, current), old[size_t(i0)] + (old[size_t(i1)] - old[size_t(i0)]) * (p - int(p))) << k;
    }
    // The newest columns at the right edge, darker at the bottom (sample 0); the rest blank.
    const int bottom = ColorMapsTest::GreenOf(canvas.Pixel(249, 7));
    const int top = ColorMapsTest::GreenOf(canvas.Pixel(249, 0));
    // Sample 0 was 0.16 and 0.2 in the old columns 4 and 5, which shrink into one; their mean is
    // 0.18. The tolerance leaves room for the filtering of the stretched image.
    EXPECT_NEAR(bottom, 0.18 * 255, 12);
    EXPECT_GT(top, bottom);
    EXPECT_EQ(canvas.Pixel(100, 4), 0u);
}

TEST_F(CurveOverTimeColorMapTest, FiniteStepsGiveThatManySamplesWhateverTheSize)
{
    for (const Core::C2DSize& size : {Core::C2DSize(100, 50), Core::C2DSize(300, 20)})
        for (int orientation : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << size.GetWidth() << " x " << size.GetHeight() << ", " << orientation);
            Make(size.GetWidth(), size.GetHeight());
            // A stepped axis fixes the number of samples, so only the time side of the grid still
            // follows the widget. Orientation 0 puts the samples in the rows and orientation 1 in
            // the columns.
            m_pWidget->GetViewer().GetXConfig().SetStepsCount(7);
            Drawer().SetOrientation(orientation);
            Run(50);
            const Core::C2DSize grid = Drawer().GetGridSize();
            EXPECT_EQ(orientation == 0 ? grid.GetHeight() : grid.GetWidth(), 7);
            EXPECT_EQ(orientation == 0 ? grid.GetWidth() : grid.GetHeight(),
                      orientation == 0 ? size.GetWidth() : size.GetHeight());
            EXPECT_EQ(Drawer().GetHistory().size(), 7u);
        }
}

TEST_F(CurveOverTimeColorMapTest, ColourChangesAffectOnlyLaterColumns)
{
    Make(500, 4);
    Run(50);
    const uint32_t written = Ring(5, 0);
    VantryTest::CNotificationCounter changes(Drawer().GetChangeEvent());
    Drawer().SetHighColor(Graphics::RGBColor{255, 0, 0});
    Drawer().SetHighColor(Graphics::RGBColor{255, 0, 0});
    Drawer().SetLowColor(Graphics::RGBColor{0, 0, 0});
    // One change for three calls: the second sets the same red again, and black is already the low
    // colour.
    EXPECT_EQ(changes.Take(), 1);
    Run(50);
    // The ring stores finished colours, not values, so columns written earlier keep the old ones.
    EXPECT_EQ(Ring(5, 0), written);
    Graphics::HsvRange red;
    Graphics::RgbToHsvEnd(red, Graphics::RGBColor{255, 0, 0});
    // Row 0 is the top, which is sample 3 of the four.
    EXPECT_EQ(Ring(10, 0), OpaqueColorAt(red, History(3, Drawer().GetSnapshotIndex())));
}

TEST_F(CurveOverTimeColorMapTest, PauseFreezesTheImageAndResumeClearsIt)
{
    Make(500, 4);
    Run(50);
    const std::vector<uint32_t> image = RingCopy();
    ColorMapsTest::CRedrawRecorder redraws(Drawer());
    Drawer().SetPaused(true);
    EXPECT_TRUE(Drawer().IsPaused());
    // The timers keep running during the pause, but their ticks write no column and do not move
    // the position.
    Run(50);
    Run(50);
    EXPECT_EQ(Drawer().GetPosition(), 5);
    EXPECT_EQ(RingCopy(), image);
    EXPECT_EQ(Paints(500, 4), 2) << "still drawn when the host repaints";
    // Pausing twice does not nest: a single resume ends it, sets the position back to -1 and
    // blanks the ring.
    Drawer().SetPaused(true);
    Drawer().SetPaused(false);
    EXPECT_FALSE(Drawer().IsPaused());
    EXPECT_EQ(Drawer().GetPosition(), -1);
    EXPECT_EQ(RingCopy(), std::vector<uint32_t>(image.size(), 0u));
    // Neither the pause, the ticks during it nor the resume asks for a redraw; the next tick that
    // writes will.
    EXPECT_EQ(redraws.Take(), 0);
    // Five columns for the 50 ms since the resume: the 100 ms spent paused are not made up for.
    Run(50);
    EXPECT_EQ(Drawer().GetPosition(), 5) << "a fresh history from the resume";
}

TEST_F(CurveOverTimeColorMapTest, OrientationAndDurationChangesRestartAndRedraw)
{
    Make(500, 500);
    Run(50);
    ColorMapsTest::CRedrawRecorder redraws(Drawer());
    Drawer().SetDurationMs(1000);
    EXPECT_EQ(Drawer().GetPosition(), -1);
    EXPECT_EQ(redraws.Take(), 1);
    Drawer().SetDurationMs(1000);
    EXPECT_EQ(redraws.Take(), 0);
    Run(50);
    // 500 columns in 1000 ms take 2 ms each, so 50 ms make 25.
    EXPECT_EQ(Drawer().GetPosition(), 25);
    // Drops the redraws of the tick, so that the next count holds those of the orientation change
    // alone.
    redraws.Take();

    // Vertical: rows of time (newest at the bottom edge), sample 0 at the left.
    Drawer().SetOrientation(1);
    EXPECT_EQ(Drawer().GetPosition(), -1);
    EXPECT_EQ(redraws.Take(), 1);
    Run(50);
    EXPECT_EQ(Drawer().GetPosition(), 25);
    const int current = Drawer().GetSnapshotIndex();
    // Now y is time and x the sample, so row 25 is the newest and holds the whole snapshot from
    // left to right.
    EXPECT_EQ(Ring(0, 25), OpaqueColorAt(m_Colors, History(0, current)));
    EXPECT_EQ(Ring(499, 25), OpaqueColorAt(m_Colors, History(499, current)));
    ColorMapsTest::SCanvas canvas(500, 500);
    Drawer().Draw(*canvas.surface);
    // The bottom screen row is ring row 25, the newest, and the top one is the row after it, 26,
    // the oldest.
    EXPECT_EQ(canvas.Pixel(0, 499), Ring(0, 25));
    EXPECT_EQ(canvas.Pixel(499, 0), Ring(499, 26));

    // Other orientations neither draw nor write.
    Drawer().SetOrientation(2);
    Run(50);
    EXPECT_EQ(Drawer().GetPosition(), -1);
    EXPECT_EQ(Paints(500, 500), 0);
}

TEST_F(CurveOverTimeColorMapTest, TooSmallGridsAndShortDurationsSkipTheTick)
{
    // Each row leaves the grid without the two columns and two samples a tick needs, or has no
    // positive duration. Not-a-number must fail the check on the rate too.
    struct
    {
        int w, h;
        float rate;
        int duration;
    } rows[] = {{1, 50, 1, 5000},
                {50, 1, 1, 5000},
                {50, 50, 0, 5000},
                {50, 50, -1, 5000},
                {50, 50, std::numeric_limits<float>::quiet_NaN(), 5000},
                {50, 50, 1, 0},
                {50, 50, 1, -20}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.w << " x " << row.h << " at " << row.rate << ", " << row.duration);
        Make(row.w, row.h);
        Drawer().SetSampleRate(row.rate);
        Drawer().SetDurationMs(row.duration);
        // Made after the setters, so redraws they ask for are not counted against the tick.
        ColorMapsTest::CRedrawRecorder redraws(Drawer());
        Run(50);
        EXPECT_EQ(Drawer().GetPosition(), -1);
        EXPECT_EQ(redraws.Take(), 0);
        EXPECT_EQ(Paints(row.w, row.h), 0);
    }
}

TEST_F(CurveOverTimeColorMapTest, ValuesThatAreNotNumbersTakeTheLowColour)
{
    m_Offset = kNaN;
    Make(500, 4);
    Drawer().SetLowColor(Graphics::RGBColor{0, 0, 200});
    Run(50);
    // Mixing with a value that is not a number gives no number either, so the interpolated columns
    // 1 to 4 take the low colour along with column 5. The blue of 200 is C8 in the pixel.
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(Ring(k, 0), 0xFF0000C8u) << k;
}

// After a stall of ten hours, millions of columns are due: the tick writes the last ring of them
// (the image the whole range would leave) and consumes the time without overflowing.
TEST_F(CurveOverTimeColorMapTest, ALongStallWritesOneRingAndConsumesItsTime)
{
    // 20 columns: the image is compared with writing every column of the range.
    Make(20, 3);
    Run(50);
    ASSERT_EQ(Drawer().GetPosition(), 0) << "a fifth of a column";
    Advance(250);
    Drawer().OnTick();
    ASSERT_EQ(Drawer().GetPosition(), 1);
    m_Offset = 0.1;
    std::vector<uint32_t> expected = RingCopy();
    // 50 full rings, 7 columns and 1 ms. With the 50 ms left over before, 251801 / 250 gives 1007
    // whole columns.
    Advance(5000 * 50 + 5000 * 7 / 20 + 1);
    Drawer().OnTick();
    const int current = Drawer().GetSnapshotIndex();
    // The history keeps two snapshots that swap roles at each tick, so the other index is the
    // previous one.
    const int previous = 1 - current;
    const int64_t m = 50 * 20 + 7;
    int64_t old = 1;
    // Sets one column of the expected image. The remainder of 20 finds its place in the ring, so a
    // later call replaces what an earlier one left there, and sample 0 goes to the bottom row.
    auto put = [&](int64_t column, auto value) {
        for (int i = 0; i < 3; ++i)
            expected[size_t(2 - i) * 20 + size_t(column % 20)] = OpaqueColorAt(m_Colors, value(i));
    };
    // The order of the calls decides the image: the newest column goes first, and the interpolated
    // column k = 987 falls on the same ring column, (1 + 987) % 20 = 8, and replaces it.
    put(old + m, [&](int i) { return History(i, current); });
    for (int64_t k = 1; k < m; ++k)
        put(old + k, [&](int i) {
            return History(i, previous) + (History(i, current) - History(i, previous)) * double(k) / double(m);
        });
    EXPECT_EQ(RingCopy(), expected);
    EXPECT_LE(Drawer().GetLastWrittenCount(), 20);
    // (1 + 1007) % 20 = 8.
    EXPECT_EQ(Drawer().GetPosition(), 8);

    // 16,384 columns in 3 ms, ten hours later: about 196,608,000,000 columns due.
    Make(4096, 2);
    // Four samples to a pixel turn 4096 x 2 into a grid of 16384 x 8.
    Drawer().SetSampleRate(4);
    Drawer().SetDurationMs(3);
    Advance(1);
    Drawer().OnTick();
    ASSERT_EQ(Drawer().GetGridSize(), Core::C2DSize(16384, 8));
    const int64_t start = Drawer().GetPosition();
    const double consumed = Drawer().GetConsumedMs();
    Advance(36000001);
    Drawer().OnTick();
    // The time not yet consumed, turned into columns and rounded to the nearest. The count is far
    // beyond 32 bits, so it and its product with the duration need 64.
    const auto columns = static_cast<int64_t>((36000002.0 - consumed) / 3 * 16384 + 0.5);
    ASSERT_GT(columns, int64_t(196608000000));
    // A whole number of rings would write nothing, so the check of the written count below needs a
    // remainder.
    ASSERT_NE(columns % 16384, 0);
    EXPECT_EQ(Drawer().GetLastWrittenCount(), 16384);
    // Only the time of the whole columns counts as consumed, 3 / 16384 ms each, so the difference
    // is carried to the next tick instead of being lost.
    EXPECT_DOUBLE_EQ(Drawer().GetConsumedMs(), consumed + static_cast<double>(3 * columns) / 16384);
    EXPECT_EQ(Drawer().GetPosition(), (start + columns) % 16384);
}

// A size made 0 while a position is set leaves nothing to divide the drawer's width by.
TEST_F(CurveOverTimeColorMapTest, AGridMadeEmptyWithAPositionSetDrawsNothing)
{
    for (const Core::C2DSize& size : {Core::C2DSize(0, 4), Core::C2DSize(500, 0), Core::C2DSize(0, 0)})
        for (int orientation : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << size.GetWidth() << " x " << size.GetHeight() << ", " << orientation);
            Make(500, 500);
            Drawer().SetOrientation(orientation);
            Run(50);
            ASSERT_EQ(Drawer().GetPosition(), 5);
            // The size changes after the position was set, so the drawer cannot rely on the
            // position being -1 for an empty grid. The image below has a size of its own and is
            // not empty.
            m_pWidget->GetGraphics().SetSize(size);
            EXPECT_EQ(Paints(10, 10), 0);
        }
}

// Four history columns to a pixel: the older part of the ring can round to no width, and a
// bitmap scaled to no width would put the drawing context into its error state.
TEST_F(CurveOverTimeColorMapTest, PartsRoundedToNoWidthAreNotDrawn)
{
    for (int orientation : {0, 1})
    {
        SCOPED_TRACE(orientation);
        Make(orientation == 0 ? 100 : 4, orientation == 0 ? 4 : 100);
        Drawer().SetSampleRate(4);
        Drawer().SetOrientation(orientation);
        // 400 columns over 100 pixels take 12.5 ms each, so 4975 ms set position 398. The older
        // part is then column 399 alone, a quarter of a pixel wide, which rounds to 0.
        Advance(4975);
        Drawer().OnTick();
        ASSERT_EQ(Drawer().GetPosition(), 398);
        ColorMapsTest::SCairoImage image(100, 100);
        Drawer().Draw(*image.surface);
        // An error in a cairo context stays until the context is destroyed, so one bad scale would
        // also stop everything drawn afterwards.
        EXPECT_EQ(cairo_status(image.cairo), CAIRO_STATUS_SUCCESS);
        EXPECT_TRUE(image.StillDraws(50, 50));
    }
}

// An integer x axis over 0..2147483647 with as many steps would ask for a ring of two billion
// rows.
TEST_F(CurveOverTimeColorMapTest, SampleAxesAreCapped)
{
    // Both sides are capped at four to a pixel: 50 * 4 = 200 samples and, at a huge rate, 100 * 4
    // = 400 columns. At rate 1 the time side keeps its 100 columns. An infinite rate is not capped
    // but gives an empty grid.
    struct
    {
        int steps; // 0: by the sample rate
        float rate;
        Core::C2DSize grid;
    } rows[] = {{INT_MAX, 1, {100, 200}}, {0, 1.0e9f, {400, 200}}, {0, std::numeric_limits<float>::infinity(), {0, 0}}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.steps << " steps at " << row.rate);
        Make(100, 50);
        m_Curve.curve.GetDescription().SetXInfo(
            VantryTest::MakeParamInfo(DataModel::Objects::eParamTypeInteger, 0, 2147483647.0));
        if (row.steps != 0)
            m_pWidget->GetViewer().GetXConfig().SetStepsCount(row.steps);
        Drawer().SetSampleRate(row.rate);
        TestSupport::g_nLargestAllocation = 0;
        // Counting is on while the clock and the timers run, which is when the grid is resized and
        // written.
        TestSupport::t_bCountingThisThread = true;
        Run(50);
        TestSupport::t_bCountingThisThread = false;
        EXPECT_EQ(Drawer().GetGridSize(), row.grid);
        // The size of the largest grid in the table at four bytes a pixel, 320000 bytes.
        EXPECT_LE(TestSupport::g_nLargestAllocation.load(), size_t(400 * 200 * 4));
        // The curve is shared by all rows, so its axis is put back before the next widget is made
        // on it.
        m_Curve.curve.GetDescription().SetXInfo(ColorMapsTest::UnitInfo());
    }
}

TEST_F(CurveOverTimeColorMapTest, TheWidgetTicksEvery50MsWhileItLives)
{
    // Lives outside the block, so its log can still be read after the widget is destroyed.
    TestSupport::CHandTimerSource timers;
    {
        CGUICurveOverTimeColorMap widget(&timers, &m_Curve.curve);
        // The log shows one timer added with a period of 50 ms; the lone minus after the block is
        // its removal by the widget's destructor.
        EXPECT_EQ(timers.TakeLog(), "+50");
        EXPECT_EQ(timers.GetPeriod(), 50);
        EXPECT_EQ(widget.GetTickPeriod(), 50);
        EXPECT_FALSE(widget.IsMouseSensitive());
        widget.GetGraphics().SetSize(Core::C2DSize(500, 4));
        // The first tick makes the grid, which starts the history.
        TestSupport::AdvanceAndTick(timers, 50, 3);
        EXPECT_EQ(widget.GetDrawer().GetPosition(), 10);
    }
    EXPECT_EQ(timers.TakeLog(), "-");
    EXPECT_EQ(timers.GetTimerCount(), 0u);
    // A widget without timers and without a curve can be created and simply has no position.
    CGUICurveOverTimeColorMap alone(nullptr, nullptr);
    EXPECT_EQ(alone.GetDrawer().GetPosition(), -1);
}

TEST_F(CurveOverTimeColorMapTest, ExtraPixelsFollowTheZoomOfBothAxes)
{
    Make(200, 100);
    VantryTest::CNotificationCounter changes(Drawer().GetExtraPixelsChangedEvent());
    m_pWidget->GetViewer().GetXConfig().SetZoom(2);
    m_pWidget->GetViewer().GetYConfig().SetZoom(3);
    EXPECT_EQ(changes.Take(), 2);
    // (2 - 1) * 200 across and (3 - 1) * 100 down happen to be equal.
    EXPECT_DOUBLE_EQ(Drawer().GetXExtraPixels(), 200);
    EXPECT_DOUBLE_EQ(Drawer().GetYExtraPixels(), 200);
    m_pWidget->GetGraphics().SetSize(Core::C2DSize(100, 100));
    // One change of size is announced once, although both axes are zoomed.
    EXPECT_EQ(changes.Take(), 1);
}

} // namespace

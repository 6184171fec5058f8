// Grid lines and ruler labels: where they go, what bounds their walks, and their widgets.

#include "DataModel/DescriptionTestSupport.h"
#include "DataModel/GUIWidgets/CurveWidgetsTestSupport.h"
#include "Graphics/RecordingDrawSurface.h"
#include "Support/FontTestSupport.h"
#include "Vantry/DataModel/Controls/CParamViewerConfig.h"
#include "Vantry/DataModel/GUIWidgets/CGUICurveViewer.h"
#include "Vantry/DataModel/GUIWidgets/CGUIGrid.h"
#include "Vantry/DataModel/GUIWidgets/CGUIRuler.h"
#include "Vantry/DataModel/Objects/CEnumToText.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

using namespace Vantry;
using namespace Vantry::DataModel::GUIWidgets;
using CurveWidgetsTest::SImage;
using DataModel::Controls::CParamViewerConfig;
using DataModel::Objects::CParamInfo;
using GraphicsTest::RecordingDrawSurface;
using VantryTest::MakeParamInfo;

namespace {

// The pixel lines drawn, as "x N" or "y N", with the colour's red component as the kind.
std::vector<std::string> Lines(const RecordingDrawSurface& recorder)
{
    std::vector<std::string> lines;
    // Carries over from call to call: a line takes the colour that was set last before its MoveTo.
    double red = 0;
    for (const std::string& call : recorder.calls)
    {
        std::istringstream in(call);
        std::string name;
        in >> name;
        if (name == "Source.SetRGB" || name == "Source.SetRGBA")
            in >> red;
        if (name != "MoveTo")
            continue;
        double x, y;
        in >> x >> y;
        // SGrid gives origin lines a red of 255, read as 1.0, and subdivisions 128, read as about
        // 0.5. Main lines keep their default colour, which falls under 0.4. A grid whose colours
        // aren't set shows "m" throughout.
        const char* kind = red > 0.9 ? "o" : (red > 0.4 ? "s" : "m");
        std::ostringstream line;
        // A horizontal line starts at the left edge, x 0. A vertical one starts in the middle of
        // its pixel, so even pixel 0 is recorded as x 0.5 and isn't taken for a horizontal line.
        // Taking 0.5 off gives back the pixel number.
        if (x == 0)
            line << kind << " y" << static_cast<int>(y - 0.5);
        else
            line << kind << " x" << static_cast<int>(x - 0.5);
        lines.push_back(line.str());
    }
    return lines;
}

// A grid with the descriptions it points at and a recorder to draw into. The order of the members
// matters: the descriptions come before the grid, and the image before the recorder that uses its
// surface.
struct SGrid
{
    SGrid(int w, int h, const CParamInfo& x, const CParamInfo& y) : xInfo(x), yInfo(y), grid(&xInfo, &yInfo), image(8, 8), recorder(*image.surface)
    {
        grid.GetGraphics().SetSize(Core::C2DSize(w, h));
        CGridGraphics& g = grid.GetGridGraphics();
        g.SetOriginColor(Graphics::RGBColor{255, 0, 0});
        g.SetSubdivColor(Graphics::RGBColor{128, 0, 0});
    }
    std::vector<std::string> Draw()
    {
        recorder.calls.clear();
        grid.GetGraphics().Draw(recorder);
        return Lines(recorder);
    }

    CParamInfo xInfo;
    CParamInfo yInfo;
    CGUIGrid grid;
    // Only gives the recorder something to pass calls on to. The lines are read from the calls, so
    // its size has nothing to do with the size of the grid.
    SImage image;
    RecordingDrawSurface recorder;
};

// On 401 pixels, five positions lie 400 / 4 = 100 apart, and one subdivision puts a line halfway
// between neighbours. The order is part of what is expected: for x, the origin line is drawn last.
TEST(GridGraphicsTest, LinesStepFromTheOrigin)
{
    SGrid grid(401, 11, MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1), MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1));
    grid.grid.GetGridGraphics().SetYLinesEnabled(false);
    grid.grid.GetXConfig().SetStepsCount(5);
    grid.grid.GetGridGraphics().SetXSubdivCount(1);
    EXPECT_EQ(grid.Draw(), (std::vector<std::string>{"s x50", "m x100", "s x150", "m x200", "s x250", "m x300",
                                                     "s x350", "m x400", "o x0"}));
    // One position: only the origin line.
    grid.grid.GetXConfig().SetStepsCount(1);
    EXPECT_EQ(grid.Draw(), (std::vector<std::string>{"o x0"}));
    // An origin outside the area: the lines inside it, stepping from there.
    grid.xInfo.SetDefault(-0.5);
    grid.xInfo.SetMin(0);
    grid.grid.GetXConfig().SetStepsCount(-1);
    grid.grid.GetXConfig().SetStepsCount(5);
    grid.grid.GetXConfig().ConnectInfo(&grid.xInfo);
    grid.grid.GetXConfig().SetStepsCount(5);
    // Here the exact places are left open; some lines must come, and they must be vertical ones.
    const std::vector<std::string> lines = grid.Draw();
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines)
    {
        EXPECT_NE(line.find("x"), std::string::npos) << line;
    }
}

// On 101 pixels, three positions lie 50 apart. Value 0 sits on the bottom pixel, 100, and the walk
// goes up to 0. For y, the origin line comes first.
TEST(GridGraphicsTest, YLinesCountFromTheBottom)
{
    SGrid grid(11, 101, MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1), MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1));
    grid.grid.GetGridGraphics().SetXLinesEnabled(false);
    grid.grid.GetYConfig().SetStepsCount(3);
    EXPECT_EQ(grid.Draw(), (std::vector<std::string>{"o y100", "m y50", "m y0"}));
}

TEST(GridGraphicsTest, TheGridWidgetWithOnlyAYDescription)
{
    const CParamInfo y = MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1, 0.5);
    CGUIGrid grid(nullptr, &y);
    EXPECT_FALSE(grid.IsMouseSensitive());
    grid.GetGridGraphics().SetXLinesEnabled(false); // as the element does without an x description
    grid.GetYConfig().SetStepsCount(3);
    grid.GetGraphics().SetSize(Core::C2DSize(20, 21));
    SImage image(8, 8);
    RecordingDrawSurface recorder(*image.surface);
    grid.GetGraphics().Draw(recorder);
    // The default of 0.5 puts the origin in the middle of 21 pixels, at 10. The walk goes up to 0
    // first and then down to 20.
    EXPECT_EQ(Lines(recorder), (std::vector<std::string>{"m y10", "m y0", "m y20"}));
}

TEST(GridGraphicsTest, ZoomSpreadsTheLinesAndAnnouncesTheExtraPixels)
{
    SGrid grid(401, 11, MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1), MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1));
    grid.grid.GetGridGraphics().SetYLinesEnabled(false);
    grid.grid.GetXConfig().SetStepsCount(5);
    VantryTest::CNotificationCounter extra(grid.grid.GetGridGraphics().GetExtraPixelsChangedEvent());
    grid.grid.GetXConfig().SetZoom(2);
    EXPECT_EQ(extra.Take(), 1);
    // At zoom 2 the axis is twice as long as the 401 pixels shown, so one more width of 401 lies
    // outside.
    EXPECT_DOUBLE_EQ(grid.grid.GetGridGraphics().GetXExtraPixels(), 401);
    // The spacing grows from 100 to 200; the positions that would land on 600 and 800 fall outside
    // and aren't drawn.
    EXPECT_EQ(grid.Draw(), (std::vector<std::string>{"m x200", "m x400", "o x0"}));
}

TEST(GridGraphicsTest, WalksFromFarOrUnboundedOriginsEndAtOnce)
{
    // An exponential axis from 0: the default position is -inf.
    CParamInfo x = MakeParamInfo(DataModel::Objects::eParamTypeReal, 1, 1000, 0);
    SGrid grid(400, 300, x, x);
    grid.grid.GetXConfig().SetExponential(true);
    grid.grid.GetYConfig().SetExponential(true);
    grid.grid.GetXConfig().SetStepsCount(11);
    grid.grid.GetYConfig().SetStepsCount(11);
    // Makes sure the case is the one meant. With a finite origin the empty result below would say
    // nothing about unbounded walks.
    ASSERT_FALSE(std::isfinite(grid.grid.GetXConfig().GetDefaultPosition(false)));
    EXPECT_TRUE(grid.Draw().empty());
    // Zoom 10^6 around offset 1: the origin lies millions of steps away.
    SGrid far(400, 300, MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1), MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1));
    for (CParamViewerConfig* config : {&far.grid.GetXConfig(), &far.grid.GetYConfig()})
    {
        config->SetStepsCount(11);
        // Eleven positions on 400 pixels lie about 40 pixels apart at zoom 1 and a million times
        // as far here, so hardly any line can fall into the area. The walk must not step through
        // everything outside it either.
        config->SetZoom(1e6);
        config->SetZoomOffset(1);
    }
    far.grid.GetGridGraphics().SetXSubdivCount(4);
    const std::vector<std::string> lines = far.Draw();
    EXPECT_LT(lines.size(), 20u);
    // A stepped axis of 2^31 - 1 positions: each pixel once.
    SGrid dense(400, 30, MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1), MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1));
    dense.grid.GetGridGraphics().SetYLinesEnabled(false);
    dense.grid.GetXConfig().SetStepsCount(std::numeric_limits<int>::max());
    // Room for one line on each of the 400 pixels and two more. A walk by position instead of by
    // pixel would record lines by the billion.
    EXPECT_LE(dense.Draw().size(), 402u);
}

TEST(GridGraphicsTest, SettersRedrawOnlyOnAChange)
{
    CParamViewerConfig x, y;
    CGridGraphics g(x, y);
    g.SetSize(Core::C2DSize(10, 10));
    int redraws = 0;
    // Counts the redraw requests and ignores which rectangle they name.
    struct CCount : Core::TIArgCommand<const Core::C2DRectangle&>
    {
        explicit CCount(int& n) : count(n) {}
        void Execute(const Core::C2DRectangle&) override { ++count; }
        int& count;
    } counter(redraws);
    g.GetRedrawEvent().AddListener(&counter);
    // These four calls set what a new grid already has: x lines on, the default colour, a width of
    // 1 and no subdivisions. None may ask for a redraw.
    g.SetXLinesEnabled(true);
    g.SetColor(Graphics::RGBColor{});
    g.SetLineWidth(1.0);
    g.SetXSubdivCount(0);
    EXPECT_EQ(redraws, 0);
    // NaN compares unequal to everything, itself included, so a plain test for change would let it
    // through each time.
    g.SetLineWidth(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(redraws, 0);
    g.SetOriginLineWidth(2);
    g.SetSubdivPenStyle(kPenDot);
    g.SetYSubdivCount(3);
    // One redraw for each of the three real changes above.
    EXPECT_EQ(redraws, 3);
    EXPECT_EQ(g.GetYSubdivCount(), 3);
    x.SetStepsCount(4);
    // A change in the axis config reaches the drawing as well. How many redraws it causes is left
    // open.
    EXPECT_GE(redraws, 4);
    // The counter is declared after the grid and so destroyed first; it has to be off the list by
    // then.
    g.GetRedrawEvent().RemoveAllListeners(&counter);
}

// The labels: their texts and where the surface was translated for each.
struct SRuler
{
    // The ruler is given the address of the copy kept here, so info must stay declared before it.
    explicit SRuler(const CParamInfo& i, int w, int h) : info(i), ruler(&info), image(8, 8), recorder(*image.surface)
    {
        ruler.GetGraphics().SetSize(Core::C2DSize(w, h));
    }
    // "text@x,y" per label, positions accumulated from the translations.
    std::vector<std::string> Draw()
    {
        recorder.calls.clear();
        ruler.GetGraphics().Draw(recorder);
        std::vector<std::string> labels;
        // Starts at 0, 0 for each drawing and follows Translate calls alone. A drawing that moved
        // the surface in another way would get wrong positions here.
        double x = 0, y = 0;
        std::string text;
        for (const std::string& call : recorder.calls)
        {
            std::istringstream in(call);
            std::string name;
            in >> name;
            if (name == "Translate")
            {
                double dx, dy;
                in >> dx >> dy;
                x += dx, y += dy;
            }
            else if (name == "WriteText" || name == "GetTextExtents")
            {
                // Reads the rest of the line with the space after the call's name, which substr(1)
                // takes off below. Texts that are only measured are read too but make no label.
                std::getline(in, text);
                if (name == "WriteText")
                {
                    std::ostringstream label;
                    label << text.substr(1) << "@" << x << "," << y;
                    labels.push_back(label.str());
                }
            }
        }
        return labels;
    }
    CParamInfo info;
    CGUIRuler ruler;
    SImage image;
    RecordingDrawSurface recorder;
};

// On 201 pixels, five positions lie 200 / 4 = 50 apart, each standing for 25 Hz.
TEST(RulerTest, LabelsAtEveryStepFromTheDefault)
{
    CParamInfo info = MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 100, 0);
    info.SetUnit("Hz");
    SRuler ruler(info, 201, 20);
    ruler.ruler.GetRulerGraphics().SetTextCentered(false);
    ruler.ruler.GetConfig().SetStepsCount(5);
    EXPECT_EQ(ruler.Draw(), (std::vector<std::string>{"0.00 Hz@0,0", "25.00 Hz@50,0", "50.00 Hz@100,0", "75.00 Hz@150,0",
                                                     "100.00 Hz@200,0"}));
    // Centred: each shifted left by half its width.
    ruler.ruler.GetRulerGraphics().SetTextCentered(true);
    const std::vector<std::string> centred = ruler.Draw();
    ASSERT_EQ(centred.size(), 5u);
    ASSERT_EQ(centred[2].rfind("50.00 Hz@", 0), 0u);
    // "50.00 Hz@" is nine characters long, so the number starts at index 9, and stod stops at the
    // comma. The shift depends on the width of the text in the font, so only a range is checked.
    EXPECT_LT(std::stod(centred[2].substr(9)), 100);
    EXPECT_GT(std::stod(centred[2].substr(9)), 50);
    // Zoom 2 around offset 0: twice as far apart, those beyond the axis left out.
    ruler.ruler.GetRulerGraphics().SetTextCentered(false);
    ruler.ruler.GetConfig().SetZoom(2);
    // The spacing doubles to 100 pixels, so 75 Hz would land on 300, beyond the last pixel, 200.
    EXPECT_EQ(ruler.Draw(), (std::vector<std::string>{"0.00 Hz@0,0", "25.00 Hz@100,0", "50.00 Hz@200,0"}));
}

TEST(RulerTest, AVerticalRulerGrowsUpwards)
{
    SRuler ruler(MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 10, 0), 40, 101);
    ruler.ruler.GetRulerGraphics().SetOrientation(1);
    ruler.ruler.GetRulerGraphics().SetTextCentered(false);
    ruler.ruler.GetRulerGraphics().SetTextMargin(5);
    ruler.ruler.GetConfig().SetStepsCount(2);
    // The margin of 5 counts at both ends, which leaves 90 pixels between the labels instead of
    // 100: the lower one at 101 - 5 = 96, the upper at 96 - 90 = 6.
    EXPECT_EQ(ruler.Draw(), (std::vector<std::string>{"0.00 @0,96", "10.00 @0,6"}));
}

TEST(RulerTest, EnumerationsAndEmptyAxes)
{
    CParamInfo info(DataModel::Objects::eParamTypeInteger, "p", nullptr, nullptr,
                    new DataModel::Objects::CEnumToText("Low;Mid;High", 0), 0, 2, 0);
    SRuler ruler(info, 200, 20);
    ruler.ruler.GetRulerGraphics().SetTextCentered(false);
    const std::vector<std::string> labels = ruler.Draw();
    // No count of steps is set here; the three labels come from the integer range 0 to 2.
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].substr(0, 5), "Low @");
    EXPECT_EQ(labels[2].substr(0, 6), "High @");
    // One position, or no description: nothing.
    ruler.ruler.GetConfig().SetStepsCount(1);
    EXPECT_TRUE(ruler.Draw().empty());
    CGUIRuler none(nullptr);
    EXPECT_FALSE(none.IsMouseSensitive());
    none.GetGraphics().SetSize(Core::C2DSize(100, 20));
    RecordingDrawSurface recorder(*ruler.image.surface);
    none.GetGraphics().Draw(recorder);
    // Without a description not a single call is made, not merely no text.
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(RulerTest, FarAndUnboundedDefaultsEndAtOnce)
{
    SRuler ruler(MakeParamInfo(DataModel::Objects::eParamTypeReal, 1, 1000, 0), 200, 20);
    ruler.ruler.GetConfig().SetExponential(true);
    ruler.ruler.GetConfig().SetStepsCount(11);
    // Exponential with a default of 0, the origin has no finite place. That Draw returns at all is
    // half of the check.
    EXPECT_TRUE(ruler.Draw().empty());
    SRuler far(MakeParamInfo(DataModel::Objects::eParamTypeReal, 0, 1, 0), 200, 20);
    far.ruler.GetConfig().SetStepsCount(11);
    far.ruler.GetConfig().SetZoom(1e6);
    far.ruler.GetConfig().SetZoomOffset(1);
    // Labels about 20 pixels apart at zoom 1 are a million times further apart here, so few can
    // fall into the ruler.
    EXPECT_LT(far.Draw().size(), 10u);
}

TEST(CurveScalesTest, FollowTheCurveAxes)
{
    CurveWidgetsTest::SCurve curve([](double x) { return x; });
    CGUIXCurveRuler x(&curve.curve);
    CGUIYCurveRuler y(&curve.curve);
    EXPECT_EQ(x.GetRulerGraphics().GetOrientation(), 0);
    EXPECT_EQ(y.GetRulerGraphics().GetOrientation(), 1);
    EXPECT_FALSE(x.IsMouseSensitive());
    x.GetViewer().GetXConfig().SetStepsCount(3);
    x.GetGraphics().SetSize(Core::C2DSize(101, 20));
    SImage image(8, 8);
    RecordingDrawSurface recorder(*image.surface);
    x.GetGraphics().Draw(recorder);
    // One label for each of the three steps set through the viewer's x config, which the ruler has
    // to be following.
    EXPECT_EQ(recorder.Count("WriteText"), 3);
    CGUICurveGridViewer grid(&curve.curve);
    EXPECT_FALSE(grid.IsMouseSensitive());
    CGUICurveViewer graph(&curve.curve);
    EXPECT_FALSE(graph.IsMouseSensitive());
    // The widget's general drawing object is the curve drawing itself. The cast comes first
    // because a pointer to a base class may differ in address from one to the full object.
    EXPECT_EQ(&graph.GetGraphics(), static_cast<Graphics::I2DGraphics*>(&graph.GetCurveGraphics()));
}

} // namespace

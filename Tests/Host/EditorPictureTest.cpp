// auhost's picture of the plug-in's editor: the product's default skin drawn with the spectra
// of the rendered file, at backing scale 1 and 2, and the command lines it refuses.

#include "Host/HostToolFixture.h"

#ifdef VANTRY_PLUGIN_COMPONENTS

#include "Support/PictureCompare.h"
#include "Support/XvfbTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

using namespace HostTest;

namespace {

const std::string kEditorSkin = std::string(VANTRY_SOURCE_DIR) + "/Bundle/Resources/Morlin Multi data/Skins/default.xml";

std::string ReadSkin()
{
    std::ifstream file(kEditorSkin);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The number of a variable of the default skin ("<VARIABLE id=NAME value=N/>"), -1 when absent.
int SkinVariable(const char* name)
{
    const std::regex pattern(std::string("<VARIABLE id=\"") + name + "\" value=\"([0-9]+)\"");
    std::smatch match;
    const std::string skin = ReadSkin();
    return std::regex_search(skin, match, pattern) ? std::stoi(match[1]) : -1;
}

// The colours of the track slots in the default skin, by slot.
std::map<int, std::array<int, 3>> SlotColours()
{
    std::map<int, std::array<int, 3>> colours;
    const std::string skin = ReadSkin();
    const std::regex pattern("<SLOT_CURVE k=\"([0-9])\" color=\"#([0-9A-Fa-f]{6})\"");
    for (std::sregex_iterator it(skin.begin(), skin.end(), pattern), end; it != end; ++it)
    {
        const int rgb = std::stoi((*it)[2].str(), nullptr, 16);
        colours[std::stoi((*it)[1].str())] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
    }
    return colours;
}

// The colour of a "#RRGGBB" text.
std::array<int, 3> HexColour(const std::string& hex)
{
    const int rgb = std::stoi(hex.substr(hex.size() - 6), nullptr, 16);
    return {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
}

// The CIE 1976 colour difference of two sRGB colours (D65).
double DeltaE76(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    const auto lab = [](const std::array<int, 3>& c) {
        double linear[3];
        for (int i = 0; i < 3; ++i)
        {
            const double v = c[static_cast<size_t>(i)] / 255.0;
            linear[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        const double xyz[3] = {(0.4124 * linear[0] + 0.3576 * linear[1] + 0.1805 * linear[2]) / 0.95047,
                               0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2],
                               (0.0193 * linear[0] + 0.1192 * linear[1] + 0.9505 * linear[2]) / 1.08883};
        double f[3];
        for (int i = 0; i < 3; ++i)
            f[i] = xyz[i] > 0.008856 ? std::cbrt(xyz[i]) : 7.787 * xyz[i] + 16.0 / 116.0;
        return std::array<double, 3>{116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])};
    };
    const auto p = lab(a);
    const auto q = lab(b);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

// Every "#RRGGBB" colour in the first match of the pattern in the default skin.
std::vector<std::array<int, 3>> ColoursOf(const std::string& pattern)
{
    std::vector<std::array<int, 3>> colours;
    const std::string skin = ReadSkin();
    std::smatch match;
    if (!std::regex_search(skin, match, std::regex(pattern)))
        return colours;
    const std::string text = match[0].str();
    const std::regex hex("#[0-9A-Fa-f]{6}");
    for (std::sregex_iterator it(text.begin(), text.end(), hex), end; it != end; ++it)
        colours.push_back(HexColour(it->str()));
    return colours;
}

// The graph's rectangle in pixels of a picture of the editor: the default skin lays its curves
// on a white panel one point larger on every side, the only white area of the editor that is
// wider than a third of the graph. The curves' axis runs over 10 Hz to 22 kHz.
struct SEditorGraph
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int scale = 1;

    static SEditorGraph Find(cairo_surface_t* picture, int scale)
    {
        cairo_surface_flush(picture);
        const unsigned char* data = cairo_image_surface_get_data(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        const int columns = cairo_image_surface_get_width(picture);
        const int rows = cairo_image_surface_get_height(picture);
        const int least = SkinVariable("GRAPH_WIDTH") * scale / 3;
        int first = -1;
        int last = -1;
        int from = columns;
        int to = -1;
        for (int y = 0; y < rows; ++y)
        {
            int count = 0;
            int start = columns;
            int end = -1;
            for (int x = 0; x < columns; ++x)
            {
                const unsigned char* pixel = data + y * stride + x * 4;
                if (pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255)
                {
                    ++count;
                    start = std::min(start, x);
                    end = x;
                }
            }
            if (count < least)
                continue;
            if (first < 0)
            {
                first = y;
                from = start;
                to = end;
            }
            last = y;
        }
        SEditorGraph graph;
        graph.scale = scale;
        if (first < 0)
            return graph;
        graph.left = from + scale;
        graph.top = first + scale;
        graph.width = to - from + 1 - 2 * scale;
        graph.height = last - first + 1 - 2 * scale;
        return graph;
    }

    // The pixel column of the frequency, counted from the graph's left edge.
    int Column(double frequency) const
    {
        return static_cast<int>(
            std::lround((width - scale) * std::log(frequency / 10.0) / std::log(22000.0 / 10.0)));
    }
};

// A pixel of a curve: the background, the grid and the scales are greys.
bool IsCurvePixel(const unsigned char* pixel)
{
    const int high = std::max({pixel[0], pixel[1], pixel[2]});
    const int low = std::min({pixel[0], pixel[1], pixel[2]});
    return high - low > 40;
}

// Per column of the graph, the row of its topmost curve pixel (the graph's height when none).
std::vector<int> UpperEnvelope(cairo_surface_t* picture, const SEditorGraph& graph)
{
    cairo_surface_flush(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    std::vector<int> envelope(static_cast<std::size_t>(graph.width), graph.height);
    for (int x = 0; x < graph.width; ++x)
        for (int y = 0; y < graph.height; ++y)
            if (IsCurvePixel(data + (graph.top + y) * stride + (graph.left + x) * 4))
            {
                envelope[static_cast<std::size_t>(x)] = y;
                break;
            }
    return envelope;
}

// Whether at least three pixels of the graph within the columns [from, to] and above the row
// limit have the colour, give or take the blends of anti-aliasing (cairo's pixels are blue, green,
// red).
bool HasColour(cairo_surface_t* picture, const SEditorGraph& graph, int from, int to, int limit,
               const std::array<int, 3>& colour, int distance = 20)
{
    int count = 0;
    cairo_surface_flush(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (int x = std::max(from, 0); x <= std::min(to, graph.width - 1); ++x)
        for (int y = 0; y < limit; ++y)
        {
            const unsigned char* pixel = data + (graph.top + y) * stride + (graph.left + x) * 4;
            if (std::abs(pixel[2] - colour[0]) <= distance && std::abs(pixel[1] - colour[1]) <= distance
                && std::abs(pixel[0] - colour[2]) <= distance && ++count == 3)
                return true;
        }
    return false;
}

class CEditorPicture : public CHostTool
{
protected:
    // Runs the tool on the product's plug-in with the tests' fonts.
    SRun RunEditor(const Arguments& arguments)
    {
        Arguments all = {"--plugin-path", VANTRY_PLUGIN_COMPONENTS};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const std::string fonts = std::string(VANTRY_TESTS_DIR) + "/Support/fonts.conf";
        return RunProgram(VANTRY_AUHOST, all, root,
                          {{"VANTRY_HOME", home},
                           {"VANTRY_AU_PLUGIN_PATH", ""},
                           {"FONTCONFIG_FILE", fonts},
                           {"XDG_CACHE_HOME", root.MakeFolder("cache")}});
    }

    // The picture written by a run, or null.
    static cairo_surface_t* Load(const std::string& path)
    {
        cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS)
            return picture;
        cairo_surface_destroy(picture);
        return nullptr;
    }

    std::string TwoTones() { return Wav("two-tones.wav", {Sine(1000.0, 0.5, 1.0), Sine(3000.0, 0.5, 1.0)}); }
};

TEST_F(CEditorPicture, TheCurvesPeakAtTheTonesAtBothScales)
{
    const std::string wav = TwoTones();
    int width = 0;
    int height = 0;
    for (const int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        const std::string png = root / ("editor-" + std::to_string(scale) + ".png");
        const SRun run = RunEditor({"--track", wav, "--editor", "1:" + png, "--editor-scale", std::to_string(scale)});
        ASSERT_EQ(run.status, 0) << run.err;
        cairo_surface_t* picture = Load(png);
        ASSERT_NE(picture, nullptr);
        if (scale == 1)
        {
            width = cairo_image_surface_get_width(picture);
            height = cairo_image_surface_get_height(picture);
        }
        EXPECT_EQ(cairo_image_surface_get_width(picture), width * scale);
        EXPECT_EQ(cairo_image_surface_get_height(picture), height * scale);
        const SEditorGraph graph = SEditorGraph::Find(picture, scale);
        EXPECT_EQ(graph.width, SkinVariable("GRAPH_WIDTH") * scale);
        ASSERT_EQ(graph.height, SkinVariable("GRAPH_HEIGHT") * scale);
        const std::vector<int> envelope = UpperEnvelope(picture, graph);
        cairo_surface_destroy(picture);
        for (const double tone : {1000.0, 3000.0})
        {
            // The highest point within half an octave lies within a twelfth of an octave of the
            // tone, and stands above the curves an octave away.
            const auto at = [&](double frequency) { return graph.Column(frequency); };
            const int from = at(tone / std::sqrt(2.0));
            const int to = at(tone * std::sqrt(2.0));
            const auto top = std::min_element(envelope.begin() + from, envelope.begin() + to + 1);
            const int peak = static_cast<int>(top - envelope.begin());
            EXPECT_LE(std::abs(peak - at(tone)), at(tone * std::pow(2.0, 1.0 / 12.0)) - at(tone)) << tone;
            EXPECT_LT(*top + 10 * scale, envelope[static_cast<std::size_t>(at(tone / 2.0))]) << tone;
            EXPECT_LT(*top + 10 * scale, envelope[static_cast<std::size_t>(std::min(at(tone * 2.5), graph.width - 1))])
                << tone;
        }
    }
}

TEST_F(CEditorPicture, SilenceLeavesTheCurvesOnTheFloor)
{
    const std::string png = root / "silence.png";
    const SRun run = RunEditor({"--track", Wav("silence.wav", {std::vector<float>(48000), std::vector<float>(48000)}),
                                "--editor", "1:" + png});
    ASSERT_EQ(run.status, 0) << run.err;
    cairo_surface_t* picture = Load(png);
    ASSERT_NE(picture, nullptr);
    const SEditorGraph graph = SEditorGraph::Find(picture, 1);
    ASSERT_EQ(graph.height, SkinVariable("GRAPH_HEIGHT"));
    const std::vector<int> envelope = UpperEnvelope(picture, graph);
    cairo_surface_destroy(picture);
    // The floor's line, anti-aliased, covers the graph's last two rows at most.
    EXPECT_GE(*std::min_element(envelope.begin(), envelope.end()), graph.height - 2);
}

// Three tracks in one session share the slots of the shared model: each editor draws the other
// two tracks' spectra in their slots' colours (the tracks take the slots in order, and keep them
// through the factory presets applied to two of them), and never its own slot's colour.
TEST_F(CEditorPicture, EachEditorShowsTheOtherTracksInTheirSlotColours)
{
    const std::vector<double> tones = {250.0, 1500.0, 7000.0};
    const Arguments tracks = {"--track", Wav("low.wav", {Sine(tones[0], 0.5, 1.0)}),
                              "--track", Wav("middle.wav", {Sine(tones[1], 0.5, 1.0)}),
                              "--track", Wav("high.wav", {Sine(tones[2], 0.5, 1.0)}),
                              "--preset", "1:04 Mono", "--preset", "2:06 Slow Average"};
    const auto colours = SlotColours();
    ASSERT_EQ(colours.size(), 8u);
    for (int track = 0; track < 3; ++track)
    {
        SCOPED_TRACE(track + 1);
        const std::string png = root / ("editor-" + std::to_string(track + 1) + ".png");
        Arguments arguments = tracks;
        arguments.insert(arguments.end(), {"--editor", std::to_string(track + 1) + ":" + png});
        const SRun run = RunEditor(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        cairo_surface_t* picture = Load(png);
        ASSERT_NE(picture, nullptr);
        const SEditorGraph graph = SEditorGraph::Find(picture, 1);
        ASSERT_EQ(graph.width, SkinVariable("GRAPH_WIDTH"));
        // The peaks stand in the upper half of the graph (-18 dB); an octave away from every tone,
        // no other track's colour reaches that high.
        const int upper = graph.height / 2;
        for (int other = 0; other < 3; ++other)
        {
            const int at = graph.Column(tones[static_cast<size_t>(other)]);
            const bool drawn = HasColour(picture, graph, at - 4, at + 4, upper, colours.at(other));
            EXPECT_EQ(drawn, other != track) << "slot " << other;
            EXPECT_FALSE(HasColour(picture, graph, at - 4, at + 4, upper, colours.at(3))) << "slot 3";
        }
        const int quiet = graph.Column(tones[0] * 2.5);
        for (int other = 0; other < 3; ++other)
            EXPECT_FALSE(HasColour(picture, graph, quiet - 2, quiet + 2, upper / 2, colours.at(other)));
        cairo_surface_destroy(picture);
    }
}

// The display choices of the global model are read from the user's preferences at start: with
// the other tracks switched off there, the editor draws none.
TEST_F(CEditorPicture, TheGlobalChoicesOfTheLastRunAreRead)
{
    const std::filesystem::path preferences = std::filesystem::path(home) / "Library/Preferences/Quillon Audio/Morlin Multi";
    std::filesystem::create_directories(preferences);
    std::ofstream(preferences / "prefs.xml") << R"(<?xml version="1.0" encoding="UTF-8"?>
<Global><prefs><state version="5"><params pCount="1"><p0 name="show_others" value="0"/></params></state></prefs></Global>)";
    const std::string png = root / "alone.png";
    const SRun run = RunEditor({"--track", Wav("low.wav", {Sine(250.0, 0.5, 1.0)}), "--track",
                                Wav("high.wav", {Sine(7000.0, 0.5, 1.0)}), "--editor", "1:" + png});
    ASSERT_EQ(run.status, 0) << run.err;
    cairo_surface_t* picture = Load(png);
    ASSERT_NE(picture, nullptr);
    const SEditorGraph graph = SEditorGraph::Find(picture, 1);
    ASSERT_EQ(graph.width, SkinVariable("GRAPH_WIDTH"));
    const int at = graph.Column(7000.0);
    EXPECT_FALSE(HasColour(picture, graph, at - 4, at + 4, graph.height / 2, SlotColours().at(1)));
    cairo_surface_destroy(picture);
}

// The eight slots' colours stand apart from each other and from the plot's background and grid
// lines (CIE76 difference of at least 30), and the own curves' show toggles are labelled in their
// curves' colours.
TEST(EditorSkinColours, SlotsStandApartAndTheCurveGroupsAreLabelledInTheirColours)
{
    const auto slots = SlotColours();
    ASSERT_EQ(slots.size(), 8u);
    std::vector<std::array<int, 3>> plot = ColoursOf("<CURVE_GRID [^>]*>");
    ASSERT_EQ(plot.size(), 3u);
    for (const auto& colour : ColoursOf("<TEMPLATE id=\"FREQ_LINE\"[^>]*>"))
        plot.push_back(colour);
    for (const auto& colour : ColoursOf("<WIDGET width=\"\\$PANEL_WIDTH\\$\"[^>]*>"))
        plot.push_back(colour);
    ASSERT_EQ(plot.size(), 5u);
    for (int a = 0; a < 8; ++a)
    {
        for (int b = a + 1; b < 8; ++b)
            EXPECT_GE(DeltaE76(slots.at(a), slots.at(b)), 30.0) << "slots " << a << " and " << b;
        for (const auto& colour : plot)
            EXPECT_GE(DeltaE76(slots.at(a), colour), 30.0) << "slot " << a;
    }
    const struct
    {
        const char* label;
        const char* curve;
    } groups[] = {{"\\(1\\)", "own0"}, {"\\(2\\)", "own3"}, {"\\(Avg\\)", "own6"}, {"\\(Max\\)", "own11"}};
    for (const auto& group : groups)
    {
        const auto label = ColoursOf(std::string("<CHECK label=\"") + group.label + "\"[^>]*>");
        const auto curve = ColoursOf(std::string("<CURVE_GRAPH id=\"") + group.curve + "\"[^>]*>");
        ASSERT_EQ(label.size(), 1u) << group.label;
        ASSERT_EQ(curve.size(), 1u) << group.curve;
        EXPECT_EQ(label[0], curve[0]) << group.label;
    }
}

// Every grid line of the levels (0 dB to -120 dB in 20 dB steps) has its label, centred on it
// (the label's ink, digits and capitals, within two pixels per backing-scale unit of the line).
TEST_F(CEditorPicture, TheLevelLabelsAreCentredOnTheirLinesAtBothScales)
{
    const std::string wav = Wav("quiet.wav", {std::vector<float>(12000), std::vector<float>(12000)});
    for (const int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        const std::string png = root / ("levels-" + std::to_string(scale) + ".png");
        const SRun run = RunEditor({"--track", wav, "--editor", "1:" + png, "--editor-scale", std::to_string(scale)});
        ASSERT_EQ(run.status == 0 || run.status == 6, true) << run.err;
        cairo_surface_t* picture = Load(png);
        ASSERT_NE(picture, nullptr);
        const SEditorGraph graph = SEditorGraph::Find(picture, scale);
        ASSERT_EQ(graph.height, SkinVariable("GRAPH_HEIGHT") * scale);
        // The rows with dark ink left of the graph's panel, in runs, from half a label (8) above
        // the graph to half a label below it.
        cairo_surface_flush(picture);
        const unsigned char* data = cairo_image_surface_get_data(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        std::vector<std::pair<int, int>> runs;
        for (int y = graph.top - 8 * scale; y < graph.top + graph.height + 8 * scale; ++y)
        {
            bool ink = false;
            for (int x = graph.left - 50 * scale; x < graph.left - 2 * scale && !ink; ++x)
            {
                const unsigned char* pixel = data + y * stride + x * 4;
                ink = std::max({pixel[0], pixel[1], pixel[2]}) < 0x90;
            }
            if (!ink)
                continue;
            if (!runs.empty() && runs.back().second >= y - 1)
                runs.back().second = y;
            else
                runs.emplace_back(y, y);
        }
        cairo_surface_destroy(picture);
        std::string found;
        for (const auto& r : runs)
            found += " " + std::to_string(r.first) + "-" + std::to_string(r.second);
        ASSERT_EQ(runs.size(), 7u) << "graph " << graph.top << "-" << graph.top + graph.height - 1 << ", ink" << found;
        for (int k = 0; k < 7; ++k)
        {
            // The grid's line of position k / 6, counted from the top label down.
            const int line = graph.top + (graph.height - 1) -
                             static_cast<int>((6 - k) / 6.0 * (graph.height - 1) + 0.5);
            const double centre = (runs[static_cast<size_t>(k)].first + runs[static_cast<size_t>(k)].second) / 2.0;
            EXPECT_LE(std::abs(centre - line), 2.0 * scale) << "label " << k << " at " << centre << ", line " << line;
        }
    }
}

TEST_F(CEditorPicture, TheTwoTonesEditorMatchesItsReference)
{
    const std::string png = root / "editor.png";
    const SRun run = RunEditor({"--track", TwoTones(), "--editor", "1:" + png});
    ASSERT_EQ(run.status, 0) << run.err;
    cairo_surface_t* picture = Load(png);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(PictureCompare::MatchesReferenceOwned(picture, "Host", "two-tones-editor", {24, 200}));
}

TEST_F(CEditorPicture, BadCommandLines)
{
    const std::string wav = Wav("short.wav", {Sine(1000.0, 0.5, 0.2)});
    const std::string notAFolder = Wav("file.wav", {Sine(1000.0, 0.5, 0.1)});
    const struct
    {
        Arguments arguments;
        int status;
        const char* message;
    } cases[] = {
        {{"--editor", "1"}, 1, "expected N:..."},
        {{"--editor", "one:x.png"}, 1, "is not a track number"},
        {{"--editor", "1:a.png", "--editor", "1:b.png"}, 1, "one editor picture per run"},
        {{"--editor", "1:x.png", "--editor-scale", "3"}, 1, "expected 1 or 2"},
        {{"--editor", "2:x.png"}, 2, "--editor: unknown track 2"},
        {{"--editor", "1:" + root.MakeFolder("folder.png")}, 2, "is not a regular file"},
        {{"--editor", "1:picture.jpg"}, 1, "does not end in .png"},
        {{"--editor", "1:" + notAFolder + "/x.png"}, 2, "--editor"},
    };
    for (const auto& c : cases)
    {
        Arguments arguments = {"--track", wav};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const SRun run = RunEditor(arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments[1] << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(notAFolder + "/x.png"));
}

// Track 1's live editor window on the server, once it is shown; 0 when none shows within
// ten seconds.
Window ShownLiveEditor(Display* x)
{
    Window editor = 0;
    for (int i = 0; i < 400 && !editor; ++i)
    {
        Window rootWindow = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(x, DefaultRootWindow(x), &rootWindow, &parent, &children, &count);
        for (unsigned c = 0; c < count && !editor; ++c)
        {
            char* name = nullptr;
            if (XFetchName(x, children[c], &name) && name)
            {
                XWindowAttributes attributes{};
                if (std::string(name).rfind("auhost - track 1", 0) == 0 &&
                    XGetWindowAttributes(x, children[c], &attributes) && attributes.map_state == IsViewable)
                    editor = children[c];
                XFree(name);
            }
        }
        if (children)
            XFree(children);
        if (!editor)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return editor;
}

// The live editor of the example's two tones on the server; the process id.
pid_t StartLiveEditor(const CTempFolder& root, const std::string& home, const XvfbTest::CXvfb& xvfb)
{
    const std::string example = std::string(VANTRY_SOURCE_DIR) + "/Examples/two-tones.wav";
    const std::string fonts = std::string(VANTRY_TESTS_DIR) + "/Support/fonts.conf";
    return StartProgram(VANTRY_AUHOST,
                        {"--plugin-path", VANTRY_PLUGIN_COMPONENTS, "--track", example, "--editor-window", "1"}, root,
                        {{"VANTRY_HOME", home},
                         {"VANTRY_AU_PLUGIN_PATH", ""},
                         {"VANTRY_PRESENTER", "x11"},
                         {"DISPLAY", xvfb.Name()},
                         {"FONTCONFIG_FILE", fonts},
                         {"XDG_CACHE_HOME", root.MakeFolder("cache")}});
}

// The editor live in a window of an X server: shown at the size of its picture, with the spectra
// of the example's two tones, and closing it ends the host with status 0.
TEST_F(CEditorPicture, TheLiveEditorShowsTheSpectraUntilItsWindowCloses)
{
    XvfbTest::CXvfb xvfb(1280, 1024);
    if (!xvfb.IsRunning())
        GTEST_SKIP() << "Xvfb could not be started";
    Display* x = xvfb.Connection();
    // The window has the size of the scale-1 picture of the same file.
    const std::string png = root / "editor.png";
    const std::string example = std::string(VANTRY_SOURCE_DIR) + "/Examples/two-tones.wav";
    const SRun pictured = RunEditor({"--track", example, "--editor", "1:" + png});
    ASSERT_EQ(pictured.status, 0) << pictured.err;
    cairo_surface_t* still = Load(png);
    ASSERT_NE(still, nullptr);
    const int width = cairo_image_surface_get_width(still);
    const int height = cairo_image_surface_get_height(still);
    cairo_surface_destroy(still);
    const pid_t pid = StartLiveEditor(root, home, xvfb);
    ASSERT_GT(pid, 0);
    // The editor's window, found by its title, once it is shown.
    const Window editor = ShownLiveEditor(x);
    ASSERT_NE(editor, 0u) << ReadText(root / "stderr.txt");
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, editor, &attributes);
    EXPECT_EQ(attributes.width, width);
    EXPECT_EQ(attributes.height, height);
    // The window's content in cairo's pixels (blue, green, red).
    const auto capture = [&]() -> cairo_surface_t* {
        XImage* image = XGetImage(x, editor, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                                  ZPixmap);
        if (!image)
            return nullptr;
        cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, attributes.width, attributes.height);
        unsigned char* data = cairo_image_surface_get_data(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        for (int y = 0; y < attributes.height; ++y)
            for (int column = 0; column < attributes.width; ++column)
            {
                const unsigned long pixel = XGetPixel(image, column, y);
                unsigned char* p = data + y * stride + column * 4;
                p[0] = pixel & 0xFF;
                p[1] = (pixel >> 8) & 0xFF;
                p[2] = (pixel >> 16) & 0xFF;
            }
        cairo_surface_mark_dirty(picture);
        XDestroyImage(image);
        return picture;
    };
    const std::array<double, 2> tones = {440.0, 2500.0};
    // The window read until it shows the spectra of the tones (the first analysis frames, which
    // start at the file's onset, spread wider): the graph drawn at the skin's size, and over
    // half an octave around each tone the highest curve pixel above the floor and within a
    // twelfth of an octave of the tone.
    const int graphWidth = SkinVariable("GRAPH_WIDTH");
    const int graphHeight = SkinVariable("GRAPH_HEIGHT");
    SEditorGraph graph;
    std::vector<int> envelope;
    const auto at = [&](double frequency) { return graph.Column(frequency); };
    const auto topNear = [&](double tone) {
        return std::min_element(envelope.begin() + at(tone / std::sqrt(2.0)), envelope.begin() + at(tone * std::sqrt(2.0)) + 1);
    };
    const auto offset = [&](double tone) { return std::abs(static_cast<int>(topNear(tone) - envelope.begin()) - at(tone)); };
    const auto twelfth = [&](double tone) { return at(tone * std::pow(2.0, 1.0 / 12.0)) - at(tone); };
    const auto spectraShown = [&] {
        cairo_surface_t* picture = capture();
        if (!picture)
            return false;
        graph = SEditorGraph::Find(picture, 1);
        const bool drawn = graph.width == graphWidth && graph.height == graphHeight;
        envelope = drawn ? UpperEnvelope(picture, graph) : std::vector<int>();
        cairo_surface_destroy(picture);
        return drawn && std::all_of(tones.begin(), tones.end(), [&](double tone) {
                   return *topNear(tone) < graph.height - 2 && offset(tone) <= twelfth(tone);
               });
    };
    const auto shownBy = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!spectraShown() && std::chrono::steady_clock::now() < shownBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(graph.width, graphWidth);
    ASSERT_EQ(graph.height, graphHeight);
    for (const double tone : tones)
    {
        EXPECT_LT(*topNear(tone), graph.height - 2) << tone;
        EXPECT_LE(offset(tone), twelfth(tone)) << tone;
    }

    // A right click on the graph opens the editor's main menu in a window of its own; Escape
    // closes it.
    const auto shownWindows = [&] {
        Window rootWindow = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(x, DefaultRootWindow(x), &rootWindow, &parent, &children, &count);
        int shown = 0;
        for (unsigned c = 0; c < count; ++c)
        {
            XWindowAttributes childAttributes{};
            if (XGetWindowAttributes(x, children[c], &childAttributes) && childAttributes.map_state == IsViewable)
                ++shown;
        }
        if (children)
            XFree(children);
        return shown;
    };
    const auto waitFor = [&](const std::function<bool()>& condition) {
        for (int i = 0; i < 200; ++i)
        {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    };
    const int shownBefore = shownWindows();
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(x, editor, DefaultRootWindow(x), graph.left + graph.width / 2, graph.top + graph.height / 2, &rootX,
                          &rootY, &child);
    XTestFakeMotionEvent(x, -1, rootX, rootY, 0);
    XTestFakeButtonEvent(x, 3, True, 0);
    XTestFakeButtonEvent(x, 3, False, 0);
    XSync(x, False);
    EXPECT_TRUE(waitFor([&] { return shownWindows() > shownBefore; })) << "no menu window";
    XSetInputFocus(x, editor, RevertToParent, CurrentTime);
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Escape), True, 0);
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Escape), False, 0);
    XSync(x, False);
    EXPECT_TRUE(waitFor([&] { return shownWindows() == shownBefore; })) << "the menu stays";

    // The window manager's close button ends the host.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = editor;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    XSendEvent(x, editor, False, NoEventMask, &event);
    XSync(x, False);
    const SRun run = WaitProgram(pid, root);
    EXPECT_EQ(run.status, 0) << run.err;
}

// The display lost while the editor plays (its server gone): the host's next flush of a frame
// or poll for events meets the broken connection, its windows close, and it ends with status 0
// and no report of a sanitizer.
TEST_F(CEditorPicture, ALostDisplayEndsTheLiveEditorWithStatus0)
{
    auto pXvfb = std::make_unique<XvfbTest::CXvfb>(1280, 1024);
    if (!pXvfb->IsRunning())
        GTEST_SKIP() << "Xvfb could not be started";
    const pid_t pid = StartLiveEditor(root, home, *pXvfb);
    ASSERT_GT(pid, 0);
    ASSERT_NE(ShownLiveEditor(pXvfb->Connection()), 0u) << ReadText(root / "stderr.txt");
    pXvfb.reset();
    const SRun run = WaitProgram(pid, root);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("the X display was lost"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
}

TEST_F(CEditorPicture, TheLiveEditorNeedsThePresenter)
{
    const SRun run = RunProgram(VANTRY_AUHOST,
                                {"--plugin-path", VANTRY_PLUGIN_COMPONENTS, "--track", TwoTones(), "--editor-window", "1"},
                                root, {{"VANTRY_HOME", home}, {"VANTRY_AU_PLUGIN_PATH", ""}, {"VANTRY_PRESENTER", ""}});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("VANTRY_PRESENTER=x11"), std::string::npos) << run.err;
}

// The product's bundle with a data folder whose default skin does not parse: the error boxes
// are answered by the headless defaults, and their texts end up in the host's message.
TEST_F(CEditorPicture, ABrokenDefaultSkinGivesNoEditorAndTellsWhy)
{
    namespace fs = std::filesystem;
    const fs::path real = fs::path(VANTRY_PLUGIN_COMPONENTS) / "Morlin Multi.component" / "Contents";
    const fs::path contents = fs::path(root / "broken") / "Morlin Multi.component" / "Contents";
    const fs::path skins = contents / "Resources" / "Morlin Multi data" / "Skins";
    fs::create_directories(contents / "MacOS");
    fs::create_directories(skins);
    fs::copy_file(real / "Info.plist", contents / "Info.plist");
    fs::create_symlink(real / "MacOS" / "Morlin Multi", contents / "MacOS" / "Morlin Multi");
    std::ofstream(skins / "default.xml") << "<SKIN><CURVE_GRAPH curve_id=\n";
    const std::string png = root / "broken.png";
    const std::string fonts = std::string(VANTRY_TESTS_DIR) + "/Support/fonts.conf";
    const SRun run = RunProgram(VANTRY_AUHOST,
                                {"--plugin-path", root / "broken", "--track", TwoTones(), "--editor", "1:" + png},
                                root, {{"VANTRY_HOME", home}, {"VANTRY_AU_PLUGIN_PATH", ""}, {"FONTCONFIG_FILE", fonts}});
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_NE(run.err.find("track 1 ("), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no editor"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("alert: ORBIX Loading Error"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("attribute value expected"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(png));
}

class CEditorlessEffect : public CHostEffect
{
};

TEST_F(CEditorlessEffect, AComponentWithoutAnEditorGivesStatus4)
{
    const std::string png = root / "none.png";
    const SRun run = RunEffect({"--track", Wav("tone.wav", {Sine(1000.0, 0.5, 0.2)}), "--editor", "1:" + png});
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_NE(run.err.find("track 1 ("), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no editor"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(png));
}

} // namespace

#endif

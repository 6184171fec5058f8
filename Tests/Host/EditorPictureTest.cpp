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

// The graph's rectangle in points, read from the default skin: the level scale's width on the
// left, then the curve graphs' size from the top; the curves' axis runs over 10 Hz to 22 kHz.
struct SEditorGraph
{
    int left = 0;
    int width = 0;
    int height = 0;
    int skinHeight = 0;

    static int Attribute(const std::string& skin, const std::string& element, const char* name)
    {
        const std::regex pattern("<" + element + "[^>]*\\s" + name + "=\"([0-9]+)\"");
        std::smatch match;
        return std::regex_search(skin, match, pattern) ? std::stoi(match[1]) : -1;
    }

    static SEditorGraph Read()
    {
        std::ifstream file(kEditorSkin);
        std::stringstream text;
        text << file.rdbuf();
        const std::string skin = text.str();
        SEditorGraph graph;
        graph.left = Attribute(skin, "CURVE_YSCALE", "width");
        graph.width = Attribute(skin, "CURVE_GRAPH", "width");
        graph.height = Attribute(skin, "CURVE_GRAPH", "height");
        graph.skinHeight = graph.height + Attribute(skin, "CURVE_XSCALE", "height");
        return graph;
    }

    // The pixel column of the frequency at the backing scale.
    double Column(double frequency, int scale) const
    {
        return scale * (left + (width - 1) * std::log(frequency / 10.0) / std::log(22000.0 / 10.0));
    }
};

// A pixel of a curve: the background, the grid and the scales are greys.
bool IsCurvePixel(const unsigned char* pixel)
{
    const int high = std::max({pixel[0], pixel[1], pixel[2]});
    const int low = std::min({pixel[0], pixel[1], pixel[2]});
    return high - low > 40;
}

// Per column of the graph, the row of its topmost curve pixel (the picture's height when none).
std::vector<int> UpperEnvelope(cairo_surface_t* picture, const SEditorGraph& graph, int scale)
{
    cairo_surface_flush(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const int rows = graph.height * scale;
    std::vector<int> envelope(static_cast<std::size_t>(graph.width * scale), rows);
    for (int x = 0; x < graph.width * scale; ++x)
        for (int y = 0; y < rows; ++y)
            if (IsCurvePixel(data + y * stride + (graph.left * scale + x) * 4))
            {
                envelope[static_cast<std::size_t>(x)] = y;
                break;
            }
    return envelope;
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

    const SEditorGraph graph = SEditorGraph::Read();
};

TEST_F(CEditorPicture, TheCurvesPeakAtTheTonesAtBothScales)
{
    ASSERT_GT(graph.width, 0);
    ASSERT_GT(graph.height, 0);
    const std::string wav = TwoTones();
    for (const int scale : {1, 2})
    {
        SCOPED_TRACE(scale);
        const std::string png = root / ("editor-" + std::to_string(scale) + ".png");
        const SRun run = RunEditor({"--track", wav, "--editor", "1:" + png, "--editor-scale", std::to_string(scale)});
        ASSERT_EQ(run.status, 0) << run.err;
        cairo_surface_t* picture = Load(png);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(cairo_image_surface_get_width(picture), (graph.left + graph.width) * scale);
        EXPECT_EQ(cairo_image_surface_get_height(picture), graph.skinHeight * scale);
        const std::vector<int> envelope = UpperEnvelope(picture, graph, scale);
        cairo_surface_destroy(picture);
        for (const double tone : {1000.0, 3000.0})
        {
            // The highest point within half an octave lies within a twelfth of an octave of the
            // tone, and stands above the curves an octave away.
            const auto at = [&](double frequency) {
                return static_cast<int>(std::lround(graph.Column(frequency, scale))) - graph.left * scale;
            };
            const int from = at(tone / std::sqrt(2.0));
            const int to = at(tone * std::sqrt(2.0));
            const auto top = std::min_element(envelope.begin() + from, envelope.begin() + to + 1);
            const int peak = static_cast<int>(top - envelope.begin());
            EXPECT_LE(std::abs(peak - at(tone)), at(tone * std::pow(2.0, 1.0 / 12.0)) - at(tone)) << tone;
            EXPECT_LT(*top + 10 * scale, envelope[static_cast<std::size_t>(at(tone / 2.0))]) << tone;
            EXPECT_LT(*top + 10 * scale, envelope[static_cast<std::size_t>(std::min(at(tone * 2.5), graph.width * scale - 1))])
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
    const std::vector<int> envelope = UpperEnvelope(picture, graph, 1);
    cairo_surface_destroy(picture);
    // The floor's line, anti-aliased, covers the graph's last two rows at most.
    EXPECT_GE(*std::min_element(envelope.begin(), envelope.end()), graph.height - 2);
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

// The editor live in a window of an X server: shown with the spectra of the example's two
// tones, and closing it ends the host with status 0.
TEST_F(CEditorPicture, TheLiveEditorShowsTheSpectraUntilItsWindowCloses)
{
    XvfbTest::CXvfb xvfb(1280, 1024);
    if (!xvfb.IsRunning())
        GTEST_SKIP() << "Xvfb could not be started";
    Display* x = xvfb.Connection();
    const std::string example = std::string(VANTRY_SOURCE_DIR) + "/Examples/two-tones.wav";
    const std::string fonts = std::string(VANTRY_TESTS_DIR) + "/Support/fonts.conf";
    const pid_t pid = StartProgram(VANTRY_AUHOST,
                                   {"--plugin-path", VANTRY_PLUGIN_COMPONENTS, "--track", example, "--editor-window", "1"},
                                   root,
                                   {{"VANTRY_HOME", home},
                                    {"VANTRY_AU_PLUGIN_PATH", ""},
                                    {"VANTRY_PRESENTER", "x11"},
                                    {"DISPLAY", xvfb.Name()},
                                    {"FONTCONFIG_FILE", fonts},
                                    {"XDG_CACHE_HOME", root.MakeFolder("cache")}});
    ASSERT_GT(pid, 0);
    // The editor's window, found by its title, once it is shown and a second has played.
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
    ASSERT_NE(editor, 0u) << ReadText(root / "stderr.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    XWindowAttributes attributes{};
    XGetWindowAttributes(x, editor, &attributes);
    EXPECT_EQ(attributes.width, graph.left + graph.width);
    EXPECT_EQ(attributes.height, graph.skinHeight);
    XImage* image = XGetImage(x, editor, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                              ZPixmap);
    ASSERT_NE(image, nullptr);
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
    const std::vector<int> envelope = UpperEnvelope(picture, graph, 1);
    cairo_surface_destroy(picture);
    for (const double tone : {440.0, 2500.0})
    {
        const auto at = [&](double frequency) {
            return static_cast<int>(std::lround(graph.Column(frequency, 1))) - graph.left;
        };
        const auto top = std::min_element(envelope.begin() + at(tone / std::sqrt(2.0)),
                                          envelope.begin() + at(tone * std::sqrt(2.0)) + 1);
        EXPECT_LE(std::abs(static_cast<int>(top - envelope.begin()) - at(tone)),
                  at(tone * std::pow(2.0, 1.0 / 12.0)) - at(tone))
            << tone;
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
    XTranslateCoordinates(x, editor, DefaultRootWindow(x), graph.left + graph.width / 2, graph.height / 2, &rootX,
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

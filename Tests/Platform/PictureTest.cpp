/*
 * Checks what windows draw by comparing pictures. Scenes are built on a test screen of a chosen
 * scale and matched against stored references, and the comparison is itself tested on a small grey
 * bitmap altered byte by byte. Further tests close a window while VANTRY_SNAPSHOT_DIR is set and
 * read back the PNG that appears there. The screen scale has to be set before a scene is built,
 * and the environment variables are process-wide, so they are unset once the step that needs them
 * is over.
 */
#include "AppKitTestFixture.h"
#include "Support/TemporaryFolder.h"
#include "CGTestSupport.h"
#include "Support/FontTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SnapshotScenes.h"

#include <filesystem>
#include <string>
#include <vector>

using namespace AppKitTest;

namespace {

// Adds nothing to the base fixture but gives these tests a suite name of their own.
class PictureTest : public AppKitTestBase
{
};

// Every scene of the application kit against its reference picture, at its own scale and,
// for the scenes drawn at scale 1, at scale 2 too (references named <scene>@2x).
TEST_F(PictureTest, AppKitScenesMatchTheirReferences)
{
    int seen = 0;
    for (const SnapshotScenes::Scene& scene : SnapshotScenes::All())
    {
        // Searching backwards from position 0 can match just at the start, so this is a prefix
        // test.
        if (scene.name.rfind("appkit-", 0) != 0)
            continue;
        ++seen;
        // A scene of scale 1 is drawn at 1 and 2, while a scene of scale 2 is drawn at 2 alone.
        std::vector<double> scales{scene.scale};
        if (scene.scale == 1)
            scales.push_back(2);
        for (double scale : scales)
        {
            // True for the added scale, which has its own reference with the "@2x" suffix.
            const bool extra = scale != scene.scale;
            SCOPED_TRACE(scene.name + " at scale " + std::to_string(int(scale)));
            ASSERT_TRUE(NSScreenTestSetScreen(1920, 1080, scale));
            NSWindow* window = scene.build({});
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(PictureCompare::MatchesReference(window, "Platform", scene.name + (extra ? "@2x" : "")));
            Msg(window, "close");
        }
    }
    // Counts scenes, not drawings. Without this check the test would pass with nothing compared if
    // the prefix stopped matching, and the number must be changed when a scene is added or
    // removed.
    EXPECT_EQ(seen, 11);
}

TEST_F(PictureTest, ScaleTwoSceneIsTwiceTheSizeOfItsPoints)
{
    const SnapshotScenes::Scene* scene = SnapshotScenes::Find("appkit-scale-2");
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(NSScreenTestSetScreen(1920, 1080, 2));
    NSWindow* window = scene->build({});
    cairo_surface_t* picture = NSWindowTestCopyContent(window);
    ASSERT_NE(picture, nullptr);
    // The picture is measured in pixels: at scale 2, 48 by 32 pixels stand for 24 by 16 points.
    EXPECT_EQ(cairo_image_surface_get_width(picture), 48);
    EXPECT_EQ(cairo_image_surface_get_height(picture), 32);
    cairo_surface_destroy(picture);
    Msg(window, "close");
}

// The comparison itself: a one-pixel change beyond the tolerance fails and names the pictures
// it wrote; within the tolerance, or within the allowed pixel count, it passes.
TEST_F(PictureTest, ComparisonFailsOnAPixelBeyondTheTolerance)
{
    const TestSupport::CTemporaryFolder temporaryFolder("vantry-picture-test");
    std::filesystem::path folder = temporaryFolder.Path();
    setenv("VANTRY_TEST_OUTPUT_DIR", folder.c_str(), 1);
    CGTest::Ref<CGContextRef> bitmap(CGTest::NewContext32(8, 8));
    CGContextSetRGBFillColor(bitmap, 0.5, 0.5, 0.5, 1);
    CGContextFillRect(bitmap, CGRectMake(0, 0, 8, 8));
    std::string reference = (folder / "grey.png").string();
    // The steps below alter the bitmap's bytes and then merely mark this surface dirty, so the
    // surface has to share the bitmap's memory for the changes to count.
    cairo_surface_t* surface = PictureCompare::SurfaceOfBitmap(bitmap);
    ASSERT_EQ(cairo_surface_write_to_png(surface, reference.c_str()), CAIRO_STATUS_SUCCESS);
    EXPECT_TRUE(PictureCompare::MatchesReferenceFile(surface, reference));

    // Four bytes per pixel put the fourth pixel of the first stored row at byte offset 12.
    auto* pixel = static_cast<unsigned char*>(CGBitmapContextGetData(bitmap)) + 3 * 4;
    // A change of 3 is exactly the tolerance passed below, so it must pass with no differing pixel
    // allowed.
    pixel[0] = static_cast<unsigned char>(pixel[0] + 3);
    // Cairo must be told when pixels are written behind its back, or it may go on using what it
    // had cached.
    cairo_surface_mark_dirty(surface);
    EXPECT_TRUE(PictureCompare::MatchesReferenceFile(surface, reference, {3, 0})) << "within the tolerance";
    // The larger change hits another channel of the same pixel, so still one pixel differs. That
    // passes with {3, 1} and fails with {3, 0}. Grey is near 128, so adding 40 does not overflow
    // the byte.
    pixel[1] = static_cast<unsigned char>(pixel[1] + 40);
    cairo_surface_mark_dirty(surface);
    EXPECT_TRUE(PictureCompare::MatchesReferenceFile(surface, reference, {3, 1})) << "one pixel allowed";
    ::testing::AssertionResult result = PictureCompare::MatchesReferenceFile(surface, reference, {3, 0});
    EXPECT_FALSE(result);
    std::string message = result.message();
    EXPECT_NE(message.find("1 pixels differ"), std::string::npos) << message;
    EXPECT_NE(message.find("grey-difference.png"), std::string::npos) << message;
    EXPECT_NE(message.find("grey-actual.png"), std::string::npos) << message;
    // A reference that does not exist must count as a failure, or a misspelt name would go
    // unnoticed.
    EXPECT_FALSE(PictureCompare::MatchesReferenceFile(surface, (folder / "missing.png").string()));
    cairo_surface_destroy(surface);
    unsetenv("VANTRY_TEST_OUTPUT_DIR");
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

TEST_F(PictureTest, WindowsWriteTheirContentOnCloseIntoTheSnapshotFolder)
{
    const TestSupport::CTemporaryFolder temporaryFolder("vantry-snapshot-on-close");
    std::filesystem::path folder = temporaryFolder.Path();
    setenv("VANTRY_SNAPSHOT_DIR", folder.c_str(), 1);
    id window = NewWindow(CGRectMake(0, 0, 12, 10));
    Msg(window, "setTitle:", Msg<id>(ClassObject("NSString"), "stringWithUTF8String:", "My window/1"));
    Msg(window, "close");
    unsetenv("VANTRY_SNAPSHOT_DIR");
    std::vector<std::filesystem::path> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u);
    // The space and the slash of the title become underscores, as a slash would otherwise be read
    // as a folder separator.
    EXPECT_EQ(written[0].filename().string().rfind("My_window_1-", 0), 0u) << written[0];
    cairo_surface_t* png = cairo_image_surface_create_from_png(written[0].c_str());
    EXPECT_EQ(cairo_image_surface_get_width(png), 12);
    EXPECT_EQ(cairo_image_surface_get_height(png), 10);
    cairo_surface_destroy(png);
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

// The snapshot on close is what was last displayed: nothing is drawn after the will-close
// notification, whose observers may have torn down what the views show.
TEST_F(PictureTest, TheSnapshotOnCloseDrawsNothingAgain)
{
    const TestSupport::CTemporaryFolder temporaryFolder("vantry-snapshot-no-redraw");
    std::filesystem::path folder = temporaryFolder.Path();
    Probe probe = Filled("red", {1, 0, 0, 1});
    id window = NewWindow(CGRectMake(0, 0, 6, 4));
    id view = NewView(CGRectMake(0, 0, 6, 4), &probe);
    Msg(Msg<id>(window, "contentView"), "addSubview:", view);
    // The parent view holds its own reference once the view is added, so the one from creation can
    // go.
    Msg(view, "release");
    Msg(window, "display");
    ASSERT_EQ(probe.draws, 1);
    // Marks the view as needing display and turns its fill blue without displaying it. A redraw on
    // close would then show twice: as a second draw and as a blue pixel.
    Msg(view, "setNeedsDisplay:", YES);
    probe.fill = {0, 0, 1, 1};
    setenv("VANTRY_SNAPSHOT_DIR", folder.c_str(), 1);
    Msg(window, "close");
    unsetenv("VANTRY_SNAPSHOT_DIR");
    EXPECT_EQ(probe.draws, 1);
    std::vector<std::filesystem::path> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u);
    cairo_surface_t* png = cairo_image_surface_create_from_png(written[0].c_str());
    // A loaded PNG may come in another pixel format, so it is converted to a known one before a
    // pixel is read.
    cairo_surface_t* copy = PictureCompare::Argb32Copy(png);
    EXPECT_EQ(CGTest::PixelAt(copy, 2, 2), CGTest::kRed) << "the last displayed content";
    cairo_surface_destroy(copy);
    cairo_surface_destroy(png);
    std::filesystem::remove_all(folder);
}

} // namespace

/*
 * Brings each kind of picture into a cairo image surface and hands it to MatchesReferenceFile,
 * which copies both it and the loaded PNG to ARGB32 so that their bytes line up. ComparePixels
 * does the counting, and DifferencePicture is drawn only for a mismatch between pictures of equal
 * size. Surfaces are owned by hand: Argb32Copy, DifferencePicture and SurfaceOfBitmap leave the
 * destruction to their caller, and MatchesReferenceOwned destroys the surface it is given. The
 * MatchesReference overloads need VANTRY_TESTS_DIR to be defined; MatchesReferenceFile works with
 * any path.
 */
#pragma once

// Picture comparison for graphics tests: two 32-bit pictures (B, G, R, A bytes per pixel) compared
// channel by channel within a tolerance, answering how many pixels differ.
//
// MatchesReference compares a picture (a window, a view of one, a 32-bit bitmap context or a
// cairo surface) with a small reference PNG kept beside the tests, Tests/<Area>/Reference/<name>.png:
//
//   EXPECT_TRUE(PictureCompare::MatchesReference(window, "Platform", "NestedViews"));
//
// On a mismatch the actual picture and a difference picture (differing pixels red) are written
// into the test's output folder ($VANTRY_TEST_OUTPUT_DIR, else ./picture-output, then
// <suite>.<test>/) and named in the failure. With VANTRY_UPDATE_REFERENCES=1 the reference is
// written instead (look at it before committing it).

#include <AppKit/AppKitTestHooks.h>
#include <CoreGraphics/CoreGraphics.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace PictureCompare {

struct Result
{
    // Look at this first: when it is false no pixel was compared, and the zeros below do not mean
    // that the pictures agree.
    bool sameSize = false;
    size_t differingPixels = 0;
    int largestDifference = 0; // over every channel of every pixel
};

// Takes the sizes as equal without being able to check; each buffer must hold height rows of width
// * 4 bytes. The strides are separate because rows may be padded differently in the two pictures.
inline Result ComparePixels(const unsigned char* a, size_t strideA, const unsigned char* b, size_t strideB, int width,
                            int height, int tolerance)
{
    Result result;
    result.sameSize = true;
    for (int y = 0; y < height; ++y)
    {
        const unsigned char* rowA = a + static_cast<size_t>(y) * strideA;
        const unsigned char* rowB = b + static_cast<size_t>(y) * strideB;
        for (int x = 0; x < width * 4; x += 4)
        {
            // The worst channel decides, so a pixel counts once however many of its channels
            // differ. With tolerance 2, (10, 20, 30, 255) against (12, 20, 33, 255) differs by 2,
            // 0, 3 and 0: worst is 3 and the pixel counts.
            int worst = 0;
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(rowA[x + c]) - int(rowB[x + c])));
            // Taken before the tolerance test, so it also shows differences that were let through.
            result.largestDifference = std::max(result.largestDifference, worst);
            if (worst > tolerance)
                ++result.differingPixels;
        }
    }
    return result;
}

// Image surfaces of 32-bit formats.
inline Result CompareSurfaces(cairo_surface_t* a, cairo_surface_t* b, int tolerance)
{
    // Cairo may hold drawing back; the flush completes it before the bytes are read directly.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    int width = cairo_image_surface_get_width(a);
    int height = cairo_image_surface_get_height(a);
    if (width != cairo_image_surface_get_width(b) || height != cairo_image_surface_get_height(b))
        return Result{};
    return ComparePixels(cairo_image_surface_get_data(a), static_cast<size_t>(cairo_image_surface_get_stride(a)),
                         cairo_image_surface_get_data(b), static_cast<size_t>(cairo_image_surface_get_stride(b)), width,
                         height, tolerance);
}

// How far a picture may be from its reference: the largest difference of one channel that
// still counts as equal, and how many pixels may differ beyond it.
struct Tolerance
{
    // The defaults ask for an exact match. With channel 2 and pixels 10, any number of pixels off
    // by 2 pass and so do ten pixels off by 50, but eleven pixels off by 3 fail.
    int channel = 0;
    size_t pixels = 0;
};

#ifdef VANTRY_TESTS_DIR
// Only joins the text; whether the file exists shows when it is loaded.
inline std::string ReferencePath(const std::string& area, const std::string& name)
{
    return std::string(VANTRY_TESTS_DIR) + "/" + area + "/Reference/" + name + ".png";
}
#endif

// The running test's output folder, made on demand.
inline std::filesystem::path OutputFolder()
{
    const char* base = getenv("VANTRY_TEST_OUTPUT_DIR");
    // An empty variable counts as unset. The fallback is relative to the working directory.
    std::filesystem::path folder = base && *base ? base : "picture-output";
    // Outside a running test there is no test info and the base folder itself is used. Names of
    // parameterised tests contain slashes, so their folder is nested, as in Sizes/Views.Draws/0.
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info())
        folder /= std::string(test->test_suite_name()) + "." + test->name();
    std::error_code ignored;
    // The overload with an error code keeps a folder that cannot be made from throwing out of the
    // comparison.
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// A new ARGB32 copy of any image surface (PNG files may load as RGB24).
inline cairo_surface_t* Argb32Copy(cairo_surface_t* source)
{
    int width = cairo_image_surface_get_width(source);
    int height = cairo_image_surface_get_height(source);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(copy);
    // SOURCE replaces the destination, alpha included, instead of blending with it. An RGB24
    // source has no alpha and comes out opaque, with 255 in each alpha byte.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    return copy;
}

// Differing pixels red, the others a faded grey of the actual picture.
inline cairo_surface_t* DifferencePicture(cairo_surface_t* actual, cairo_surface_t* expected, int tolerance)
{
    // The size is that of the actual picture and the expected one is read at the same coordinates,
    // so both must be equally large and 32-bit.
    int width = cairo_image_surface_get_width(actual);
    int height = cairo_image_surface_get_height(actual);
    cairo_surface_t* diff = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo asks for a flush before its pixels are written directly, and for the mark as dirty
    // afterwards.
    cairo_surface_flush(diff);
    const unsigned char* a = cairo_image_surface_get_data(actual);
    const unsigned char* e = cairo_image_surface_get_data(expected);
    unsigned char* d = cairo_image_surface_get_data(diff);
    auto sa = static_cast<size_t>(cairo_image_surface_get_stride(actual));
    auto se = static_cast<size_t>(cairo_image_surface_get_stride(expected));
    auto sd = static_cast<size_t>(cairo_image_surface_get_stride(diff));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const unsigned char* pa = a + y * sa + 4 * x;
            const unsigned char* pe = e + y * se + 4 * x;
            unsigned char* pd = d + y * sd + 4 * x;
            // The same rule as in ComparePixels, so the red pixels are exactly those it counted.
            int worst = 0;
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(pa[c]) - int(pe[c])));
            if (worst > tolerance)
            {
                // In B, G, R, A order: full red, opaque.
                pd[0] = 0, pd[1] = 0, pd[2] = 255, pd[3] = 255;
                continue;
            }
            // The sum of three channels divided by 12 runs from 0 to 63, so the grey stays within
            // 192 to 255 and fits the byte. Black becomes 192, a pure blue 192 + 21 = 213 and
            // white 255, which leaves the picture recognisable but pale beside the red.
            auto grey = static_cast<unsigned char>(192 + (pa[0] + pa[1] + pa[2]) / 12);
            pd[0] = pd[1] = pd[2] = grey;
            pd[3] = 255;
        }
    // Tells cairo that the pixels changed behind its back, before the caller writes the surface to
    // a file.
    cairo_surface_mark_dirty(diff);
    return diff;
}

// Compares the picture (not taken over) with the reference PNG at the path.
inline ::testing::AssertionResult MatchesReferenceFile(cairo_surface_t* picture, const std::string& reference,
                                                       Tolerance tolerance = {})
{
    // Null arrives here from SurfaceOfBitmap for a format it does not take, and becomes a failed
    // assertion.
    if (!picture || cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS)
        return ::testing::AssertionFailure() << "no picture to compare with " << reference;
    // Gives this function a surface of its own, destroyed on each path below, while the caller's
    // stays as it is.
    cairo_surface_t* actual = Argb32Copy(picture);
    const char* update = getenv("VANTRY_UPDATE_REFERENCES");
    // Only the exact text 1 switches to writing. Nothing is compared then: the result says just
    // whether the file was written.
    if (update && std::string(update) == "1")
    {
        std::error_code ignored;
        // The first reference of an area needs its folder made. If that fails, the write below
        // fails too and is reported.
        std::filesystem::create_directories(std::filesystem::path(reference).parent_path(), ignored);
        cairo_status_t status = cairo_surface_write_to_png(actual, reference.c_str());
        cairo_surface_destroy(actual);
        if (status != CAIRO_STATUS_SUCCESS)
            return ::testing::AssertionFailure() << "could not write the reference " << reference;
        return ::testing::AssertionSuccess() << "wrote the reference " << reference;
    }
    // On failure cairo answers a surface in an error state, not null, so the status is what has to
    // be tested.
    cairo_surface_t* loaded = cairo_image_surface_create_from_png(reference.c_str());
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    std::filesystem::path folder;
    // The file name without folder and extension: NestedViews.png leads to NestedViews-actual.png
    // and NestedViews-difference.png.
    std::string name = std::filesystem::path(reference).stem().string();
    // A missing or unreadable reference fails the test instead of passing unseen, and the picture
    // is kept so that it can be looked at.
    if (cairo_surface_status(loaded) != CAIRO_STATUS_SUCCESS)
    {
        folder = OutputFolder();
        cairo_surface_write_to_png(actual, (folder / (name + "-actual.png")).c_str());
        result = ::testing::AssertionFailure() << "no reference picture " << reference << " (run with "
                                               << "VANTRY_UPDATE_REFERENCES=1 to write it); the actual picture is "
                                               << (folder / (name + "-actual.png")).string();
    }
    else
    {
        // A PNG without alpha loads as RGB24, whose fourth byte is undefined; comparing it
        // directly could count pixels that look the same.
        cairo_surface_t* expected = Argb32Copy(loaded);
        // Only the channel limit goes in here; the pixel limit is applied to the count that comes
        // back.
        Result compared = CompareSurfaces(actual, expected, tolerance.channel);
        if (!compared.sameSize || compared.differingPixels > tolerance.pixels)
        {
            // The folder is asked for only on a failure, so a passing comparison leaves no folder
            // behind.
            folder = OutputFolder();
            std::string actualPath = (folder / (name + "-actual.png")).string();
            std::string diffPath = (folder / (name + "-difference.png")).string();
            cairo_surface_write_to_png(actual, actualPath.c_str());
            result = ::testing::AssertionFailure();
            // Pictures of different sizes have no pixels to pair up, so only the sizes and the
            // actual picture are reported.
            if (!compared.sameSize)
                result << "the picture is " << cairo_image_surface_get_width(actual) << " x "
                       << cairo_image_surface_get_height(actual) << ", the reference " << reference << " is "
                       << cairo_image_surface_get_width(expected) << " x "
                       << cairo_image_surface_get_height(expected) << "; actual: " << actualPath;
            else
            {
                cairo_surface_t* diff = DifferencePicture(actual, expected, tolerance.channel);
                cairo_surface_write_to_png(diff, diffPath.c_str());
                cairo_surface_destroy(diff);
                result << compared.differingPixels << " pixels differ from " << reference << " by more than "
                       << tolerance.channel << " (" << tolerance.pixels << " allowed, largest difference "
                       << compared.largestDifference << "); actual: " << actualPath << ", difference: " << diffPath;
            }
        }
        cairo_surface_destroy(expected);
    }
    // Serves both branches, since a surface in an error state may be destroyed like any other.
    cairo_surface_destroy(loaded);
    cairo_surface_destroy(actual);
    return result;
}

// A 32-bit premultiplied bitmap context's pixels as a surface (NULL for other formats).
inline cairo_surface_t* SurfaceOfBitmap(CGContextRef bitmap)
{
    // Cairo's ARGB32 is premultiplied with alpha as the first component, so a bitmap in another
    // layout cannot be viewed without converting it.
    if (!bitmap || CGBitmapContextGetBitsPerPixel(bitmap) != 32 ||
        CGBitmapContextGetAlphaInfo(bitmap) != kCGImageAlphaPremultipliedFirst)
        return nullptr;
    CGContextFlush(bitmap);
    // The surface uses the bitmap's own memory without copying: the context must outlive it, and
    // destroying the surface leaves the pixels to the context.
    return cairo_image_surface_create_for_data(static_cast<unsigned char*>(CGBitmapContextGetData(bitmap)),
                                               CAIRO_FORMAT_ARGB32, static_cast<int>(CGBitmapContextGetWidth(bitmap)),
                                               static_cast<int>(CGBitmapContextGetHeight(bitmap)),
                                               static_cast<int>(CGBitmapContextGetBytesPerRow(bitmap)));
}

#ifdef VANTRY_TESTS_DIR
inline ::testing::AssertionResult MatchesReference(cairo_surface_t* picture, const std::string& area,
                                                   const std::string& name, Tolerance tolerance = {})
{
    return MatchesReferenceFile(picture, ReferencePath(area, name), tolerance);
}

// Owns the surface it compares.
inline ::testing::AssertionResult MatchesReferenceOwned(cairo_surface_t* picture, const std::string& area,
                                                        const std::string& name, Tolerance tolerance)
{
    ::testing::AssertionResult result = MatchesReference(picture, area, name, tolerance);
    // The result carries its own message text, so the surface can go before it is returned.
    if (picture)
        cairo_surface_destroy(picture);
    return result;
}

// The surface from the test hook is destroyed after the comparison; the window is only read from.
inline ::testing::AssertionResult MatchesReference(NSWindow* window, const std::string& area, const std::string& name,
                                                   Tolerance tolerance = {})
{
    return MatchesReferenceOwned(NSWindowTestCopyContent(window), area, name, tolerance);
}

inline ::testing::AssertionResult MatchesReference(NSView* view, const std::string& area, const std::string& name,
                                                   Tolerance tolerance = {})
{
    return MatchesReferenceOwned(NSViewTestCopyContent(view), area, name, tolerance);
}

// A bitmap that SurfaceOfBitmap refuses ends as the failure "no picture to compare with". Only the
// wrapping surface is destroyed; the context stays the caller's.
inline ::testing::AssertionResult MatchesReference(CGContextRef bitmap, const std::string& area,
                                                   const std::string& name, Tolerance tolerance = {})
{
    return MatchesReferenceOwned(SurfaceOfBitmap(bitmap), area, name, tolerance);
}
#endif

} // namespace PictureCompare

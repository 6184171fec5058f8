/*
 * Tests graphics that build an SVG document from a fragment and a set of root attributes, and the
 * picture that draws the parsed image. The size of the graphics, less the margins and divided by
 * the scale, becomes the width and height in the composed text; SizeToContent goes the other way,
 * from the document to the size. The tests also cover redraw events, refused scales, hit tests
 * inside the margins and a locale with decimal commas.
 */
#include "GraphicsTestSupport.h"
#include "ImageTestSupport.h"
#include "Support/BuiltLocale.h"

#include "Vantry/Graphics/SVGGraphics.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

using namespace Vantry::Graphics;
using Vantry::Containers::CNamedAttributes;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;
using GraphicsTest::CRedrawCounter;

namespace {

// Only a fragment: the enclosing svg element is composed around it. It is opaque and fills a 10 x
// 10 view.
const char* const kSquare = "<rect x='0' y='0' width='10' height='10' fill='#ffffff'/>";

CNamedAttributes Attributes(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    CNamedAttributes attributes;
    for (const auto& [name, value] : pairs)
        attributes.SetValue(name, value);
    return attributes;
}

} // namespace

TEST(SVGGraphicsTest, ComposedTextEscapesValuesAndAddsSizeAndViewBox)
{
    CSVGSourceGraphics graphics;
    // The quote and the ampersand in the id would break the attribute or the document if written
    // as they are.
    graphics.SetSource(kSquare, Attributes({{"xmlns", "http://www.w3.org/2000/svg"}, {"id", "a\"&b"}}));
    graphics.SetSize(C2DSize(20, 10));
    EXPECT_FALSE(graphics.SetOpacity(0.5));
    const std::string text = graphics.GetComposedText();
    EXPECT_NE(text.find(" id=\"a&quot;&amp;b\""), std::string::npos) << text;
    // Without a viewBox among the attributes, one is made from the size.
    EXPECT_NE(text.find(" width=\"20.000000\" height=\"10.000000\" viewBox=\"0 0 20.000000 10.000000\">\n"),
              std::string::npos)
        << text;
    // The fragment follows the opening tag unchanged; escaping is for attribute values only.
    EXPECT_NE(text.find(std::string(">\n") + kSquare + "</svg>\n"), std::string::npos) << text;
    ASSERT_NE(graphics.GetPicture().GetImage(), nullptr);

    // A given viewBox takes the place of the made one, while width and height are still added.
    graphics.SetSource(kSquare, Attributes({{"xmlns", "http://www.w3.org/2000/svg"}, {"viewBox", "0 0 5 5"}}));
    EXPECT_FALSE(graphics.SetOpacity(1.0));
    const std::string given = graphics.GetComposedText();
    EXPECT_EQ(given.find("viewBox=\"0 0 20"), std::string::npos) << given;
    EXPECT_NE(given.find(" width=\"20.000000\" height=\"10.000000\""), std::string::npos) << given;
}

TEST(SVGGraphicsTest, SizeToContentAddsScaledPictureAndMargins)
{
    CSVGSourceGraphics graphics;
    graphics.SetSource("", Attributes({{"xmlns", "http://www.w3.org/2000/svg"}, {"width", "30.4"}, {"height", "20.6"}}));
    graphics.SetScale(2.0);
    graphics.SetHorizontalMargin(3.0);
    graphics.SetVerticalMargin(2.0);
    graphics.SizeToContent();
    // The document's size is rounded before scaling: 20.6 becomes 21 and then 42, whereas scaling
    // first would give 41.2. The margins count on both sides: 60 + 2 * 3 = 66 and 42 + 2 * 2 = 46.
    EXPECT_EQ(graphics.GetPicture().GetSize(), C2DSize(60, 42));
    EXPECT_EQ(graphics.GetSize(), C2DSize(66, 46));

    CSVGSourceGraphics sized;
    sized.SetSource("", Attributes({{"xmlns", "http://www.w3.org/2000/svg"}}));
    sized.SetScale(2.0);
    sized.SetHorizontalMargin(3.0);
    sized.SetVerticalMargin(2.0);
    // The same sums backwards: 66 - 6 = 60 and 46 - 4 = 42 for the picture, halved to 30 x 21 in
    // the text.
    sized.SetSize(C2DSize(66, 46));
    EXPECT_EQ(sized.GetPicture().GetSize(), C2DSize(60, 42));
    sized.SetOpacity(1.0);
    EXPECT_NE(sized.GetComposedText().find(" width=\"30.000000\" height=\"21.000000\""), std::string::npos)
        << sized.GetComposedText();

    CSVGSourceGraphics broken;
    // The unclosed element gives no picture, so only the horizontal margins, 2 * 1, are left of
    // the size.
    broken.SetSource("<g>", Attributes({}));
    broken.SetHorizontalMargin(1.0);
    broken.SizeToContent();
    EXPECT_EQ(broken.GetSize(), C2DSize(2, 0));
    EXPECT_TRUE(broken.IsTransparent());
    EXPECT_FALSE(broken.HitTest(C2DPoint(1, 0)));
}

TEST(SVGGraphicsTest, RedrawEventsAndBadScales)
{
    CSVGSourceGraphics graphics;
    graphics.SetSize(C2DSize(10, 10));
    // Attached after SetSize, so the count starts with the scale.
    CRedrawCounter redraws(graphics);
    graphics.SetScale(2.0);
    // Setting the value already held raises no event; the same goes for the margins below.
    graphics.SetScale(2.0);
    EXPECT_EQ(redraws.count, 1);
    graphics.SetHorizontalMargin(1.0);
    graphics.SetHorizontalMargin(1.0);
    graphics.SetVerticalMargin(1.0);
    graphics.SetVerticalMargin(1.0);
    EXPECT_EQ(redraws.count, 3);
    const CNamedAttributes attributes = Attributes({{"xmlns", "http://www.w3.org/2000/svg"}});
    graphics.SetSource(kSquare, attributes);
    // A source is not compared with the one before: setting it again raises another event, hence
    // 5.
    graphics.SetSource(kSquare, attributes);
    EXPECT_EQ(redraws.count, 5);
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        graphics.SetScale(bad);
    EXPECT_EQ(redraws.count, 5);
    graphics.SetOpacity(1.0);
    // (10 - 2 * 1) / 2 = 4, so the scale is still 2 after the refused values.
    EXPECT_NE(graphics.GetComposedText().find(" width=\"4.000000\" height=\"4.000000\""), std::string::npos)
        << graphics.GetComposedText();
}

TEST(SVGGraphicsTest, ComposingIgnoresTheGlobalLocale)
{
    static TestSupport::CBuiltLocale built("de_DE", "UTF-8", "de_DE.UTF-8");
    if (!built.UseLocPath())
        GTEST_SKIP() << "no comma-decimal locale";
    // Copied into a string, because the next setlocale call may overwrite the text the pointer
    // refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no comma-decimal locale";
    CSVGSourceGraphics graphics;
    graphics.SetSource(kSquare, Attributes({{"xmlns", "http://www.w3.org/2000/svg"}}));
    graphics.SetSize(C2DSize(10, 10));
    const bool transparent = graphics.IsTransparent();
    const std::string text = graphics.GetComposedText();
    // The results are gathered under the comma locale but checked after it is put back, since a
    // failing ASSERT leaves the function and would leave later tests with that locale.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_NE(text.find("width=\"10.000000\""), std::string::npos) << text;
    ASSERT_NE(graphics.GetPicture().GetImage(), nullptr);
    EXPECT_FALSE(transparent);
}

TEST(SVGGraphicsTest, HitTestsTakeTheMarginsAway)
{
    CSVGSourceGraphics graphics;
    // The left half white, the right half clear.
    graphics.SetSource("<rect x='0' y='0' width='5' height='10' fill='#ffffff'/>",
                       Attributes({{"xmlns", "http://www.w3.org/2000/svg"}, {"viewBox", "0 0 10 10"}}));
    graphics.SetHorizontalMargin(4.0);
    graphics.SetVerticalMargin(2.0);
    graphics.SetSize(C2DSize(28, 24));
    EXPECT_TRUE(graphics.IsTransparent());
    struct SCase
    {
        int x;
        int y;
        bool hit;
    };
    // Without margins of 4 and 2 the picture is 20 x 20, two pixels per view unit. The white half
    // therefore covers x 4 to 13 and y 2 to 21, and the cases sit on both sides of each edge.
    const SCase cases[] = {{0, 10, false}, {3, 10, false}, {4, 10, true}, {13, 10, true}, {14, 10, false},
                           {4, 1, false},  {4, 2, true},   {4, 21, true}, {4, 22, false}, {25, 10, false}};
    for (const SCase& c : cases)
        EXPECT_EQ(graphics.HitTest(C2DPoint(c.x, c.y)), c.hit) << c.x << ", " << c.y;
}

TEST(SVGGraphicsTest, PictureDrawsScaledAndReportsTransparency)
{
    CSVGGraphics picture;
    picture.SetImage(CNanoSVGImage::Create(
        "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'><rect width='2' height='2' fill='#fff'/></svg>"));
    // The 2 x 2 image is stretched by 4 across and by 3 down.
    picture.SetSize(C2DSize(8, 6));
    EXPECT_FALSE(picture.IsTransparent());
    EXPECT_TRUE(picture.HitTest(C2DPoint(7, 5)));
    EXPECT_FALSE(picture.HitTest(C2DPoint(8, 5)));
    // The opacity is refused, and the pixel checked below is still fully opaque.
    EXPECT_FALSE(picture.SetOpacity(0.5));
    CDIBBitmap target(C2DSize(10, 10), 32);
    {
        std::unique_ptr<IDrawSurface> pSurface(target.CreateDrawSurface());
        picture.Draw(*pSurface);
    }
    EXPECT_EQ(GraphicsTest::PixelAt(target, 7, 5), (GraphicsTest::Pixel{255, 255, 255, 255}));
    // The first column past the width of 8 stays clear, in line with the hit test above.
    EXPECT_EQ(GraphicsTest::PixelAt(target, 8, 5), (GraphicsTest::Pixel{0, 0, 0, 0}));
    picture.SetImage(nullptr);
    EXPECT_TRUE(picture.IsTransparent());
    EXPECT_FALSE(picture.HitTest(C2DPoint(1, 1)));
}

// The font, text, image and SVG elements of skins built from small documents: loaded font files,
// text sizes and word breaking, string-bound texts, image draw modes and inline SVG drawings.

#include "SkinControlElementsTestSupport.h"

#include "Support/FontTestSupport.h"
#include "Vantry/DataModel/GUIWidgets/CGUIParamTextWidgets.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/GUI/LightWidgets/CBitmapLightWidget.h"
#include "Vantry/GUI/LightWidgets/CTextLightWidget.h"
#include "Vantry/Graphics/CTextDrawer.h"
#include "Vantry/Graphics/Fonts.h"
#include "Vantry/Graphics/SVGGraphics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using Vantry::Core::C2DSize;
namespace TextImageWidgets = Vantry::GUI::LightWidgets;
// The font must be installed at this path: copying it throws otherwise, and the font test fails.
constexpr const char* kTextImageFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class SkinTextImageElements : public SkinControlTest::CControlElementsFixture
{
protected:
    // Keeps the order and the duplicates of the skin's list but drops the folders, so the expected
    // names do not depend on where the test folder lies.
    SkinControlTest::Texts FontFiles() const
    {
        SkinControlTest::Texts files;
        for (const auto& path : skinData.GetFontFiles())
            files.emplace_back(SkinWidgetTest::BaseName(path.GetString()));
        return files;
    }
    static bool BreaksWords(const Vantry::Graphics::CTextDrawer& drawer)
    {
        return (drawer.GetTextOptions().flags & Vantry::Graphics::TextOptions::kWordBreak) != 0;
    }
};

} // namespace

TEST_F(SkinTextImageElements, LoadFontRegistersTheFileAndHandsItsPathToTheSkin)
{
    // The copy goes into the test's folder because relative file attributes are resolved there,
    // and it gets a name of its own to be told from the installed font.
    std::filesystem::copy_file(kTextImageFont, folder + "/renamed-face.ttf");
    EXPECT_TRUE(Build("<LOAD_FONT file=\"renamed-face.ttf\"/><LOAD_FONT file=\"renamed-face.ttf\"/>"
                      "<LOAD_FONT file=\"missing.ttf\" ignore_missing=\"true\"/>"));
    // The list has one entry for each element: the repeated file appears twice, and the missing
    // file is listed too although its absence was ignored.
    EXPECT_EQ(FontFiles(), (SkinControlTest::Texts{"renamed-face.ttf", "renamed-face.ttf", "missing.ttf"}));
    EXPECT_EQ(Errors(), SkinControlTest::Texts{});

    // The font was registered by its path and is unregistered by the same path, so that it does
    // not stay behind for later tests.
    Vantry::Graphics::UnregisterFontFile((folder + "/renamed-face.ttf").c_str());
}

TEST_F(SkinTextImageElements, LoadFontWithoutFileOrWithAMissingOneFails)
{
    // The value "True" is not taken as "true", so the missing file is reported after all. The
    // first element's failure does not stop the second from being read, hence two errors.
    EXPECT_FALSE(Build("<LOAD_FONT/><LOAD_FONT file=\"missing.ttf\" ignore_missing=\"True\"/>"));
    EXPECT_EQ(Errors(), (SkinControlTest::Texts{"Cannot load font. \"file\" attribute missing.",
                                                "Could not load font " + folder + "/missing.ttf"}));
}

TEST_F(SkinTextImageElements, TextsWithoutWidthNeverBreakWordsAndTakeTheirNaturalSize)
{
    // The two texts differ in their width attribute alone, so that any difference in word breaking
    // comes from it.
    ASSERT_TRUE(Build("<TEXT value=\"Hello wide world\" word_break=\"true\"><PROBE/></TEXT>"
                      "<TEXT value=\"Hello wide world\" word_break=\"true\" width=\"50\"><PROBE/></TEXT>"));
    auto* pFree = Built<TextImageWidgets::CTextLightWidget>(0);
    auto* pBound = Built<TextImageWidgets::CTextLightWidget>(1);
    ASSERT_NE(pFree, nullptr);
    ASSERT_NE(pBound, nullptr);
    EXPECT_FALSE(BreaksWords(pFree->GetGraphics()));
    EXPECT_TRUE(BreaksWords(pBound->GetGraphics()));
    ASSERT_EQ(probes.size(), 2u);
    // The natural size, not used for the cell without width and height.
    EXPECT_GT(probes[0].graphics.GetWidth(), 50);
    EXPECT_GT(probes[0].graphics.GetHeight(), 0);
    // The bound text takes its width from the attribute and its height from the natural size,
    // which is that of the free text. The text is wider than 50 yet gets no extra height for
    // broken lines.
    EXPECT_EQ(probes[1].size.GetWidth(), 50);
    EXPECT_EQ(probes[1].size.GetHeight(), probes[0].graphics.GetHeight());
}

TEST_F(SkinTextImageElements, TextsBoundToStringsShowAndFollowThem)
{
    Reference("s");
    // Counted before the build, as the check at the end looks at the difference: the field and the
    // edit box add one source each, the plain text none.
    const int sourcesBefore = skinData.GetCaptureSourcesCount();
    ASSERT_TRUE(Build("<TEXT string_id=\"s\" value=\"ignored\"/><TEXT_FIELD string_id=\"s\"/>"
                      "<TEXT_EDIT_BOX string_id=\"s\"><PROBE/></TEXT_EDIT_BOX>",
                      "<MODEL><STRING id=\"s\" default=\"abc\"/></MODEL>"));
    auto* pViewer = Built<Vantry::DataModel::GUIWidgets::CGUIStringViewer>(0);
    auto* pField = Built<Vantry::DataModel::GUIWidgets::CGUIStringEditableViewer>(1);
    ASSERT_NE(pViewer, nullptr);
    ASSERT_NE(pField, nullptr);
    // The string's default wins over the value attribute, which would have shown "ignored".
    EXPECT_STREQ(pViewer->GetViewer().GetValue(), "abc");
    // The change is made in the model, not in the widget, and must reach the viewer without
    // another build.
    FindAs<Vantry::DataModel::Objects::ICaptureString>("s")->SetValue("def");
    EXPECT_STREQ(pViewer->GetViewer().GetValue(), "def");
    EXPECT_FALSE(pViewer->IsMouseSensitive());
    EXPECT_TRUE(pField->IsMouseSensitive());
    // The edit box: 100 x 20 by default; both editors' gestures are the skin's.
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].size, C2DSize(100, 20));
    EXPECT_EQ(skinData.GetCaptureSourcesCount(), sourcesBefore + 2);
}

TEST_F(SkinTextImageElements, ImagesRepeatOrStretchAndFitTheMissingDirectionWhenRepeated)
{
    WritePng("tile.png", 6, 4);
    WritePng("clear.png", 6, 4, 0x80202020);
    // The build succeeds although the last image does not exist: a missing picture gives an
    // element of size 0 x 0, not a failed skin.
    ASSERT_TRUE(Build("<IMAGE image=\"tile.png\" repeat=\"true\" stretch=\"true\"/>"
                      "<IMAGE image=\"tile.png\" repeat=\"true\" width=\"30\"><PROBE/></IMAGE>"
                      "<IMAGE image=\"clear.png\" scaling=\"2\"><PROBE/></IMAGE>"
                      "<IMAGE image=\"missing.png\"><PROBE/></IMAGE>"));
    // With both attributes set, stretch wins and the draw mode is 2; repeat alone gives 1.
    EXPECT_EQ(Built<TextImageWidgets::CBitmapLightWidget>(0)->GetGraphics().GetDrawMode(), 2);
    EXPECT_EQ(Built<TextImageWidgets::CBitmapLightWidget>(1)->GetGraphics().GetDrawMode(), 1);
    // An image with alpha is set in its alpha form.
    EXPECT_FALSE(Built<TextImageWidgets::CBitmapLightWidget>(1)->GetGraphics().IsTransparent());
    EXPECT_TRUE(Built<TextImageWidgets::CBitmapLightWidget>(2)->GetGraphics().IsTransparent());
    // Four images but three probes: the first image has none, so probes[0] belongs to the second
    // image.
    ASSERT_EQ(probes.size(), 3u);
    // The width is the given 30, and the height 4 comes from the 6 x 4 tile. Just the direction
    // without an attribute is marked to fit.
    EXPECT_EQ(probes[0].size, C2DSize(30, 4));
    EXPECT_FALSE(probes[0].fitWidth);
    EXPECT_TRUE(probes[0].fitHeight);
    // Loaded at scale 2: 12 x 8 pixels, 6 x 4 in skin units.
    EXPECT_EQ(probes[1].size, C2DSize(6, 4));
    EXPECT_EQ(probes[1].graphics, C2DSize(12, 8));
    EXPECT_FALSE(probes[1].fitWidth);
    EXPECT_EQ(probes[2].size, C2DSize(0, 0));
}

TEST_F(SkinTextImageElements, SvgDrawsItsBodyAtTheSkinScaleWithOnlyItsOwnAttributes)
{
    // Set before the build, since the drawings take their pixel size from it.
    skinData.SetPixelScale(2.0);
    const char* pBody = "<rect x=\"0\" y=\"0\" width=\"10\" height=\"5\" fill=\"#FF0000\"/>";
    // The empty first element fails the build, but the other two are still made and are counted
    // from 0. The margin of the sized drawing does not enlarge it: 20 x 10 gives 40 x 20 pixels.
    // In the last one h_margin adds to the width alone: 10 * 2 + 2 * 4 = 28, while the height is 5
    // * 2 = 10.
    EXPECT_FALSE(Build(std::string("<svg opacity=\"0.25\"></svg>") +
                       "<svg viewBox=\"0 0 10 5\" width=\"20\" height=\"10\" margin=\"1\">" + pBody + "</svg>" +
                       "<svg viewBox=\"0 0 10 5\" h_margin=\"2\">" + pBody + "</svg>"));
    auto* pSized = Built<TextImageWidgets::CGraphicsLightWidget>(0);
    auto* pNatural = Built<TextImageWidgets::CGraphicsLightWidget>(1);
    ASSERT_NE(pSized, nullptr);
    ASSERT_NE(pNatural, nullptr);
    // Given width and height at scale 2.
    EXPECT_EQ(pSized->GetGraphics().GetSize(), C2DSize(40, 20));
    // The cast to a reference throws if the drawing is of another kind, which ends the test before
    // its text is read.
    auto& graphics = dynamic_cast<Vantry::Graphics::CSVGSourceGraphics&>(pSized->GetGraphics());
    EXPECT_NE(graphics.GetComposedText().find("rect"), std::string::npos);
    // The failed element's attributes are gone.
    EXPECT_EQ(graphics.GetComposedText().find("opacity"), std::string::npos);
    // The document's own size (10 x 5 user units) at scale 2, with 2 x 2 pixels of margin on each side.
    EXPECT_EQ(pNatural->GetGraphics().GetSize(), C2DSize(28, 10));
}

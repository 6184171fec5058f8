// The attribute readers every skin widget shares: cursors, blend modes, images with their masks
// and mouse masks, and the drag picture of a native widget.

#include "SkinWidgetTestSupport.h"

#include "Platform/AppKitTestFixture.h"

#include "Vantry/AppEngine/SkinUI/WidgetCommonAttributes.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/GUI/CCursor.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/IBitmap.h"

#include <memory>
#include <string>

namespace {

using SkinWidgetTest::Texts;
using TestSupport::Attributes;

class SkinWidgetAttributes : public SkinWidgetTest::CSkinWidgetFixture
{
protected:
    // The calls LoadImageWithMasks makes for the attributes, with the loader's transparency.
    Texts ImageCalls(const Vantry::Containers::IConstNamedAttributes& attributes, bool transparent,
                     bool* pAnswer = nullptr)
    {
        // Emptied first, so the list handed back holds the calls of this one load and none from an
        // earlier row.
        resources.graphics.calls.clear();
        resources.graphics.transparent = transparent;
        // Both pointers start as null, so a load that sets neither leaves nothing to free;
        // deleting null does nothing.
        Vantry::Graphics::ISharedBitmap* pImage = nullptr;
        Vantry::Graphics::ISharedBitmap* pMouseMask = nullptr;
        const bool answer = Vantry::AppEngine::LoadImageWithMasks(Handler(), attributes, {"image"}, pImage, pMouseMask);
        // The bitmaps belong to the caller once the load returns, so they are freed here and only
        // the recorded calls are looked at.
        delete pImage;
        delete pMouseMask;
        if (pAnswer)
            *pAnswer = answer;
        return resources.graphics.calls;
    }
};

// A picture that notes the opacity it is given and answers as told.
class CSWAOpacityGraphics : public Vantry::Graphics::C2DGraphicsBase
{
public:
    void Draw(Vantry::Graphics::IDrawSurface&) const override {}
    bool HitTest(const Vantry::Core::C2DPoint&) const override { return true; }
    // Notes the value before answering, so the opacity can be read even when the picture refuses
    // it.
    bool SetOpacity(double alpha) override
    {
        opacity = alpha;
        return applies;
    }
    bool IsTransparent() const override { return false; }

    // Starts outside the range of an opacity, so a picture that was never asked can be recognized.
    double opacity = -1.0;
    bool applies = true;
};

} // namespace

TEST_F(SkinWidgetAttributes, CursorsAreNamedSystemCursorsOrImageFiles)
{
    // Reference cursors to compare the native cursors of the table with.
    std::unique_ptr<Vantry::GUI::CCursor> pHand(Vantry::GUI::CCursor::CreateSystemCursor(1));
    std::unique_ptr<Vantry::GUI::CCursor> pBeam(Vantry::GUI::CCursor::CreateSystemCursor(12));
    // If both were the same cursor, the first two rows could not show that the name is respected.
    ASSERT_NE(pHand->GetNativeCursor(), pBeam->GetNativeCursor());
    // Names are matched by case, so "system::Hand" is unknown and the warning gives the name
    // without its prefix. A file that cannot be loaded is warned about with its full path. An
    // empty or absent attribute gives no cursor and no warning.
    const struct
    {
        const char* pCursor;
        NSCursor* expected;
        std::string warning;
    } cases[] = {
        {"system::hand", pHand->GetNativeCursor(), ""},
        {"system::Ibeam", pBeam->GetNativeCursor(), ""},
        {"system::Hand", nullptr, "'Hand': unknown system cursor. Using default cursor instead."},
        {"arrow.png", nullptr, "'" + folder + "/arrow.png': could not load cursor. Using default cursor instead."},
        {"", nullptr, ""},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases)
    {
        // Without this, a row would also see the warnings of the rows before it.
        log.Clear();
        // A null pointer stands for an attribute that is absent, which is a different case from
        // one that is present but empty.
        const auto attributes = c.pCursor ? Attributes({{"cursor", c.pCursor}}) : Attributes({});
        std::unique_ptr<Vantry::GUI::ICursor> pCursor(Vantry::AppEngine::ReadCursorAttribute(Handler(), attributes));
        const char* pWhat = c.pCursor ? c.pCursor : "(absent)";
        EXPECT_EQ(pCursor ? pCursor->GetNativeCursor() : nullptr, c.expected) << pWhat;
        EXPECT_EQ(pCursor != nullptr, c.expected != nullptr) << pWhat;
        EXPECT_EQ(Messages(Vantry::Core::IMessageLog::kWarning), c.warning.empty() ? Texts{} : Texts{c.warning})
            << pWhat;
    }
    // Only the file name reached the loader: system names, the unknown one included, and the empty
    // text are settled before it.
    EXPECT_EQ(resources.cursors, Texts{"arrow.png"});
}

TEST(SkinWidgetBlendModes, NamesGiveCairoOperatorsAndAnythingElseSourceOver)
{
    // The place in the list is the expected operator number, so "multiply" has to give 14. The
    // null at 13 keeps the later names in place; that number has no name here, and "saturate" is
    // tested below as unknown.
    const char* names[] = {"clear",      "src",        "src_over",    "src_in",     "src_out",    "src_atop",
                           "dst",        "dst_over",   "dst_in",      "dst_out",    "dst_atop",   "xor",
                           "plus",       nullptr,      "multiply",    "screen",     "overlay",    "darken",
                           "lighten",    "color_dodge", "color_burn", "hard_light", "soft_light", "difference",
                           "exclusion",  "hue",        "saturation",  "color",      "value"};
    for (int number = 0; number < static_cast<int>(std::size(names)); ++number)
    {
        if (names[number])
        {
            EXPECT_EQ(Vantry::AppEngine::ParseBlendMode(names[number]), number) << names[number];
        }
    }
    // An unknown word, another case, a trailing blank, an empty text and null all give 2, the
    // number of "src_over". The cast gives the null the same type as the other entries, which the
    // list needs.
    for (const char* pText : {"saturate", "SRC", "", "src ", static_cast<const char*>(nullptr)})
        EXPECT_EQ(Vantry::AppEngine::ParseBlendMode(pText), 2) << (pText ? pText : "(null)");
}

TEST_F(SkinWidgetAttributes, MaskFilesFollowTheExtensionAndTheIgnoreFlags)
{
    // The files have to exist, because whether a mask is used depends on finding it beside the
    // image.
    MakeFiles({"plain.png", "masked.png", "masked_mask.png", "photo.bmp", "photo_mask.bmp", "upper.PNG",
               "upper_mask.PNG", "hover.bmp", "hover_mask.bmp", "hover_mouse_mask.bmp", "pic.svg", "pic_mask.svg"});
    // A "masked" call names the image, its mask file or "-" for none, and the scale. An "image"
    // call loads a mouse mask file, and an "alpha" call derives the mouse mask from the image. For
    // plain.png no mask file exists, so the alpha call appears only when the image is transparent.
    // With ignore_mask_files="1" both files of photo.bmp are skipped, even though
    // ignore_mask_file="false" asks for one.
    const struct
    {
        std::vector<std::pair<const char*, const char*>> attributes;
        bool transparent;
        Texts calls;
    } cases[] = {
        // A PNG or SVG image serves as its own mask; the mouse mask comes from its alpha.
        {{{"image", "plain.png"}}, true, {"masked plain.png - 1", "alpha plain.png 1"}},
        {{{"image", "plain.png"}}, false, {"masked plain.png - 1"}},
        {{{"image", "pic.svg"}}, false, {"masked pic.svg - 1", "image pic_mask.svg 1"}},
        // The mouse mask file is looked up whatever the extension.
        {{{"image", "masked.png"}}, false, {"masked masked.png - 1", "image masked_mask.png 1"}},
        {{{"image", "masked.png"}, {"ignore_mask_file", "false"}},
         false,
         {"masked masked.png masked_mask.png 1", "image masked_mask.png 1"}},
        {{{"image", "masked.png"}, {"ignore_mask_file", "0"}, {"ignore_mouse_mask_file", "1"}},
         true,
         {"masked masked.png masked_mask.png 1", "alpha masked.png 1"}},
        // Any other extension, an upper-case one included, takes its "_mask" file.
        {{{"image", "photo.bmp"}}, false, {"masked photo.bmp photo_mask.bmp 1", "image photo_mask.bmp 1"}},
        {{{"image", "upper.PNG"}}, false, {"masked upper.PNG upper_mask.PNG 1", "image upper_mask.PNG 1"}},
        // "_mouse" before "_mask".
        {{{"image", "hover.bmp"}}, false, {"masked hover.bmp hover_mask.bmp 1", "image hover_mouse_mask.bmp 1"}},
        {{{"image", "plain.png"}, {"opaque_mouse_mask", "true"}}, true, {"masked plain.png - 1"}},
        {{{"image", "photo.bmp"}, {"ignore_mask_files", "1"}, {"ignore_mask_file", "false"}},
         true,
         {"masked photo.bmp - 1", "alpha photo.bmp 1"}},
        {{{"image", "photo.bmp"}, {"ignore_mouse_mask_file", "true"}}, false, {"masked photo.bmp photo_mask.bmp 1"}},
        {{{"image", "missing.bmp"}}, false, {"masked missing.bmp - 1"}},
    };
    for (const auto& c : cases)
    {
        Vantry::Containers::CNamedAttributes attributes;
        std::string what;
        for (const auto& [pName, pValue] : c.attributes)
        {
            attributes.SetValue(pName, pValue);
            what += std::string(pName) + "=" + pValue + " ";
        }
        // Starts as the opposite of what is expected, so an answer that was never written would
        // fail the check.
        bool answer = !c.transparent;
        EXPECT_EQ(ImageCalls(attributes, c.transparent, &answer), c.calls) << what;
        EXPECT_EQ(answer, c.transparent) << what;
    }
}

TEST_F(SkinWidgetAttributes, ImagesLoadAtTheScalingTimesImageScalingTimesTheSkinZoom)
{
    MakeFiles({"photo.bmp", "photo_mask.bmp"});
    // The skin zoom is the third factor: 3 * 1.5 * 2 = 9, the scale expected for the image and for
    // its mouse mask alike.
    skinData.SetPixelScale(2.0);
    const auto attributes = Attributes({{"image", "photo.bmp"}, {"image_scaling", "1.5"}, {"scaling", "3"}});
    // Pushes a text state built from the attributes, which has to be popped again at the end of
    // the test.
    Handler().ApplyTextAttributes(attributes, false);
    EXPECT_EQ(ImageCalls(attributes, false), (Texts{"masked photo.bmp photo_mask.bmp 9", "image photo_mask.bmp 9"}));
    Handler().PopTextState();
}

TEST_F(SkinWidgetAttributes, AHandlerWithoutResourcesLoadsNothing)
{
    // The file is there, so the failure below comes from the handler and not from a missing image.
    MakeFiles({"photo.bmp"});
    // A second handler, built like the fixture's own but with null for its last two arguments.
    auto handler =
        std::make_unique<Vantry::AppEngine::CSkinUIElementsHandler>(&log, &parser, &skinData, nullptr, nullptr);
    Vantry::Graphics::ISharedBitmap* pImage = nullptr;
    Vantry::Graphics::ISharedBitmap* pMouseMask = nullptr;
    EXPECT_FALSE(Vantry::AppEngine::LoadImageWithMasks(*handler, Attributes({{"image", "photo.bmp"}}), {"image"},
                                                       pImage, pMouseMask));
    // After a failed load both outputs are still null, so the caller has nothing to free.
    EXPECT_EQ(pImage, nullptr);
    EXPECT_EQ(pMouseMask, nullptr);
}

TEST_F(SkinWidgetAttributes, TheDragPictureOfANativeWidgetPassesOpacityToItsGraphicsOrToItsChildren)
{
    // The pool comes first so that it outlives the AppKit objects made below it.
    AppKitTest::Pool pool;
    CSWAOpacityGraphics graphics;
    // Points the fixture's widget at a local picture, which is why the pointer is cleared again
    // before the test ends.
    native.pGraphics = &graphics;
    native.SetOpacity(0.5f);
    native.SetSize(Vantry::Core::C2DSize(30, 20));
    CRecursiveWidgetGraphics picture(native);
    EXPECT_EQ(picture.GetSize(), Vantry::Core::C2DSize(30, 20));
    // Without a child, the widget's own opacity and the one asked for are multiplied: 0.5 * 0.8 =
    // 0.4 reaches the graphics. The answer is false although the graphics accepted the value.
    EXPECT_FALSE(picture.SetOpacity(0.8));
    EXPECT_DOUBLE_EQ(graphics.opacity, 0.4);

    id window = AppKitTest::NewWindow(CGRectMake(0, 0, 200, 100));
    SkinWidgetTest::CRecordingNativeWidget child;
    // The parent's view has to exist before the child can be created inside it.
    EXPECT_TRUE(native.CreateNativeNSView(AppKitTest::Msg<NSView*>(window, "contentView")));
    EXPECT_TRUE(child.CreateIn(static_cast<Vantry::GUI::IWidget*>(&native)));
    // With a native child in place the graphics is given 1.0 and not 0.4, and the answer is now
    // true.
    EXPECT_TRUE(picture.SetOpacity(0.8));
    EXPECT_DOUBLE_EQ(graphics.opacity, 1.0);
    // The same call with a graphics that refuses shows that its answer decides the result here.
    graphics.applies = false;
    EXPECT_FALSE(picture.SetOpacity(0.8));
    // Closed from the inside out: the child before its parent, and the window that holds them
    // last.
    child.Close();
    native.Close();
    AppKitTest::Msg(window, "close");
    native.pGraphics = nullptr;
}

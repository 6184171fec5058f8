// Font files registered for the process through fontconfig.

#include "Platform/CGTestSupport.h"
#include "Support/TemporaryFolder.h"
#include "Support/FontTestSupport.h"

#include <CoreText/CoreText.h>
#include <cairo-quartz.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using CGTest::Ref;
namespace fs = std::filesystem;

namespace {

// Registers font files for the process and checks which family a name then resolves to. The fonts
// are copies of installed DejaVu files with the family renamed, so the new name should resolve
// only while a copy is registered. A name that is not found still gives some font, so the tests
// compare family names instead of looking for null. Registrations outlast a single test in the
// process, so each test has to undo its own.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

std::string FamilyOf(CTFontRef font)
{
    Ref<CFStringRef> family(CTFontCopyFamilyName(font));
    // The pointer belongs to the CFString, which is released on return, so the text is copied into
    // the result. A null pointer gives an empty name.
    const char* bytes = CFStringGetCStringPtr(family, kCFStringEncodingUTF8);
    return bytes ? bytes : "";
}

Ref<CTFontRef> FontNamed(const char* name)
{
    Ref<CFStringRef> s(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    // Ref can be neither copied nor moved; returning a fresh temporary works because it is built
    // directly in the caller's object.
    return Ref<CTFontRef>(CTFontCreateWithName(s, 12, nullptr));
}

Ref<CFURLRef> UrlOf(const fs::path& path)
{
    const std::string text = path.string();
    return Ref<CFURLRef>(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size()), false));
}

bool Register(const fs::path& path)
{
    // A non-null start value shows that the call clears the error itself, on failure as well as on
    // success. It is only compared, never followed or released.
    CFErrorRef error = reinterpret_cast<CFErrorRef>(1);
    // The temporary Ref lives until the end of the full expression, so the URL stays valid during
    // the call.
    bool registered = CTFontManagerRegisterFontsForURL(UrlOf(path), kCTFontManagerScopeProcess, &error);
    EXPECT_EQ(error, nullptr);
    return registered;
}

bool Unregister(const fs::path& path)
{
    return CTFontManagerUnregisterFontsForURL(UrlOf(path), kCTFontManagerScopeProcess, nullptr);
}

// Copies a DejaVu font renaming its families ("DejaVu" becomes "Vantry" in the name table's
// single-byte and UTF-16 strings).
void CopyRenamed(const fs::path& from, const fs::path& to)
{
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string oldName = "DejaVu";
    // Both names have six letters, so replacing one by the other keeps the file size and each
    // offset and length stored in the font.
    const std::string newName = "Vantry";
    auto replaceAll = [&bytes](const std::string& a, const std::string& b)
    {
        // The search goes on behind the inserted text, so a replacement is never scanned again.
        for (size_t at = bytes.find(a); at != std::string::npos; at = bytes.find(a, at + b.size()))
            bytes.replace(at, a.size(), b);
    };
    auto wide = [](const std::string& s)
    {
        std::string w;
        for (char c : s)
            w += std::string{'\0', c};
        return w;
    };
    replaceAll(oldName, newName);
    replaceAll(wide(oldName), wide(newName));
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anyone registers it.
    std::ofstream(to, std::ios::binary) << bytes;
}

struct CTFontManagerTest : testing::Test
{
    fs::path dir;

    void SetUp() override
    {
        // dir is declared before the folder and so constructed first; its value is taken here,
        // when both exist.
        dir = m_TemporaryFolder.Path();
    }

    TestSupport::CTemporaryFolder m_TemporaryFolder{"vantry-fonts"};
};

} // namespace

TEST_F(CTFontManagerTest, RegisteredFileIsFoundUntilUnregistered)
{
    const fs::path sans = dir / "VantrySans.ttf";
    const fs::path serif = dir / "VantrySerif.ttf";
    CopyRenamed(kDejaVu / "DejaVuSans.ttf", sans);
    CopyRenamed(kDejaVu / "DejaVuSerif.ttf", serif);
    // Shows that the name is unknown beforehand; otherwise finding it later would prove nothing.
    EXPECT_NE(FamilyOf(FontNamed("Vantry Sans")), "Vantry Sans");

    ASSERT_TRUE(Register(sans));
    ASSERT_TRUE(Register(serif));
    // Kept past the unregistration so that it can be drawn with below.
    Ref<CTFontRef> before = FontNamed("Vantry Sans");
    EXPECT_EQ(FamilyOf(before), "Vantry Sans");
    EXPECT_EQ(FamilyOf(FontNamed("Vantry Serif")), "Vantry Serif");

    EXPECT_TRUE(Unregister(sans));
    // Nothing is left to remove the second time, which is reported as failure.
    EXPECT_FALSE(Unregister(sans));
    EXPECT_NE(FamilyOf(FontNamed("Vantry Sans")), "Vantry Sans");
    // Removing one file must leave the other registered.
    EXPECT_EQ(FamilyOf(FontNamed("Vantry Serif")), "Vantry Serif");

    // A font made before the unregistration still draws.
    Ref<CGFontRef> graphicsFont(CTFontCopyGraphicsFont(before, nullptr));
    cairo_font_face_t* face = cairo_quartz_font_face_create_for_cgfont(graphicsFont);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_A8, 60, 20);
    cairo_t* cr = cairo_create(image);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, 2, 15);
    cairo_show_text(cr, "Ink");
    cairo_surface_flush(image);
    int ink = 0;
    // An A8 surface has one coverage byte per pixel, so a non-zero byte anywhere in the 20 rows
    // means that a glyph was drawn.
    for (int i = 0; i < cairo_image_surface_get_stride(image) * 20; ++i)
        ink += cairo_image_surface_get_data(image)[i] != 0;
    EXPECT_GT(ink, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    cairo_font_face_destroy(face);

    EXPECT_TRUE(Unregister(serif));
    EXPECT_NE(FamilyOf(FontNamed("Vantry Serif")), "Vantry Serif");
}

TEST_F(CTFontManagerTest, RegisteringTwiceNeedsOneUnregistration)
{
    const fs::path sans = dir / "VantrySans.ttf";
    CopyRenamed(kDejaVu / "DejaVuSans.ttf", sans);
    EXPECT_TRUE(Register(sans));
    // The second registration succeeds but is not counted, so the single unregistration below
    // removes the font.
    EXPECT_TRUE(Register(sans));
    EXPECT_EQ(FamilyOf(FontNamed("Vantry Sans")), "Vantry Sans");
    EXPECT_TRUE(Unregister(sans));
    EXPECT_NE(FamilyOf(FontNamed("Vantry Sans")), "Vantry Sans");
}

TEST_F(CTFontManagerTest, PathWithSpacesAndNonAsciiCharactersRegisters)
{
    const fs::path odd = dir / "Skin fonts \xc3\xa9t\xc3\xa9" / "Vantry Sans \xe2\x9c\x93.ttf";
    // Opening an output stream does not create folders, so the parent has to exist before the
    // copy.
    fs::create_directories(odd.parent_path());
    CopyRenamed(kDejaVu / "DejaVuSans.ttf", odd);
    EXPECT_TRUE(Register(odd));
    EXPECT_EQ(FamilyOf(FontNamed("Vantry Sans")), "Vantry Sans");
    EXPECT_TRUE(Unregister(odd));
}

TEST_F(CTFontManagerTest, UnreadableFilesAreRefused)
{
    const fs::path empty = dir / "Empty.ttf";
    // Opening and closing the stream leaves a file of zero bytes.
    std::ofstream(empty).close();
    const fs::path text = dir / "Text.ttf";
    std::ofstream(text) << "not a font at all\n";
    const fs::path folder = dir / "Folder.ttf";
    fs::create_directories(folder);
    // A valid font inside the folder shows that registering a folder does not pick up its
    // contents.
    fs::copy_file(kDejaVu / "DejaVuSans.ttf", folder / "Inside.ttf");
    const fs::path missing = dir / "Missing \xc3\xa9 font.ttf";

    for (const fs::path& path : {empty, text, folder, missing})
    {
        EXPECT_FALSE(Register(path)) << path;
        // A refused file must not have been remembered, so there is nothing to unregister.
        EXPECT_FALSE(Unregister(path)) << path;
    }
    EXPECT_FALSE(CTFontManagerRegisterFontsForURL(nullptr, kCTFontManagerScopeProcess, nullptr));
    const fs::path sans = dir / "VantrySans.ttf";
    CopyRenamed(kDejaVu / "DejaVuSans.ttf", sans);
    // The font itself is valid, so the refusal comes from the scope.
    EXPECT_FALSE(CTFontManagerRegisterFontsForURL(UrlOf(sans), kCTFontManagerScopeNone, nullptr));
    EXPECT_NE(FamilyOf(FontNamed("Vantry Sans")), "Vantry Sans");
}

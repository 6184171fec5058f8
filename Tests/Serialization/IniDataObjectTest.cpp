/*
 * Checks how a data object keeps typed values, texts, byte blocks and nested objects as sections
 * and keys of an INI document. A nested object gets a section of its own, named by the path from
 * the root, such as Main/window/x. Tests write through the object, compare the stored text in the
 * document that GetHeld returns, then read the values back. The fixture tests at the end send the
 * same data through Save and Load on a real file. Buffers handed out by ReadString and ReadData
 * belong to the caller, who frees them with delete[].
 */
#include "Vantry/Serialization/CIniDataObject.h"
#include "Support/TemporaryFolder.h"
#include "Vantry/Serialization/ISerializable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Vantry::Serialization;

namespace {

// Main: count = 3, child window with visible = 1, whose child x holds n = 1.
struct Window : ISerializable
{
    bool visible = true;
    bool withX = true;

    struct X : ISerializable
    {
        bool Serialize(IWriteDataStream& stream) const override { return stream.WriteInt32("n", 1); }
        bool DeSerialize(IReadDataStream&) override { return true; }
    };

    bool Serialize(IWriteDataStream& stream) const override
    {
        return stream.WriteBool("visible", visible) && (!withX || stream.WriteObject("x", X()));
    }
    // Restores only visible and never reads x, so a test that cares about x must look at the
    // document itself.
    bool DeSerialize(IReadDataStream& stream) override { return stream.ReadBool("visible", visible); }
};

// Reports success without writing a key, which lets a test tell a successful write from one that
// leaves a section behind.
struct Empty : ISerializable
{
    bool Serialize(IWriteDataStream&) const override { return true; }
    bool DeSerialize(IReadDataStream&) override { return true; }
};

// A failed ASSERT here returns from this helper only; the calling test carries on with a partly
// filled object.
void FillMain(CIniDataObject& main)
{
    ASSERT_TRUE(main.WriteInt32("count", 3));
    ASSERT_TRUE(main.WriteObject("window", Window()));
}

TEST(IniDataObjectTest, SectionsAndKeys)
{
    CIniDataObject main("Main");
    FillMain(main);
    const CIniDocument& document = main.GetHeld();
    EXPECT_STREQ(document.GetValue("Main", "count"), "3");
    EXPECT_STREQ(document.GetValue("Main/window", "visible"), "1");
    EXPECT_STREQ(document.GetValue("Main/window/x", "n"), "1");

    Window window;
    // Preset to the opposite of the stored value, so that true afterwards can only come from the
    // read.
    window.visible = false;
    ASSERT_TRUE(main.ReadObject("window", window));
    EXPECT_TRUE(window.visible);
    EXPECT_FALSE(main.IsIncremental());
    EXPECT_EQ(main.GetContext(), nullptr);
    EXPECT_TRUE(main.Exists("count"));
    EXPECT_TRUE(main.Exists("window"));
    // The lookup does not descend: visible is a key of Main/window, not of Main.
    EXPECT_FALSE(main.Exists("visible"));
}

TEST(IniDataObjectTest, NumbersAsInTheXmlForm)
{
    CIniDataObject object("Root");
    ASSERT_TRUE(object.WriteFloat64("d", 0.1));
    ASSERT_TRUE(object.WriteFloat32("f", 0.1f));
    // Minus 2 to the 40th needs more than 32 bits, so a narrowing conversion on the way would
    // change the stored text.
    ASSERT_TRUE(object.WriteInt64("l", -(int64_t(1) << 40)));
    ASSERT_TRUE(object.WriteBool("b", false));
    // The literal 0.1 has no exact binary form. The double is expected with 20 significant digits
    // and the float below with 11, which exposes the rounding: 0.10000000000000000555 and
    // 0.10000000149.
    EXPECT_STREQ(object.GetHeld().GetValue("Root", "d"), "0.10000000000000000555");
    EXPECT_STREQ(object.GetHeld().GetValue("Root", "f"), "0.10000000149");
    EXPECT_STREQ(object.GetHeld().GetValue("Root", "l"), "-1099511627776");
    EXPECT_STREQ(object.GetHeld().GetValue("Root", "b"), "0");

    ASSERT_TRUE(object.WriteString("text", "yes"));
    bool b = true;
    double d = 5;
    // Text that is no number still counts as a successful read and yields false or 0. A missing
    // key differs: the read below fails and leaves i at its old value 4.
    ASSERT_TRUE(object.ReadBool("text", b));
    ASSERT_TRUE(object.ReadFloat64("text", d));
    EXPECT_FALSE(b);
    EXPECT_EQ(d, 0);
    int32_t i = 4;
    EXPECT_FALSE(object.ReadInt32("missing", i));
    EXPECT_EQ(i, 4);
}

TEST(IniDataObjectTest, NamesIgnoreCase)
{
    CIniDataObject object("Root");
    ASSERT_TRUE(object.WriteString("Name", "first"));
    char* text = nullptr;
    ASSERT_TRUE(object.ReadString("name", text));
    EXPECT_STREQ(text, "first");
    delete[] text;
    // Differs from the first write only in case, so it must replace that key. The count of 1 below
    // would be 2 if both spellings were kept, and asking for "root" shows that section names
    // ignore case too.
    ASSERT_TRUE(object.WriteString("NAME", "second"));
    CIniDocument::TNamesDepend keys;
    object.GetHeld().GetAllKeys("root", keys);
    EXPECT_EQ(keys.size(), 1u);
    ASSERT_TRUE(object.WriteObject("window", Window()));
    Window window;
    window.visible = false;
    ASSERT_TRUE(object.ReadObject("WINDOW", window));
    EXPECT_TRUE(window.visible);
}

TEST(IniDataObjectTest, TextsAreEscaped)
{
    CIniDataObject object("Root");
    ASSERT_TRUE(object.WriteString("t", "a<b"));
    EXPECT_STREQ(object.GetHeld().GetValue("Root", "t"), "a&lt;b");
    char* text = nullptr;
    ASSERT_TRUE(object.ReadString("t", text));
    EXPECT_STREQ(text, "a<b");
    delete[] text;
    // Any non-null address will do here. The failed read must overwrite it with null, so a caller
    // can run delete[] on the pointer whatever the result.
    text = reinterpret_cast<char*>(&object);
    EXPECT_FALSE(object.ReadString("missing", text));
    EXPECT_EQ(text, nullptr);
}

TEST(IniDataObjectTest, EmptyChildObjectLeavesNoSection)
{
    CIniDataObject main("Main");
    // The write succeeds, yet a section exists only once it holds a key. Reading the child back
    // therefore fails, just as for a child that was never written.
    ASSERT_TRUE(main.WriteObject("empty", Empty()));
    EXPECT_FALSE(main.GetHeld().SectionExists("Main/empty"));
    Empty reader;
    EXPECT_FALSE(main.ReadObject("empty", reader));
    EXPECT_FALSE(main.Exists("empty"));
}

TEST(IniDataObjectTest, ClearRemovesTheSectionAndItsDescendantsOnly)
{
    CIniDataObject main("Main");
    FillMain(main);
    CIniDocument& document = main.GetHeld();
    // Shares the first four letters with Main but has no slash after them, so a plain prefix match
    // would wrongly remove it.
    document.SetValue("Mainframe", "k", "v");
    document.SetValue("Other", "k", "v");
    // A descendant in different case whose parent Main/Stray has no section of its own; Clear must
    // find it by path and not by walking from parent to child.
    document.SetValue("MAIN/Stray/deep", "k", "v");
    ASSERT_TRUE(main.Clear());
    for (const char* gone : {"Main", "Main/window", "Main/window/x", "Main/stray/deep"})
        EXPECT_FALSE(document.SectionExists(gone)) << gone;
    EXPECT_TRUE(document.SectionExists("Mainframe"));
    EXPECT_TRUE(document.SectionExists("Other"));

    // Descendants go also when the section itself holds no key.
    CIniDataObject children("Top");
    ASSERT_TRUE(children.WriteObject("window", Window()));
    // Guards the setup: Top has only a child object and no key, so Clear cannot rely on finding
    // the section Top first.
    ASSERT_FALSE(children.GetHeld().SectionExists("Top"));
    ASSERT_TRUE(children.Clear());
    EXPECT_FALSE(children.GetHeld().SectionExists("Top/window"));
    EXPECT_FALSE(children.GetHeld().SectionExists("Top/window/x"));
}

TEST(IniDataObjectTest, ClearOfAChildNamedLikeAKeyRemovesOnlyTheKey)
{
    CIniDataObject main("Main");
    CIniDocument& document = main.GetHeld();
    document.SetValue("Main", "child", "value");
    document.SetValue("Main/child", "k", "v");
    // The view of Main/child, cleared while Main holds a key "child".
    CIniBaseDataObject view(&document, "Main", "child");
    // The name fits both a key of Main and the section Main/child. The key takes precedence, and
    // the section stays.
    ASSERT_TRUE(view.Clear());
    EXPECT_EQ(document.GetValue("Main", "child"), nullptr);
    EXPECT_TRUE(document.SectionExists("Main/child"));
}

TEST(IniDataObjectTest, RemoveDeletesAKeyOrOneSection)
{
    CIniDataObject main("Main");
    FillMain(main);
    // Unlike Clear, Remove takes a single section and leaves deeper ones, so Main/window/x
    // outlives its parent.
    ASSERT_TRUE(main.Remove("window"));
    EXPECT_FALSE(main.GetHeld().SectionExists("Main/window"));
    EXPECT_TRUE(main.GetHeld().SectionExists("Main/window/x"));
    ASSERT_TRUE(main.Remove("count"));
    EXPECT_FALSE(main.Exists("count"));
    // Having nothing to remove counts as success, for an unknown name as well as for null.
    EXPECT_TRUE(main.Remove("never"));
    EXPECT_TRUE(main.Remove(nullptr));
}

TEST(IniDataObjectTest, ByteBlocks)
{
    CIniDataObject object("Root");
    const unsigned char bytes[] = {0, 1, 254, 255};
    ASSERT_TRUE(object.WriteData("d", bytes, sizeof(bytes)));
    // Base64: the bytes 00 01 FE split into the six-bit values 0, 0, 7 and 62, giving AAH+. The
    // lone FF gives 63 and 48, which is /w, padded with ==.
    EXPECT_STREQ(object.GetHeld().GetValue("Root", "d"), "AAH+/w==");
    unsigned char* data = nullptr;
    int32_t size = 0;
    ASSERT_TRUE(object.ReadData("d", data, size));
    ASSERT_EQ(size, 4);
    EXPECT_EQ(std::memcmp(data, bytes, 4), 0);
    delete[] data;

    size_t fullSize = 0;
    // A null buffer asks for the size only, so a caller can allocate before the real read.
    ASSERT_TRUE(object.ReadDataInto("d", nullptr, fullSize));
    EXPECT_EQ(fullSize, 4u);
    unsigned char buffer[4] = {};
    // One byte short: the read fails but still reports the 4 bytes needed.
    fullSize = 3;
    EXPECT_FALSE(object.ReadDataInto("d", buffer, fullSize));
    EXPECT_EQ(fullSize, 4u);

    // Three characters do not make a full Base64 group of four. ReadData still returns true, with
    // null data and size 0, so callers must check the size and not just the result.
    ASSERT_TRUE(object.WriteString("bad", "abc"));
    data = reinterpret_cast<unsigned char*>(&object);
    ASSERT_TRUE(object.ReadData("bad", data, fullSize));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(fullSize, 0u);
}

// GoogleTest builds a new fixture object for each test, so m_path is set afresh in SetUp before
// the test body runs.
class IniFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = m_TemporaryFolder.Path();
        m_path = (m_folder / "settings.ini").string();
    }

    TestSupport::CTemporaryFolder m_TemporaryFolder{"vantry-ini"};
    std::filesystem::path m_folder;
    std::string m_path;
};

TEST_F(IniFileTest, TextsRoundTripThroughAFile)
{
    // Covers what a line-based file could lose or misread: empty text, things that look like
    // character references, tabs and line breaks, blanks at the edges, INI punctuation and
    // non-ASCII bytes.
    const std::vector<std::string> texts{"", "plain", "a<b>c", "&#x41;", "& lone", "&#xZZ;", "tab\tnew\nline",
                                         " leading", "trailing ", "  ", " ", "= ; # [x]", "\xC3\xA9t\xC3\xA9"};
    CIniDataObject written("Main");
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(written.WriteString(("t" + std::to_string(i)).c_str(), texts[i].c_str()));
    ASSERT_TRUE(written.WriteObject("window", Window()));
    ASSERT_TRUE(written.Save(m_path.c_str()));

    // The root is spelled differently from the saved "Main", so names must still match without
    // regard to case after a load.
    CIniDataObject read("main");
    ASSERT_TRUE(read.Load(m_path.c_str()));
    for (size_t i = 0; i < texts.size(); ++i)
    {
        char* text = nullptr;
        ASSERT_TRUE(read.ReadString(("t" + std::to_string(i)).c_str(), text)) << i;
        // Building the string needs a non-null pointer, so even the empty text at index 0 must
        // come back as an allocated empty string.
        EXPECT_EQ(std::string(text), texts[i]) << i;
        delete[] text;
    }
    Window window;
    window.visible = false;
    ASSERT_TRUE(read.ReadObject("window", window));
    EXPECT_TRUE(window.visible);
}

TEST_F(IniFileTest, LoadReplacesTheWholeContent)
{
    CIniDataObject written("Main");
    ASSERT_TRUE(written.WriteInt32("count", 3));
    ASSERT_TRUE(written.Save(m_path.c_str()));

    CIniDataObject read("Main");
    // Fills the object with content the file lacks; anything of it that survives Load would show
    // that the file was merged in instead of replacing the old state.
    FillMain(read);
    ASSERT_TRUE(read.WriteInt32("stale", 1));
    read.GetHeld().SetValue("Other", "k", "v");
    ASSERT_TRUE(read.Load(m_path.c_str()));
    EXPECT_FALSE(read.Exists("stale"));
    EXPECT_FALSE(read.Exists("window"));
    EXPECT_FALSE(read.GetHeld().SectionExists("Main/window/x"));
    EXPECT_FALSE(read.GetHeld().SectionExists("Other"));
    int32_t count = 0;
    ASSERT_TRUE(read.ReadInt32("count", count));
    EXPECT_EQ(count, 3);

    EXPECT_FALSE(read.Load((m_folder / "missing.ini").string().c_str()));
    // The folder "no" does not exist, and Save fails instead of creating it.
    EXPECT_FALSE(written.Save((m_folder / "no" / "such.ini").string().c_str()));
}

// The old file had a key named like the root in the section-less part.
TEST_F(IniFileTest, LoadDropsTheOldRootSectionWhenAKeyHasItsName)
{
    {
        // The inner block closes the stream, which flushes the text to disk before Load opens the
        // file.
        std::ofstream file(m_path);
        file << "count = 7\n";
    }
    CIniDataObject read("Main");
    // The empty section name addresses the keys ahead of any section header. Clearing by name
    // stops at a key that matches, as the child test above shows, so removing just this key would
    // leave the section Main and its stale value behind.
    read.GetHeld().SetValue("", "Main", "x");
    ASSERT_TRUE(read.WriteInt32("stale", 1));
    ASSERT_TRUE(read.Load(m_path.c_str()));
    EXPECT_FALSE(read.Exists("stale"));
    EXPECT_EQ(read.GetHeld().GetValue("", "Main"), nullptr);
}

TEST_F(IniFileTest, KeyAndObjectNamesTheSyntaxCannotCarryAreRefused)
{
    // A key may hold inner blanks and "]", but not "=", a line break, a blank at either end or a
    // leading "[", ";" or "#", and it may not be empty.
    const struct
    {
        const char* name;
        bool accepted;
    } cases[] = {
        {"plain", true},    {"with space", true}, {"a]b", true},     {"a=b", false},  {"=a", false},
        {"[x]", false},     {"[x", false},        {";c", false},     {"#c", false},   {" a", false},
        {"a ", false},      {"\ta", false},       {"a\nb", false},   {"a\rb", false}, {"", false},
    };
    CIniDataObject written("Main");
    for (const auto& c : cases)
    {
        EXPECT_EQ(written.WriteInt32(c.name, 5), c.accepted) << c.name;
        // For accepted names this overwrites the 5 from the line before, which is why the loaded
        // file must yield "v".
        EXPECT_EQ(written.WriteString(c.name, "v"), c.accepted) << c.name;
    }
    ASSERT_TRUE(written.WriteInt32("last", 1));
    ASSERT_TRUE(written.Save(m_path.c_str()));

    CIniDataObject read("Main");
    ASSERT_TRUE(read.Load(m_path.c_str()));
    for (const auto& c : cases)
    {
        if (!c.accepted)
            continue;
        char* text = nullptr;
        ASSERT_TRUE(read.ReadString(c.name, text)) << c.name;
        EXPECT_STREQ(text, "v") << c.name;
        delete[] text;
    }
    int32_t last = 0;
    EXPECT_TRUE(read.ReadInt32("last", last));
    EXPECT_EQ(last, 1);
    // Three accepted names plus "last" make 4; a higher count would mean that a refused name had
    // still reached the file.
    EXPECT_EQ(read.GetHeld().GetSectionSize("Main"), 4);

    // A child object's section name cannot carry "]" or line breaks either.
    for (const char* name : {"a]b", "a\nb", " a", ""})
        EXPECT_FALSE(written.WriteObject(name, Window())) << name;
    EXPECT_TRUE(written.WriteObject("a b", Window()));
}

TEST_F(IniFileTest, NulReferencesReadBackAsWritten)
{
    {
        std::ofstream file(m_path);
        // A reference to character 0 cannot be decoded into a C string, as it would end the text
        // early, and 256 does not fit in one byte. These stay as literal text while the characters
        // around them are read normally.
        file << "[Main]\nt = a&#0;b\nu = &#x00;c&#256;\n";
    }
    CIniDataObject read("Main");
    ASSERT_TRUE(read.Load(m_path.c_str()));
    char* text = nullptr;
    ASSERT_TRUE(read.ReadString("t", text));
    EXPECT_STREQ(text, "a&#0;b");
    delete[] text;
    ASSERT_TRUE(read.ReadString("u", text));
    EXPECT_STREQ(text, "&#x00;c&#256;");
    delete[] text;

    CIniDataObject written("Main");
    // The literal ampersand must survive the trip without turning into a reference, and the
    // carriage return and line feed must not split the entry into two lines.
    ASSERT_TRUE(written.WriteString("t", "a&#0;b\r\nc"));
    ASSERT_TRUE(written.Save(m_path.c_str()));
    ASSERT_TRUE(read.Load(m_path.c_str()));
    ASSERT_TRUE(read.ReadString("t", text));
    EXPECT_STREQ(text, "a&#0;b\r\nc");
    delete[] text;
}

} // namespace

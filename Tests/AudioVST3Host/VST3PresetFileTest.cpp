// ".vstpreset" files: states round-trip through a file, the published layout byte for byte,
// malformed files refused before the plug-in sees them, failed saves keep the previous file,
// and a detached preset file touches nothing.

#include "AudioVST3Host/VST3ModuleTestSupport.h"
#include "Support/FileSizeLimit.h"
#include "System/FileSystemTestSupport.h"

#include "Vantry/Audio/VST3Host/CVST3PresetFile.h"

#include <VST3/VST3PresetFile.h>
#include <VST3/VST3Streams.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace VST3PresetFileTest {

using Vantry::Audio::VST3Host::CVST3PresetFile;

// These 32 characters follow the id and the version in the header, so the list offset sits at 40
// and the data starts at 48. The text has to name the same class as ClassId(), because a saved
// file is compared with a golden one byte for byte.
constexpr const char* kPresetClassText = "56A4E1D07B3C4F129E0A5B6C11223344";
// What the test plug-in hands out as its states until a test sets others. The first test saves
// without calling SetStates, so its golden file depends on both texts.
constexpr const char* kPresetComponentState = "Test Analyser state";
constexpr const char* kPresetControllerState = "Test Analyser Controller state";

// Writes the low byte first, whatever the machine's own byte order. 48 in 8 bytes becomes 0x30 and
// seven zeros, and -1 in 4 bytes becomes four 0xFF. Going through the unsigned type keeps the
// shift plain for negative values. The count may be at most 8, since a shift by 64 or more is
// undefined.
void AppendPresetInt(std::string& out, std::int64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out += static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i));
}

// A file built field by field from the published layout: the header, "Comp" and "Cont", the list.
std::string GoldenPresetFile(const std::string& component, const std::string& controller)
{
    std::string file = "VST3";
    AppendPresetInt(file, 1, 4);
    file += kPresetClassText;
    // The header takes 4 + 4 + 32 + 8 = 48 bytes and the two states follow without padding. For
    // "comp" and "cont" the list therefore starts at 48 + 4 + 4 = 56.
    const std::int64_t listOffset = 48 + static_cast<std::int64_t>(component.size() + controller.size());
    AppendPresetInt(file, listOffset, 8);
    file += component + controller;
    file += "List";
    // The number of entries. Each entry takes 20 bytes: a 4-byte id, an 8-byte offset from the
    // start of the file and an 8-byte size.
    AppendPresetInt(file, 2, 4);
    file += "Comp";
    AppendPresetInt(file, 48, 8);
    AppendPresetInt(file, static_cast<std::int64_t>(component.size()), 8);
    file += "Cont";
    // The controller's state starts where the component's ends, at 52 for a component state of
    // "comp".
    AppendPresetInt(file, 48 + static_cast<std::int64_t>(component.size()), 8);
    AppendPresetInt(file, static_cast<std::int64_t>(controller.size()), 8);
    return file;
}

class VST3PresetFile : public ::testing::Test
{
protected:
    // A failed ASSERT leaves this method early and the test body does not run, but TearDown still
    // does. The pointers therefore start as null and are checked before they are released.
    void SetUp() override
    {
        m_Factory = m_Module.Factory();
        ASSERT_NE(m_Factory, nullptr);
        void* pObject = nullptr;
        m_Factory->createInstance(kTestVST3AnalyserClass, Steinberg::Vst::IComponent::iid, &pObject);
        m_pComponent = static_cast<Steinberg::Vst::IComponent*>(pObject);
        // Cleared so that a failed second creation cannot leave the component's address behind to
        // be cast to a controller.
        pObject = nullptr;
        m_Factory->createInstance(kTestVST3AnalyserControllerClass, Steinberg::Vst::IEditController::iid, &pObject);
        m_pController = static_cast<Steinberg::Vst::IEditController*>(pObject);
        ASSERT_NE(m_pComponent, nullptr);
        ASSERT_NE(m_pController, nullptr);
        // Drops the calls made while the objects were created, so a test sees only what it causes
        // itself.
        m_Module.ClearCalls();
    }
    void TearDown() override
    {
        if (m_pController != nullptr)
            m_pController->release();
        if (m_pComponent != nullptr)
            m_pComponent->release();
        if (m_Factory != nullptr)
            m_Factory->release();
    }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = m_Folder / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is handed out. An existing file of that name is truncated, so
        // tests can reuse a name.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, not as an error.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Lists whatever is in the folder, so a temporary file left behind by a save shows up too. The
    // order of a directory iterator is unspecified, so only lists of at most one name can be
    // compared directly.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Root()))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // The calls that set a state on the component or the controller.
    std::vector<std::string> StateCalls() const
    {
        std::vector<std::string> calls;
        // Matches both setState and setComponentState and keeps their order. A getState call has
        // no ".set" in it and is left out, so saving adds nothing here.
        for (const std::string& call : m_Module.Calls())
            if (call.find(".set") != std::string::npos && call.find("State") != std::string::npos)
                calls.push_back(call);
        return calls;
    }
    void SetStates(const std::string& component, const std::string& controller)
    {
        // The length is passed along, so a state may contain null bytes.
        Steinberg::MemoryStream* pStream = new Steinberg::MemoryStream(component.data(), std::int64_t(component.size()));
        m_pComponent->setState(pStream);
        pStream->release();
        pStream = new Steinberg::MemoryStream(controller.data(), std::int64_t(controller.size()));
        m_pController->setState(pStream);
        pStream->release();
        // The two setState calls above would otherwise be counted as calls made by a later Load.
        m_Module.ClearCalls();
    }
    Steinberg::FUID ClassId() const { return Steinberg::FUID(kTestVST3AnalyserClass); }

    VST3ModuleTest::CTestVST3Module m_Module{VST3ModuleTest::ELayout::Linux};
    // The fixture owns one reference to each of these three objects and gives it back in TearDown,
    // which runs before m_Module is destroyed.
    Steinberg::IPluginFactory* m_Factory = nullptr;
    Steinberg::Vst::IComponent* m_pComponent = nullptr;
    Steinberg::Vst::IEditController* m_pController = nullptr;
    FileSystemTest::CTempFolder m_Folder;
};

TEST_F(VST3PresetFile, ASavedFileIsThePublishedLayoutByteForByteAndLoads)
{
    CVST3PresetFile file(m_pComponent, m_pController, ClassId());
    EXPECT_STREQ(file.GetFileFilter(), "*.vstpreset");
    const std::string path = m_Folder / "saved.vstpreset";
    ASSERT_TRUE(file.Save(path.c_str()));
    EXPECT_EQ(Read(path), GoldenPresetFile(kPresetComponentState, kPresetControllerState));

    // The control character and the backslash show that bytes pass through unchanged. The call log
    // prints them escaped, as \x01 and \x5C, which is why the expected texts below hold a doubled
    // backslash.
    const std::string golden = Write("golden.vstpreset", GoldenPresetFile("comp\x01", "cont\\"));
    ASSERT_TRUE(file.Load(golden.c_str()));
    // The order matters: the component gets its state first, then the controller gets those same
    // bytes through setComponentState, and only then its own state.
    EXPECT_EQ(StateCalls(), (std::vector<std::string>{"Test Analyser.setState comp\\x01",
                                "Test Analyser Controller.setComponentState comp\\x01",
                                "Test Analyser Controller.setState cont\\x5C"}));
}

TEST_F(VST3PresetFile, StatesRoundTripThroughAFile)
{
    CVST3PresetFile file(m_pComponent, m_pController, ClassId());
    // The length 15 is 9 + 1 + 5. Without it the string would end at the null byte and the test
    // would lose its point.
    SetStates(std::string("component\0state", 15), "controller state");
    const std::string path = m_Folder / "round.vstpreset";
    ASSERT_TRUE(file.Save(path.c_str()));
    // Replaces the saved states, so the texts expected below can only come from the file. It also
    // empties the call log.
    SetStates("other", "other");
    ASSERT_TRUE(file.Load(path.c_str()));
    EXPECT_EQ(StateCalls(), (std::vector<std::string>{"Test Analyser.setState component\\x00state",
                                "Test Analyser Controller.setComponentState component\\x00state",
                                "Test Analyser Controller.setState controller state"}));

    // Without a controller only the component's state is written and read.
    CVST3PresetFile alone(m_pComponent, nullptr, ClassId());
    ASSERT_TRUE(alone.Save(path.c_str()));
    // The earlier Load left three calls in the log.
    m_Module.ClearCalls();
    ASSERT_TRUE(alone.Load(path.c_str()));
    EXPECT_EQ(StateCalls(), (std::vector<std::string>{"Test Analyser.setState component\\x00state"}));
}

TEST_F(VST3PresetFile, NamesUpToTheSystemsLimitSaveAndLoad)
{
    CVST3PresetFile file(m_pComponent, m_pController, ClassId());
    SetStates("long name", "controller");
    // The extension ".vstpreset" has 10 characters, so 245 letters make a name of exactly 255. A
    // save that wrote to a side file named by lengthening this name would fail here.
    const std::string path = m_Folder / (std::string(255 - 10, 'v') + ".vstpreset");
    ASSERT_TRUE(file.Save(path.c_str()));
    EXPECT_EQ(FolderEntries().size(), 1u);
    m_Module.ClearCalls();
    ASSERT_TRUE(file.Load(path.c_str()));
    EXPECT_EQ(StateCalls().front(), "Test Analyser.setState long name");
    // One character more is over the limit. The save has to report that and leave nothing new in
    // the folder.
    EXPECT_FALSE(file.Save((m_Folder / (std::string(256 - 10, 'v') + ".vstpreset")).c_str()));
    EXPECT_EQ(FolderEntries().size(), 1u);
}

TEST_F(VST3PresetFile, MalformedFilesAreRefusedBeforeThePluginSeesThem)
{
    const std::string golden = GoldenPresetFile("comp", "cont");
    // Offsets in the golden file: the list id at 56, the count at 60, the "Comp" entry at 64 and
    // the "Cont" entry at 84. Within an entry the chunk offset is at +4 and the size at +12. The
    // file ends at 104.
    const auto listOffset = static_cast<std::size_t>(48 + 8);
    const std::size_t compEntry = listOffset + 8;
    const std::size_t contEntry = compEntry + 20;
    // Overwrites as many bytes as it is given, so the length stays the same and the offsets above
    // remain valid.
    auto patched = [&](std::size_t offset, const std::string& bytes)
    {
        std::string file = golden;
        file.replace(offset, bytes.size(), bytes);
        return file;
    };
    auto number = [](std::int64_t value, int count)
    {
        std::string bytes;
        AppendPresetInt(bytes, value, count);
        return bytes;
    };
    // Apart from the first two rows, each case changes one field of a loadable file. Three entries
    // would need 8 + 60 bytes from 56 on, up to 124, but the file ends at 104. A "Cont" size of 5
    // reaches from 52 to 57, into the list at 56. A "Cont" offset of 50 falls inside "Comp", which
    // covers 48 to 52.
    const struct
    {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty file", ""},
        {"header only", golden.substr(0, 48)},
        {"header id", patched(0, "VST2")},
        {"list id", patched(listOffset, "Lisx")},
        {"no entry", patched(listOffset + 4, number(0, 4))},
        {"negative count", patched(listOffset + 4, number(-1, 4))},
        {"entries beyond the file", patched(listOffset + 4, number(3, 4))},
        {"class id not hexadecimal", patched(8, "G")},
        {"class id of another class", patched(8, "0")},
        {"list offset zero", patched(40, number(0, 8))},
        {"list offset negative", patched(40, number(-56, 8))},
        {"list offset beyond the file", patched(40, number(1000, 8))},
        {"list offset inside the header", patched(40, number(20, 8))},
        {"chunk offset negative", patched(compEntry + 4, number(-4, 8))},
        {"chunk offset inside the header", patched(compEntry + 4, number(40, 8))},
        {"chunk size negative", patched(compEntry + 12, number(-1, 8))},
        {"chunk beyond the data area", patched(contEntry + 12, number(5, 8))},
        {"chunk beyond the file", patched(contEntry + 4, number(1 << 20, 8))},
        {"chunks overlapping", patched(contEntry + 4, number(50, 8))},
        {"no component state", patched(compEntry, "Prog")},
    };
    CVST3PresetFile file(m_pComponent, m_pController, ClassId());
    for (const auto& c : cases)
    {
        // Each case overwrites the same file. The call log is not cleared in between, so a state
        // that slipped through would also fail the cases after it.
        const std::string path = Write("bad.vstpreset", c.file);
        EXPECT_FALSE(file.Load(path.c_str())) << c.what;
        EXPECT_TRUE(StateCalls().empty()) << c.what;
        // Another class's file is told as such, naming both classes.
        const std::string error = file.GetLastError();
        // Compares two conditions for equality, so the message must appear for that one case and
        // must be absent for the others, including the class id that is not hexadecimal.
        EXPECT_EQ(error.find(", not for the loaded plug-in's class ") != std::string::npos,
                  std::string(c.what) == "class id of another class")
            << c.what << ": " << error;
    }
    EXPECT_FALSE(file.Load((m_Folder / "missing.vstpreset").c_str()));

    // Above the size limit, however well formed its start.
    const std::string large = Write("large.vstpreset", golden);
    // Growing the file fills it with zero bytes and leaves the golden content at its start, so the
    // size, one byte over the limit, is the only change.
    std::filesystem::resize_file(large, Steinberg::Vst::PresetFile::kMaxFileSize + 1);
    EXPECT_FALSE(file.Load(large.c_str()));
    EXPECT_TRUE(StateCalls().empty());

    // The golden file itself loads, and an empty "Cont" chunk counts as loaded.
    ASSERT_TRUE(file.Load(Write("good.vstpreset", golden).c_str()));
    m_Module.ClearCalls();
    ASSERT_TRUE(file.Load(Write("empty.vstpreset", GoldenPresetFile("comp", "")).c_str()));
    // One call fewer than the three that a filled "Cont" chunk leads to.
    EXPECT_EQ(StateCalls().size(), 2u);
}

// An empty chunk starting where a later-listed one starts overlaps nothing, in whichever order
// the entries are listed.
TEST_F(VST3PresetFile, AnEmptyChunkAtTheOffsetOfAnotherIsNoOverlap)
{
    const std::string component(64, 'c');
    const std::string info(654, 'i');
    // Builds a file with fixed data, 64 bytes at 48 and 654 bytes at 112, and the list at 766.
    // Only the entries and their order vary.
    auto build = [&](const std::vector<std::pair<std::string, std::pair<std::int64_t, std::int64_t>>>& entries)
    {
        std::string file = "VST3";
        AppendPresetInt(file, 1, 4);
        file += kPresetClassText;
        AppendPresetInt(file, 48 + 64 + 654, 8);
        file += component + info;
        file += "List";
        AppendPresetInt(file, static_cast<std::int64_t>(entries.size()), 4);
        for (const auto& [id, place] : entries)
        {
            file += id;
            AppendPresetInt(file, place.first, 8);
            AppendPresetInt(file, place.second, 8);
        }
        return file;
    };
    CVST3PresetFile file(m_pComponent, m_pController, ClassId());
    // Offset and size of each chunk. "Comp" ends at 112, where both "Info" and the empty "Cont"
    // start. A check that only asked whether "Cont" starts before the end of "Info", 112 against
    // 766, would wrongly see an overlap.
    const std::pair<std::int64_t, std::int64_t> comp{48, 64}, infoChunk{112, 654}, cont{112, 0};
    for (const auto& order : {build({{"Comp", comp}, {"Info", infoChunk}, {"Cont", cont}}),
                              build({{"Comp", comp}, {"Cont", cont}, {"Info", infoChunk}})})
    {
        m_Module.ClearCalls();
        EXPECT_TRUE(file.Load(Write("info.vstpreset", order).c_str()));
        EXPECT_EQ(StateCalls().size(), 2u);
    }
}

// A file another tool wrote from the published layout (Tests/Support/Presets/make-presets.py):
// both states reach the analyser.
TEST_F(VST3PresetFile, AFileWrittenByAnotherToolLoadsBothStates)
{
    CVST3PresetFile file(m_pComponent, m_pController, ClassId());
    // Read straight from the tests' folder. The class id in this file has to match ClassId(),
    // since Load refuses a file for another class.
    const std::string path = std::string(VANTRY_TESTS_DIR) + "/Support/Presets/analyser.vstpreset";
    ASSERT_TRUE(file.Load(path.c_str()));
    EXPECT_EQ(StateCalls(), (std::vector<std::string>{"Test Analyser.setState fixture component state",
                                "Test Analyser Controller.setComponentState fixture component state",
                                "Test Analyser Controller.setState fixture controller state"}));
}

TEST_F(VST3PresetFile, AFailedSaveLeavesThePreviousFile)
{
    CVST3PresetFile file(m_pComponent, m_pController, ClassId());
    const std::string previous = "the previous preset";
    const std::string path = Write("kept.vstpreset", previous);
    {
        // The disk fills up while the file is written.
        TestSupport::CFileSizeLimit full(60);
        // A complete file would take 48 + 19 + 30 + 48 = 145 bytes, so the limit of 60 lets the
        // header through and stops the save within the component's state. The enclosing block ends
        // the limit before the results are checked.
        EXPECT_FALSE(file.Save(path.c_str()));
    }
    EXPECT_EQ(Read(path), previous);
    // No partly written file may remain beside the old one.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"kept.vstpreset"});

    // A plug-in that cannot give its state.
    m_Module.SetFailures(kTestVST3FailGetState);
    EXPECT_FALSE(file.Save(path.c_str()));
    EXPECT_EQ(Read(path), previous);
    // Lets the plug-in give its state again, which the last save of this test needs.
    m_Module.SetFailures(0);

    // A folder that does not exist.
    EXPECT_FALSE(file.Save((m_Folder / "nowhere/p.vstpreset").c_str()));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"kept.vstpreset"});

    // The same object saves after three failures, so a failed save must not leave it unusable. The
    // target exists already and is replaced.
    EXPECT_TRUE(file.Save(path.c_str()));
    EXPECT_EQ(Read(path).substr(0, 4), "VST3");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"kept.vstpreset"});
}

TEST_F(VST3PresetFile, ADetachedFileOpensNothing)
{
    CVST3PresetFile file(m_pComponent, m_pController, ClassId());
    // A file that loads when the object is attached, so the refusal below comes from Detach alone.
    const std::string path = Write("golden.vstpreset", GoldenPresetFile("comp", "cont"));
    file.Detach();
    EXPECT_FALSE(file.Load(path.c_str()));
    EXPECT_FALSE(file.Save((m_Folder / "new.vstpreset").c_str()));
    // Looks at the whole log and not just at the state calls: after Detach the plug-in is not even
    // asked for its state.
    EXPECT_TRUE(m_Module.Calls().empty());
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"golden.vstpreset"});
}

} // namespace VST3PresetFileTest

// VST 2 program and bank files: the layouts written byte by byte, the forms read back (magics in
// either byte order, versions, the form told by the magic), banks applied program by program,
// malformed and mutated files refused without reading outside them or reaching the plug-in,
// saves that fail leaving the previous file, and the default folder.

#include "AudioVSTHost/VSTAdapterTestSupport.h"
#include "Support/FileSizeLimit.h"
#include "System/FileSystemTestSupport.h"

#include "Vantry/Audio/PluginHost/CHostedPresetFile.h"
#include "Vantry/System/StandardFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace VSTPresetFileTest {

using namespace VSTAdapterTest;
using Vantry::Audio::VSTHost::CVSTPresetFile;

// The headers built below carry this id, so files pass the loader's comparison unless a test
// overwrites it. As four characters it is 0x56 'V', 0x54 'T', 0x73 's', 0x32 '2'.
constexpr int32_t kPresetPluginID = 0x56547332; // the test plug-in's 'VTs2'

// The bytes of a file, built field by field as the published layout has them: numbers
// big-endian, magics as four characters.
class CFxBytes
{
public:
    // Takes exactly four characters and no terminator, so the text must be at least that long.
    CFxBytes& Magic(const char* pMagic)
    {
        bytes.append(pMagic, 4);
        return *this;
    }
    CFxBytes& Int(int32_t value)
    {
        // The shifts work on the unsigned value, which keeps the bit pattern of negative numbers:
        // -1 gives FF FF FF FF, 10 gives 00 00 00 0A.
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
        return *this;
    }
    CFxBytes& Float(float value)
    {
        // A float is stored as its 32 bits in the same big-endian order. memcpy takes the bits
        // without reading the float through a pointer of another type; 0.5 is 0x3F000000 and gives
        // 3F 00 00 00.
        int32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return Int(bits);
    }
    // A 28-byte name field, NUL-padded.
    CFxBytes& Name(const std::string& name)
    {
        // A name of 28 or more characters fills the field and leaves no NUL in it.
        std::string field = name.substr(0, 28);
        field.resize(28, '\0');
        bytes += field;
        return *this;
    }
    CFxBytes& Zeros(size_t count)
    {
        bytes.append(count, '\0');
        return *this;
    }
    CFxBytes& Raw(const std::string& raw)
    {
        bytes += raw;
        return *this;
    }
    // The common header: "CcnK", byte size 0, form, version, the plug-in's id and version, count.
    CFxBytes& Header(const char* pForm, int32_t count, int32_t version = 1)
    {
        // Seven fields of four bytes make 28: the form is at offset 8, the version at 12, the id
        // at 16 and the count at 24. The tests that cut or patch files rely on these offsets.
        return Magic("CcnK").Int(0).Magic(pForm).Int(version).Int(kPresetPluginID).Int(1).Int(count);
    }

    std::string bytes;
};

// Header and name take 56 bytes and each value four more, so a program of three values has 68. The
// count in the header always matches the values; files with a wrong count are built by hand in the
// tests.
std::string FxProgram(const std::string& name, const std::vector<float>& values)
{
    CFxBytes file;
    file.Header("FxCk", static_cast<int32_t>(values.size())).Name(name);
    for (float value : values)
        file.Float(value);
    return file.bytes;
}

// The records begin at 156, after the 28-byte header and 128 zero bytes. Each is a whole program
// file with its own header, and the version given here goes into the bank's header only.
std::string FxBank(const std::vector<std::string>& programs, int32_t version = 1)
{
    CFxBytes file;
    file.Header("FxBk", static_cast<int32_t>(programs.size()), version).Zeros(128);
    for (const std::string& program : programs)
        file.Raw(program);
    return file.bytes;
}

// The size is passed apart from the chunk so that a test can write one that does not match. It
// lies at offset 56, with the chunk from 60.
std::string FxProgramChunk(const std::string& name, const std::string& chunk, int32_t size)
{
    return CFxBytes().Header("FPCh", 3).Name(name).Int(size).Raw(chunk).bytes;
}

// The size field is at offset 156, after the 128 zero bytes, and the chunk begins at 160. A bank
// chunk has no name field.
std::string FxBankChunk(const std::string& chunk, int32_t size)
{
    return CFxBytes().Header("FBCh", 2).Zeros(128).Int(size).Raw(chunk).bytes;
}

// A chunk of the test plug-in: its parameter values as they lie in memory.
std::string PluginChunk(const std::vector<float>& values)
{
    // The floats keep the byte order of the machine, unlike the file's own numbers: a chunk is the
    // plug-in's data, and the file carries it unchanged.
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
}

// Pairs the plug-in bundle with a temporary folder. Tests build a file's bytes with the functions
// above, write them to the folder and load them, or save and compare the bytes read back. The
// recorded calls show what reached the plug-in, and taking them also clears them, so each check
// covers only what happened since the last.
class VSTPresetFile : public ::testing::Test
{
protected:
    std::unique_ptr<CVSTPluginAdapter> Create(int32_t params = 3, int32_t programs = 2, int32_t flags = 0)
    {
        TestVST2Config config = m_Bundle.DefaultConfig();
        config.numParams = params;
        config.numPrograms = programs;
        config.flags |= flags;
        auto pAdapter = m_Bundle.Create(config);
        // Only records the failure, as a function with a result cannot use ASSERT; the test for
        // null below keeps ClearCalls from following a null adapter.
        EXPECT_NE(pAdapter, nullptr);
        if (pAdapter != nullptr)
            m_Bundle.ClearCalls(pAdapter->GetEffect());
        return pAdapter;
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        return m_Folder.MakeFile(name, bytes);
    }
    // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
    // string, which then fails the comparison in the test.
    static std::string Read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> TakeCalls(CVSTPluginAdapter& adapter)
    {
        std::vector<std::string> calls = m_Bundle.Calls(adapter.GetEffect());
        m_Bundle.ClearCalls(adapter.GetEffect());
        return calls;
    }
    // The calls that change the plug-in (everything but the questions it is asked).
    std::vector<std::string> TakeChanges(CVSTPluginAdapter& adapter)
    {
        std::vector<std::string> changes;
        // rfind with position 0 looks at the start of the text only, so this asks whether the call
        // begins with "effGet". The questions are dropped from the result, but they are cleared
        // from the record as well.
        for (const std::string& call : TakeCalls(adapter))
            if (call.rfind("effGet", 0) != 0)
                changes.push_back(call);
        return changes;
    }
    std::string ProgramName(CVSTPluginAdapter& adapter, int program)
    {
        return adapter.GetPresets().GetAt(program).GetName();
    }
    // Reads a value of any program, so a test can check programs other than the current one
    // without switching to them.
    float Value(CVSTPluginAdapter& adapter, int program, int index)
    {
        return m_Bundle.programValue(adapter.GetEffect(), program, index);
    }
    std::vector<std::string> FolderEntries() const
    {
        // A directory iterator gives its entries in no particular order, so the tests compare the
        // names only where one file is expected and otherwise just count them.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Root()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    CVSTTestBundle m_Bundle{kPlainBundle};
    FileSystemTest::CTempFolder m_Folder;
};

TEST_F(VSTPresetFile, AProgramOfTenParametersIsThePublishedLayoutByteForByte)
{
    // The initial values rise by 0.25 and stop at 1: 0.25, 0.5, 0.75, 1, and 1 for the other six.
    auto pAdapter = Create(10);
    std::vector<float> values;
    for (int i = 0; i < 10; ++i)
        values.push_back(std::min(0.25f * static_cast<float>(i + 1), 1.0f));
    CFxBytes expected;
    // The header is spelled out here instead of taken from Header(), so the layout stands in one
    // place field by field.
    expected.Magic("CcnK").Int(0).Magic("FxCk").Int(1).Int(kPresetPluginID).Int(1).Int(10).Name("Program 0");
    for (float value : values)
        expected.Float(value);
    const std::string path = m_Folder / "ten.fxp";
    ASSERT_TRUE(pAdapter->GetPresetFileSaver().Save(path.c_str()));
    const std::string written = Read(path);
    // 28 bytes of header, 28 of name and ten values of four bytes.
    EXPECT_EQ(written.size(), 96u);
    EXPECT_EQ(written, expected.bytes);
}

TEST_F(VSTPresetFile, NamesUpToTheSystemsLimitSaveAndLoad)
{
    auto pAdapter = Create(3);
    for (const char* pExtension : {".fxp", ".fxb"})
    {
        SCOPED_TRACE(pExtension);
        // 251 letters and the four characters of the extension make a name of 255. A save that
        // wrote to a longer temporary name beside the target would fail here, although the
        // target's own name is allowed.
        const std::string path = m_Folder / (std::string(255 - 4, 'f') + pExtension);
        ASSERT_TRUE(pAdapter->GetPresetFileSaver().Save(path.c_str()));
        EXPECT_TRUE(pAdapter->GetPresetFileLoader().Load(path.c_str()));
        const std::string tooLong = m_Folder / (std::string(256 - 4, 'f') + pExtension);
        EXPECT_FALSE(pAdapter->GetPresetFileSaver().Save(tooLong.c_str()));
    }
    // One program and one bank: the refused names left no file, and the saves that succeeded left
    // nothing beside their targets.
    EXPECT_EQ(FolderEntries().size(), 2u);
}

TEST_F(VSTPresetFile, EachFormIsWrittenInItsLayout)
{
    const std::vector<float> values = {0.25f, 0.5f, 0.75f};
    // A plug-in with chunks is saved as FPCh or FBCh, one without as FxCk or FxBk. The plug-in's
    // flag chooses between chunk and values, the extension between program and bank.
    auto pChunks = Create(3, 2, effFlagsProgramChunks);
    const std::string program = m_Folder / "chunk.fxp";
    const std::string bank = m_Folder / "chunk.fxb";
    ASSERT_TRUE(pChunks->GetPresetFileSaver().Save(program.c_str()));
    ASSERT_TRUE(pChunks->GetPresetFileSaver().Save(bank.c_str()));
    EXPECT_EQ(Read(program), FxProgramChunk("Program 0", PluginChunk(values), 12));
    EXPECT_EQ(Read(bank), FxBankChunk(PluginChunk(values), 12));
    // Index 1 asks for the program chunk and 0 for the bank chunk. The name is asked for only for
    // the program, since a bank chunk has no place for it, and neither save changes the plug-in.
    EXPECT_EQ(TakeCalls(*pChunks), (std::vector<std::string>{"effGetChunk 1 0 0", "effGetProgramName 0 0 0",
        "effGetChunk 0 0 0"}));

    auto pValues = Create(3, 2);
    const std::string valuesBank = m_Folder / "values.fxb";
    ASSERT_TRUE(pValues->GetPresetFileSaver().Save(valuesBank.c_str()));
    EXPECT_EQ(Read(valuesBank), FxBank({FxProgram("Program 0", values), FxProgram("Program 1", values)}));
}

// The comparison minds upper and lower case and looks at the last extension only: "a.FXB" and
// "a.fxb.fxp" are saved as programs, and so is a name without extension.
TEST_F(VSTPresetFile, OnlyTheExtensionFxbSavesABank)
{
    auto pAdapter = Create();
    const struct
    {
        const char* name;
        const char* form;
    } cases[] = {{"a.fxb", "FxBk"}, {"a.FXB", "FxCk"}, {"a", "FxCk"}, {"a.fxb.fxp", "FxCk"}, {"a.fxp", "FxCk"}};
    for (const auto& c : cases)
    {
        const std::string path = m_Folder / c.name;
        ASSERT_TRUE(pAdapter->GetPresetFileSaver().Save(path.c_str())) << c.name;
        // The form's magic follows the first magic and the byte size, at offset 8. Each file is
        // read right after its save, so the test also holds where "a.fxb" and "a.FXB" name the
        // same file.
        EXPECT_EQ(Read(path).substr(8, 4), c.form) << c.name;
    }
}

TEST_F(VSTPresetFile, FilesLoadByTheirMagicsInEitherByteOrderAndTheirVersion)
{
    auto pAdapter = Create();
    // Turns round only the two magics, at offsets 0 and 8. The numbers stay big-endian, so the
    // loader must not take a reversed magic as a sign that the whole file is swapped.
    auto reversed = [](std::string bytes) {
        std::reverse(bytes.begin(), bytes.begin() + 4);
        std::reverse(bytes.begin() + 8, bytes.begin() + 12);
        return bytes;
    };
    const std::string program = FxProgram("Edited", {0.5f, 0.25f, 0.125f});
    // The cases with one value also show that a program may hold fewer values than the plug-in has
    // parameters, here one of three.
    const struct
    {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"program", program, true},
        {"reversed magics", reversed(program), true},
        {"version -1", CFxBytes().Header("FxCk", 1, -1).Name("V").Float(0.5f).bytes, true},
        {"version 2", CFxBytes().Header("FxCk", 1, 2).Name("V").Float(0.5f).bytes, false},
        {"bank of version 2", FxBank({program, program}, 2), false},
        {"other chunk magic", CFxBytes().Magic("CcnX").Raw(program.substr(4)).bytes, false},
        {"other form", CFxBytes().Magic("CcnK").Int(0).Magic("FxXk").Raw(program.substr(12)).bytes, false},
    };
    for (const auto& c : cases)
    {
        // Named as a bank: the extension does not matter.
        const std::string path = Write("form.fxb", c.bytes);
        EXPECT_EQ(pAdapter->GetPresetFileLoader().Load(path.c_str()), c.loads) << c.what;
    }
    // Parameter 0 starts at 0.25, and the files that load set it to 0.5.
    EXPECT_EQ(pAdapter->GetProcessor().GetParams().GetAt(0).GetValue(), 0.5);
}

TEST_F(VSTPresetFile, AProgramWithoutValuesOnlySetsTheName)
{
    auto pAdapter = Create();
    // A count of zero is valid: the file ends right after the name, 28 + 28 bytes.
    const std::string bytes = FxProgram("Only a name", {});
    ASSERT_EQ(bytes.size(), 56u);
    ASSERT_TRUE(pAdapter->GetPresetFileLoader().Load(Write("name.fxp", bytes).c_str()));
    // No setParameter call: parameters without a value in the file are left alone, not set to
    // zero.
    EXPECT_EQ(TakeCalls(*pAdapter), (std::vector<std::string>{"effSetProgramName 0 0 0"}));
    EXPECT_EQ(ProgramName(*pAdapter, 0), "Only a name");
    // A name filling its 28 bytes is passed on whole.
    ASSERT_TRUE(pAdapter->GetPresetFileLoader().Load(Write("long.fxp", FxProgram(std::string(40, 'n'), {})).c_str()));
    // The field holds 28 letters and no NUL, and the file ends with it, so the loader has to end
    // the text itself.
    EXPECT_EQ(ProgramName(*pAdapter, 0), std::string(28, 'n'));
}

TEST_F(VSTPresetFile, ChunksGoToThePluginAsTheFileHoldsThem)
{
    auto pAdapter = Create(3, 2, effFlagsProgramChunks);
    // Exact values in a float, so the one read back from the plug-in can be compared with
    // EXPECT_EQ.
    const std::string chunk = PluginChunk({0.125f, 0.375f, 0.625f});
    ASSERT_TRUE(pAdapter->GetPresetFileLoader().Load(Write("p.fxp", FxProgramChunk("Chunked", chunk, 12)).c_str()));
    // The chunk goes first with index 1 and the name from the file follows it, so the file's name
    // is the one that stays.
    EXPECT_EQ(TakeCalls(*pAdapter), (std::vector<std::string>{"effSetChunk 1 12 0", "effSetProgramName 0 0 0"}));
    EXPECT_EQ(Value(*pAdapter, 0, 1), 0.375f);
    EXPECT_EQ(ProgramName(*pAdapter, 0), "Chunked");
    TakeCalls(*pAdapter);
    // Eight bytes are only two of the three values. The size goes to the plug-in as the file gives
    // it, without being measured against the parameters, and a bank chunk brings no name call.
    ASSERT_TRUE(pAdapter->GetPresetFileLoader().Load(Write("b.fxb", FxBankChunk(chunk.substr(0, 8), 8)).c_str()));
    EXPECT_EQ(TakeCalls(*pAdapter), (std::vector<std::string>{"effSetChunk 0 8 0"}));
}

// A program or bank of another plug-in never reaches this one, chunk or values; an id of 0 in the
// file, or a plug-in that reports 0, is not told.
TEST_F(VSTPresetFile, PresetsOfAnotherPluginAreRefusedNamingBothIds)
{
    const std::string chunk = PluginChunk({0.125f, 0.375f, 0.625f});
    // Overwrites the id at offset 16, most significant byte first: for 0x41424344 the bytes are
    // 'A', 'B', 'C', 'D'. In a bank only the outer header changes, while its records keep the test
    // plug-in's id.
    auto withId = [](std::string file, int32_t id)
    {
        for (int k = 0; k < 4; ++k)
            file[16 + k] = static_cast<char>((static_cast<uint32_t>(id) >> (24 - 8 * k)) & 0xFF);
        return file;
    };
    // One file for each form, with the flag its plug-in needs. The bank holds a single program for
    // a plug-in of two, so a bank may be smaller than the plug-in.
    const struct
    {
        const char* what;
        int32_t flags;
        std::string file;
    } forms[] = {
        {"FPCh", effFlagsProgramChunks, FxProgramChunk("Chunked", chunk, 12)},
        {"FBCh", effFlagsProgramChunks, FxBankChunk(chunk.substr(0, 8), 8)},
        {"FxCk", 0, CFxBytes().Header("FxCk", 1).Name("V").Float(0.5f).bytes},
        {"FxBk", 0, FxBank({CFxBytes().Header("FxCk", 3).Name("P").Float(0.5f).Float(0.5f).Float(0.5f).bytes})},
    };
    for (const auto& form : forms)
    {
        SCOPED_TRACE(form.what);
        auto pAdapter = Create(3, 2, form.flags);
        auto& loader = pAdapter->GetPresetFileLoader();
        EXPECT_FALSE(loader.Load(Write("other", withId(form.file, 0x41424344)).c_str()));
        // The loader may ask the plug-in questions before it refuses, which is why only the
        // changes must be empty.
        EXPECT_TRUE(TakeChanges(*pAdapter).empty());
        // The text of the last error is read through CHostedPresetFile, so the loader has to be
        // cast to it first.
        const auto* pFile = dynamic_cast<const Vantry::Audio::PluginHost::CHostedPresetFile*>(&loader);
        ASSERT_NE(pFile, nullptr);
        EXPECT_STREQ(pFile->GetLastError(), "The preset file is for the plug-in 'ABCD' (1094861636), not for the "
                                            "loaded plug-in 'VTs2' (1448375090)");
        // An id of 0 matches every plug-in, and this successful load also clears the error text of
        // the one before.
        EXPECT_TRUE(loader.Load(Write("any", withId(form.file, 0)).c_str()));
        EXPECT_STREQ(pFile->GetLastError(), "");
        TakeCalls(*pAdapter);
        // Changes the id in the effect itself. The same bytes that were refused above now load, so
        // the id is compared as it stands when the file is loaded, not as it was at creation.
        pAdapter->GetEffect()->uniqueID = 0;
        EXPECT_TRUE(loader.Load(Write("other", withId(form.file, 0x41424344)).c_str()));
    }
}

// Programs and banks in the four forms as another tool wrote them from the published layout
// (Tests/Support/Presets/make-presets.py): every field reaches the plug-in.
TEST_F(VSTPresetFile, FilesWrittenByAnotherToolLoadWithEveryField)
{
    auto fixture = [](const char* pName) { return std::string(VANTRY_TESTS_DIR) + "/Support/Presets/" + pName; };
    // What one program of the plug-in must hold after loading.
    struct SProgram
    {
        int program;
        const char* name;
        std::vector<float> values;
    };
    // An empty list of changes means that the calls are not compared for that file; the names and
    // values of its programs are checked all the same.
    const struct
    {
        const char* file;
        int32_t flags;
        std::vector<std::string> changes;
        std::vector<SProgram> programs;
    } cases[] = {
        {"values.fxp", 0, {"effSetProgramName 0 0 0", "setParameter 0 0.125", "setParameter 1 0.5", "setParameter 2 0.875"},
         {{0, "Fixture Values", {0.125f, 0.5f, 0.875f}}}},
        {"chunk.fxp", effFlagsProgramChunks, {"effSetChunk 1 12 0", "effSetProgramName 0 0 0"},
         {{0, "Fixture Chunk", {0.25f, 0.75f, 0.0625f}}}},
        {"values.fxb", 0, {},
         {{0, "First", {0.1f, 0.2f, 0.3f}}, {1, "Second", {0.6f, 0.7f, 0.8f}}}},
        {"chunk.fxb", effFlagsProgramChunks, {"effSetChunk 0 12 0"}, {{0, "Program 0", {0.375f, 0.625f, 0.9375f}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        auto pAdapter = Create(3, 2, c.flags);
        ASSERT_TRUE(pAdapter->GetPresetFileLoader().Load(fixture(c.file).c_str()));
        // Taken before the names and values are looked at, so that nothing those checks ask of the
        // plug-in gets into the list.
        const std::vector<std::string> changes = TakeChanges(*pAdapter);
        if (!c.changes.empty())
            EXPECT_EQ(changes, c.changes);
        // The values are compared exactly: a float travels as its 32 bits, so even 0.1 must arrive
        // as the same float.
        for (const SProgram& program : c.programs)
        {
            EXPECT_EQ(ProgramName(*pAdapter, program.program), program.name);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(Value(*pAdapter, program.program, i), program.values[static_cast<size_t>(i)]) << i;
        }
        // Asks the effect directly, past the adapter. Loading a bank goes through the other
        // programs, so the plug-in must have been brought back to program 0.
        EXPECT_EQ(pAdapter->GetEffect()->dispatcher(pAdapter->GetEffect(), effGetProgram, 0, 0, nullptr, 0.0f), 0)
            << "the current program stays the first";
    }
}

// The values of a program can be read only while it is current, so saving a bank without chunks
// switches through the programs. The test makes sure that this costs the user neither the selected
// program nor an edit made to it.
TEST_F(VSTPresetFile, SavingABankKeepsTheCurrentProgramWithItsValues)
{
    auto pAdapter = Create(3, 3);
    // Makes program 1 current, neither the first nor the last, so that stopping at either end
    // would be noticed.
    ASSERT_TRUE(pAdapter->GetPresets().GetAt(1).Apply());
    pAdapter->GetProcessor().SetParamValue(0, 0.875);
    TakeCalls(*pAdapter);
    const std::string path = m_Folder / "bank.fxb";
    ASSERT_TRUE(pAdapter->GetPresetFileSaver().Save(path.c_str()));
    const std::vector<float> initial = {0.25f, 0.5f, 0.75f};
    // Only program 1 has the edited first value; the other two must be saved with their initial
    // values.
    const std::vector<float> edited = {0.875f, 0.5f, 0.75f};
    EXPECT_EQ(Read(path), FxBank({FxProgram("Program 0", initial), FxProgram("Program 1", edited),
        FxProgram("Program 2", initial)}));
    // Back on program 1, its record put back last.
    const std::vector<std::string> tail = {"effSetProgram 0 1 0", "effSetProgramName 0 0 0", "setParameter 0 0.875",
        "setParameter 1 0.5", "setParameter 2 0.75"};
    const std::vector<std::string> changes = TakeChanges(*pAdapter);
    // With fewer calls than the tail has, the iterator below would point before the start of the
    // list.
    ASSERT_GE(changes.size(), tail.size());
    // Compares only the last five calls; how the save goes through the other programs before that
    // is left open. The cast keeps the offset signed, since it is subtracted from an iterator.
    EXPECT_EQ(std::vector<std::string>(changes.end() - static_cast<long>(tail.size()), changes.end()), tail);
    EXPECT_EQ(pAdapter->GetEffect()->dispatcher(pAdapter->GetEffect(), effGetProgram, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(pAdapter->GetProcessor().GetParams().GetAt(0).GetValue(), 0.875);
}

TEST_F(VSTPresetFile, LoadingABankAppliesEveryProgramAndEndsOnTheCurrentOne)
{
    auto pAdapter = Create(3, 3);
    // The current program is applied last, after all the others. With 2 current the order is 0, 1,
    // 2; with 0 current, program 1 would be the first.
    ASSERT_TRUE(pAdapter->GetPresets().GetAt(2).Apply());
    TakeCalls(*pAdapter);
    const std::string bank = FxBank({FxProgram("Zero", {0.0f, 0.1f, 0.2f}), FxProgram("One", {1.0f, 0.9f, 0.8f}),
        FxProgram("Two", {0.5f, 0.5f, 0.5f})});
    ASSERT_TRUE(pAdapter->GetPresetFileLoader().Load(Write("bank.fxb", bank).c_str()));
    // For each program the switch comes first, because the name and the values go to whichever
    // program is current. The last switch is to program 2, so no further one is needed to end on
    // it.
    EXPECT_EQ(TakeChanges(*pAdapter),
        (std::vector<std::string>{"effSetProgram 0 0 0", "effSetProgramName 0 0 0", "setParameter 0 0",
            "setParameter 1 0.1", "setParameter 2 0.2", "effSetProgram 0 1 0", "effSetProgramName 0 0 0",
            "setParameter 0 1", "setParameter 1 0.9", "setParameter 2 0.8", "effSetProgram 0 2 0",
            "effSetProgramName 0 0 0", "setParameter 0 0.5", "setParameter 1 0.5", "setParameter 2 0.5"}));
    EXPECT_EQ(ProgramName(*pAdapter, 0), "Zero");
    EXPECT_EQ(ProgramName(*pAdapter, 1), "One");
    EXPECT_EQ(ProgramName(*pAdapter, 2), "Two");
    EXPECT_EQ(Value(*pAdapter, 1, 2), 0.8f);

    // A bank saved here loads back into a fresh instance the same.
    const std::string saved = m_Folder / "saved.fxb";
    // The new instance is on program 0 and so applies the records in another order than this one
    // did, yet every value of every program must come out the same.
    ASSERT_TRUE(pAdapter->GetPresetFileSaver().Save(saved.c_str()));
    auto pFresh = Create(3, 3);
    ASSERT_TRUE(pFresh->GetPresetFileLoader().Load(saved.c_str()));
    for (int program = 0; program < 3; ++program)
        for (int index = 0; index < 3; ++index)
            EXPECT_EQ(Value(*pFresh, program, index), Value(*pAdapter, program, index)) << program << "/" << index;
}

TEST_F(VSTPresetFile, MalformedFilesAreRefusedBeforeThePluginSeesThem)
{
    const std::vector<float> values = {0.5f, 0.25f, 0.125f};
    // 68 bytes: the name at 28, the values at 56, 60 and 64.
    const std::string program = FxProgram("P", values);
    // 292 bytes: the first record lies at 156, the second at 224, with its values from 280.
    const std::string bank = FxBank({program, program});
    const std::string chunk = PluginChunk(values);
    // 72 bytes: the size field at 56 and the twelve bytes of the chunk from 60.
    const std::string programChunk = FxProgramChunk("C", chunk, 12);
    // 172 bytes: the size field at 156 and the chunk from 160.
    const std::string bankChunk = FxBankChunk(chunk, 12);
    struct SCase
    {
        std::string what;
        std::string bytes;
    };
    std::vector<SCase> cases;
    // Cut at every record boundary and inside the last field.
    for (size_t cut : {0u, 27u, 28u, 55u, 56u, 60u, 64u})
        cases.push_back({"program cut at " + std::to_string(cut), program.substr(0, cut)});
    // 59 ends inside the size field, 60 leaves a size of 12 with no chunk behind it, and 71 is one
    // byte short.
    for (size_t cut : {28u, 56u, 59u, 60u, 71u})
        cases.push_back({"program chunk cut at " + std::to_string(cut), programChunk.substr(0, cut)});
    // The same three cuts, 100 bytes further on: inside the size field, right after it, and one
    // byte short of the end.
    for (size_t cut : {28u, 156u, 159u, 160u, 171u})
        cases.push_back({"bank chunk cut at " + std::to_string(cut), bankChunk.substr(0, cut)});
    // The plug-in is on program 0: record 1 is the first applied.
    for (size_t cut : {28u, 156u, 180u, 184u, 156u + 68u, 156u + 68u + 56u, 156u + 2 * 68u - 1})
        cases.push_back({"bank cut at " + std::to_string(cut), bank.substr(0, cut)});
    // Two negative sizes, one just above the 12 bytes there are, and the largest number, which
    // would overflow if an offset were added to it in 32 bits.
    for (int32_t size : {-1, 13, 0x7FFFFFFF, static_cast<int32_t>(0x80000000)})
    {
        cases.push_back({"program chunk size " + std::to_string(size), FxProgramChunk("C", chunk, size)});
        cases.push_back({"bank chunk size " + std::to_string(size), FxBankChunk(chunk, size)});
    }
    cases.push_back({"count beyond the file", CFxBytes().Header("FxCk", 1000).Name("P").Float(0.5f).bytes});
    cases.push_back({"negative count", CFxBytes().Header("FxCk", -1).Name("P").bytes});
    // The file is well formed, but it holds four values for three parameters. It is refused as a
    // whole instead of having its first three applied.
    cases.push_back({"count above the parameters", FxProgram("P", {0.5f, 0.5f, 0.5f, 0.5f})});
    // Three programs for a plug-in of two: again the whole file is refused, not just the record
    // too many.
    cases.push_back({"programs above the plug-in's", FxBank({program, program, program})});
    cases.push_back({"negative program count", CFxBytes().Header("FxBk", -1).Zeros(128).Raw(program).bytes});
    cases.push_back({"bank without programs", FxBank({})});
    // The first record is good and the second has the form FPCh. All records must be checked
    // before the first is applied, or a part of the bank would already be in the plug-in.
    cases.push_back({"bank record of another form", FxBank({program, programChunk})});
    cases.push_back({"bank record with more values than the file",
        FxBank({program, CFxBytes().Header("FxCk", 3).Name("P").Float(0.5f).bytes})});
    // 56 + 4 × count is 2^32: offsets computed in 32 bits would wrap to the first record.
    cases.push_back({"bank offsets beyond 32 bits",
        FxBank({CFxBytes().Header("FxCk", 0x3FFFFFF2).Name("P").bytes, program})});
    // 56 + 4 × 0x7FFFFFFF is 2^33 + 52. Cut to 32 bits the record would seem to be 52 bytes long,
    // less than its own header and name, and would appear to fit in the file.
    cases.push_back({"bank offsets beyond 32 bits with a small first record",
        CFxBytes().Header("FxBk", 2).Zeros(128).Raw(CFxBytes().Header("FxCk", 0x7FFFFFFF).Name("P").bytes).bytes});

    auto pAdapter = Create(3, 2);
    auto pChunks = Create(3, 2, effFlagsProgramChunks);
    for (const SCase& c : cases)
    {
        const std::string path = Write("malformed.fxp", c.bytes);
        // Every file goes to a plug-in with chunks and to one without, as the form comes from the
        // file and not from the plug-in.
        for (CVSTPluginAdapter* pTarget : {pAdapter.get(), pChunks.get()})
        {
            EXPECT_FALSE(pTarget->GetPresetFileLoader().Load(path.c_str())) << c.what;
            // Compared with an empty list instead of tested with empty(), so that a failure prints
            // the calls that got through.
            EXPECT_EQ(TakeChanges(*pTarget), std::vector<std::string>()) << c.what;
        }
    }
    // A missing file, a folder and an empty path give false like a malformed file.
    EXPECT_FALSE(pAdapter->GetPresetFileLoader().Load((m_Folder / "missing.fxp").c_str()));
    EXPECT_FALSE(pAdapter->GetPresetFileLoader().Load(m_Folder.Root().c_str()));
    EXPECT_FALSE(pAdapter->GetPresetFileLoader().Load(""));
}

TEST_F(VSTPresetFile, FilesAboveTheLimitAreRefused)
{
    auto pAdapter = Create();
    const std::string path = Write("huge.fxp", FxProgram("P", {0.5f}));
    // Makes the file one byte larger than allowed by extending it with zeros. The program at its
    // start stays valid, so the size alone is the reason for the refusal.
    std::filesystem::resize_file(path, static_cast<uintmax_t>(CVSTPresetFile::kMaxFileSize) + 1);
    EXPECT_FALSE(pAdapter->GetPresetFileLoader().Load(path.c_str()));
    // Not even a question may reach the plug-in here, unlike in the tests that look at the changes
    // only.
    EXPECT_TRUE(TakeCalls(*pAdapter).empty());
    // The limit itself is still allowed. The zeros after the one value do not matter either: bytes
    // behind the end of the program are ignored.
    std::filesystem::resize_file(path, static_cast<uintmax_t>(CVSTPresetFile::kMaxFileSize));
    EXPECT_TRUE(pAdapter->GetPresetFileLoader().Load(path.c_str()));
}

TEST_F(VSTPresetFile, MutatedFilesNeverReadOutsideThemselves)
{
    auto pAdapter = Create(4, 3);
    auto pChunks = Create(4, 3, effFlagsProgramChunks);
    const std::vector<float> values = {0.5f, 0.25f, 0.125f, 1.0f};
    const std::string program = FxProgram("P", values);
    // All four forms, each matching the four parameters and three programs of the plug-ins, so
    // that a file with a harmless mutation can still load.
    const std::vector<std::string> originals = {program, FxBank({program, program, program}),
        FxProgramChunk("C", PluginChunk(values), 16), FxBankChunk(PluginChunk(values), 16)};
    // Values around the bounds: negative numbers, zero, the plug-in's own counts of 3 and 4, the
    // extremes of 32 bits, and the count that makes a record's length wrap to zero.
    const int32_t specials[] = {-1, 0, 1, 3, 4, 0x7FFFFFFF, static_cast<int32_t>(0x80000000), 0x3FFFFFF2, 1000};
    // A fixed seed, and the standard fixes the sequence of mt19937, so a file that fails comes up
    // again at the same k in the next run.
    std::mt19937 random(20261218);
    int loaded = 0;
    for (int k = 0; k < 10000; ++k)
    {
        std::string bytes = originals[random() % originals.size()];
        const int mutations = 1 + static_cast<int>(random() % 3);
        for (int m = 0; m < mutations; ++m)
        {
            switch (random() % 4)
            {
            case 0: // a byte changed
                bytes[random() % bytes.size()] = static_cast<char>(random());
                break;
            case 1: // cut
                // The + 1 lets the new length be anything from empty to unchanged.
                bytes.resize(random() % (bytes.size() + 1));
                break;
            case 2: // a number field set to a value that tests a bound
                // With fewer than four bytes the division below would give zero and the remainder
                // would be undefined.
                if (bytes.size() >= 4)
                {
                    // Rounds down to a multiple of four, where the fields of the layout begin, so
                    // a whole number is replaced rather than parts of two.
                    const size_t at = (random() % (bytes.size() / 4)) * 4;
                    const std::string field = CFxBytes().Int(specials[random() % std::size(specials)]).bytes;
                    bytes.replace(at, 4, field);
                }
                break;
            default: // grown
                bytes.append(random() % 64, static_cast<char>(random()));
                break;
            }
            // A cut can leave nothing, and the next mutation would then take a remainder by zero.
            // The empty file is still loaded.
            if (bytes.empty())
                break;
        }
        // A new file each time: rewriting one file makes the file system flush it every time.
        const std::string path = m_Folder / ("mutated" + std::to_string(k) + ".fxb");
        {
            // The block ends the stream's life, which writes out its buffer and closes the file
            // before it is loaded.
            std::ofstream file(path, std::ios::binary);
            file << bytes;
        }
        CVSTPluginAdapter& target = (k % 2 == 0) ? *pAdapter : *pChunks;
        // The result is only counted, since a mutated file may be valid or not. A read outside the
        // bytes would show as a crash or in a build that checks memory.
        loaded += target.GetPresetFileLoader().Load(path.c_str()) ? 1 : 0;
        std::filesystem::remove(path);
        // Empties the recorded calls now and then, so that they do not pile up over ten thousand
        // loads.
        if (k % 500 == 0)
        {
            TakeCalls(*pAdapter);
            TakeCalls(*pChunks);
        }
    }
    // Some mutations leave a valid file.
    EXPECT_GT(loaded, 0);
}

TEST_F(VSTPresetFile, AFailedSaveLeavesThePreviousFile)
{
    auto pAdapter = Create(3, 2);
    const std::string previous = "the previous preset";
    const std::string path = Write("kept.fxb", previous);
    {
        // The disk fills up while the bank is written.
        TestSupport::CFileSizeLimit full(100);
        // The bank needs 156 + 2 × 68 = 292 bytes, far above the limit of 100, so writing fails
        // part of the way. The limit ends with the block, before the file is read back.
        EXPECT_FALSE(pAdapter->GetPresetFileSaver().Save(path.c_str()));
    }
    EXPECT_EQ(Read(path), previous);
    // The old file is the only entry: the failed save also removed whatever it had begun to write.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"kept.fxb"});

    // A plug-in that gives a size but no chunk.
    TestVST2Config config = m_Bundle.DefaultConfig();
    config.flags |= effFlagsProgramChunks;
    // The fixture's Create has no argument for the fault, so this plug-in is made from the bundle
    // directly.
    config.chunkFault = 1;
    auto pNoChunk = m_Bundle.Create(config);
    ASSERT_NE(pNoChunk, nullptr);
    // Here the save fails on getting the data, not on writing it, and the rule is the same: the
    // old file stays and nothing is added.
    EXPECT_FALSE(pNoChunk->GetPresetFileSaver().Save(path.c_str()));
    EXPECT_EQ(Read(path), previous);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"kept.fxb"});

    // A target that cannot be replaced, and one in a folder that does not exist.
    const std::string folder = m_Folder.MakeFolder("a folder.fxp");
    // The target is a folder that bears a preset's name, so no file can take its place. The save
    // must fail and leave the folder there.
    EXPECT_FALSE(pAdapter->GetPresetFileSaver().Save(folder.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(pAdapter->GetPresetFileSaver().Save((m_Folder / "nowhere/p.fxp").c_str()));
    // The old file and the folder made above.
    EXPECT_EQ(FolderEntries().size(), 2u);

    // A save that succeeds replaces the file.
    EXPECT_TRUE(pAdapter->GetPresetFileSaver().Save(path.c_str()));
    // The old text began differently, so the magic shows that the new bank has taken its place.
    EXPECT_EQ(Read(path).substr(0, 4), "CcnK");
    EXPECT_EQ(FolderEntries().size(), 2u);
}

TEST_F(VSTPresetFile, TheDefaultFolderIsTheLibrarysPresetsOrItsAudioFolder)
{
    // The function hands over an array made with new[], which the caller has to delete; the text
    // is copied into a string first.
    char* pLibrary = nullptr;
    ASSERT_TRUE(Vantry::System::GetUserLibraryFolder(pLibrary));
    const std::string library = pLibrary;
    delete[] pLibrary;
    std::filesystem::remove_all(library + "/Audio");
    // There is no Audio folder at this point, and its path is given as the default all the same;
    // the folder does not have to exist.
    auto pWithout = Create();
    EXPECT_STREQ(pWithout->GetPresetFileLoader().GetDefaultFolder(), (library + "/Audio").c_str());
    std::filesystem::create_directories(library + "/Audio/Presets");
    // A second adapter is needed to see the new Presets folder, as the first keeps the path it
    // found.
    auto pWith = Create();
    EXPECT_STREQ(pWith->GetPresetFileLoader().GetDefaultFolder(), (library + "/Audio/Presets").c_str());
    EXPECT_STREQ(pWith->GetPresetFileSaver().GetDefaultFolder(), (library + "/Audio/Presets").c_str());
    // Worked out once, when the object was made.
    EXPECT_STREQ(pWithout->GetPresetFileSaver().GetDefaultFolder(), (library + "/Audio").c_str());
    std::filesystem::remove_all(library + "/Audio");
}

} // namespace VSTPresetFileTest

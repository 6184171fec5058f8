/*
 * Checks that a preset file entry takes its name from its path, hands Load and Apply to the loader
 * given with SetInternals, and keeps path, index and loader when copied. The recording loader
 * notes the arguments of each call and answers a result the test chooses, so no preset is really
 * parsed. The fixture supplies real files in a temporary folder.
 */
#include "Vantry/Audio/Plugin/CXMLPresetFile.h"
#include "Support/TemporaryFolder.h"
#include "Vantry/Audio/Plugin/IPresetFileLoader.h"
#include "Vantry/Containers/IConstVector.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Vantry::Audio::Plugin::CXMLPresetFile;
using Vantry::Audio::Plugin::IPreset;
using Vantry::Audio::Plugin::IPresetFileLoader;

namespace {

// Records every load it is asked for and answers the result it was given.
class CRecordingPresetLoader : public IPresetFileLoader
{
public:
    // Holds copies of the strings, so a record stays readable after the caller's buffers are gone.
    struct SCall
    {
        std::string path;
        bool hasContext;
        std::string context;
        int index;
    };

    bool LoadPresetFile(const char* pPath, const char* pContextName, int index) override
    {
        // A std::string cannot be built from a null pointer, so a null path is recorded as a
        // marker. For the context, hasContext tells a null name from an empty one.
        calls.push_back({pPath != nullptr ? pPath : "<null>", pContextName != nullptr,
            pContextName != nullptr ? pContextName : "", index});
        return result;
    }

    std::vector<SCall> calls;
    bool result = true;
};

// A preset folder under the test home, removed with its content.
class XMLPresetFile : public ::testing::Test
{
protected:
    XMLPresetFile() : m_Folder(m_TemporaryFolder.Path()) {}

    std::string MakePreset(const std::string& fileName) const
    {
        const std::string path = m_Folder + "/" + fileName;
        // The unnamed stream closes at the end of this statement, so the file is complete when its
        // path is returned.
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Preset/>";
        return path;
    }

    // Must stay declared before m_Folder, which the constructor fills from it: members are
    // initialised in declaration order.
    TestSupport::CTemporaryFolder m_TemporaryFolder{"presets"};
    std::string m_Folder;
};

} // namespace

TEST_F(XMLPresetFile, NameAndIndexComeFromSetPath)
{
    const std::string path = MakePreset("Warm Pad.preset");
    CXMLPresetFile preset;
    preset.SetPath(3, path.c_str());
    EXPECT_STREQ(preset.GetName(), "Warm Pad");
    EXPECT_EQ(preset.GetIndex(), 3);
    EXPECT_EQ(preset.GetPath(), path);

    struct SCase
    {
        const char* pPath;
        const char* pName;
    };
    // Only the last extension is cut, so "Lead.v2.preset" gives "Lead.v2", and a file name without
    // a dot is kept whole. A null path reads back as an empty one.
    const SCase cases[] = {
        {"", ""},
        {nullptr, ""},
        {"/presets/Bass", "Bass"},
        {"/presets/Lead.v2.preset", "Lead.v2"},
        {"Pluck.preset", "Pluck"},
    };
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(row.pPath != nullptr ? row.pPath : "null");
        preset.SetPath(1, row.pPath);
        EXPECT_STREQ(preset.GetName(), row.pName);
        EXPECT_STREQ(preset.GetPath(), row.pPath != nullptr ? row.pPath : "");
    }
}

TEST_F(XMLPresetFile, ApplyAndLoadGoThroughTheLoader)
{
    const std::string path = MakePreset("Warm Pad.preset");
    CRecordingPresetLoader loader;
    CXMLPresetFile preset;
    preset.SetPath(3, path.c_str());
    preset.SetInternals(&loader);

    // Apply reaches the loader with a null context, while Load below passes on its own name. Both
    // return the loader's result.
    EXPECT_TRUE(preset.Apply());
    ASSERT_EQ(loader.calls.size(), 1u);
    EXPECT_EQ(loader.calls[0].path, path);
    EXPECT_FALSE(loader.calls[0].hasContext);
    EXPECT_EQ(loader.calls[0].index, 3);

    loader.result = false;
    EXPECT_FALSE(preset.Load("Undo"));
    ASSERT_EQ(loader.calls.size(), 2u);
    EXPECT_TRUE(loader.calls[1].hasContext);
    EXPECT_EQ(loader.calls[1].context, "Undo");
    EXPECT_EQ(loader.calls[1].index, 3);
}

TEST_F(XMLPresetFile, NewPresetHasNoNameNoIndexAndDoesNotLoad)
{
    CXMLPresetFile preset;
    EXPECT_STREQ(preset.GetName(), "");
    EXPECT_STREQ(preset.GetPath(), "");
    EXPECT_EQ(preset.GetIndex(), -1);
    EXPECT_FALSE(preset.Load(nullptr));
    EXPECT_FALSE(preset.Apply());

    // Given a path but no loader, still nothing to load into.
    preset.SetPath(0, MakePreset("Init.preset").c_str());
    EXPECT_FALSE(preset.Load("Preset"));
    EXPECT_STREQ(preset.GetName(), "Init");
}

TEST_F(XMLPresetFile, PresetListsKeepPresetsByValue)
{
    CRecordingPresetLoader loader;
    Vantry::CoreUtilities::TDynamicCollection<CXMLPresetFile, IPreset> presets;
    const std::vector<std::string> names = {"Warm Pad", "Bright Lead", "Sub Bass"};
    presets.GetVector().SetSize(static_cast<int>(names.size()), true);
    for (int i = 0; i < static_cast<int>(names.size()); ++i)
    {
        CXMLPresetFile preset;
        preset.SetPath(i, MakePreset(names[static_cast<size_t>(i)] + ".preset").c_str());
        preset.SetInternals(&loader);
        // The local preset ends with this pass of the loop, so the entry needs its own copy of the
        // path and name.
        presets.GetVector()[i] = preset;
    }

    // Growing copies the entries by assignment.
    presets.GetVector().SetSize(40, true);
    presets.GetVector().SetSize(3, true);

    const Vantry::Containers::IConstVector<IPreset>& list = presets;
    ASSERT_EQ(list.GetCount(), 3);
    for (int i = 0; i < list.GetCount(); ++i)
        EXPECT_EQ(list.GetAt(i).GetName(), names[static_cast<size_t>(i)]);

    IPreset& second = presets.GetAt(1);
    EXPECT_TRUE(second.Apply());
    ASSERT_EQ(loader.calls.size(), 1u);
    // Index and path still belong together after the resizing: entry 1 is "Bright Lead".
    EXPECT_EQ(loader.calls[0].index, 1);
    EXPECT_EQ(std::filesystem::path(loader.calls[0].path).filename(), "Bright Lead.preset");

    const CXMLPresetFile copy(presets.GetVector()[2]);
    EXPECT_STREQ(copy.GetName(), "Sub Bass");
    // The copy points at the same loader, which lives on this test's stack and outlives the list
    // and the copy.
    EXPECT_EQ(copy.GetInternals(), &loader);
}

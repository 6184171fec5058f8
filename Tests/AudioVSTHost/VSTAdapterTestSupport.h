#pragma once

// The VST 2 test plug-in as the adapter loads it: its bundles in the build tree, and a bundle's
// control functions, reached through GetBundleFunction as a host reaches a plug-in. A bundle
// stays loaded for the life of the process, so each use sets its configuration anew and puts
// the default back when done.

#include "AudioVSTHost/Plugins/TestVST2Control.h"

#include "Vantry/Audio/PluginHost/PluginBundle.h"
#include "Vantry/Audio/VSTHost/CVSTPluginAdapter.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace VSTAdapterTest {

using Vantry::Audio::VSTHost::CVSTPluginAdapter;

inline const std::string kPlainBundle = VANTRY_TEST_VST2_PLAIN;
inline const std::string kPlainSharedObject = VANTRY_TEST_VST2_PLAIN_SO;
inline const std::string kMainBundle = VANTRY_TEST_VST2_MAIN;
inline const std::string kShellBundle = VANTRY_TEST_VST2_SHELL;
inline const std::string kShellSharedObject = VANTRY_TEST_VST2_SHELL_SO;
inline const std::string kNoEntryBundle = VANTRY_TEST_VST2_NO_ENTRY;
inline const std::string kNullEntryBundle = VANTRY_TEST_VST2_NULL_ENTRY;
inline const std::string kWrongMagicBundle = VANTRY_TEST_VST2_WRONG_MAGIC;
inline const std::string kWrongMagicSharedObject = VANTRY_TEST_VST2_WRONG_MAGIC_SO;

// Files that are no loadable plug-in, as the contents of a file named ".so": what an
// interrupted copy leaves of the test plug-in's library, an ELF of another machine, a text.
struct SHostileFile
{
    const char* what;
    std::string content;
};

inline std::vector<SHostileFile> HostileVSTFiles()
{
    std::ifstream file(kPlainSharedObject, std::ios::binary);
    const std::string library((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_GT(library.size(), 3000u);
    // e_machine, at byte 18: ARM's 64-bit machine here, another one where this is ARM.
    std::string otherMachine = library;
    const unsigned char other = static_cast<unsigned char>(otherMachine[18]) == 183 ? 62 : 183;
    otherMachine[18] = static_cast<char>(other);
    otherMachine[19] = 0;
    return {{"an empty file", ""},
            {"100 bytes of the library", library.substr(0, 100)},
            {"3,000 bytes of the library", library.substr(0, 3000)},
            {"half of the library", library.substr(0, library.size() / 2)},
            {"the library for another machine", otherMachine},
            {"a text", "not a plug-in"}};
}

// The lines of a test plug-in record.
inline std::vector<std::string> VSTRecordLines(const char* pRecord)
{
    std::vector<std::string> lines;
    std::istringstream text(pRecord ? pRecord : "");
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// One bundle of the test plug-in with its control functions.
class CVSTTestBundle
{
public:
    explicit CVSTTestBundle(const std::string& path) : m_Path(path)
    {
        m_Bundle = Vantry::Audio::PluginHost::LoadBundle(path.c_str());
        EXPECT_NE(m_Bundle, nullptr) << path;
        Find(m_SetConfig, "TestVST2SetConfig");
        Find(m_DefaultConfig, "TestVST2DefaultConfig");
        Find(m_Calls, "TestVST2Calls");
        Find(m_ClearCalls, "TestVST2ClearCalls");
        Find(callHost, "TestVST2CallHost");
        Find(callHostFromThread, "TestVST2CallHostFromThread");
        Find(openAnswers, "TestVST2OpenAnswers");
        Find(closeAnswer, "TestVST2CloseAnswer");
        Find(setEditorRect, "TestVST2SetEditorRect");
        Find(editorParent, "TestVST2EditorParent");
        Find(editorIsOpen, "TestVST2EditorIsOpen");
        Find(programValue, "TestVST2ProgramValue");
        if (m_SetConfig != nullptr)
            m_SetConfig(nullptr);
    }
    ~CVSTTestBundle()
    {
        if (m_SetConfig != nullptr)
            m_SetConfig(nullptr);
        Vantry::Audio::PluginHost::ReleaseCFObject(m_Bundle);
    }
    CVSTTestBundle(const CVSTTestBundle&) = delete;
    CVSTTestBundle& operator=(const CVSTTestBundle&) = delete;

    const std::string& Path() const { return m_Path; }

    TestVST2Config DefaultConfig() const
    {
        TestVST2Config config{};
        if (m_DefaultConfig != nullptr)
            m_DefaultConfig(&config);
        return config;
    }
    // What the next effects of this bundle are made as.
    void SetConfig(const TestVST2Config& config) const
    {
        if (m_SetConfig != nullptr)
            m_SetConfig(&config);
    }

    // An adapter of the bundle; the shell ID selects a plug-in of a shell.
    std::unique_ptr<CVSTPluginAdapter> Create(int32_t shellID = 0) const
    {
        return std::unique_ptr<CVSTPluginAdapter>(
            Vantry::Audio::VSTHost::CreateVSTPluginAdapter(m_Path.c_str(), shellID));
    }
    std::unique_ptr<CVSTPluginAdapter> Create(const TestVST2Config& config) const
    {
        SetConfig(config);
        return Create();
    }

    std::vector<std::string> Calls(AEffect* pEffect) const
    {
        return VSTRecordLines(m_Calls ? m_Calls(pEffect) : "");
    }
    // The lines that start with the prefix.
    std::vector<std::string> Calls(AEffect* pEffect, const std::string& prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : Calls(pEffect))
            if (line.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(line);
        return lines;
    }
    void ClearCalls(AEffect* pEffect) const
    {
        if (m_ClearCalls != nullptr)
            m_ClearCalls(pEffect);
    }

    TestVST2CallHostFunc callHost = nullptr;
    TestVST2CallHostFromThreadFunc callHostFromThread = nullptr;
    TestVST2OpenAnswersFunc openAnswers = nullptr;
    TestVST2CloseAnswerFunc closeAnswer = nullptr;
    TestVST2SetEditorRectFunc setEditorRect = nullptr;
    TestVST2EditorParentFunc editorParent = nullptr;
    TestVST2EditorIsOpenFunc editorIsOpen = nullptr;
    TestVST2ProgramValueFunc programValue = nullptr;

private:
    template <class F>
    void Find(F& function, const char* pName)
    {
        function = reinterpret_cast<F>(Vantry::Audio::PluginHost::GetBundleFunction(m_Bundle, pName));
        EXPECT_NE(function, nullptr) << pName << " in " << m_Path;
    }

    std::string m_Path;
    CFBundleRef m_Bundle = nullptr;
    TestVST2SetConfigFunc m_SetConfig = nullptr;
    TestVST2DefaultConfigFunc m_DefaultConfig = nullptr;
    TestVST2CallsFunc m_Calls = nullptr;
    TestVST2ClearCallsFunc m_ClearCalls = nullptr;
};

} // namespace VSTAdapterTest

namespace VSTAdapterTest {

// A state in memory that reads as an incremental stream: missing values mean "unchanged".
class CVSTIncrementalState : public Vantry::Serialization::CMemDataObject
{
public:
    bool IsIncremental() const override { return true; }
};

} // namespace VSTAdapterTest

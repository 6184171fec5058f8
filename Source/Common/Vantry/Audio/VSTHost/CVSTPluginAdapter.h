#pragma once

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/IAudioPlugin.h"
#include "Vantry/Audio/Plugin/IPreset.h"
#include "Vantry/Audio/VSTHost/CVSTAudioProcessor.h"
#include "Vantry/Audio/VSTHost/CVSTEditorAdapter.h"
#include "Vantry/Audio/VSTHost/CVSTPresetFile.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"

#include <CoreFoundation/CoreFoundation.h>
#include <VST2/VST2.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Vantry::Audio::VSTHost {

// One program of a hosted VST 2 plug-in.
class CVSTPreset : public virtual Plugin::IPreset
{
public:
    CVSTPreset() = default;
    CVSTPreset(std::int32_t index, AEffect* pEffect) : m_Index(index), m_pEffect(pEffect) {}
    CVSTPreset(const CVSTPreset& other);
    CVSTPreset& operator=(const CVSTPreset& other);
    ~CVSTPreset() override;

    // The program's name, asked anew (effGetProgramNameIndexed) on every call.
    const char* GetName() const override;
    // Selects the program (effSetProgram); false without an effect or for a program the
    // plug-in does not have.
    bool Apply() override;
    // As Apply, whatever the context.
    bool Load(const char* pContextName) override;

    std::int32_t GetIndex() const { return m_Index; }

private:
    static constexpr int kNameRoom = 96;

    std::int32_t m_Index = 0;
    AEffect* m_pEffect = nullptr;
    mutable char m_Name[kNameRoom] = {};
};

// One plug-in of a bundle: its unique id inside a shell, 0 for a plain plug-in, and its name.
struct PluginListEntry
{
    std::int32_t id = 0;
    Core::CCharString name;
};

// A loaded VST 2 plug-in: the bundle, the effect its entry point made, and around the effect
// the processor with the parameters, the editor, the programs and the preset files; the host
// callback answers the plug-in's calls. The adapter's address is kept in the effect's resvd1,
// where the host callback finds it; resvd1 is cleared first when the adapter goes.
//
// Made, used and destroyed on the thread that owns the skin model; the plug-in may call the
// host back from any thread.
class CVSTPluginAdapter : public virtual Plugin::IAudioPlugin
{
public:
    // The plug-ins of a bundle, walked without selecting one of them. A bundle whose plug-in
    // is a shell lists the plug-ins it reports; any other lists its one plug-in, with id 0.
    class CVSTShellIterator
    {
    public:
        explicit CVSTShellIterator(const char* pPath);
        CVSTShellIterator(const CVSTShellIterator&) = delete;
        CVSTShellIterator& operator=(const CVSTShellIterator&) = delete;
        // Closes the effect and releases the bundle.
        virtual ~CVSTShellIterator();

        virtual bool IsDone() const { return m_CurrentID == -1; }
        virtual void Close();
        // Loads the bundle and makes the effect on the first call; the first plug-in.
        virtual void First();
        // The shell's next plug-in; done for a plain plug-in.
        virtual void Next();

        std::int32_t GetCurrentID() const { return m_CurrentID; }
        const Core::CCharString& GetCurrentName() const { return m_CurrentName; }
        bool IsShell() const { return m_Shell; }

    private:
        std::int32_t m_CurrentID = -1;
        Core::CCharString m_CurrentName;
        CFBundleRef m_Bundle = nullptr;
        AEffect* m_pEffect = nullptr;
        Core::CCharString m_Path;
        bool m_Shell = false;
    };

    // Takes over the bundle; opens the effect (effOpen) and reads its identity.
    CVSTPluginAdapter(AEffect* pEffect, CFBundleRef bundle, const char* pFileName);
    CVSTPluginAdapter(const CVSTPluginAdapter&) = delete;
    CVSTPluginAdapter& operator=(const CVSTPluginAdapter&) = delete;

    // The state: "version", "bypassed", "uniqueID", then "chunk" (a plug-in with chunks) or
    // "p0", "p1", ..., then "programNumber" and "programName". True when every value was
    // written; false as well when the plug-in gave no chunk to write.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Closes the editor and the effect (effClose), releases the bundle.
    ~CVSTPluginAdapter() override;
    const DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_ProductInfo; }
    Plugin::IAudioProcessor& GetProcessor() override { return *m_pProcessor; }
    Plugin::IPluginEditor* GetEditor() override { return m_pEditor.load(std::memory_order_acquire); }
    Containers::IVector<Plugin::IPreset>& GetPresets() override { return m_Presets; }
    System::IFileLoader& GetPresetFileLoader() override { return m_PresetFile; }
    System::IFileSaver& GetPresetFileSaver() override { return m_PresetFile; }
    // None.
    Plugin::IPresetsManager* GetPresetPathSync() override { return nullptr; }
    // False for a state of another plug-in (bypass is applied before that is found) and when
    // required values are missing from a complete stream.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    std::int32_t GetUniqueID() const { return m_pEffect->uniqueID; }
    AEffect* GetEffect() const { return m_pEffect; }
    CVSTAudioProcessor& GetVSTProcessor() { return *m_pProcessor; }
    CVSTEditorAdapter* GetVSTEditor() const { return m_pEditor.load(std::memory_order_acquire); }
    std::int32_t GetStateVersion() const { return m_StateVersion; }
    // Set once the processor and the preset file are built; the host callback answers with
    // its defaults before.
    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }

private:
    using CPresets = CoreUtilities::TDynamicCollection<CVSTPreset, Plugin::IPreset, Containers::IVector<Plugin::IPreset>>;

    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
        void* ptr = nullptr) const;
    // Sets the category from the plug-in's category and flags.
    void ReadCategory();

    std::atomic<bool> m_Ready{false};
    DSP::CFilterProductInfo m_ProductInfo;
    CFBundleRef m_Bundle = nullptr;
    AEffect* m_pEffect = nullptr;
    std::unique_ptr<CVSTAudioProcessor> m_pProcessor;
    std::atomic<CVSTEditorAdapter*> m_pEditor{nullptr};
    std::int32_t m_StateVersion = 2;
    CPresets m_Presets;
    CVSTPresetFile m_PresetFile;
};

// Loads the bundle (a macOS bundle folder or a Linux shared object), calls its entry point
// ("VSTPluginMain", else "main", else "main_macho") under the entry lock with the shell ID as
// the current shell ID, and makes the adapter of the effect. Null on any failure, the bundle
// released; the caller owns the adapter.
CVSTPluginAdapter* CreateVSTPluginAdapter(const char* pPath, std::int32_t shellID);
// Whether loading the bundle with the shell ID gives a plug-in of that unique ID.
bool BundleHasPlugin(const char* pPath, std::int32_t uniqueID);
// The plug-ins of the bundle in the order it reports them; empty for a bundle that does not
// load or an empty shell.
std::vector<PluginListEntry> ListVSTPlugins(const char* pPath);

// The host callback given to every entry point. The adapter of a call is the effect's resvd1;
// without one (or before the adapter is ready) the answers are the defaults.
std::intptr_t VSTHostCallback(AEffect* pEffect, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
    float opt);

} // namespace Vantry::Audio::VSTHost

#pragma once

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "Vantry/Audio/Plugin/IAudioPlugin.h"
#include "Vantry/Audio/Plugin/IPreset.h"
#include "Vantry/Audio/VST3Host/CVST3AudioProcessor.h"
#include "Vantry/Audio/VST3Host/CVST3ComponentHandler.h"
#include "Vantry/Audio/VST3Host/CVST3EditorAdapter.h"
#include "Vantry/Audio/VST3Host/CVST3PresetFile.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"

#include <CoreFoundation/CoreFoundation.h>
#include <VST3/VST3Hosting.h>
#include <VST3/VST3Interfaces.h>

#include <memory>
#include <vector>

namespace Vantry::Audio::VST3Host {

// The VST3 plug-in folders used without a preference, as a root list (folders joined by ";"):
// the single folder VANTRY_VST3_PLUGIN_PATH names when it is set; otherwise ~/.vst3,
// /usr/local/lib/vst3, /usr/lib/vst3 and /Library/Audio/Plug-Ins/VST3, those that exist, in
// that order.
Core::CCharString DefaultVST3Folder();
// "vst3", without the dot.
const char* VST3FileExtension();

// The host context given to the plug-in's initialize; it names the host.
class CVST3HostApplication : public Steinberg::Vst::HostApplication
{
public:
    // Also the host's run loop for Linux plug-in views (CVST3RunLoop).
    Steinberg::tresult queryInterface(const Steinberg::TUID interfaceId, void** obj) override;
    Steinberg::tresult getName(Steinberg::Vst::String128 name) override;
};

// One program of the plug-in's program list, selected through the program-change parameter.
class CVST3Preset : public virtual Plugin::IPreset
{
public:
    CVST3Preset() = default;
    // The controller and the handler are borrowed; a parameter id of -1 means none.
    CVST3Preset(Steinberg::int32 paramId, double value, Steinberg::Vst::IEditController* pController,
        Steinberg::Vst::IComponentHandler* pHandler, const char* pName);
    CVST3Preset(const CVST3Preset& other);
    CVST3Preset& operator=(const CVST3Preset& other);
    ~CVST3Preset() override;

    const char* GetName() const override { return m_Name.GetString(); }
    // Sets the program-change parameter on the controller, then through the component handler
    // (no begin or end of an edit). False without a parameter.
    bool Apply() override;
    // As Apply, whatever the context.
    bool Load(const char* pContextName) override;

    double GetValue() const { return m_Value; }
    Steinberg::int32 GetParamId() const { return m_ParamId; }

private:
    Steinberg::int32 m_ParamId = -1;
    double m_Value = 0.0;
    Steinberg::Vst::IEditController* m_pController = nullptr;
    Steinberg::Vst::IComponentHandler* m_pHandler = nullptr;
    Core::CCharString m_Name;
};

// One class of a module: its id and name.
struct VST3ClassEntry
{
    Steinberg::FUID classId;
    Core::CCharString name;
};

// A loaded VST3 plug-in: the module's bundle, the component with its audio processor and edit
// controller (connected, the controller given the component's state, the component handler
// set), and around them the processor adapter with the parameters, the editor, the programs
// and the preset files.
//
// Made, used and destroyed on the thread that owns the skin model; the plug-in may call the
// component handler and the editor frame from other threads.
class CVST3PluginAdapter : public virtual Plugin::IAudioPlugin
{
public:
    // The audio module classes of one module, in factory order.
    class CVST3ShellIterator
    {
    public:
        explicit CVST3ShellIterator(const char* pPath);
        CVST3ShellIterator(const CVST3ShellIterator&) = delete;
        CVST3ShellIterator& operator=(const CVST3ShellIterator&) = delete;
        // Releases the factory and the bundle.
        virtual ~CVST3ShellIterator();

        virtual bool IsDone() const { return m_Index == -1; }
        virtual void Close();
        // Opens the module on the first call; the first audio module class.
        virtual void First();
        virtual void Next();

        Steinberg::FUID GetCurrentClassId() const { return Steinberg::FUID::fromTUID(m_Info.cid); }
        const Steinberg::PClassInfo& GetCurrentInfo() const { return m_Info; }

    private:
        Core::CCharString m_Path;
        CFBundleRef m_Bundle = nullptr;
        Steinberg::IPluginFactory* m_pFactory = nullptr;
        Steinberg::int32 m_Index = -1;
        Steinberg::PClassInfo m_Info{};
    };

    // The adapter takes over the bundle's retain and the host application; it takes its own
    // references on the component, the processor and the controller (which may be null).
    // controllerIsComponent: the component is its own controller, initialised once.
    CVST3PluginAdapter(Steinberg::Vst::IComponent* pComponent, Steinberg::Vst::IAudioProcessor* pProcessor,
        Steinberg::Vst::IEditController* pController, bool controllerIsComponent,
        CVST3HostApplication* pHostApplication, const Steinberg::FUID& classId, CFBundleRef bundle,
        const DSP::IConstFilterProductInfo& productInfo);
    CVST3PluginAdapter(const CVST3PluginAdapter&) = delete;
    CVST3PluginAdapter& operator=(const CVST3PluginAdapter&) = delete;

    // "version", "bypassed", "chunk" (the component's state) and "controllerChunk" (the
    // controller's). True when the first two and the component's state were written; the
    // controller's state failing leaves the result alone.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Disconnects, detaches and releases everything in turn; the bundle last but the objects
    // the plug-in may still hold.
    ~CVST3PluginAdapter() override;
    const DSP::IConstFilterProductInfo& GetProductInfo() const override { return m_ProductInfo; }
    Plugin::IAudioProcessor& GetProcessor() override { return *m_pProcessor; }
    Plugin::IPluginEditor* GetEditor() override { return m_pEditor; }
    Containers::IVector<Plugin::IPreset>& GetPresets() override { return m_Presets; }
    System::IFileLoader& GetPresetFileLoader() override { return m_PresetFile; }
    System::IFileSaver& GetPresetFileSaver() override { return m_PresetFile; }
    // None.
    Plugin::IPresetsManager* GetPresetPathSync() override { return nullptr; }
    // Applies the bypass state, the component's state (given to the controller as well) and
    // the controller's. True when "version", "bypassed" and "chunk" were found, otherwise
    // only for an incremental stream.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    CVST3AudioProcessor& GetVST3Processor() { return *m_pProcessor; }
    CVST3EditorAdapter* GetVST3Editor() const { return m_pEditor; }
    Steinberg::Vst::IComponent* GetComponent() const { return m_pComponent; }
    Steinberg::Vst::IEditController* GetController() const { return m_pController; }
    const Steinberg::FUID& GetClassId() const { return m_ClassId; }

private:
    using CPresets = CoreUtilities::TDynamicCollection<CVST3Preset, Plugin::IPreset, Containers::IVector<Plugin::IPreset>>;

    void BuildPresets();

    DSP::CFilterProductInfo m_ProductInfo;
    CFBundleRef m_Bundle;
    Steinberg::Vst::IComponent* m_pComponent;
    Steinberg::Vst::IEditController* m_pController;
    bool m_ControllerIsComponent;
    std::unique_ptr<CVST3HostApplication> m_pHostApplication;
    Steinberg::FUID m_ClassId;
    std::unique_ptr<CVST3AudioProcessor> m_pProcessor;
    CVST3ComponentHandler* m_pHandler = nullptr;
    CVST3EditorAdapter* m_pEditor = nullptr;
    CPresets m_Presets;
    CVST3PresetFile m_PresetFile;
};

// Loads the module, creates the class's component with its audio processor, initialises it
// and finds its controller (the component itself, the class it names, else the first
// controller class of the factory that can be made). Null on any failure, everything
// obtained released; the caller owns the adapter.
CVST3PluginAdapter* CreateVST3PluginAdapter(const char* pPath, const Steinberg::FUID& classId);
// The audio module classes of the module in factory order; empty when it cannot be opened.
std::vector<VST3ClassEntry> ListAudioModuleClasses(const char* pPath);
// Whether the module's factory lists a class with the id, of any category.
bool ModuleHasClass(const char* pPath, const Steinberg::FUID& classId);

} // namespace Vantry::Audio::VST3Host

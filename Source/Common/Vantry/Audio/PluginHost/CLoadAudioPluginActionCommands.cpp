// The slot's commands that change its plug-in, its parameter mapping, the clipboard and its MIDI
// routing.

#include "Vantry/Audio/PluginHost/CLoadAudioPluginAction.h"

#include "Vantry/Audio/AUHost/AUComponents.h"
#include "Vantry/Audio/AUHost/CAUPluginPropertyValue.h"
#include "Vantry/Audio/DSP/CProcessorIOMap.h"
#include "Vantry/Audio/MIDI/CMIDIRoutingTable.h"
#include "Vantry/Audio/Plugin/HostConnections.h"
#include "Vantry/Audio/Plugin/IAudioProcessor.h"
#include "Vantry/Audio/PluginHost/CAudioPluginIOWindow.h"
#include "Vantry/Audio/PluginHost/CHostedPresetFile.h"
#include "Vantry/Audio/PluginHost/CParamsMappingTable.h"
#include "Vantry/Audio/PluginHost/CPluginEditorWindow.h"
#include "Vantry/Audio/VST3Host/CVST3PluginAdapter.h"
#include "Vantry/Audio/VST3Host/CVST3PluginPropertyValue.h"
#include "Vantry/Audio/VSTHost/CVSTPluginAdapter.h"
#include "Vantry/Audio/VSTHost/CVSTPluginPropertyValue.h"
#include "Vantry/Core/IConstBuffer.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysStringFineEditDialog.h"
#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/System/IFileLoader.h"
#include "Vantry/System/IFileSaver.h"
#include "Vantry/GUI/Dialogs/CDropDownDialog.h"
#include "Vantry/GUI/Dialogs/CFileDialog.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/IKeyEvent.h"
#include "Vantry/GUI/IWidget.h"
#include "Vantry/Serialization/CObjectClipboard.h"
#include "Vantry/Serialization/TStdContainerDeSerializer.h"
#include "Vantry/Serialization/TStdContainerSerializer.h"
#include "Vantry/System/CClipboard.h"
#include "Vantry/System/PathUtilities.h"
#include "Vantry/System/RootPaths.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace Vantry::Audio::PluginHost {

namespace Objects = DataModel::Objects;

namespace {

// Joined to the type name in the dialogs and to the plug-in's name in the relocate texts, for
// example "VST3 Plug-In (64-bit)".
constexpr const char* kBitsText = " (64-bit)";
// Data type and context together make the clipboard format of the slot's custom name. Changing
// either one stops names from being exchanged with a process that still uses the old pair.
constexpr const char* kPluginNameDataType = "{A4DF3AE3-ED5B-4804-9290-FDBC9350A708}";
constexpr const char* kPluginNameContext = "PluginName";
// Keeps the list of mapped parameter indices apart from the plug-in value that lies on the same
// clipboard.
constexpr const char* kParamsMapContext = "PluginParamsMap";
// Element name of one index in that list; the serializer in CopyPlugin and the deserializer in
// PastePluginWithMap must use the same one.
constexpr const char* kParamsMapItem = "item";

// One plug-in format of the load and relocate commands.
struct SPluginFormat
{
    // Shown in the title and the file type of the open dialog, with the bits text added by
    // TypeDescription.
    const char* typeName;
    // File patterns of the open dialog, separated by semicolons.
    const char* patterns;
    // Title of the selection dialog, which appears when the chosen file lists two or more
    // plug-ins.
    const char* shellTitle;
    // Ends the sentence of the load error, which reads "... a compatible 64-bit VST3 plug-in." for
    // VST 3.
    const char* lastWords;
};

// Both VST 2 layouts: a ".vst" bundle and a Linux ".so" file.
constexpr SPluginFormat kVSTFormat{"VST Plug-In", "*.vst;*.so", "VST Plug-In Shell - Select", "VST plug-in."};
constexpr SPluginFormat kVST3Format{"VST3 Plug-In", "*.vst3", "VST3 Plug-In Shell - Select", "VST3 plug-in."};
constexpr SPluginFormat kAUFormat{"Audio Unit", "*.component", "AU Plug-In Shell - Select", "Audio Unit plug-in."};

std::string TypeDescription(const SPluginFormat& format)
{
    return std::string(format.typeName) + kBitsText;
}

// Truncated towards zero; the fallback for a missing link or a value outside the int range.
int32_t ParamCount(const Objects::IConstCaptureParam* pParam, int32_t fallback)
{
    // The fallback is the caller's choice, so a missing link can be told from a link that holds 0.
    if (!pParam)
        return fallback;
    const double value = pParam->GetValue();
    // Converting a double that does not fit an int is undefined in C++, so the range is tested
    // first. The bounds lie one beyond the int limits because the cast drops the fraction:
    // 2147483647.9 still gives 2147483647, while 2147483648.0 takes the fallback.
    if (!std::isfinite(value) || value <= static_cast<double>(INT32_MIN) - 1.0
        || value >= static_cast<double>(INT32_MAX) + 1.0)
        return fallback;
    return static_cast<int32_t>(value);
}

// The content of the list dialog's window, over its content view.
class CPluginChoiceContent : public GUI::CWidget
{
public:
    bool CreateNativeView(GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
};

// The list dialog of a bundle's plug-ins; its window gets a content widget before the dialog
// builds its content in it, and Return presses its Ok button (the keys the window does not take
// go on to its owner, the slot's window).
class CPluginChoiceDialog : public GUI::Dialogs::CDropDownDialog
{
public:
    // The base class's target is named explicitly. An unqualified call would reach the override
    // below and return m_Keys itself, which would then pass keys on to itself without end.
    CPluginChoiceDialog() : m_Keys(*this, GUI::Dialogs::CDropDownDialog::GetKeyboardTarget()) {}

    GUI::IKeyboardTarget* GetKeyboardTarget() override { return &m_Keys; }

    bool OnOpen(const GUI::IWindowCreateEvent& event) override
    {
        // Does nothing when a content widget is already set, so a second one never replaces it, or
        // when there is no native window to take the content view from.
        if (!GetContentWidget() && m_NativeWindow)
        {
            auto* pContent = new CPluginChoiceContent;
            pContent->SetSize(Core::C2DSize(10, 10));
            auto* view = static_cast<NSView*>(GUI::ObjCSend<id>(m_NativeWindow, sel_registerName("contentView")));
            // The widget goes to the window only once its native view exists; when that fails it
            // still belongs to this method and is deleted here.
            if (pContent->CreateNativeNSView(view))
                SetContentWidget(pContent, 1);
            else
                delete pContent;
        }
        // Comes last because the base builds the list and buttons inside the content widget. It
        // also runs when no widget could be made, so its result decides whether the dialog opens.
        return CDropDownDialog::OnOpen(event);
    }

private:
    // A filter in front of another keyboard target: it handles Enter itself and leaves the other
    // keys to the target behind it.
    class CReturnPressesOk : public GUI::CKeyboardTarget
    {
    public:
        CReturnPressesOk(CPluginChoiceDialog& dialog, GUI::IKeyboardTarget* pNext)
            : GUI::CKeyboardTarget(pNext), m_Dialog(dialog)
        {
        }
        bool WantsKey(const GUI::IKeyEvent& event) override
        {
            // Claims Enter even when the next target would refuse it; otherwise the key could go
            // past this dialog.
            return event.GetKey() == GUI::Keys::kEnter || GUI::CKeyboardTarget::WantsKey(event);
        }
        void OnKeyDown(const GUI::IKeyEvent& event) override
        {
            // Clicking the native button runs the same action as the mouse does, so there is no
            // second way of confirming to keep in step. Without a native button Enter is swallowed
            // and nothing happens.
            if (event.GetKey() != GUI::Keys::kEnter)
                GUI::CKeyboardTarget::OnKeyDown(event);
            else if (NSView* button = m_Dialog.GetOkButton().GetNativeHandle())
                GUI::ObjCSend<void, id>(button, sel_registerName("performClick:"), nil);
        }
        void OnKeyUp(const GUI::IKeyEvent& event) override
        {
            // Enter's release is kept back as its press was, so the next target does not see a key
            // going up that it never saw going down.
            if (event.GetKey() != GUI::Keys::kEnter)
                GUI::CKeyboardTarget::OnKeyUp(event);
        }

    private:
        // The dialog holds this object as a member, so the reference stays valid for the object's
        // whole life.
        CPluginChoiceDialog& m_Dialog;
    };

    CReturnPressesOk m_Keys;
};

// Runs an open dialog over the parent; the chosen path, or empty when cancelled.
std::string RunOpenDialog(GUI::Dialogs::CFileOpenDialog& dialog, GUI::IWidget* pParent)
{
    // The dialog hands the path over as an array that this function must free, on the cancelled
    // way out as well; delete[] accepts null, so no test is needed there.
    char* pPath = nullptr;
    // A false result and a missing path both count as cancelled, so callers need to test only for
    // an empty string.
    if (!dialog.Run(pParent, &pPath) || !pPath)
    {
        delete[] pPath;
        return {};
    }
    // Copied before the array is freed.
    std::string path(pPath);
    delete[] pPath;
    return path;
}

void SetupOpenDialog(GUI::Dialogs::CFileOpenDialog& dialog, const std::string& title, const SPluginFormat& format,
                     const Core::CCharString& folder)
{
    dialog.SetTitle(title.c_str());
    // An empty folder is passed as null, so the dialog is given no start folder instead of an
    // empty path.
    dialog.SetInitialDirectory(folder.IsEmpty() ? nullptr : folder.GetString());
    dialog.SetFileTypes(TypeDescription(format).c_str(), format.patterns);
    // Plug-in bundles are directories on macOS. Treating packages as files lets the user pick the
    // bundle as a whole instead of walking into it.
    dialog.SetTreatPackagesAsDirectories(false);
}

// An open dialog can start in one folder only, so the first entry of a semicolon-separated list is
// taken. A null or empty list gives an empty string, which SetupOpenDialog turns into "no start
// folder".
Core::CCharString FirstRoot(const char* pRoots)
{
    System::CRootPathList roots;
    System::ParseRootPaths(roots, pRoots ? pRoots : "", ';');
    const char* pFirst = System::GetRootPath(roots, 0);
    return Core::CCharString(pFirst ? pFirst : "");
}

// Copies the returned array into a string and frees it; a null result becomes an empty name.
std::string FileNameWithoutExtension(const std::string& path)
{
    char* pName = System::GetFileNameWithoutExtension(path.c_str());
    std::string name(pName ? pName : "");
    delete[] pName;
    return name;
}

// Two values naming the same plug-in: the same class, file or component, identifier and I/O map,
// the current one (other) holding a loaded instance. A current value whose plug-in did not load
// (its file was missing, and is back) is never the same as a new value that loaded.
bool IsSamePlugin(const IAudioPluginPropertyValue& a, const Objects::IDynamicPropertyValue& other)
{
    // The query gives null when the property holds something other than a plug-in value, such as
    // the empty value RemovePlugin leaves, and that counts as different. A differing I/O map is
    // enough too, so choosing the same file again replaces a plug-in whose map is not the one the
    // new value has.
    const auto* pB = Runtime::QueryConstInterfaceAs<IAudioPluginPropertyValue>(&other);
    if (!pB || pB->GetPlugin() == nullptr || std::strcmp(a.GetTypeId(), pB->GetTypeId()) != 0 ||
        !a.GetIOMap().Equals(pB->GetIOMap()))
        return false;
    // The type ids are equal from here on, so one format branch decides. The identifier is
    // compared beside the path because one file may hold several plug-ins.
    if (const auto* pVST = Runtime::QueryConstInterfaceAs<VSTHost::CVSTPluginPropertyValue>(&a))
    {
        const auto* pOther = Runtime::QueryConstInterfaceAs<VSTHost::CVSTPluginPropertyValue>(pB);
        return pOther && pVST->GetPath() == pOther->GetPath() && pVST->GetUniqueID() == pOther->GetUniqueID();
    }
    if (const auto* pVST3 = Runtime::QueryConstInterfaceAs<VST3Host::CVST3PluginPropertyValue>(&a))
    {
        const auto* pOther = Runtime::QueryConstInterfaceAs<VST3Host::CVST3PluginPropertyValue>(pB);
        return pOther && pVST3->GetPath() == pOther->GetPath() && pVST3->GetClassId() == pOther->GetClassId();
    }
    if (const auto* pAU = Runtime::QueryConstInterfaceAs<AUHost::CAUPluginPropertyValue>(&a))
    {
        const auto* pOther = Runtime::QueryConstInterfaceAs<AUHost::CAUPluginPropertyValue>(pB);
        if (!pOther)
            return false;
        // An Audio Unit is identified by its three component codes; where its bundle lies does not
        // enter the comparison.
        const AUHost::AUComponentID& x = pAU->GetPluginID();
        const AUHost::AUComponentID& y = pOther->GetPluginID();
        return x.type == y.type && x.subType == y.subType && x.manufacturer == y.manufacturer;
    }
    // A format not handled above counts as different, so the caller sets the new value and does
    // not drop the user's choice.
    return false;
}

// CopyPlugin and PastePlugin both take the format from here, so what one writes the other finds.
Core::CCharString CustomNameFormat()
{
    Core::CCharString format;
    Serialization::MakeObjectClipboardFormat(kPluginNameDataType, kPluginNameContext, format);
    return format;
}

} // namespace

// Built anew from the links at each call, so it shows the host's values of that moment. Missing
// links do not fail; they leave the fallbacks below.
Plugin::SAudioInitRecord CLoadAudioPluginAction::MakeAudioInitRecord() const
{
    Plugin::SAudioInitRecord record;
    record.sampleRate = m_pSampleRate ? m_pSampleRate->GetValue() : 0.0;
    record.maxBlockSize = ParamCount(m_pMaxBlockSize, 0);
    // The connected counts fall back to -1 and not to 0, which keeps "not known" apart from a host
    // that reports no connected channels.
    record.connectedInputsCount = ParamCount(m_pConnectedInputs, -1);
    record.connectedOutputsCount = ParamCount(m_pConnectedOutputs, -1);
    record.inputBussesCount = ParamCount(m_pInputBusses, 0);
    record.outputBussesCount = ParamCount(m_pOutputBusses, 0);
    return record;
}

// Called on a new value before it loads a plug-in or reads its data, so the host objects are in
// place by the time the value makes its plug-in. Keep that order in new commands.
void CLoadAudioPluginAction::ExposeHostObjectsTo(Objects::IDynamicPropertyValue& value) const
{
    const Plugin::SAudioInitRecord record = MakeAudioInitRecord();
    const DataModel::IConstObjectInfo* pInfo = m_pPluginProperty ? &m_pPluginProperty->GetInfo() : nullptr;
    Plugin::ExposeHostObjects(value, pInfo, m_pGlobal, &record);
}

Core::CCharString CLoadAudioPluginAction::GetVSTInitialFolder() const
{
    // A linked path string decides even when it is empty: the dialog then gets no start folder.
    // The default folder serves only slots without that link.
    if (m_pVSTPathString)
        return FirstRoot(m_pVSTPathString->GetValue());
    return FirstRoot(VSTHost::GetDefaultVSTPluginsFolder().GetString());
}

int CLoadAudioPluginAction::ChoosePluginInBundle(const char* pTitle, const std::vector<Core::CCharString>& names)
{
    // With fewer than two names there is nothing to ask, and without a widget there is nowhere to
    // ask, so the first entry is taken. The result is 0 for an empty list as well; callers must
    // check their list before using it as an index.
    if (names.size() < 2 || !m_pWidget)
        return 0;
    CPluginChoiceDialog dialog;
    dialog.SetTitle(pTitle);
    dialog.SetText("Please select the plug-in to insert:");
    for (const Core::CCharString& name : names)
        dialog.AddItem(name.GetString());
    // A dialog that cannot be created counts as cancelled; taking the first entry could load a
    // plug-in the user did not choose.
    if (!dialog.CreateIn(m_pWidget))
        return -1;
    // Above the editor window the slot may show: the list takes the keys.
    dialog.BringToFront();
    int chosen = -1;
    const bool confirmed = dialog.ShowModal(&chosen);
    dialog.Close();
    // Items were added in the order of the names, so the dialog's index is the index into the
    // caller's list. A confirmed dialog without a valid selection still gives -1.
    return confirmed && chosen >= 0 && chosen < static_cast<int>(names.size()) ? chosen : -1;
}

// Common end of the three load commands. The callers have already checked m_pWritableProperty,
// which is used here without a test.
void CLoadAudioPluginAction::PutLoadedValue(IAudioPluginPropertyValue& value, bool loaded, const char* pLastWords,
                                            const char* pRequestedName)
{
    // A failed load leaves the property, the mapping and the custom name as they were, so the slot
    // keeps its current plug-in. Without a widget the failure shows no message.
    if (!loaded)
    {
        if (m_pWidget)
        {
            // A value keeps no name for an identity it already had (the all-zero one of a fresh
            // Audio Unit value): the name asked for is shown then.
            Core::CCharString name = value.GetPluginName();
            if (name.IsEmpty() && pRequestedName)
                name = pRequestedName;
            const std::string text = std::string("Could not load \"") + name.GetString()
                                     + "\"\n\nPlease check that this is a compatible 64-bit " + pLastWords;
            GUI::ShowErrorMessageBox(m_pWidget->GetNativeHandle(), text.c_str(), "Error Loading the Plug-In");
        }
        return;
    }
    // Choosing the plug-in the slot already runs keeps that instance, with its settings, its
    // mapping and its custom name.
    if (m_pPluginProperty && IsSamePlugin(value, m_pPluginProperty->GetValue()))
        return;
    // No parameter has the index -1. As in RemovePlugin and PastePlugin, this call comes before
    // the property changes, while the slot still holds the old plug-in.
    MapHostedParameter(-1);
    // The custom name described the previous plug-in and must not stay on the new one.
    if (m_pCustomNameString)
        m_pCustomNameString->SetValue("");
    // The bracket makes the replacement one gesture of the property.
    m_pWritableProperty->BeginCapture();
    m_pWritableProperty->SetValue(value);
    m_pWritableProperty->EndCapture();
    // An editor window that is already created is left alone; otherwise the editor opens and the
    // show-editor parameter is updated with it.
    if (!(m_pEditorWindow && m_pEditorWindow->IsCreated()))
        ShowHideEditor(true, true);
}

void CLoadAudioPluginAction::LoadVSTPlugin()
{
    if (!m_pWritableProperty)
        return;
    GUI::Dialogs::CFileOpenDialog dialog;
    SetupOpenDialog(dialog, "Open " + TypeDescription(kVSTFormat), kVSTFormat, GetVSTInitialFolder());
    const std::string path = RunOpenDialog(dialog, m_pWidget);
    if (path.empty())
        return;
    const std::vector<VSTHost::PluginListEntry> plugins = VSTHost::ListVSTPlugins(path.c_str());
    std::vector<Core::CCharString> names;
    for (const auto& entry : plugins)
        names.push_back(entry.name);
    const int chosen = ChoosePluginInBundle(kVSTFormat.shellTitle, names);
    if (chosen < 0)
        return;
    // The identifier counts only when the file lists several plug-ins. Of three entries with the
    // second chosen, plugins[1].id is loaded; a single or empty list loads with 0, which also
    // avoids indexing an empty list.
    const std::int32_t id = plugins.size() >= 2 ? plugins[static_cast<size_t>(chosen)].id : 0;
    VSTHost::CVSTPluginPropertyValue value;
    const bool loaded = value.LoadPlugin(path.c_str(), id);
    PutLoadedValue(value, loaded, kVSTFormat.lastWords);
}

void CLoadAudioPluginAction::LoadVST3Plugin()
{
    if (!m_pWritableProperty)
        return;
    GUI::Dialogs::CFileOpenDialog dialog;
    SetupOpenDialog(dialog, "Open " + TypeDescription(kVST3Format), kVST3Format, VST3Host::DefaultVST3Folder());
    const std::string path = RunOpenDialog(dialog, m_pWidget);
    if (path.empty())
        return;
    const std::vector<VST3Host::VST3ClassEntry> classes = VST3Host::ListAudioModuleClasses(path.c_str());
    std::vector<Core::CCharString> names;
    for (const auto& entry : classes)
        names.push_back(entry.name);
    const int chosen = ChoosePluginInBundle(kVST3Format.shellTitle, names);
    if (chosen < 0)
        return;
    Steinberg::FUID classId;
    // ChoosePluginInBundle returns 0 for an empty list too, so the index is used only when there
    // are classes. With none the load is still tried, and its failure reaches the user through
    // PutLoadedValue.
    if (!classes.empty())
        classId = classes[static_cast<size_t>(chosen)].classId;
    VST3Host::CVST3PluginPropertyValue value;
    // Must come before LoadPlugin, as the plug-in is made during the load.
    ExposeHostObjectsTo(value);
    const bool loaded = value.LoadPlugin(path.c_str(), classId);
    PutLoadedValue(value, loaded, kVST3Format.lastWords);
}

void CLoadAudioPluginAction::LoadAUPlugin()
{
    if (!m_pWritableProperty)
        return;
    GUI::Dialogs::CFileOpenDialog dialog;
    SetupOpenDialog(dialog, "Open " + TypeDescription(kAUFormat), kAUFormat, AUHost::GetAUComponentsFolder());
    const std::string path = RunOpenDialog(dialog, m_pWidget);
    if (path.empty())
        return;
    const std::vector<AUHost::AUComponentEntry> components = AUHost::ListAUComponents(path.c_str());
    std::vector<Core::CCharString> names;
    for (const auto& entry : components)
        names.push_back(entry.name);
    const int chosen = ChoosePluginInBundle(kAUFormat.shellTitle, names);
    if (chosen < 0)
        return;
    AUHost::AUComponentID id;
    std::string name;
    // Without a listed component the identifier stays as constructed and the file's name stands
    // in, so the error message can still say which plug-in was asked for.
    if (components.empty())
        name = FileNameWithoutExtension(path);
    else
    {
        const AUHost::AUComponentEntry& entry = components[static_cast<size_t>(chosen)];
        id.type = entry.type;
        id.subType = entry.subType;
        id.manufacturer = entry.manufacturer;
        name = entry.name.GetString();
    }
    AUHost::CAUPluginPropertyValue value;
    ExposeHostObjectsTo(value);
    const bool loaded = value.LoadPlugin(id, name.c_str());
    PutLoadedValue(value, loaded, kAUFormat.lastWords, name.c_str());
}

// Keeps the plug-in and changes where it is loaded from. It acts only when the property holds a
// value of the format TValue, so the VST command does nothing on a slot with a VST 3 plug-in.
template <class TValue>
void CLoadAudioPluginAction::Relocate(const char* pTypeName, const char* pPatterns, const Core::CCharString& folder)
{
    if (!m_pWritableProperty || !m_pPluginProperty)
        return;
    const auto* pCurrent = Runtime::QueryConstInterfaceAs<TValue>(&m_pPluginProperty->GetValue());
    if (!pCurrent)
        return;
    // The work is done on a copy, so the property keeps its value until a file has been accepted;
    // cancelling after failed tries changes nothing.
    TValue copy(*pCurrent);
    const std::string name = std::string(copy.GetPluginName().GetString()) + kBitsText;
    // The last two texts belong to the load commands and are not used when relocating.
    const SPluginFormat format{pTypeName, pPatterns, "", ""};
    GUI::Dialogs::CFileOpenDialog dialog;
    SetupOpenDialog(dialog, "Locate " + name, format, folder);
    // Repeats until a file fits or the user cancels. The same dialog object is used again, so its
    // title and file types need no second setup.
    for (;;)
    {
        const std::string path = RunOpenDialog(dialog, m_pWidget);
        if (path.empty())
            return;
        if (copy.RelocatePlugin(path.c_str()))
        {
            // The mapping and the custom name are not reset here, unlike in PutLoadedValue,
            // because the slot still holds the same plug-in.
            m_pWritableProperty->BeginCapture();
            m_pWritableProperty->SetValue(copy);
            m_pWritableProperty->EndCapture();
            return;
        }
        const std::string text =
            "Could not reload \"" + name + "\" from this file.\n\nPlease select a compatible plug-in.";
        GUI::ShowErrorMessageBox(m_pWidget ? m_pWidget->GetNativeHandle() : nullptr, text.c_str(),
                                 "Error Relocating the Plug-In");
    }
}

void CLoadAudioPluginAction::RelocateVSTPlugin()
{
    Relocate<VSTHost::CVSTPluginPropertyValue>(kVSTFormat.typeName, kVSTFormat.patterns, GetVSTInitialFolder());
}

void CLoadAudioPluginAction::RelocateVST3Plugin()
{
    Relocate<VST3Host::CVST3PluginPropertyValue>(kVST3Format.typeName, kVST3Format.patterns,
                                                 VST3Host::DefaultVST3Folder());
}

// Same order as a load: first the mapping, then the name, then the value. An empty value takes the
// plug-in's place, since the property has to hold some value.
void CLoadAudioPluginAction::RemovePlugin()
{
    if (!m_pWritableProperty)
        return;
    MapHostedParameter(-1);
    if (m_pCustomNameString)
        m_pCustomNameString->SetValue("");
    m_pWritableProperty->BeginCapture();
    m_pWritableProperty->SetValue(Objects::CEmptyDynamicPropertyValue());
    m_pWritableProperty->EndCapture();
}

// Parameter mapping

const CParamsMappingTable* CLoadAudioPluginAction::GetMappingTable() const
{
    // Null means either no link or a value of another type. The mapping commands then begin with
    // an empty table, and CopyPlugin leaves the map out.
    if (!m_pMappingProperty)
        return nullptr;
    return Runtime::QueryConstInterfaceAs<CParamsMappingTable>(&m_pMappingProperty->GetValue());
}

void CLoadAudioPluginAction::MapParameter(int index)
{
    if (!m_pMappingProperty)
        return;
    // A false result is reported as "no free control", the one failure the user is told of here.
    if (!MapHostedParameter(index) && m_pWidget)
        GUI::ShowErrorMessageBox(m_pWidget->GetNativeHandle(),
                                 "Could not map parameter: all controls are already assigned.",
                                 "Parameter Mapping Failed");
}

void CLoadAudioPluginAction::MapAllParams()
{
    if (!m_pMappingProperty)
        return;
    // Opened before the table is read and closed after it is written, so clearing and assigning
    // form one gesture.
    m_pMappingProperty->BeginCapture();
    const CParamsMappingTable* pCurrent = GetMappingTable();
    std::unique_ptr<CParamsMappingTable> copy(pCurrent ? new CParamsMappingTable(*pCurrent) : new CParamsMappingTable);
    // Frees the controls this slot holds before assigning again, so they are available to the loop
    // below; the other slots keep theirs. For slot 0, entries pointing to slots 0, 1, 0 become -1,
    // 1, -1.
    for (CParamsMappingTable::PluginParamIndex& entry : copy->GetEntries())
        if (entry.pluginPropIndex == m_SlotIndex)
            entry.pluginPropIndex = -1;
    bool failed = false;
    Plugin::IAudioPlugin* pPlugin = GetPlugin();
    if (m_pPluginProperty && m_SlotIndex != -1 && GetPluginValue() && pPlugin)
    {
        const int count = pPlugin->GetProcessor().GetParams().GetCount();
        // Stops at the first parameter that gets no control. If parameter 8 of 10 fails, 0 to 7
        // stay mapped and 9 is not tried.
        for (int i = 0; i < count && !failed; ++i)
            failed = !m_Mapping.AssignInTable(*copy, i);
    }
    if (failed)
    {
        // A linked message string takes the place of the warning box, so a skin that has one is
        // not interrupted by a modal window.
        if (m_pMessageString)
        {
            m_pMessageString->BeginCapture();
            m_pMessageString->SetValue("Not enough controls for all parameters.");
            m_pMessageString->EndCapture();
        }
        else if (m_pWidget)
            GUI::ShowWarningMessageBox(m_pWidget->GetNativeHandle(),
                                       "All parameters could not be mapped: not enough controls available.",
                                       "Not Enough Controls for All Parameters");
    }
    // Written after a failure too, so the parameters that found a control stay mapped.
    m_pMappingProperty->SetValue(*copy);
    m_pMappingProperty->EndCapture();
}

void CLoadAudioPluginAction::ToggleLearnMode()
{
    const bool wasLearning = m_bLearn;
    // The flag already has its new state when StartLearning or StopLearning runs.
    m_bLearn = !m_bLearn;
    if (wasLearning)
        StopLearning();
    else
        StartLearning();
}

// Clipboard

void CLoadAudioPluginAction::CopyPlugin()
{
    const IAudioPluginPropertyValue* pValue = GetPluginValue();
    if (!pValue)
        return;
    System::IClipboard& general = System::GetGeneralClipboard();
    Serialization::CObjectClipboard clipboard(general);
    // Cleared once, before the first entry. The value, the name and the map then lie side by side
    // under their own formats; clearing again further down would lose the earlier ones.
    clipboard.Clear();
    clipboard.CopyObject(*pValue, kTypeIAudioPluginPropertyValue.pId, nullptr);
    // The terminating zero is stored as well: "Bass" takes 5 bytes. Without a name string there is
    // no entry, and pasting then sets an empty name.
    if (m_pCustomNameString)
        if (const char* pName = m_pCustomNameString->GetValue())
            general.SetData(pName, static_cast<int>(std::strlen(pName) + 1), CustomNameFormat().GetString());
    if (const CParamsMappingTable* pTable = GetMappingTable(); pTable && m_SlotIndex != -1)
    {
        std::list<int32_t> indices;
        // Only the parameter indices are kept, not the controls they were on, so a paste assigns
        // them to whatever controls are free in the target.
        for (const CParamsMappingTable::PluginParamIndex& entry : pTable->GetEntries())
            if (entry.pluginPropIndex == m_SlotIndex)
                indices.push_back(entry.paramIndex);
        // An empty list is not written; PastePluginWithMap then finds no map and leaves the table
        // alone.
        if (!indices.empty())
        {
            Serialization::TStdContainerSerializer<std::list<int32_t>> list(&indices, kParamsMapItem);
            clipboard.CopyData(list, nullptr, kParamsMapContext);
        }
    }
}

void CLoadAudioPluginAction::CutPlugin()
{
    // Copying has to come first, because RemovePlugin empties the value that is copied.
    CopyPlugin();
    RemovePlugin();
}

void CLoadAudioPluginAction::PastePlugin()
{
    if (!m_pWritableProperty)
        return;
    System::IClipboard& general = System::GetGeneralClipboard();
    Serialization::CObjectClipboard clipboard(general);
    // The clipboard makes an object of the type it holds, so a paste works for any of the formats;
    // the pointer owns it until the method ends.
    std::unique_ptr<Objects::IDynamicPropertyValue> pValue(static_cast<Objects::IDynamicPropertyValue*>(
        clipboard.CreatePastedObject(kTypeIAudioPluginPropertyValue.pId, nullptr)));
    if (!pValue)
        return;
    // The host objects must be in place before Paste reads the plug-in's data into the value.
    ExposeHostObjectsTo(*pValue);
    // Nothing of the slot has been touched up to here, so unreadable data leaves its plug-in,
    // mapping and name as they are.
    if (!clipboard.Paste(*pValue, kTypeIAudioPluginPropertyValue.pId, nullptr))
        return;
    MapHostedParameter(-1);
    if (m_pCustomNameString)
    {
        // Another program may write the entry: the text ends at its first zero byte or at the
        // end of its bytes.
        std::string name;
        std::unique_ptr<Core::IConstBuffer> pData(general.GetData(CustomNameFormat().GetString()));
        if (pData && pData->GetSize() > 0 && pData->GetBytes())
        {
            const char* pBytes = static_cast<const char*>(pData->GetBytes());
            const size_t size = static_cast<size_t>(pData->GetSize());
            name.assign(pBytes, strnlen(pBytes, size));
        }
        // Also runs with an empty name, which removes the previous plug-in's name when the
        // clipboard holds none.
        m_pCustomNameString->SetValue(name.c_str());
    }
    m_pWritableProperty->SetValue(*pValue);
    if (!(m_pEditorWindow && m_pEditorWindow->IsCreated()))
        ShowHideEditor(true, true);
}

void CLoadAudioPluginAction::PastePluginWithMap()
{
    PastePlugin();
    if (!m_pMappingProperty)
        return;
    Serialization::CObjectClipboard clipboard(System::GetGeneralClipboard());
    std::list<int32_t> indices;
    Serialization::TStdContainerDeSerializer<int32_t> list(&indices, kParamsMapItem);
    if (!clipboard.Paste(list, nullptr, kParamsMapContext))
        return;
    // Read after PastePlugin, so the copy starts from the table as the paste left it and not from
    // the one before.
    const CParamsMappingTable* pCurrent = GetMappingTable();
    std::unique_ptr<CParamsMappingTable> copy(pCurrent ? new CParamsMappingTable(*pCurrent) : new CParamsMappingTable);
    m_pMappingProperty->BeginCapture();
    Plugin::IAudioPlugin* pPlugin = GetPlugin();
    // Counted on the plug-in held after the paste. Without one the count is 0 and the test below
    // skips each index.
    const int32_t paramsCount = pPlugin ? pPlugin->GetProcessor().GetParams().GetCount() : 0;
    bool assigned = false;
    bool failed = false;
    for (const int32_t index : indices)
    {
        // The list may come from another program: an index the plug-in has no parameter for
        // stays unassigned.
        if (index < 0 || index >= paramsCount)
            continue;
        if (!m_Mapping.AssignInTable(*copy, index))
        {
            failed = true;
            break;
        }
        assigned = true;
    }
    // Set only when something was assigned, so a list without a usable index causes no change of
    // the property.
    if (assigned)
        m_pMappingProperty->SetValue(*copy);
    m_pMappingProperty->EndCapture();
    // Shown after EndCapture, so the gesture is not held open while the modal box waits for the
    // user.
    if (failed && m_pWidget)
        GUI::ShowErrorMessageBox(m_pWidget->GetNativeHandle(),
                                 "Could not map all parameters: all controls are already assigned.",
                                 "Incomplete Parameter Mapping");
}

// MIDI routing

void CLoadAudioPluginAction::EditMIDIRouting(bool add, bool input, int32_t port, int32_t channel)
{
    // The slot's index is one end of each connection, so without it there is nothing to route.
    if (!m_pMIDIRoutingProperty || m_SlotIndex == -1)
        return;
    // Unlike the parameter mapping, no empty table is made up here: without a routing table in the
    // property the command does nothing.
    const auto* pTable = Runtime::QueryConstInterfaceAs<MIDI::CMIDIRoutingTable>(&m_pMIDIRoutingProperty->GetValue());
    if (!pTable)
        return;
    MIDI::CMIDIRoutingTable copy(*pTable);
    // An input names the port first and the slot second, an output the other way round; 0 marks
    // the port's side and 1 the slot's. Port 2 into slot 3 on channel 5 is (0, 2, 1, 3, 5), and
    // slot 3 out to port 2 is (1, 3, 0, 2, 0).
    auto connectionOf = [&](int32_t p) {
        return input ? MIDI::CMIDIRoutingTable::MIDIConnection(0, p, 1, m_SlotIndex, channel)
                     : MIDI::CMIDIRoutingTable::MIDIConnection(1, m_SlotIndex, 0, p, 0);
    };
    bool changed = false;
    // Removal hands the port on as given, -1 included. Only adding turns -1 into one connection
    // for each port of the attributes.
    if (!add)
        changed = copy.RemoveConnection(connectionOf(port));
    else if (port >= 0)
        changed = copy.AddConnection(connectionOf(port));
    else
    {
        const size_t ports = input ? m_Attributes.midiInputPorts.size() : m_Attributes.midiOutputPorts.size();
        for (size_t p = 0; p < ports && p <= static_cast<size_t>(INT32_MAX); ++p)
            changed = copy.AddConnection(connectionOf(static_cast<int32_t>(p))) || changed;
    }
    // A connection that already existed, or was not there to remove, leaves no empty gesture
    // behind.
    if (!changed)
        return;
    m_pMIDIRoutingProperty->BeginCapture();
    m_pMIDIRoutingProperty->SetValue(copy);
    m_pMIDIRoutingProperty->EndCapture();
}

void CLoadAudioPluginAction::AddMIDIInput(MIDIInSpec route)
{
    EditMIDIRouting(true, true, route.port, route.channel);
}

void CLoadAudioPluginAction::RemoveMIDIInput(MIDIInSpec route)
{
    EditMIDIRouting(false, true, route.port, route.channel);
}

void CLoadAudioPluginAction::AddMIDIOutput(int port)
{
    EditMIDIRouting(true, false, port, 0);
}

void CLoadAudioPluginAction::RemoveMIDIOutput(int port)
{
    EditMIDIRouting(false, false, port, 0);
}

// Editor, bypass, presets, name, undo tracking and audio routing

void CLoadAudioPluginAction::ToggleEditor()
{
    // The parameter decides when it is linked, even if the window's state differs; the window is
    // asked only without it.
    const bool shown = m_pShowEditorParam ? m_pShowEditorParam->GetValue() != 0.0
                                          : (m_pEditorWindow && m_pEditorWindow->IsCreated());
    ShowHideEditor(!shown, true);
}

void CLoadAudioPluginAction::CenterEditor()
{
    if (!(m_pEditorWindow && m_pEditorWindow->IsCreated()))
        ShowHideEditor(true, true);
    // Opening may have produced no window, for instance for a plug-in without any editor.
    if (!m_pEditorWindow)
        return;
    m_pEditorWindow->Center();
    BringEditorToFront();
}

void CLoadAudioPluginAction::ToggleBypass()
{
    Plugin::IAudioPlugin* pPlugin = GetPluginValue() ? GetPlugin() : nullptr;
    if (!pPlugin)
        return;
    Plugin::IAudioProcessor& processor = pPlugin->GetProcessor();
    // The new state comes from the processor and not from the parameter, so the toggle is right
    // even if the two had drifted apart; the parameter is then set to match.
    const bool bypass = !processor.IsBypassed();
    processor.SetBypass(bypass);
    if (m_pBypassParam)
        m_pBypassParam->SetValue(bypass ? 1.0 : 0.0);
}

std::string CLoadAudioPluginAction::ChoosePresetFile(bool save, const char* pFilter, const char* pDefaultFolder)
{
    std::unique_ptr<GUI::Dialogs::CFileDialog> pDialog;
    if (save)
    {
        pDialog = std::make_unique<GUI::Dialogs::CFileSaveDialog>();
        pDialog->SetTitle("Save Preset File");
        pDialog->SetTreatPackagesAsDirectories(false);
        // The first pattern of the filter, without "*.".
        std::string extension(pFilter ? pFilter : "");
        extension = extension.substr(0, extension.find(';'));
        for (size_t at = extension.find("*."); at != std::string::npos; at = extension.find("*."))
            extension.erase(at, 2);
        if (!extension.empty())
            pDialog->SetDefaultExtension(extension.c_str());
    }
    else
    {
        pDialog = std::make_unique<GUI::Dialogs::CFileOpenDialog>();
        pDialog->SetTitle("Open Preset File");
        // Presets may lie inside a package, so loading can walk into one; saving, set up above,
        // cannot.
        pDialog->SetTreatPackagesAsDirectories(true);
    }
    // The last path is offered only while it still exists. Before the first use, or after the file
    // was moved or deleted, the dialog starts in the plug-in's default folder.
    struct stat info = {};
    if (!m_LastPresetPath.IsEmpty() && ::stat(m_LastPresetPath.GetString(), &info) == 0)
        pDialog->SetInitialFileName(m_LastPresetPath.GetString());
    else
        pDialog->SetInitialDirectory(pDefaultFolder);
    if (pFilter)
        pDialog->SetFileTypes(pFilter, pFilter);
    char* pPath = nullptr;
    if (!pDialog->Run(m_pWidget, &pPath) || !pPath)
    {
        delete[] pPath;
        return {};
    }
    std::string path(pPath);
    delete[] pPath;
    return path;
}

void CLoadAudioPluginAction::LoadPresetFromFile()
{
    Plugin::IAudioPlugin* pPlugin = GetPluginValue() ? GetPlugin() : nullptr;
    if (!pPlugin)
        return;
    // The filter and the default folder come from the plug-in, so the command needs no knowledge
    // of the preset formats.
    System::IFileLoader& loader = pPlugin->GetPresetFileLoader();
    const std::string path = ChoosePresetFile(false, loader.GetFileFilter(), loader.GetDefaultFolder());
    if (path.empty())
        return;
    if (!loader.Load(path.c_str()))
        ReportPresetFileFailure(m_pWidget ? m_pWidget->GetNativeHandle() : nullptr, GetMessageLog(),
                                LastPresetFileError(loader), path.c_str(), false);
    // Remembered after a failed load too, so the next dialog starts at the same file. Saving
    // shares this path.
    m_LastPresetPath = path.c_str();
}

void CLoadAudioPluginAction::SavePresetToFile()
{
    Plugin::IAudioPlugin* pPlugin = GetPluginValue() ? GetPlugin() : nullptr;
    if (!pPlugin)
        return;
    System::IFileSaver& saver = pPlugin->GetPresetFileSaver();
    const std::string path = ChoosePresetFile(true, saver.GetFileFilter(), saver.GetDefaultFolder());
    if (path.empty())
        return;
    if (!saver.Save(path.c_str()))
        ReportPresetFileFailure(m_pWidget ? m_pWidget->GetNativeHandle() : nullptr, GetMessageLog(),
                                LastPresetFileError(saver), path.c_str(), true);
    m_LastPresetPath = path.c_str();
}

void CLoadAudioPluginAction::RenamePlugin()
{
    if (!m_pCustomNameString || !m_pWidget)
        return;
    // The previous rename window is destroyed before a new one is made, so there is at most one at
    // a time.
    m_pRenameWindow.reset();
    auto* pDialog = new DataModel::GUIWidgets::CGUISysStringFineEditDialog(m_pCustomNameString);
    // Owned before it is created, so the early return below leaks nothing.
    m_pRenameWindow.reset(pDialog);
    pDialog->SetEditWidth(120);
    // Stays hidden until it has its position; otherwise it could appear elsewhere first and then
    // jump to the popup point.
    pDialog->SetVisible(false);
    if (!pDialog->CreateIn(m_pWidget))
        return;
    pDialog->SetPosition(m_PopupPoint);
    pDialog->ShowTopMost();
    pDialog->SetVisible(true);
    pDialog->RunModal();
}

void CLoadAudioPluginAction::ToggleTrackUndo()
{
    const bool track = !m_bTrackUndo.load();
    // The flag is stored before the parameter is set, so whoever reacts to the parameter finds the
    // new state; without the parameter the flag alone switches.
    m_bTrackUndo.store(track);
    if (m_pTrackUndoParam)
        SetParamCaptured(m_pTrackUndoParam, track ? 1.0 : 0.0);
}

void CLoadAudioPluginAction::EditAudioIO()
{
    const IAudioPluginPropertyValue* pValue = GetPluginValue();
    Plugin::IAudioPlugin* pPlugin = pValue ? GetPlugin() : nullptr;
    if (!m_pWritableProperty || !pPlugin || !m_pConnectedInputs || !m_pConnectedOutputs)
        return;
    // The window edits this copy, so cancelling it leaves the plug-in's own map untouched.
    DSP::CProcessorIOMap map(pValue->GetIOMap());
    // Each count rounded (value + 0.5, truncated); a value out of range counts as none.
    auto rounded = [](const Objects::IConstCaptureParam& param) {
        // 2.6 becomes 3.1 and counts as 3. The limits are tested before the cast, so an infinite,
        // negative or huge value never reaches it.
        const double value = param.GetValue() + 0.5;
        return std::isfinite(value) && value > 0.0 && value < 65536.0 ? static_cast<int32_t>(value) : 0;
    };
    // The larger count serves both directions: 2 connected inputs and 6 outputs give 6 host
    // channels on each side.
    const int32_t hostChannels = std::max(rounded(*m_pConnectedInputs), rounded(*m_pConnectedOutputs));
    CAudioPluginIOWindow window(map, pPlugin->GetProcessor(), hostChannels, hostChannels);
    const char* pCustom = m_pCustomNameString ? m_pCustomNameString->GetValue() : nullptr;
    const std::string title =
        std::string(pCustom && *pCustom ? pCustom : pValue->GetPluginName().GetString()) + " Audio I/O";
    window.SetTitle(title.c_str());
    // Points to a local object, so it is set for the modal run only and must be null again before
    // this method returns.
    m_pIOWindow = &window;
    const bool accepted = window.ShowModal(m_pWidget);
    m_pIOWindow = nullptr;
    if (!accepted)
        return;
    // The value may have changed during the modal run.
    pValue = GetPluginValue();
    // An accepted but unchanged map would replace the value for nothing, so it ends here.
    if (!pValue || !map.Differs(pValue->GetIOMap()))
        return;
    // The property's value is const and its class is known only by its type id, so the copy is
    // made by writing the value out and reading it into a new object of that class. A failure on
    // the way returns before the property is touched.
    Serialization::CMemDataObject data;
    if (!pValue->Serialize(data))
        return;
    std::unique_ptr<Objects::IDynamicPropertyValue> pNew(static_cast<Objects::IDynamicPropertyValue*>(
        Runtime::CreateObjectByClassId(pValue->GetTypeId(), Runtime::TTypeInfo<Objects::IDynamicPropertyValue>::Id())));
    if (!pNew)
        return;
    ExposeHostObjectsTo(*pNew);
    pNew->DeSerialize(data);
    auto* pNewValue = Runtime::QueryInterfaceAs<IAudioPluginPropertyValue>(pNew.get());
    if (!pNewValue)
        return;
    // Has to follow DeSerialize, which would otherwise put the old map back over the edited one.
    pNewValue->SetIOMap(map);
    m_pWritableProperty->BeginCapture();
    m_pWritableProperty->SetValue(*pNew);
    m_pWritableProperty->EndCapture();
}

} // namespace Vantry::Audio::PluginHost

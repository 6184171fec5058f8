/*
 * Loads a VST3 module, builds one plug-in instance from it and wraps that instance for the host.
 * CreateVST3PluginAdapter opens the module, creates and initialises the component, finds a
 * controller and hands everything to the adapter, whose constructor connects the two halves,
 * passes on the component's state and builds the processor, handler, editor and presets in that
 * order. The destructor undoes this while the module is still loaded. The listing functions open
 * the same module through the same helper but create no instance. References are counted by hand
 * throughout, and a bundle is released after the plug-in objects obtained from it.
 */
#include "Vantry/Audio/VST3Host/CVST3PluginAdapter.h"

#include "Vantry/Audio/PluginHost/PluginBundle.h"
#include "Vantry/Audio/VST3Host/CVST3RunLoop.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <VST3/VST3Streams.h>
#include <VST3/VST3Strings.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace Vantry::Audio::VST3Host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Listed wherever it exists: DefaultVST3Folder tests for the folder, not for the platform.
constexpr const char* kMacFolder = "/Library/Audio/Plug-Ins/VST3";
constexpr const char* kHostName = "Quillon's VST3 Host";

void AppendExistingFolder(Core::CCharString& list, const std::string& folder)
{
    // With an error code, is_directory reports a missing or unreadable folder as false instead of
    // throwing, so such folders are just left out of the list.
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return;
    // The separator goes in front of every folder but the first, so the list neither starts nor
    // ends with ";".
    if (!list.IsEmpty())
        list.Append(";");
    list.Append(folder.c_str());
}

// A text field of a class record, which need not be terminated.
template <std::size_t N>
std::string FieldText(const char8 (&field)[N])
{
    // strnlen stops at N, so a field filled to its last byte is read whole without running past
    // the array.
    return std::string(field, strnlen(field, N));
}

// The category number of a class's sub-categories, each test meaning "begins with".
int CategoryOf(const std::string& subCategories)
{
    // The first match wins, so "Fx" must stay last: it is a prefix of the other "Fx|" entries and
    // would hide them. "Fx|Delay|Stereo" gives 8, "Fx|EQ" falls through to "Fx" and gives 0, and
    // "Spatial" or an empty text matches nothing and gives 14.
    static const struct
    {
        const char* prefix;
        int category;
    } kCategories[] = {
        {"Fx|Analyzer", 3}, {"Fx|Dynamics", 4}, {"Fx|Filter", 6}, {"Fx|Distortion", 7}, {"Fx|Delay", 8},
        {"Fx|Reverb", 9}, {"Fx|Modulation", 10}, {"Instrument", 1}, {"Fx|Generator", 12}, {"Fx", 0},
    };
    for (const auto& entry : kCategories)
        if (subCategories.rfind(entry.prefix, 0) == 0)
            return entry.category;
    return 14;
}

// Gives back one reference and clears the caller's pointer, so a second call on the same pointer
// does nothing.
template <typename T>
void ReleaseObject(T*& pObject)
{
    if (pObject != nullptr)
        pObject->release();
    pObject = nullptr;
}

// The interface the object answers, one reference for the caller; null when none.
template <typename T>
T* QueryObject(FUnknown* pObject)
{
    if (pObject == nullptr)
        return nullptr;
    void* pAnswer = nullptr;
    if (pObject->queryInterface(T::iid, &pAnswer) != kResultOk)
        return nullptr;
    return static_cast<T*>(pAnswer);
}

// Loads the module, runs its entry on first use (the layout's one: "bundleEntry" with the
// bundle for a Contents/MacOS bundle, "ModuleEntry" with the module handle otherwise) and
// gets its factory. False with nothing held on any failure.
bool OpenModule(const char* pPath, CFBundleRef& bundle, IPluginFactory*& pFactory)
{
    // Both outputs are cleared first and set again only at the very end, so a caller can rely on
    // them being null after any false return.
    bundle = nullptr;
    pFactory = nullptr;
    if (pPath == nullptr)
        return false;
    bool firstUse = false;
    CFBundleRef loaded = PluginHost::LoadBundle(pPath, &firstUse);
    if (loaded == nullptr)
        return false;
    if (firstUse)
    {
        std::error_code error;
        const bool macLayout = std::filesystem::is_directory(std::string(pPath) + "/Contents/MacOS", error);
        // A module that exports no entry function counts as entered; only an entry that runs and
        // returns false stops the loading.
        bool entered = true;
        if (macLayout)
        {
            if (auto entry = reinterpret_cast<BundleEntryFunc>(PluginHost::GetBundleFunction(loaded, "bundleEntry")))
                entered = entry(loaded);
        }
        else if (auto entry = reinterpret_cast<ModuleEntryFunc>(PluginHost::GetBundleFunction(loaded, "ModuleEntry")))
        {
            entered = entry(PluginHost::GetBundleModuleHandle(loaded));
        }
        if (!entered)
        {
            PluginHost::ReleaseCFObject(loaded);
            return false;
        }
    }
    // The factory is asked for on every open, not just on first use, so each successful call gives
    // the caller one factory reference and one bundle reference to release.
    auto getFactory = reinterpret_cast<GetFactoryProc>(PluginHost::GetBundleFunction(loaded, "GetPluginFactory"));
    IPluginFactory* pMade = getFactory != nullptr ? getFactory() : nullptr;
    if (pMade == nullptr)
    {
        PluginHost::ReleaseCFObject(loaded);
        return false;
    }
    bundle = loaded;
    pFactory = pMade;
    return true;
}

// The name, vendor, version and category of the class; the factory's vendor when the class
// has none.
void DescribeClass(IPluginFactory* pFactory, const FUID& classId, DSP::CFilterProductInfo& info)
{
    // The richer class record is tried first. The flag stays false when the factory lacks
    // IPluginFactory2 or when none of its records carries the id, and the plain record is then
    // searched for the name alone.
    bool described = false;
    if (auto* pFactory2 = QueryObject<IPluginFactory2>(pFactory))
    {
        const int32 count = pFactory2->countClasses();
        for (int32 i = 0; i < count && !described; ++i)
        {
            PClassInfo2 classInfo{};
            // A record that cannot be read is skipped, not taken as the end of the list.
            if (pFactory2->getClassInfo2(i, &classInfo) != kResultOk || FUID::fromTUID(classInfo.cid) != classId)
                continue;
            described = true;
            info.SetName(FieldText(classInfo.name).c_str());
            info.SetManufacturer(FieldText(classInfo.vendor).c_str());
            info.SetLegalNotice(FieldText(classInfo.vendor).c_str());
            info.SetVersion(FieldText(classInfo.version).c_str());
            info.SetCategory(CategoryOf(FieldText(classInfo.subCategories)));
        }
        pFactory2->release();
    }
    if (!described)
    {
        const int32 count = pFactory->countClasses();
        for (int32 i = 0; i < count; ++i)
        {
            PClassInfo classInfo{};
            if (pFactory->getClassInfo(i, &classInfo) == kResultOk && FUID::fromTUID(classInfo.cid) == classId)
            {
                info.SetName(FieldText(classInfo.name).c_str());
                break;
            }
        }
    }
    // Reached with an empty manufacturer in two cases: the plain record was used, which has no
    // vendor, or the class left its own vendor field blank.
    if (info.GetManufacturer()[0] == '\0')
    {
        PFactoryInfo factoryInfo{};
        if (pFactory->getFactoryInfo(&factoryInfo) == kResultOk)
        {
            info.SetManufacturer(FieldText(factoryInfo.vendor).c_str());
            info.SetLegalNotice(FieldText(factoryInfo.vendor).c_str());
        }
    }
}

IEditController* CreateController(IPluginFactory* pFactory, const TUID classId)
{
    void* pObject = nullptr;
    if (pFactory->createInstance(classId, IEditController::iid, &pObject) != kResultOk)
        return nullptr;
    return static_cast<IEditController*>(pObject);
}

// The component's controller: the component itself, the class it names, else the first
// controller class of the factory that can be made (none other is made).
IEditController* FindController(IPluginFactory* pFactory, IComponent* pComponent, bool& isComponent)
{
    isComponent = false;
    if (auto* pSelf = QueryObject<IEditController>(pComponent))
    {
        isComponent = true;
        return pSelf;
    }
    // Naming a controller class is not enough: if the factory cannot create it, the search goes on
    // to the factory's own list.
    TUID controllerClass{};
    if (pComponent->getControllerClassId(controllerClass) == kResultOk)
    {
        if (IEditController* pController = CreateController(pFactory, controllerClass))
            return pController;
    }
    const int32 count = pFactory->countClasses();
    for (int32 i = 0; i < count; ++i)
    {
        PClassInfo classInfo{};
        if (pFactory->getClassInfo(i, &classInfo) != kResultOk
            || FieldText(classInfo.category) != kVstComponentControllerClass)
            continue;
        // A class that fails to create is passed over. The result carries one reference for the
        // caller, as it does in the other two cases.
        if (IEditController* pController = CreateController(pFactory, classInfo.cid))
            return pController;
    }
    return nullptr;
}

// Disconnects (connect false) or connects the controller's and the component's connection
// points, both ways, when both have one.
void LinkConnectionPoints(IComponent* pComponent, IEditController* pController, bool connect)
{
    auto* pControllerPoint = QueryObject<IConnectionPoint>(pController);
    auto* pComponentPoint = QueryObject<IConnectionPoint>(pComponent);
    // Linking needs both ends, so if either object has no connection point neither side is called.
    // The queried references are dropped below in every case, as they are needed only for the
    // calls.
    if (pControllerPoint != nullptr && pComponentPoint != nullptr)
    {
        if (connect)
        {
            pControllerPoint->connect(pComponentPoint);
            pComponentPoint->connect(pControllerPoint);
        }
        else
        {
            pControllerPoint->disconnect(pComponentPoint);
            pComponentPoint->disconnect(pControllerPoint);
        }
    }
    ReleaseObject(pControllerPoint);
    ReleaseObject(pComponentPoint);
}

} // namespace

Core::CCharString DefaultVST3Folder()
{
    Core::CCharString list;
    // The variable is taken as it stands, with no check that the folder exists, and it replaces
    // the standard folders altogether. Set but empty, it gives an empty list.
    if (const char* pOverride = std::getenv("VANTRY_VST3_PLUGIN_PATH"))
    {
        list = pOverride;
        return list;
    }
    // With HOME at /home/me and only ~/.vst3 and /usr/lib/vst3 present, the result is
    // "/home/me/.vst3;/usr/lib/vst3".
    if (const char* pHome = std::getenv("HOME"); pHome != nullptr && *pHome != '\0')
        AppendExistingFolder(list, std::string(pHome) + "/.vst3");
    for (const char* pFolder : {"/usr/local/lib/vst3", "/usr/lib/vst3", kMacFolder})
        AppendExistingFolder(list, pFolder);
    return list;
}

const char* VST3FileExtension()
{
    return "vst3";
}

tresult CVST3HostApplication::queryInterface(const TUID interfaceId, void** obj)
{
    // The run loop is one shared object outside this class, so a plug-in asking its host context
    // for it gets an interface of that object and not of this one. Other ids, and a null obj, go
    // to the base class.
    if (obj != nullptr && iidEqual(interfaceId, Linux::IRunLoop::iid))
        return CVST3RunLoop::Get().queryInterface(interfaceId, obj);
    return HostApplication::queryInterface(interfaceId, obj);
}

tresult CVST3HostApplication::getName(String128 name)
{
    StringConvert::toString128(kHostName, name);
    return kResultOk;
}

// --- CVST3Preset

CVST3Preset::CVST3Preset(int32 paramId, double value, IEditController* pController, IComponentHandler* pHandler,
    const char* pName)
    : m_ParamId(paramId)
    , m_Value(value)
    , m_pController(pController)
    , m_pHandler(pHandler)
    , m_Name(pName)
{
}

// Copies share the borrowed controller and handler pointers without adding references, so no copy
// may be applied after the adapter that built it is gone.
CVST3Preset::CVST3Preset(const CVST3Preset& other)
    : m_ParamId(other.m_ParamId)
    , m_Value(other.m_Value)
    , m_pController(other.m_pController)
    , m_pHandler(other.m_pHandler)
    , m_Name(other.m_Name)
{
}

CVST3Preset& CVST3Preset::operator=(const CVST3Preset& other)
{
    m_ParamId = other.m_ParamId;
    m_Value = other.m_Value;
    m_pController = other.m_pController;
    m_pHandler = other.m_pHandler;
    m_Name = other.m_Name;
    return *this;
}

CVST3Preset::~CVST3Preset() = default;

bool CVST3Preset::Apply()
{
    // A default-constructed preset has the id -1 and ends here. The test must come before the
    // cast, since ParamID is unsigned and -1 would become a huge valid-looking id.
    if (m_ParamId < 0)
        return false;
    const auto id = static_cast<ParamID>(m_ParamId);
    // The controller is set first so that it already shows the new program when the handler, which
    // was built on the processor's parameters, is told of the edit.
    if (m_pController != nullptr)
        m_pController->setParamNormalized(id, m_Value);
    if (m_pHandler != nullptr)
        m_pHandler->performEdit(id, m_Value);
    return true;
}

bool CVST3Preset::Load(const char*)
{
    return Apply();
}

// --- CVST3ShellIterator

CVST3PluginAdapter::CVST3ShellIterator::CVST3ShellIterator(const char* pPath) : m_Path(pPath) {}

CVST3PluginAdapter::CVST3ShellIterator::~CVST3ShellIterator()
{
    // Inside a destructor a virtual call reaches this class's own Close, so an override in a
    // derived class does not run from here.
    Close();
}

void CVST3PluginAdapter::CVST3ShellIterator::Close()
{
    // The factory's code lives in the module, so it must be released before the bundle. Afterwards
    // the iterator reads as done, and First can open the module again.
    ReleaseObject(m_pFactory);
    PluginHost::ReleaseCFObject(m_Bundle);
    m_Bundle = nullptr;
    m_Index = -1;
}

void CVST3PluginAdapter::CVST3ShellIterator::First()
{
    // Next searches from m_Index + 1, so -1 makes it start at class 0. If the module cannot be
    // opened the index stays -1 and IsDone is true at once.
    m_Index = -1;
    if (m_Bundle == nullptr && !OpenModule(m_Path.GetString(), m_Bundle, m_pFactory))
        return;
    Next();
}

void CVST3PluginAdapter::CVST3ShellIterator::Next()
{
    if (m_pFactory == nullptr)
    {
        m_Index = -1;
        return;
    }
    // Classes of other categories are skipped. With controller, effect, controller, effect, First
    // stops at 1, Next at 3, and the following Next sets -1. As -1 is also the starting position,
    // one more Next would begin again at 1, so callers test IsDone before each step.
    const int32 count = m_pFactory->countClasses();
    for (int32 i = m_Index + 1; i < count; ++i)
    {
        PClassInfo info{};
        if (m_pFactory->getClassInfo(i, &info) == kResultOk && FieldText(info.category) == kVstAudioEffectClass)
        {
            m_Index = i;
            m_Info = info;
            return;
        }
    }
    m_Index = -1;
}

// --- CVST3PluginAdapter

CVST3PluginAdapter::CVST3PluginAdapter(IComponent* pComponent, IAudioProcessor* pProcessor,
    IEditController* pController, bool controllerIsComponent, CVST3HostApplication* pHostApplication,
    const FUID& classId, CFBundleRef bundle, const DSP::IConstFilterProductInfo& productInfo)
    : m_Bundle(bundle)
    , m_pComponent(pComponent)
    , m_pController(pController)
    , m_ControllerIsComponent(controllerIsComponent)
    , m_pHostApplication(pHostApplication)
    , m_ClassId(classId)
    , m_PresetFile(pComponent, pController, classId)
{
    // The adapter's own references, matched by the releases in the destructor. The creating
    // function still holds its own and drops them after construction.
    m_pComponent->addRef();
    if (m_pController != nullptr)
    {
        m_pController->addRef();
        // The two are connected before any state is passed, so messages they send each other while
        // the controller takes the state have somewhere to go.
        LinkConnectionPoints(m_pComponent, m_pController, true);
        auto* pState = new MemoryStream();
        // Writing the state leaves the stream at its end; without the seek back to 0 the
        // controller would read nothing.
        if (m_pComponent->getState(pState) == kResultOk && pState->seek(0, IBStream::kIBSeekSet, nullptr) == kResultOk)
            m_pController->setComponentState(pState);
        pState->release();
    }
    // Must exist before the handler, which is built on this object's parameter adapter.
    m_pProcessor = std::make_unique<CVST3AudioProcessor>(pProcessor, m_pComponent, m_pController);
    m_ProductInfo.CopyFrom(productInfo);
    if (m_pController != nullptr)
    {
        m_pHandler = new CVST3ComponentHandler(&m_pProcessor->GetParamsAdapter());
        m_pController->setComponentHandler(m_pHandler);
        if (auto* pController2 = QueryObject<IEditController2>(m_pController))
        {
            pController2->setKnobMode(kLinearMode);
            pController2->release();
        }
        // The view is made once here to learn whether it supports this platform's window type. If
        // there is no view or no support, m_pEditor stays null and GetEditor returns null. The
        // reference from createView is given back either way.
        if (IPlugView* pView = m_pController->createView("editor"))
        {
            if (pView->isPlatformTypeSupported(Plugin::CHostedEditorParent::PlatformType()) == kResultTrue)
                m_pEditor = new CVST3EditorAdapter(pView);
            pView->release();
        }
    }
    // Comes last because each preset copies the m_pController and m_pHandler pointers as they are
    // now.
    BuildPresets();
}

// Turns the root unit's program list into presets. It needs a program-change parameter, unit
// information and a non-empty list; when one of them is missing the collection is left as it was,
// empty after construction.
void CVST3PluginAdapter::BuildPresets()
{
    if (m_pController == nullptr)
        return;
    // The first program-change parameter of the root unit, at whatever index.
    int32 paramId = -1;
    const int32 parameterCount = m_pController->getParameterCount();
    for (int32 i = 0; i < parameterCount && paramId < 0; ++i)
    {
        ParameterInfo info{};
        if (m_pController->getParameterInfo(i, info) == kResultOk && (info.flags & ParameterInfo::kIsProgramChange) != 0
            && info.unitId == kRootUnitId)
            paramId = static_cast<int32>(info.id);
    }
    if (paramId < 0)
        return;
    auto* pUnitInfo = QueryObject<IUnitInfo>(m_pController);
    if (pUnitInfo == nullptr)
        return;
    // Stays at kNoProgramListId when the root unit is not reported or has no list, and the search
    // through the lists is then skipped.
    ProgramListID listId = kNoProgramListId;
    const int32 unitCount = pUnitInfo->getUnitCount();
    for (int32 i = 0; i < unitCount; ++i)
    {
        UnitInfo unit{};
        if (pUnitInfo->getUnitInfo(i, unit) == kResultOk && unit.id == kRootUnitId)
        {
            listId = unit.programListId;
            break;
        }
    }
    ProgramListInfo list{};
    bool listFound = false;
    if (listId != kNoProgramListId)
    {
        const int32 listCount = pUnitInfo->getProgramListCount();
        for (int32 i = 0; i < listCount && !listFound; ++i)
            listFound = pUnitInfo->getProgramListInfo(i, list) == kResultOk && list.id == listId;
    }
    if (listFound && list.programCount > 0)
    {
        m_Presets.GetVector().SetSize(list.programCount, true);
        for (int32 p = 0; p < list.programCount; ++p)
        {
            String128 name{};
            // Zeroed for each program, so a name the plug-in does not fill in comes out empty and
            // not as the previous program's name.
            pUnitInfo->getProgramName(listId, p, name);
            // Spreads the programs evenly over the normalised range 0 to 1: five programs get 0,
            // 0.25, 0.5, 0.75 and 1. A single program gets 0, which also avoids dividing by zero.
            const double value = list.programCount >= 2 ? static_cast<double>(p) / (list.programCount - 1) : 0.0;
            m_Presets.GetVector()[p] = CVST3Preset(paramId, value, m_pController, m_pHandler,
                StringConvert::toUTF8(name).c_str());
        }
    }
    pUnitInfo->release();
}

CVST3PluginAdapter::~CVST3PluginAdapter()
{
    // The links are cut while both objects are alive and initialised, before anything is
    // terminated.
    if (m_pController != nullptr)
        LinkConnectionPoints(m_pComponent, m_pController, false);
    // The host-side helpers let go of the plug-in before it is terminated: preset files,
    // processor, editor and handler each drop their side here, though the objects themselves live
    // a little longer.
    m_PresetFile.Detach();
    m_pProcessor->ReleasePlugin();
    if (m_pEditor != nullptr)
        m_pEditor->DetachView();
    if (m_pHandler != nullptr)
        m_pHandler->DetachParams();
    if (m_pController != nullptr)
    {
        // A component that is its own controller is terminated once, as the component.
        if (!m_ControllerIsComponent)
            m_pController->terminate();
        m_pController->release();
    }
    // Runs after the controller's part, and also ends a controller that is the same object. The
    // release that follows must precede the bundle's, since the component's code is in that
    // module.
    m_pComponent->terminate();
    m_pComponent->release();
    PluginHost::ReleaseCFObject(m_Bundle);
    // The handler and the editor are host objects, so they can outlive the bundle. The adapter
    // gives up its reference and the object lasts as long as someone else still holds one.
    ReleaseObject(m_pHandler);
    ReleaseObject(m_pEditor);
    m_pProcessor.reset();
    // Last, because initialize handed the plug-in a plain pointer to this object and it must stay
    // valid until the plug-in is gone.
    m_pHostApplication.reset();
}

bool CVST3PluginAdapter::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool written = stream.WriteInt32("version", 1);
    // The write stands to the left of && so that it runs even when an earlier one failed; the
    // result remembers any failure while the later entries are still written.
    written = stream.WriteBool("bypassed", m_pProcessor->IsBypassed()) && written;
    auto* pState = new MemoryStream();
    if (m_pComponent->getState(pState) == kResultOk)
        written = stream.WriteData("chunk", pState->getData(), static_cast<std::size_t>(pState->getSize())) && written;
    else
        written = false;
    pState->release();
    if (m_pController != nullptr)
    {
        auto* pControllerState = new MemoryStream();
        // A controller that gives no state is simply left out, but a state that was obtained and
        // could not be written does make the result false.
        if (m_pController->getState(pControllerState) == kResultOk)
            written = stream.WriteData("controllerChunk", pControllerState->getData(),
                          static_cast<std::size_t>(pControllerState->getSize()))
                && written;
        pControllerState->release();
    }
    return written;
}

bool CVST3PluginAdapter::DeSerialize(Serialization::IReadDataStream& stream)
{
    std::int32_t version = 0;
    const bool versionFound = stream.ReadInt32("version", version);
    // Starts from the current setting, which is kept when the stream has no "bypassed" entry.
    bool bypassed = m_pProcessor->IsBypassed();
    const bool bypassedFound = stream.ReadBool("bypassed", bypassed);
    if (bypassedFound)
        m_pProcessor->SetBypass(bypassed);

    // The buffer comes back through the pointer and belongs to this function, which frees it with
    // delete[]; that is harmless when it is still null.
    unsigned char* pChunk = nullptr;
    std::size_t size = 0;
    const bool chunkFound = stream.ReadData("chunk", pChunk, size);
    if (chunkFound && pChunk != nullptr && size > 0)
    {
        auto* pState = new MemoryStream(static_cast<const void*>(pChunk), static_cast<int64>(size));
        m_pComponent->setState(pState);
        // setState has moved the position, so the same stream is rewound before the controller
        // reads the component's state from it.
        if (m_pController != nullptr && pState->seek(0, IBStream::kIBSeekSet, nullptr) == kResultOk)
            m_pController->setComponentState(pState);
        pState->release();
    }
    // Freed only after the stream built on it has been released.
    delete[] pChunk;

    // The controller's own state comes second, so that it is applied on top of what the controller
    // derived from the component's state.
    if (m_pController != nullptr)
    {
        unsigned char* pControllerChunk = nullptr;
        std::size_t controllerSize = 0;
        if (stream.ReadData("controllerChunk", pControllerChunk, controllerSize) && pControllerChunk != nullptr
            && controllerSize > 0)
        {
            auto* pState = new MemoryStream(static_cast<const void*>(pControllerChunk), static_cast<int64>(controllerSize));
            m_pController->setState(pState);
            pState->release();
        }
        delete[] pControllerChunk;
    }
    // Only the presence of the entries counts, so an empty "chunk" passes although nothing was
    // applied. A false result does not undo anything: entries that were found have already taken
    // effect.
    if (versionFound && bypassedFound && chunkFound)
        return true;
    return stream.IsIncremental();
}

// --- Module functions

CVST3PluginAdapter* CreateVST3PluginAdapter(const char* pPath, const FUID& classId)
{
    CFBundleRef bundle = nullptr;
    IPluginFactory* pFactory = nullptr;
    if (!OpenModule(pPath, bundle, pFactory))
        return nullptr;
    // Common exit for failures: releases up to two objects in the order given, then the factory,
    // and the bundle last because the code of the others is in it. It returns null so that callers
    // can return its result directly.
    auto fail = [&](FUnknown* pFirst, FUnknown* pSecond)
    {
        if (pFirst != nullptr)
            pFirst->release();
        if (pSecond != nullptr)
            pSecond->release();
        pFactory->release();
        PluginHost::ReleaseCFObject(bundle);
        return nullptr;
    };

    TUID cid;
    classId.toTUID(cid);
    void* pObject = nullptr;
    if (pFactory->createInstance(cid, IComponent::iid, &pObject) != kResultOk || pObject == nullptr)
        return fail(nullptr, nullptr);
    auto* pComponent = static_cast<IComponent*>(pObject);
    // Checked before initialize, so a component that cannot process audio is given up without
    // having been started and needs no terminate.
    auto* pProcessor = QueryObject<IAudioProcessor>(pComponent);
    if (pProcessor == nullptr)
        return fail(pComponent, nullptr);

    DSP::CFilterProductInfo info;
    DescribeClass(pFactory, classId, info);

    // Held by a local until the adapter takes it. On a failed initialize it is destroyed when the
    // function returns, after the component that was given its address has been released.
    auto pHostApplication = std::make_unique<CVST3HostApplication>();
    if (pComponent->initialize(pHostApplication.get()) != kResultOk)
    {
        pComponent->terminate();
        return fail(pProcessor, pComponent);
    }
    bool controllerIsComponent = false;
    IEditController* pController = FindController(pFactory, pComponent, controllerIsComponent);
    // A component that is its own controller is already initialised.
    if (pController != nullptr && !controllerIsComponent)
        pController->initialize(pHostApplication.get());

    // The host application and the bundle's reference pass to the adapter here, so from this point
    // only the references obtained in this function remain to be dropped.
    auto* pAdapter = new CVST3PluginAdapter(pComponent, pProcessor, pController, controllerIsComponent,
        pHostApplication.release(), classId, bundle, info);
    if (pController != nullptr)
        pController->release();
    pProcessor->release();
    pComponent->release();
    // The factory is not needed once the objects exist; the adapter's hold on the bundle keeps
    // their code loaded.
    pFactory->release();
    return pAdapter;
}

// Each name and id is copied out during the loop, because the iterator closes the module when it
// goes out of scope. If the module does not open, the loop body never runs.
std::vector<VST3ClassEntry> ListAudioModuleClasses(const char* pPath)
{
    std::vector<VST3ClassEntry> classes;
    CVST3PluginAdapter::CVST3ShellIterator iterator(pPath);
    for (iterator.First(); !iterator.IsDone(); iterator.Next())
        classes.push_back({iterator.GetCurrentClassId(), Core::CCharString(FieldText(iterator.GetCurrentInfo().name).c_str())});
    return classes;
}

// Opening the module runs its entry function on first use, so this is more than a look at the
// file. A path that cannot be opened gives false, the same answer as a class that is not listed.
bool ModuleHasClass(const char* pPath, const FUID& classId)
{
    CFBundleRef bundle = nullptr;
    IPluginFactory* pFactory = nullptr;
    if (!OpenModule(pPath, bundle, pFactory))
        return false;
    bool found = false;
    const int32 count = pFactory->countClasses();
    for (int32 i = 0; i < count && !found; ++i)
    {
        PClassInfo info{};
        found = pFactory->getClassInfo(i, &info) == kResultOk && FUID::fromTUID(info.cid) == classId;
    }
    pFactory->release();
    PluginHost::ReleaseCFObject(bundle);
    return found;
}

} // namespace Vantry::Audio::VST3Host

// The VST3 test module: a factory whose classes, parameters, views and failures the tests set
// through the control functions of TestVST3Control.h, and objects that record every call they
// get.

#include "TestVST3Control.h"

#include <CoreGraphics/CGGeometry.h>
#include <VST3/VST3Interfaces.h>
#include <VST3/VST3Strings.h>
#include <objc/message.h>
#include <objc/runtime.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define TESTVST3_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

struct SClass
{
    FUID cid;
    int32 kind = kTestVST3Component;
    std::string category;
    std::string name;
    std::string subCategories;
    std::string vendor;
    std::string version;
    bool hasControllerClassId = false;
    FUID controllerClassId;
};

struct SParameter
{
    ParamID id = 0;
    std::string title;
    std::string shortTitle;
    std::string units;
    int32 stepCount = 0;
    double defaultValue = 0.0;
    int32 unitId = 0;
    int32 flags = 0;
};

class CTestObject;
class CTestView;

struct SModule
{
    std::mutex lock; // guards the record
    std::vector<std::string> calls;
    std::string callsText;

    std::string vendor;
    std::string url;
    std::string email;
    int32 factoryFlags = 0;
    bool factory2 = true;
    std::vector<SClass> classes;
    std::vector<SParameter> parameters;
    uint32 failures = 0;
    int32 failingParameterInfo = -1;
    std::atomic<bool> editInsideSet{false};
    bool hasView = false;
    TestVST3ViewConfig view{};

    // Guards the objects' component handlers and the lists below.
    std::mutex objectsLock;
    // The controller last given a component handler.
    CTestObject* handlerHolder = nullptr;
    // The views alive, in the order they were made.
    std::vector<CTestView*> views;
    std::thread editThread;

    std::atomic<int32> entries{0};
    std::atomic<int32> exits{0};
    std::atomic<void*> entryArgument{nullptr};
    std::atomic<int32> live{0};
};

SModule& Module()
{
    static SModule* module = new SModule; // outlives objects released at exit
    return *module;
}

void Record(const std::string& call)
{
    SModule& module = Module();
    std::lock_guard<std::mutex> guard(module.lock);
    module.calls.push_back(call);
}

bool Fails(uint32 failure)
{
    return (Module().failures & failure) != 0;
}

void CopyText(char8* to, size_t size, const std::string& text)
{
    std::snprintf(to, size, "%s", text.c_str());
}

const char* InterfaceName(const TUID id)
{
    struct SName
    {
        const InterfaceId& id;
        const char* name;
    };
    static const SName kNames[] = {
        {FUnknown::iid, "FUnknown"},
        {IPluginBase::iid, "IPluginBase"},
        {IPluginFactory::iid, "IPluginFactory"},
        {IPluginFactory2::iid, "IPluginFactory2"},
        {IComponent::iid, "IComponent"},
        {IAudioProcessor::iid, "IAudioProcessor"},
        {IEditController::iid, "IEditController"},
        {IEditController2::iid, "IEditController2"},
        {IConnectionPoint::iid, "IConnectionPoint"},
        {IUnitInfo::iid, "IUnitInfo"},
        {IMidiMapping::iid, "IMidiMapping"},
        {IPlugView::iid, "IPlugView"},
        {IBStream::iid, "IBStream"},
    };
    for (const SName& name : kNames)
    {
        if (iidEqual(id, name.id))
            return name.name;
    }
    return "unknown";
}

// Bytes as text, anything not printable as \xNN.
std::string Printable(const std::string& bytes)
{
    std::string text;
    for (unsigned char c : bytes)
    {
        if (c >= 0x20 && c < 0x7F && c != '\\')
        {
            text += static_cast<char>(c);
        }
        else
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

std::string ReadAll(IBStream* stream)
{
    std::string bytes;
    char buffer[256];
    int32 count = 0;
    while (stream->read(buffer, sizeof(buffer), &count) == kResultOk && count > 0)
        bytes.append(buffer, static_cast<size_t>(count));
    return bytes;
}

template <typename R = void, typename... A>
R Send(void* receiver, const char* selector, A... args)
{
    return reinterpret_cast<R (*)(id, SEL, A...)>(objc_msgSend)(static_cast<id>(receiver), sel_registerName(selector),
                                                                 args...);
}

// A controller's editor view, as TestVST3SetView configured it when it was made. Once attached
// to an "NSView" parent it shows as a subview of its size there.
class CTestView : public IPlugView
{
public:
    explicit CTestView(const TestVST3ViewConfig& config) : m_config(config), m_size(config.sizeBefore)
    {
        SModule& module = Module();
        ++module.live;
        std::lock_guard<std::mutex> guard(module.objectsLock);
        module.views.push_back(this);
    }

    virtual ~CTestView()
    {
        {
            SModule& module = Module();
            std::lock_guard<std::mutex> guard(module.objectsLock);
            std::erase(module.views, this);
        }
        RemoveSubview();
        if (m_frame != nullptr)
            m_frame->release();
        Record("view.destroy");
        --Module().live;
    }

    CTestView(const CTestView&) = delete;
    CTestView& operator=(const CTestView&) = delete;

    // The frame with one reference for the caller, or null.
    IPlugFrame* Frame()
    {
        std::lock_guard<std::mutex> guard(Module().objectsLock);
        if (m_frame != nullptr)
            m_frame->addRef();
        return m_frame;
    }

    tresult queryInterface(const TUID interfaceId, void** obj) override
    {
        Record(std::string("view.queryInterface ") + InterfaceName(interfaceId));
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        if (!iidEqual(interfaceId, FUnknown::iid) && !iidEqual(interfaceId, IPlugView::iid))
            return kNoInterface;
        addRef();
        *obj = static_cast<IPlugView*>(this);
        return kResultOk;
    }

    uint32 addRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

    uint32 release() override
    {
        const uint32 count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            delete this;
        return count;
    }

    tresult isPlatformTypeSupported(FIDString type) override
    {
        Record("view.isPlatformTypeSupported " + std::string(type != nullptr ? type : "null"));
        return (m_config.platformTypes & TypeBit(type)) != 0 ? kResultTrue : kResultFalse;
    }

    tresult attached(void* parent, FIDString type) override
    {
        Record("view.attached " + std::string(type != nullptr ? type : "null"));
        if (m_attached || parent == nullptr || m_config.failAttached != 0 ||
            (m_config.platformTypes & TypeBit(type)) == 0)
            return kResultFalse;
        m_attached = true;
        m_size = m_config.sizeAttached;
        if (TypeBit(type) == kTestVST3ViewNSView)
        {
            m_subview = Send<void*>(Send<void*>(objc_getClass("NSView"), "alloc"), "initWithFrame:",
                                    CGRectMake(0, 0, m_size.getWidth(), m_size.getHeight()));
            Send(parent, "addSubview:", m_subview);
        }
        return kResultOk;
    }

    // A view that is not attached answers kResultFalse and records it.
    tresult removed() override
    {
        Record(m_attached ? "view.removed" : "view.removed unattached");
        if (!m_attached)
            return kResultFalse;
        RemoveSubview();
        m_attached = false;
        m_size = m_config.sizeBefore;
        return kResultOk;
    }

    tresult onWheel(float) override { return Unused("onWheel"); }
    tresult onKeyDown(char16, int16, int16) override { return Unused("onKeyDown"); }
    tresult onKeyUp(char16, int16, int16) override { return Unused("onKeyUp"); }

    tresult getSize(ViewRect* size) override
    {
        Record("view.getSize");
        if (size == nullptr)
            return kInvalidArgument;
        if (m_config.failGetSize != 0)
            return kResultFalse;
        *size = m_size;
        return kResultOk;
    }

    tresult onSize(ViewRect* newSize) override
    {
        Record("view.onSize");
        if (newSize == nullptr)
            return kInvalidArgument;
        m_size = *newSize;
        return kResultOk;
    }

    tresult onFocus(TBool) override { return Unused("onFocus"); }

    // Keeps one reference on the frame.
    tresult setFrame(IPlugFrame* frame) override
    {
        Record(frame != nullptr ? "view.setFrame" : "view.setFrame null");
        if (frame != nullptr)
            frame->addRef();
        IPlugFrame* old = nullptr;
        {
            std::lock_guard<std::mutex> guard(Module().objectsLock);
            old = m_frame;
            m_frame = frame;
        }
        if (old != nullptr)
            old->release();
        return kResultOk;
    }

    tresult canResize() override { return Unused("canResize"); }
    tresult checkSizeConstraint(ViewRect*) override { return Unused("checkSizeConstraint"); }

private:
    static int32 TypeBit(FIDString type)
    {
        if (type != nullptr && std::strcmp(type, kPlatformTypeNSView) == 0)
            return kTestVST3ViewNSView;
        if (type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0)
            return kTestVST3ViewX11;
        return 0;
    }

    static tresult Unused(const char* method)
    {
        Record(std::string("view.") + method);
        return kResultFalse;
    }

    void RemoveSubview()
    {
        if (m_subview == nullptr)
            return;
        Send(m_subview, "removeFromSuperview");
        Send(m_subview, "release");
        m_subview = nullptr;
    }

    std::atomic<uint32> m_refCount{1};
    TestVST3ViewConfig m_config;
    ViewRect m_size;
    bool m_attached = false;
    void* m_subview = nullptr;
    IPlugFrame* m_frame = nullptr;
};

// A component, a controller or both, as its class says.
class CTestObject : public IComponent,
                    public IAudioProcessor,
                    public IEditController,
                    public IEditController2,
                    public IConnectionPoint
{
public:
    explicit CTestObject(const SClass& cls)
        : m_class(cls), m_label(cls.name), m_state(cls.name + " state"), m_values(Module().parameters.size())
    {
        for (size_t i = 0; i < m_values.size(); ++i)
            m_values[i].store(Module().parameters[i].defaultValue);
        ++Module().live;
    }

    virtual ~CTestObject()
    {
        ReleaseHeld();
        Record(m_label + ".destroy");
        --Module().live;
    }

    CTestObject(const CTestObject&) = delete;
    CTestObject& operator=(const CTestObject&) = delete;

    bool IsComponent() const { return m_class.kind != kTestVST3Controller; }
    bool IsController() const { return m_class.kind != kTestVST3Component; }

    // FUnknown
    tresult queryInterface(const TUID interfaceId, void** obj) override
    {
        Record(m_label + ".queryInterface " + InterfaceName(interfaceId));
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        if (iidEqual(interfaceId, FUnknown::iid) || iidEqual(interfaceId, IPluginBase::iid))
            *obj = IsComponent() ? static_cast<FUnknown*>(static_cast<IComponent*>(this))
                                 : static_cast<FUnknown*>(static_cast<IEditController*>(this));
        else if (iidEqual(interfaceId, IComponent::iid) && IsComponent())
            *obj = static_cast<IComponent*>(this);
        else if (iidEqual(interfaceId, IAudioProcessor::iid) && IsComponent() && !Fails(kTestVST3NoProcessor))
            *obj = static_cast<IAudioProcessor*>(this);
        else if (iidEqual(interfaceId, IEditController::iid) && IsController())
            *obj = static_cast<IEditController*>(this);
        else if (iidEqual(interfaceId, IEditController2::iid) && IsController())
            *obj = static_cast<IEditController2*>(this);
        else if (iidEqual(interfaceId, IConnectionPoint::iid))
            *obj = static_cast<IConnectionPoint*>(this);
        if (*obj == nullptr)
            return kNoInterface;
        addRef();
        return kResultOk;
    }

    uint32 addRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

    uint32 release() override
    {
        const uint32 count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            delete this;
        return count;
    }

    // IPluginBase
    tresult initialize(FUnknown* context) override
    {
        std::string call = m_label + ".initialize";
        IHostApplication* host = nullptr;
        if (context != nullptr && context->queryInterface(IHostApplication::iid, reinterpret_cast<void**>(&host)) ==
                                      kResultOk && host != nullptr)
        {
            String128 name{};
            if (host->getName(name) == kResultOk)
                call += " " + StringConvert::toUTF8(name);
            host->release();
        }
        Record(call);
        const uint32 failure = IsComponent() ? kTestVST3FailInitializeComponent : kTestVST3FailInitializeController;
        return Fails(failure) ? kResultFalse : kResultOk;
    }

    tresult terminate() override
    {
        Record(m_label + ".terminate");
        ReleaseHeld();
        return kResultOk;
    }

    // IComponent
    tresult getControllerClassId(TUID classId) override
    {
        Record(m_label + ".getControllerClassId");
        if (classId == nullptr)
            return kInvalidArgument;
        if (!m_class.hasControllerClassId)
            return kResultFalse;
        m_class.controllerClassId.toTUID(classId);
        return kResultOk;
    }

    tresult setIoMode(IoMode mode) override
    {
        Record(m_label + ".setIoMode " + std::to_string(mode));
        return kNotImplemented;
    }

    int32 getBusCount(MediaType type, BusDirection dir) override
    {
        Record(m_label + ".getBusCount " + std::to_string(type) + " " + std::to_string(dir));
        return 0;
    }

    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo&) override
    {
        Record(m_label + ".getBusInfo " + std::to_string(type) + " " + std::to_string(dir) + " " +
               std::to_string(index));
        return kInvalidArgument;
    }

    tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override
    {
        Record(m_label + ".getRoutingInfo");
        return kNotImplemented;
    }

    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override
    {
        Record(m_label + ".activateBus " + std::to_string(type) + " " + std::to_string(dir) + " " +
               std::to_string(index) + " " + std::to_string(state));
        return kInvalidArgument;
    }

    tresult setActive(TBool state) override
    {
        Record(m_label + ".setActive " + std::to_string(state));
        return kResultOk;
    }

    // The component's state, and a single component's controller state alike.
    tresult setState(IBStream* state) override
    {
        if (state == nullptr)
        {
            Record(m_label + ".setState");
            return kInvalidArgument;
        }
        m_state = ReadAll(state);
        Record(m_label + ".setState " + Printable(m_state));
        return kResultOk;
    }

    tresult getState(IBStream* state) override
    {
        Record(m_label + ".getState");
        if (state == nullptr)
            return kInvalidArgument;
        if (Fails(kTestVST3FailGetState))
            return kResultFalse;
        int32 written = 0;
        return state->write(m_state.data(), static_cast<int32>(m_state.size()), &written);
    }

    // IAudioProcessor
    tresult setBusArrangements(SpeakerArrangement*, int32 numIns, SpeakerArrangement*, int32 numOuts) override
    {
        Record(m_label + ".setBusArrangements " + std::to_string(numIns) + " " + std::to_string(numOuts));
        return kResultFalse;
    }

    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement&) override
    {
        Record(m_label + ".getBusArrangement " + std::to_string(dir) + " " + std::to_string(index));
        return kInvalidArgument;
    }

    tresult canProcessSampleSize(int32 symbolicSampleSize) override
    {
        Record(m_label + ".canProcessSampleSize " + std::to_string(symbolicSampleSize));
        return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
    }

    uint32 getLatencySamples() override
    {
        Record(m_label + ".getLatencySamples");
        return 0;
    }

    tresult setupProcessing(ProcessSetup& setup) override
    {
        Record(m_label + ".setupProcessing " + std::to_string(setup.maxSamplesPerBlock));
        return kResultOk;
    }

    tresult setProcessing(TBool state) override
    {
        Record(m_label + ".setProcessing " + std::to_string(state));
        return kResultOk;
    }

    tresult process(ProcessData& data) override
    {
        Record(m_label + ".process " + std::to_string(data.numSamples));
        return kResultOk;
    }

    uint32 getTailSamples() override
    {
        Record(m_label + ".getTailSamples");
        return kNoTail;
    }

    // IEditController
    tresult setComponentState(IBStream* state) override
    {
        if (state == nullptr)
        {
            Record(m_label + ".setComponentState");
            return kInvalidArgument;
        }
        Record(m_label + ".setComponentState " + Printable(ReadAll(state)));
        return kResultOk;
    }

    int32 getParameterCount() override
    {
        Record(m_label + ".getParameterCount");
        return static_cast<int32>(Module().parameters.size());
    }

    tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) override
    {
        Record(m_label + ".getParameterInfo " + std::to_string(paramIndex));
        const std::vector<SParameter>& parameters = Module().parameters;
        if (paramIndex < 0 || paramIndex >= static_cast<int32>(parameters.size()))
            return kInvalidArgument;
        if (paramIndex == Module().failingParameterInfo)
            return kResultFalse;
        const SParameter& parameter = parameters[static_cast<size_t>(paramIndex)];
        info.id = parameter.id;
        StringConvert::toString128(parameter.title, info.title);
        StringConvert::toString128(parameter.shortTitle, info.shortTitle);
        StringConvert::toString128(parameter.units, info.units);
        if (Fails(kTestVST3UnterminatedTexts))
        {
            FillUnterminated(info.title);
            FillUnterminated(info.units);
        }
        info.stepCount = parameter.stepCount;
        info.defaultNormalizedValue = parameter.defaultValue;
        info.unitId = parameter.unitId;
        info.flags = parameter.flags;
        return kResultOk;
    }

    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override
    {
        Record(m_label + ".getParamStringByValue " + std::to_string(id));
        const SParameter* parameter = Find(id);
        if (parameter == nullptr || string == nullptr)
            return kInvalidArgument;
        if (Fails(kTestVST3FailParamString))
            return kResultFalse;
        char text[64];
        std::snprintf(text, sizeof(text), "%.2f", Plain(*parameter, valueNormalized));
        StringConvert::toString128(text, string);
        return kResultOk;
    }

    tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override
    {
        Record(m_label + ".getParamValueByString " + std::to_string(id));
        const SParameter* parameter = Find(id);
        if (parameter == nullptr || string == nullptr)
            return kInvalidArgument;
        const std::string text = StringConvert::toUTF8(string, 0x7FFFFFFF);
        char* end = nullptr;
        const double plain = std::strtod(text.c_str(), &end);
        if (end == text.c_str())
            return kResultFalse;
        valueNormalized = Normalized(*parameter, plain);
        return kResultOk;
    }

    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override
    {
        Record(m_label + ".normalizedParamToPlain " + std::to_string(id));
        const SParameter* parameter = Find(id);
        return parameter != nullptr ? Plain(*parameter, valueNormalized) : valueNormalized;
    }

    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override
    {
        Record(m_label + ".plainParamToNormalized " + std::to_string(id));
        const SParameter* parameter = Find(id);
        return parameter != nullptr ? Normalized(*parameter, plainValue) : plainValue;
    }

    ParamValue getParamNormalized(ParamID id) override
    {
        Record(m_label + ".getParamNormalized " + std::to_string(id));
        const int32 index = IndexOf(id);
        return index >= 0 ? m_values[static_cast<size_t>(index)].load() : 0.0;
    }

    tresult setParamNormalized(ParamID id, ParamValue value) override
    {
        Record(m_label + ".setParamNormalized " + std::to_string(id) + " " + Number(value));
        const int32 index = IndexOf(id);
        if (index < 0)
            return kInvalidArgument;
        m_values[static_cast<size_t>(index)] = value;
        if (Module().editInsideSet)
        {
            if (IComponentHandler* handler = Handler())
            {
                handler->performEdit(id, value);
                handler->release();
            }
        }
        return kResultOk;
    }

    // The component handler with one reference for the caller, or null.
    IComponentHandler* Handler()
    {
        std::lock_guard<std::mutex> guard(Module().objectsLock);
        if (m_handler != nullptr)
            m_handler->addRef();
        return m_handler;
    }

    tresult setComponentHandler(IComponentHandler* handler) override
    {
        Record(m_label + ".setComponentHandler" + std::string(handler != nullptr ? "" : " null"));
        if (handler != nullptr)
            handler->addRef();
        IComponentHandler* old = nullptr;
        {
            SModule& module = Module();
            std::lock_guard<std::mutex> guard(module.objectsLock);
            old = m_handler;
            m_handler = handler;
            if (handler != nullptr)
                module.handlerHolder = this;
            else if (module.handlerHolder == this)
                module.handlerHolder = nullptr;
        }
        if (old != nullptr)
            old->release();
        return kResultOk;
    }

    IPlugView* createView(FIDString name) override
    {
        Record(m_label + ".createView " + std::string(name != nullptr ? name : "null"));
        const SModule& module = Module();
        if (!module.hasView || name == nullptr || std::strcmp(name, kEditorViewType) != 0)
            return nullptr;
        return new CTestView(module.view);
    }

    // IEditController2
    tresult setKnobMode(KnobMode mode) override
    {
        Record(m_label + ".setKnobMode " + std::to_string(mode));
        return kResultOk;
    }

    tresult openHelp(TBool onlyCheck) override
    {
        Record(m_label + ".openHelp " + std::to_string(onlyCheck));
        return kResultFalse;
    }

    tresult openAboutBox(TBool onlyCheck) override
    {
        Record(m_label + ".openAboutBox " + std::to_string(onlyCheck));
        return kResultFalse;
    }

    // IConnectionPoint: holds one reference on its peer while connected.
    tresult connect(IConnectionPoint* other) override
    {
        Record(m_label + ".connect");
        if (other == nullptr)
            return kInvalidArgument;
        if (m_peer != nullptr)
            return kResultFalse;
        other->addRef();
        m_peer = other;
        return kResultOk;
    }

    tresult disconnect(IConnectionPoint* other) override
    {
        Record(m_label + ".disconnect");
        if (other == nullptr || other != m_peer)
            return kInvalidArgument;
        m_peer->release();
        m_peer = nullptr;
        return kResultOk;
    }

    tresult notify(IMessage* message) override
    {
        const FIDString id = message != nullptr ? message->getMessageID() : nullptr;
        Record(m_label + ".notify " + std::string(id != nullptr ? id : "null"));
        return message != nullptr ? kResultOk : kInvalidArgument;
    }

private:
    static std::string Number(double value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    }

    // The text repeated over all 128 units, with no terminator.
    static void FillUnterminated(String128 text)
    {
        const size_t length = std::char_traits<char16>::length(text);
        for (size_t i = length; length > 0 && i < 128; ++i)
            text[i] = text[i % length];
    }

    static double Plain(const SParameter& parameter, double normalized)
    {
        return parameter.stepCount > 0 ? std::round(normalized * parameter.stepCount) : normalized;
    }

    static double Normalized(const SParameter& parameter, double plain)
    {
        const double value = parameter.stepCount > 0 ? plain / parameter.stepCount : plain;
        return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    }

    static int32 IndexOf(ParamID id)
    {
        const std::vector<SParameter>& parameters = Module().parameters;
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            if (parameters[i].id == id)
                return static_cast<int32>(i);
        }
        return -1;
    }

    static const SParameter* Find(ParamID id)
    {
        const int32 index = IndexOf(id);
        return index >= 0 ? &Module().parameters[static_cast<size_t>(index)] : nullptr;
    }

    // What the object holds of the host and its peer, given back at terminate and at the end.
    void ReleaseHeld()
    {
        IComponentHandler* handler = nullptr;
        {
            SModule& module = Module();
            std::lock_guard<std::mutex> guard(module.objectsLock);
            handler = m_handler;
            m_handler = nullptr;
            if (module.handlerHolder == this)
                module.handlerHolder = nullptr;
        }
        if (handler != nullptr)
            handler->release();
        if (m_peer != nullptr)
        {
            m_peer->release();
            m_peer = nullptr;
        }
    }

    std::atomic<uint32> m_refCount{1};
    SClass m_class;
    std::string m_label;
    std::string m_state;
    // Set by the host and by the edit thread.
    std::vector<std::atomic<double>> m_values;
    // Guarded by the module's objects lock.
    IComponentHandler* m_handler = nullptr;
    IConnectionPoint* m_peer = nullptr;
};

// The factory: one object while anyone holds it; GetPluginFactory adds a reference to it.
class CTestFactory : public IPluginFactory2
{
public:
    CTestFactory() { ++Module().live; }

    virtual ~CTestFactory()
    {
        Record("factory.destroy");
        --Module().live;
    }

    CTestFactory(const CTestFactory&) = delete;
    CTestFactory& operator=(const CTestFactory&) = delete;

    static IPluginFactory* Get()
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (s_factory != nullptr)
            s_factory->addRef();
        else
            s_factory = new CTestFactory;
        return s_factory;
    }

    tresult queryInterface(const TUID interfaceId, void** obj) override
    {
        Record(std::string("factory.queryInterface ") + InterfaceName(interfaceId));
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        if (iidEqual(interfaceId, FUnknown::iid) || iidEqual(interfaceId, IPluginFactory::iid) ||
            (iidEqual(interfaceId, IPluginFactory2::iid) && Module().factory2))
        {
            addRef();
            *obj = static_cast<IPluginFactory2*>(this);
            return kResultOk;
        }
        return kNoInterface;
    }

    uint32 addRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

    uint32 release() override
    {
        std::lock_guard<std::mutex> guard(s_lock);
        const uint32 count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
        {
            s_factory = nullptr;
            delete this;
        }
        return count;
    }

    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        Record("factory.getFactoryInfo");
        if (info == nullptr)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        CopyText(info->vendor, sizeof(info->vendor), Module().vendor);
        CopyText(info->url, sizeof(info->url), Module().url);
        CopyText(info->email, sizeof(info->email), Module().email);
        info->flags = Module().factoryFlags;
        return kResultOk;
    }

    int32 countClasses() override
    {
        Record("factory.countClasses");
        return static_cast<int32>(Module().classes.size());
    }

    tresult getClassInfo(int32 index, PClassInfo* info) override
    {
        Record("factory.getClassInfo " + std::to_string(index));
        const SClass* cls = ClassAt(index);
        if (cls == nullptr || info == nullptr)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        cls->cid.toTUID(info->cid);
        info->cardinality = PClassInfo::kManyInstances;
        CopyText(info->category, sizeof(info->category), cls->category);
        CopyText(info->name, sizeof(info->name), cls->name);
        return kResultOk;
    }

    tresult createInstance(FIDString cid, FIDString interfaceId, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        const SClass* cls = nullptr;
        for (const SClass& candidate : Module().classes)
        {
            if (iidEqual(cid, candidate.cid.data()))
                cls = &candidate;
        }
        Record("factory.createInstance " + (cls != nullptr ? cls->name : std::string("unknown")) + " " +
               InterfaceName(interfaceId));
        if (cls == nullptr)
            return kNoInterface;
        const uint32 failure =
            cls->kind == kTestVST3Controller ? kTestVST3FailCreateController : kTestVST3FailCreateComponent;
        if (Fails(failure))
            return kResultFalse;
        auto* object = new CTestObject(*cls);
        const tresult result = object->queryInterface(interfaceId, obj);
        object->release();
        return result;
    }

    tresult getClassInfo2(int32 index, PClassInfo2* info) override
    {
        Record("factory.getClassInfo2 " + std::to_string(index));
        const SClass* cls = ClassAt(index);
        if (cls == nullptr || info == nullptr)
            return kInvalidArgument;
        std::memset(info, 0, sizeof(*info));
        cls->cid.toTUID(info->cid);
        info->cardinality = PClassInfo::kManyInstances;
        CopyText(info->category, sizeof(info->category), cls->category);
        CopyText(info->name, sizeof(info->name), cls->name);
        CopyText(info->subCategories, sizeof(info->subCategories), cls->subCategories);
        CopyText(info->vendor, sizeof(info->vendor), cls->vendor);
        CopyText(info->version, sizeof(info->version), cls->version);
        CopyText(info->sdkVersion, sizeof(info->sdkVersion), "VST 3");
        return kResultOk;
    }

private:
    static const SClass* ClassAt(int32 index)
    {
        const std::vector<SClass>& classes = Module().classes;
        return index >= 0 && index < static_cast<int32>(classes.size()) ? &classes[static_cast<size_t>(index)]
                                                                          : nullptr;
    }

    static inline std::mutex s_lock;
    static inline CTestFactory* s_factory = nullptr;

    std::atomic<uint32> m_refCount{1};
};

SClass MakeClass(const TestVST3Class& spec)
{
    const auto text = [](const char* value) { return std::string(value != nullptr ? value : ""); };
    SClass cls;
    cls.cid = FUID::fromTUID(spec.cid);
    cls.kind = spec.kind;
    cls.category = text(spec.category);
    cls.name = text(spec.name);
    cls.subCategories = text(spec.subCategories);
    cls.vendor = text(spec.vendor);
    cls.version = text(spec.version);
    cls.hasControllerClassId = spec.hasControllerClassId != 0;
    cls.controllerClassId = FUID::fromTUID(spec.controllerClassId);
    return cls;
}

SParameter MakeParameter(const TestVST3Parameter& spec)
{
    const auto text = [](const char* value) { return std::string(value != nullptr ? value : ""); };
    return {spec.id,      text(spec.title),   text(spec.shortTitle), text(spec.units), spec.stepCount,
            spec.defaultValue, spec.unitId, spec.flags};
}

} // namespace

// Module entry and exit, Linux and macOS.

TESTVST3_EXPORT bool ModuleEntry(void* sharedLibraryHandle)
{
    Record("ModuleEntry");
    ++Module().entries;
    Module().entryArgument = sharedLibraryHandle;
    return !Fails(kTestVST3FailEntry);
}

TESTVST3_EXPORT bool ModuleExit()
{
    Record("ModuleExit");
    ++Module().exits;
    return true;
}

TESTVST3_EXPORT bool bundleEntry(void* bundle)
{
    Record("bundleEntry");
    ++Module().entries;
    Module().entryArgument = bundle;
    return !Fails(kTestVST3FailEntry);
}

TESTVST3_EXPORT bool bundleExit()
{
    Record("bundleExit");
    ++Module().exits;
    return true;
}

TESTVST3_EXPORT IPluginFactory* GetPluginFactory()
{
    Record("GetPluginFactory");
    return Fails(kTestVST3NoFactory) ? nullptr : CTestFactory::Get();
}

// Control functions.

namespace {

// The component handler of the controller last given one, with a reference for the caller.
IComponentHandler* HeldHandler()
{
    CTestObject* holder = nullptr;
    {
        std::lock_guard<std::mutex> guard(Module().objectsLock);
        holder = Module().handlerHolder;
    }
    return holder != nullptr ? holder->Handler() : nullptr;
}

tresult CallHandler(IComponentHandler* handler, int32_t call, ParamID paramId, double value)
{
    switch (call)
    {
    case kTestVST3BeginEdit:
        return handler->beginEdit(paramId);
    case kTestVST3PerformEdit:
        return handler->performEdit(paramId, value);
    case kTestVST3EndEdit:
        return handler->endEdit(paramId);
    default:
        return kInvalidArgument;
    }
}

void JoinEditThread()
{
    std::thread& thread = Module().editThread;
    if (thread.joinable())
        thread.join();
}

} // namespace

TESTVST3_EXPORT void TestVST3Reset()
{
    JoinEditThread();
    SModule& module = Module();
    module.vendor = "Vantry Tests";
    module.url = "https://example.com/vantry";
    module.email = "tests@example.com";
    module.factoryFlags = PFactoryInfo::kUnicode;
    module.factory2 = true;
    module.failures = 0;
    module.failingParameterInfo = -1;
    module.editInsideSet = false;
    module.hasView = false;
    module.view = {};

    TestVST3Class analyser{};
    FUID(kTestVST3AnalyserClass).toTUID(analyser.cid);
    analyser.kind = kTestVST3Component;
    analyser.category = kVstAudioEffectClass;
    analyser.name = "Test Analyser";
    analyser.subCategories = "Fx|Analyzer";
    analyser.vendor = "Vantry Tests";
    analyser.version = "1.0.0";
    analyser.hasControllerClassId = 1;
    FUID(kTestVST3AnalyserControllerClass).toTUID(analyser.controllerClassId);
    TestVST3Class controller{};
    FUID(kTestVST3AnalyserControllerClass).toTUID(controller.cid);
    controller.kind = kTestVST3Controller;
    controller.category = kVstComponentControllerClass;
    controller.name = "Test Analyser Controller";
    controller.vendor = "Vantry Tests";
    controller.version = "1.0.0";
    TestVST3Class single{};
    FUID(kTestVST3SingleClass).toTUID(single.cid);
    single.kind = kTestVST3SingleComponent;
    single.category = kVstAudioEffectClass;
    single.name = "Test Single";
    single.subCategories = "Fx|Delay";
    single.vendor = "Vantry Tests";
    single.version = "2.1.0";
    module.classes = {MakeClass(analyser), MakeClass(controller), MakeClass(single)};

    const TestVST3Parameter parameters[] = {
        {100, "Gain", "Gn", "dB", 0, 0.5, kRootUnitId, ParameterInfo::kCanAutomate},
        {101, "Mode", "Md", "", 2, 0.0, kRootUnitId, ParameterInfo::kCanAutomate | ParameterInfo::kIsList},
        {102, "Bypass", "Byp", "", 1, 0.0, kRootUnitId, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass},
    };
    module.parameters.clear();
    for (const TestVST3Parameter& parameter : parameters)
        module.parameters.push_back(MakeParameter(parameter));

    std::lock_guard<std::mutex> guard(module.lock);
    module.calls.clear();
}

TESTVST3_EXPORT void TestVST3SetFactoryInfo(const char* vendor, const char* url, const char* email, int32_t flags)
{
    SModule& module = Module();
    module.vendor = vendor != nullptr ? vendor : "";
    module.url = url != nullptr ? url : "";
    module.email = email != nullptr ? email : "";
    module.factoryFlags = flags;
}

TESTVST3_EXPORT void TestVST3SetFactory2(int32_t answers)
{
    Module().factory2 = answers != 0;
}

TESTVST3_EXPORT void TestVST3SetClasses(const TestVST3Class* classes, int32_t count)
{
    std::vector<SClass>& list = Module().classes;
    list.clear();
    for (int32_t i = 0; classes != nullptr && i < count; ++i)
        list.push_back(MakeClass(classes[i]));
}

TESTVST3_EXPORT void TestVST3SetParameters(const TestVST3Parameter* parameters, int32_t count)
{
    std::vector<SParameter>& list = Module().parameters;
    list.clear();
    for (int32_t i = 0; parameters != nullptr && i < count; ++i)
        list.push_back(MakeParameter(parameters[i]));
}

TESTVST3_EXPORT void TestVST3SetFailures(uint32_t failures)
{
    Module().failures = failures;
}

TESTVST3_EXPORT const char* TestVST3Calls()
{
    SModule& module = Module();
    std::lock_guard<std::mutex> guard(module.lock);
    module.callsText.clear();
    for (const std::string& call : module.calls)
        module.callsText += call + "\n";
    return module.callsText.c_str();
}

TESTVST3_EXPORT void TestVST3ClearCalls()
{
    SModule& module = Module();
    std::lock_guard<std::mutex> guard(module.lock);
    module.calls.clear();
}

TESTVST3_EXPORT int32_t TestVST3LiveObjects()
{
    return Module().live;
}

TESTVST3_EXPORT int32_t TestVST3EntryCount()
{
    return Module().entries;
}

TESTVST3_EXPORT int32_t TestVST3ExitCount()
{
    return Module().exits;
}

TESTVST3_EXPORT void* TestVST3EntryArgument()
{
    return Module().entryArgument;
}

TESTVST3_EXPORT void TestVST3SetFailingParameterInfo(int32_t index)
{
    Module().failingParameterInfo = index;
}

TESTVST3_EXPORT void TestVST3SetEditInsideSet(int32_t on)
{
    Module().editInsideSet = on != 0;
}

TESTVST3_EXPORT int32_t TestVST3HandlerEdit(int32_t call, uint32_t paramId, double value)
{
    IComponentHandler* handler = HeldHandler();
    if (handler == nullptr)
        return kTestVST3NothingToCall;
    const tresult result = CallHandler(handler, call, paramId, value);
    handler->release();
    return result;
}

TESTVST3_EXPORT int32_t TestVST3StartEditThread(uint32_t paramId, int32_t rounds)
{
    SModule& module = Module();
    if (module.editThread.joinable())
        return kTestVST3NothingToCall;
    IComponentHandler* handler = HeldHandler();
    if (handler == nullptr)
        return kTestVST3NothingToCall;
    module.editThread = std::thread([handler, paramId, rounds] {
        for (int32_t round = 0; round < rounds; ++round)
        {
            handler->beginEdit(paramId);
            handler->performEdit(paramId, static_cast<double>(round + 1) / rounds);
            handler->endEdit(paramId);
        }
        handler->release();
    });
    return 0;
}

TESTVST3_EXPORT void TestVST3JoinEditThread()
{
    JoinEditThread();
}

TESTVST3_EXPORT void TestVST3SetView(const TestVST3ViewConfig* config)
{
    SModule& module = Module();
    module.hasView = config != nullptr;
    module.view = config != nullptr ? *config : TestVST3ViewConfig{};
}

TESTVST3_EXPORT int32_t TestVST3ViewRequestResize(int32_t request, const ViewRect* rect)
{
    CTestView* view = nullptr;
    {
        std::lock_guard<std::mutex> guard(Module().objectsLock);
        if (!Module().views.empty())
        {
            view = Module().views.back();
            view->addRef();
        }
    }
    if (view == nullptr)
        return kTestVST3NothingToCall;
    IPlugFrame* frame = view->Frame();
    tresult result = kTestVST3NothingToCall;
    if (frame != nullptr)
    {
        ViewRect size = rect != nullptr ? *rect : ViewRect{};
        if (request == kTestVST3ResizeOtherView)
        {
            auto* other = new CTestView(TestVST3ViewConfig{});
            result = frame->resizeView(other, &size);
            other->release();
        }
        else
        {
            result = frame->resizeView(view, request == kTestVST3ResizeNoRectangle ? nullptr : &size);
        }
        frame->release();
    }
    view->release();
    return result;
}

// The VST3 test module: a factory whose classes, parameters, views and failures the tests set
// through the control functions of TestVST3Control.h, and objects that record every call they
// get.

#include "TestVST3Control.h"

#include <CoreGraphics/CGGeometry.h>
#include <VST3/VST3Interfaces.h>
#include <VST3/VST3Strings.h>
#include <objc/message.h>
#include <objc/runtime.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Gives a function C linkage and default visibility, so that it can be looked up by its plain name
// in the loaded module. The plug-in entry points and the tests' control functions both use it.
#define TESTVST3_EXPORT extern "C" __attribute__((visibility("default")))

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A factory class as the module keeps it: a copy of a TestVST3Class with its own strings, so the
// caller's structure may go away after the control call. Each object made from a class copies it
// again, so replacing the class list leaves live objects as they were.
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

// The owned copy of a TestVST3Parameter. MakeParameter fills it by position, so the order of the
// fields here and of the values there must change together.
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

// The state of the loaded copy, shared by the factory, the objects, the views and the control
// functions. The mutexes cover only what their comments name. The plain configuration fields have
// no lock, so a test should set them while no other thread is calling into the module.
struct SModule
{
    std::mutex lock; // guards the record
    std::vector<std::string> calls;
    // Backs the pointer that TestVST3Calls returns, which is why the joined text is kept here and
    // not in a local.
    std::string callsText;

    std::string vendor;
    std::string url;
    std::string email;
    int32 factoryFlags = 0;
    bool factory2 = true;
    std::vector<SClass> classes;
    std::vector<SParameter> parameters;
    // A mask of the kTestVST3Fail and kTestVST3No bits, tested through Fails at the moment of each
    // call, so a change also reaches objects that already exist.
    uint32 failures = 0;
    // The index, not the id, of the one parameter whose getParameterInfo answers kResultFalse; -1
    // matches none, because negative indices are refused earlier.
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
    // At most one edit thread exists at a time. Assigning to a std::thread that is still joinable
    // ends the process, so the thread is joined before another is started.
    std::thread editThread;

    // While false, Record drops everything. Process calls are logged either way, since LogProcess
    // does not look at it.
    std::atomic<bool> recording{true};
    std::vector<TestVST3Bus> buses;
    // Owns the text that the name pointers in buses refer to, so it may only change together with
    // buses.
    std::vector<std::string> busNames;
    int32 acceptedCount = 0; // -1: every proposal
    std::vector<TestVST3Proposal> accepted;
    // Unity gain, no latency and no tail until a test sets something else.
    TestVST3Processing processing{1.0f, 0, kNoTail};
    std::vector<Event> outputEvents;
    uint32 controllerInterfaces = 0;
    std::vector<TestVST3MidiAssignment> midiMapping;
    int32 programUnit = kRootUnitId;
    // The root unit's program list id and the one program list.
    int32 rootProgramList = kNoProgramListId;
    int32 programListId = kNoProgramListId;
    std::vector<std::string> programNames;
    std::atomic<TestVST3ProcessHook> processHook{nullptr};
    std::atomic<void*> processHookContext{nullptr};
    // Counts setBusArrangements calls, refused ones included; mappingQueries does the same for
    // getMidiControllerAssignment. Both go on counting while recording is off.
    std::atomic<int32> proposals{0};
    std::atomic<int32> mappingQueries{0};

    // Guards the process log.
    std::mutex processLock;
    // Calls beyond this many are counted in processCalls but not stored. The fixed array lets
    // process log a block without allocating.
    static constexpr int kProcessLogSize = 256;
    TestVST3ProcessCall processLog[kProcessLogSize];
    int32 processCalls = 0;

    // Entries, exits, the entry argument and the live count belong to the loaded copy and not to a
    // test's configuration: TestVST3Reset leaves them alone, so tests should compare them with an
    // earlier reading.
    std::atomic<int32> entries{0};
    std::atomic<int32> exits{0};
    std::atomic<void*> entryArgument{nullptr};
    // Factories, objects and views that exist now. Each adds one in its constructor and takes it
    // off at the end of its destructor, so zero means that nothing is left unreleased.
    std::atomic<int32> live{0};
};

SModule& Module()
{
    // Being built on first use, the state is also ready for the static initialiser at the end of
    // the file, which calls TestVST3Reset while the module loads.
    static SModule* module = new SModule; // outlives objects released at exit
    return *module;
}

// Lets a caller skip building the text of a call. Record checks the same flag, but only after its
// argument has been put together, and that can allocate; methods that a test may watch for
// allocations ask here first.
bool Recording()
{
    return Module().recording.load();
}

// Appends one line to the record in the order in which calls get the lock, so lines from different
// threads may interleave. It takes only module.lock and calls nothing outside, so it can be used
// while another of the module's locks is held.
void Record(const std::string& call)
{
    SModule& module = Module();
    if (!module.recording.load())
        return;
    std::lock_guard<std::mutex> guard(module.lock);
    module.calls.push_back(call);
}

// True when any bit of the given mask is set in the configured failures.
bool Fails(uint32 failure)
{
    return (Module().failures & failure) != 0;
}

void CopyText(char8* to, size_t size, const std::string& text)
{
    // The "%s" keeps a percent sign in the text literal, and snprintf cuts a long text to size - 1
    // characters and terminates it, so a fixed field of the SDK structures cannot overflow.
    std::snprintf(to, size, "%s", text.c_str());
}

// Names the interface id for the record by comparing it with the table in turn. An id that is not
// listed gives "unknown", also when the host asks for it quite properly, so adding a row here
// changes the text that tests compare.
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
        // The backslash is escaped too, as \x5C, so an escape in the text cannot be mistaken for
        // bytes that really were there. A line feed becomes \x0A, which keeps each recorded call
        // on one line.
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

// Reads from the stream's current position in pieces of up to 256 bytes until a read fails or
// delivers nothing. A stream of 600 bytes may come as 256, 256 and 88, and then a read of 0 ends
// the loop. The stream must not be null; callers check that first.
std::string ReadAll(IBStream* stream)
{
    std::string bytes;
    char buffer[256];
    int32 count = 0;
    while (stream->read(buffer, sizeof(buffer), &count) == kResultOk && count > 0)
        bytes.append(buffer, static_cast<size_t>(count));
    return bytes;
}

// Sends an Objective-C message from plain C++. objc_msgSend has to be called through a pointer of
// the method's real signature, and here that signature is deduced from the arguments, so each must
// have exactly the type the method declares: a CGRect for a frame, not four numbers. R must be
// named when the result is used.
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
    // The configuration is copied, so a later TestVST3SetView affects only views made after it.
    // The view starts with one reference, which belongs to whoever asked for it, and joins the
    // list from which TestVST3ViewRequestResize takes the newest.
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
            // The view leaves the list before anything is torn down. The lock ends with this
            // block, so that the release of the frame below, which is host code, does not run
            // under it.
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

    // Answers FUnknown and IPlugView with the same pointer and one more reference. The output is
    // cleared before the id is looked at, so a refused query leaves null there and not an old
    // pointer.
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
        // The result is kept in a local because the object may be gone by the return. The
        // acquire-release order makes the writes of other threads that dropped their references
        // visible to the thread that runs the destructor; adding a reference needs no such order.
        const uint32 count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            delete this;
        return count;
    }

    tresult isPlatformTypeSupported(FIDString type) override
    {
        Record("view.isPlatformTypeSupported " + std::string(type != nullptr ? type : "null"));
        // An unknown or null type has no bit, so it is refused whatever the configuration says.
        return (m_config.platformTypes & TypeBit(type)) != 0 ? kResultTrue : kResultFalse;
    }

    // Refuses a second attach, a null parent, a configured failure and a type that is not enabled,
    // in each case before anything has changed. On success the reported size switches from
    // sizeBefore to sizeAttached, so a test can see whether the host asks for the size again after
    // attaching.
    tresult attached(void* parent, FIDString type) override
    {
        Record("view.attached " + std::string(type != nullptr ? type : "null"));
        if (m_attached || parent == nullptr || m_config.failAttached != 0 ||
            (m_config.platformTypes & TypeBit(type)) == 0)
            return kResultFalse;
        m_attached = true;
        m_size = m_config.sizeAttached;
        // Only an NSView parent gets a real subview. The X11 type counts as attached without one,
        // and m_subview stays null.
        if (TypeBit(type) == kTestVST3ViewNSView)
        {
            // alloc and initWithFrame: leave one reference with this view, and the parent adds its
            // own in addSubview:. RemoveSubview therefore has to take the subview out of the
            // parent and release it as well.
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
        // Undoes what attached did, the size included, so the same view can be attached again, to
        // another parent if need be.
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
        // Takes over the host's rectangle as it is, without resizing the subview or checking
        // limits; the next getSize returns it.
        m_size = *newSize;
        return kResultOk;
    }

    tresult onFocus(TBool) override { return Unused("onFocus"); }

    // Keeps one reference on the frame.
    tresult setFrame(IPlugFrame* frame) override
    {
        Record(frame != nullptr ? "view.setFrame" : "view.setFrame null");
        // The new frame gets its reference before the old one loses its own. If the host sets the
        // same frame twice, its count thus never drops to zero in between.
        if (frame != nullptr)
            frame->addRef();
        IPlugFrame* old = nullptr;
        {
            std::lock_guard<std::mutex> guard(Module().objectsLock);
            old = m_frame;
            m_frame = frame;
        }
        // Released after the lock has ended: this is host code, and if it came back to the view
        // for something that takes objectsLock, the thread would wait for itself.
        if (old != nullptr)
            old->release();
        return kResultOk;
    }

    tresult canResize() override { return Unused("canResize"); }
    tresult checkSizeConstraint(ViewRect*) override { return Unused("checkSizeConstraint"); }

private:
    // Translates a platform type to its bit in platformTypes, and null or any other type to 0.
    // Types are compared by their text, since a host need not pass the SDK's own pointer.
    static int32 TypeBit(FIDString type)
    {
        if (type != nullptr && std::strcmp(type, kPlatformTypeNSView) == 0)
            return kTestVST3ViewNSView;
        if (type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0)
            return kTestVST3ViewX11;
        return 0;
    }

    // For methods whose call is recorded but which do nothing. kResultFalse also makes canResize
    // say that the view has a fixed size.
    static tresult Unused(const char* method)
    {
        Record(std::string("view.") + method);
        return kResultFalse;
    }

    // Can be called more than once, as happens when the host calls removed and then drops the
    // view: the null pointer marks the work as done.
    void RemoveSubview()
    {
        if (m_subview == nullptr)
            return;
        Send(m_subview, "removeFromSuperview");
        Send(m_subview, "release");
        m_subview = nullptr;
    }

    std::atomic<uint32> m_refCount{1};
    // The view's own copy, fixed at construction. m_size, in contrast, moves with attached,
    // removed and onSize.
    TestVST3ViewConfig m_config;
    ViewRect m_size;
    bool m_attached = false;
    void* m_subview = nullptr;
    // Holds one reference while set. It is guarded by the module's objectsLock, because Frame may
    // be called by a control function on another thread than setFrame.
    IPlugFrame* m_frame = nullptr;
};

// A component, a controller or both, as its class says.
// The audio or event bus at index of one direction, or null.
TestVST3Bus* FindBus(MediaType type, BusDirection dir, int32 index)
{
    // Indices count within one media type and direction, as in VST3, not over the whole list. For
    // the list audio in, event in, audio in, index 1 of audio input is the third entry. The &&
    // chain makes seen advance only on entries that match; an index that is negative or too large
    // finds nothing.
    int32 seen = 0;
    for (TestVST3Bus& bus : Module().buses)
    {
        if (bus.mediaType == type && bus.direction == dir && seen++ == index)
            return &bus;
    }
    return nullptr;
}

int32 CountBuses(MediaType type, BusDirection dir)
{
    int32 count = 0;
    for (const TestVST3Bus& bus : Module().buses)
        count += bus.mediaType == type && bus.direction == dir ? 1 : 0;
    return count;
}

// Decides whether a proposal is taken. The bus counts must match the configured buses in every
// case; after that a negative acceptedCount takes any arrangement, and otherwise one listed
// proposal must equal this one in both directions. With the default of 0 and an empty list every
// proposal is refused.
bool Accepts(const SpeakerArrangement* inputs, int32 numIns, const SpeakerArrangement* outputs, int32 numOuts)
{
    const SModule& module = Module();
    if (numIns != CountBuses(kAudio, kInput) || numOuts != CountBuses(kAudio, kOutput))
        return false;
    if (module.acceptedCount < 0)
        return true;
    for (const TestVST3Proposal& proposal : module.accepted)
    {
        // The counts are compared first, so std::equal reads only as many arrangements as the
        // stored proposal says it has.
        if (proposal.inputCount == numIns && proposal.outputCount == numOuts &&
            std::equal(inputs, inputs + numIns, proposal.inputs) &&
            std::equal(outputs, outputs + numOuts, proposal.outputs))
            return true;
    }
    return false;
}

// One class plays all the parts, and queryInterface decides from the configured kind and the
// module's masks which interfaces the host gets to see. Buses, parameters and processing values
// are read from the shared module state at each call, while the class, the state bytes, the
// parameter values, the handler and the peer belong to the object.
class CTestObject : public IComponent,
                    public IAudioProcessor,
                    public IEditController,
                    public IEditController2,
                    public IConnectionPoint,
                    public IMidiMapping,
                    public IUnitInfo
{
public:
    // The values are sized from the parameter list as it stands now and start at the defaults.
    // Atomics cannot be moved, so the vector is never resized later, and the parameter list should
    // be set before objects are made.
    explicit CTestObject(const SClass& cls)
        : m_class(cls), m_label(cls.name), m_state(cls.name + " state"), m_values(Module().parameters.size())
    {
        for (size_t i = 0; i < m_values.size(); ++i)
            m_values[i].store(Module().parameters[i].defaultValue);
        ++Module().live;
    }

    virtual ~CTestObject()
    {
        // Returns the handler and the peer if the host never called terminate. This comes before
        // the destroy line, so whatever those releases record appears ahead of it.
        ReleaseHeld();
        Record(m_label + ".destroy");
        --Module().live;
    }

    CTestObject(const CTestObject&) = delete;
    CTestObject& operator=(const CTestObject&) = delete;

    // Single components are neither plain components nor plain controllers, so IsComponent and
    // IsController are both true for them. That is why each test excludes one kind and does not
    // name the kinds it accepts.
    bool IsComponent() const { return m_class.kind != kTestVST3Controller; }
    bool IsController() const { return m_class.kind != kTestVST3Component; }

    // FUnknown
    tresult queryInterface(const TUID interfaceId, void** obj) override
    {
        Record(m_label + ".queryInterface " + InterfaceName(interfaceId));
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        // The object inherits FUnknown once through each interface, so a plain cast to it would be
        // ambiguous. The same base is picked each time for one object, which keeps its FUnknown
        // pointer constant; hosts compare objects by that pointer.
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
        else if (iidEqual(interfaceId, IMidiMapping::iid) && IsController() &&
                 (Module().controllerInterfaces & kTestVST3AnswerMidiMapping) != 0)
            *obj = static_cast<IMidiMapping*>(this);
        else if (iidEqual(interfaceId, IUnitInfo::iid) && IsController() &&
                 (Module().controllerInterfaces & kTestVST3AnswerUnitInfo) != 0)
            *obj = static_cast<IUnitInfo*>(this);
        // No branch matched, or one matched but its interface is switched off at the moment. No
        // reference is added in that case.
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
        // Adds the host's name to the recorded line if the context offers IHostApplication, as in
        // "Test Single.initialize" followed by a space and the name. A null context or a failing
        // getName gives the line without a name, not an error.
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
        // A single component counts as a component here, so it fails on the component's bit and
        // not on the controller's.
        const uint32 failure = IsComponent() ? kTestVST3FailInitializeComponent : kTestVST3FailInitializeController;
        return Fails(failure) ? kResultFalse : kResultOk;
    }

    tresult terminate() override
    {
        Record(m_label + ".terminate");
        // Hosts normally disconnect and clear the handler before this; what they left is given
        // back now. Two connected objects hold references on each other, so without this step a
        // missing disconnect would keep both alive.
        ReleaseHeld();
        return kResultOk;
    }

    // IComponent
    tresult getControllerClassId(TUID classId) override
    {
        Record(m_label + ".getControllerClassId");
        if (classId == nullptr)
            return kInvalidArgument;
        // False tells the host that the class names no separate controller. For a single component
        // that is the normal answer, and the host then asks the object itself for IEditController.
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
        return CountBuses(type, dir);
    }

    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info) override
    {
        if (Recording())
            Record(m_label + ".getBusInfo " + std::to_string(type) + " " + std::to_string(dir) + " " +
                   std::to_string(index));
        // The recorded line is made first, so a request for a bus that does not exist still shows
        // up before it is refused.
        const TestVST3Bus* bus = FindBus(type, dir, index);
        if (bus == nullptr)
            return kInvalidArgument;
        info.mediaType = type;
        info.direction = dir;
        info.channelCount = bus->channelCount;
        StringConvert::toString128(bus->name != nullptr ? bus->name : "", info.name);
        // The first bus of each media type and direction is the main one and the others are
        // auxiliary.
        info.busType = index == 0 ? kMain : kAux;
        info.flags = bus->flags;
        return kResultOk;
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
        return FindBus(type, dir, index) != nullptr ? kResultOk : kInvalidArgument;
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
        // The bytes are kept unchanged for the next getState and are escaped only for the record.
        // The stream has to be read before recording, because the line contains what was read.
        m_state = ReadAll(state);
        Record(m_label + ".setState " + Printable(m_state));
        return kResultOk;
    }

    tresult getState(IBStream* state) override
    {
        Record(m_label + ".getState");
        if (state == nullptr)
            return kInvalidArgument;
        // The configured failure comes before the write, so the host's stream stays empty.
        if (Fails(kTestVST3FailGetState))
            return kResultFalse;
        int32 written = 0;
        return state->write(m_state.data(), static_cast<int32>(m_state.size()), &written);
    }

    // IAudioProcessor
    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override
    {
        // Counted before any check, and also while recording is off, so a test can tell how many
        // proposals a host tried, refused ones included.
        ++Module().proposals;
        if (Recording())
            Record(m_label + ".setBusArrangements " + std::to_string(numIns) + " " + std::to_string(numOuts) + " " +
                   Arrangements(inputs, numIns) + " " + Arrangements(outputs, numOuts));
        // A null list is accepted only where its count is zero. Accepts reads the lists, so this
        // test must stay in front of it.
        if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr) ||
            !Accepts(inputs, numIns, outputs, numOuts))
            return kResultFalse;
        // One loop covers both directions: the first numIns steps are the inputs, the rest the
        // outputs. With one input and two outputs, step 2 is output 1. FindBus cannot return null
        // here, because Accepts has already matched both counts with the configured buses.
        for (int32 i = 0; i < numIns + numOuts; ++i)
        {
            const bool input = i < numIns;
            TestVST3Bus* bus = FindBus(kAudio, input ? kInput : kOutput, input ? i : i - numIns);
            bus->arrangement = input ? inputs[i] : outputs[i - numIns];
            // Each set bit of an arrangement is one speaker, so the bit count is the channel
            // count: 0x3, two bits, gives 2 channels. The change goes into the module's own bus
            // list, so getBusInfo and getBusArrangement report it afterwards, and so do other
            // objects.
            bus->channelCount = static_cast<int32>(__builtin_popcountll(bus->arrangement));
        }
        return kResultOk;
    }

    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arrangement) override
    {
        Record(m_label + ".getBusArrangement " + std::to_string(dir) + " " + std::to_string(index));
        const TestVST3Bus* bus = FindBus(kAudio, dir, index);
        if (bus == nullptr)
            return kInvalidArgument;
        if (bus->failArrangement != 0)
            return kResultFalse;
        arrangement = bus->arrangement;
        return kResultOk;
    }

    tresult canProcessSampleSize(int32 symbolicSampleSize) override
    {
        Record(m_label + ".canProcessSampleSize " + std::to_string(symbolicSampleSize));
        // Only 32-bit samples, because Render and LogProcess read the 32-bit channel pointers.
        return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
    }

    uint32 getLatencySamples() override
    {
        // The recorded text is built only when it will be kept, so with recording off this call
        // allocates nothing; getTailSamples and the bus queries do likewise.
        if (Recording())
            Record(m_label + ".getLatencySamples");
        return Module().processing.latency;
    }

    tresult setupProcessing(ProcessSetup& setup) override
    {
        Record(m_label + ".setupProcessing " + std::to_string(setup.maxSamplesPerBlock) + " " +
               Number(setup.sampleRate));
        return kResultOk;
    }

    tresult setProcessing(TBool state) override
    {
        Record(m_label + ".setProcessing " + std::to_string(state));
        return kResultOk;
    }

    // Allocates nothing.
    tresult process(ProcessData& data) override
    {
        SModule& module = Module();
        // The hook runs before anything else in the block, on the thread that called process, so a
        // test can look at that thread or hold it up there.
        if (TestVST3ProcessHook hook = module.processHook.load())
            hook(module.processHookContext.load());
        // Changes come before the audio, so a bypass that is switched in this block already holds
        // for all of its samples. The log comes last; it reads the host's queues and events again
        // and not the values applied here.
        ApplyChanges(data.inputParameterChanges);
        Render(data);
        // A block without samples, which hosts use to deliver parameter changes alone, sends no
        // events. Otherwise each block sends the whole configured list again.
        if (data.outputEvents != nullptr && data.numSamples > 0)
        {
            for (const Event& event : module.outputEvents)
            {
                // addEvent takes a reference that is not const, so the host gets a copy and the
                // configured event stays as the test set it.
                Event copy = event;
                data.outputEvents->addEvent(copy);
            }
        }
        LogProcess(data);
        return kResultOk;
    }

    uint32 getTailSamples() override
    {
        if (Recording())
            Record(m_label + ".getTailSamples");
        return Module().processing.tail;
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
        // Comes after the range check, so a failing index outside the list has no effect.
        if (paramIndex == Module().failingParameterInfo)
            return kResultFalse;
        const SParameter& parameter = parameters[static_cast<size_t>(paramIndex)];
        info.id = parameter.id;
        StringConvert::toString128(parameter.title, info.title);
        StringConvert::toString128(parameter.shortTitle, info.shortTitle);
        StringConvert::toString128(parameter.units, info.units);
        // Title and units then fill their arrays to the last unit, so a host that looks for a
        // terminator and ignores the array size runs past the end. The short title stays
        // terminated.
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
        // Unknown ids and null buffers are refused before the configured failure is looked at, so
        // the two answers remain distinct: kInvalidArgument and kResultFalse.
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
        // strtod leaves end at the start when the text has no number at its beginning, and that is
        // reported as kResultFalse. Trailing text is ignored, so "0.5 dB" reads as 0.5, and the
        // result is then limited to the normalized range.
        if (end == text.c_str())
            return kResultFalse;
        valueNormalized = Normalized(*parameter, plain);
        return kResultOk;
    }

    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override
    {
        Record(m_label + ".normalizedParamToPlain " + std::to_string(id));
        const SParameter* parameter = Find(id);
        // An id that is not in the list gets its value back unchanged, since this method has no
        // way to report an error; plainParamToNormalized does the same.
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
        // Stored before the handler is called, so a host that reads the parameter from inside
        // performEdit already sees the new value. The value is stored as given, without a limit to
        // 0 to 1.
        m_values[static_cast<size_t>(index)] = value;
        if (Module().editInsideSet)
        {
            // Imitates a plug-in that reports an edit from inside the host's own set. Handler
            // returns an extra reference, so the handler survives the call even if the host
            // replaces it meanwhile, and no lock is held during the callback, which may set the
            // component handler again.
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
            // The last controller to get a handler is the one that TestVST3HandlerEdit and the
            // edit thread speak for. Clearing the handler of another controller must not disturb
            // it, hence the comparison with this.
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
        // Only the editor view type gives a view, and only after TestVST3SetView was given a
        // configuration. The host owns the single reference that the new view starts with.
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

    // IMidiMapping: allocates nothing.
    tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber controller, ParamID& id) override
    {
        // Only counted, not recorded, so that the call stays free of allocation whether recording
        // is on or off.
        ++Module().mappingQueries;
        for (const TestVST3MidiAssignment& assignment : Module().midiMapping)
        {
            // The first matching entry wins, so a specific entry has to stand before a general
            // one. A negative channel in an entry stands for all channels: bus 0, channel -1,
            // controller 7 answers for controller 7 on every channel of bus 0.
            if (assignment.busIndex == busIndex && (assignment.channel < 0 || assignment.channel == channel) &&
                assignment.controller == controller)
            {
                id = assignment.id;
                return kResultTrue;
            }
        }
        return kResultFalse;
    }

    // IUnitInfo: one unit, the root, with the program list of TestVST3SetProgramList;
    // getUnitByBus answers the program unit.
    int32 getUnitCount() override { return 1; }
    tresult getUnitInfo(int32 unitIndex, UnitInfo& info) override
    {
        if (unitIndex != 0)
            return kInvalidArgument;
        info = UnitInfo{};
        info.id = kRootUnitId;
        info.parentUnitId = -1;
        StringConvert::toString128("Root", info.name);
        // The root's list id and the id of the list itself are set separately, so a test can let
        // the root name a list that getProgramListInfo does not offer.
        info.programListId = Module().rootProgramList;
        return kResultOk;
    }
    int32 getProgramListCount() override { return Module().programListId == kNoProgramListId ? 0 : 1; }
    tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) override
    {
        // Without a list id the object has no program lists, in agreement with
        // getProgramListCount, even if program names are set.
        if (listIndex != 0 || Module().programListId == kNoProgramListId)
            return kInvalidArgument;
        info = ProgramListInfo{};
        info.id = Module().programListId;
        StringConvert::toString128("Programs", info.name);
        info.programCount = static_cast<int32>(Module().programNames.size());
        return kResultOk;
    }
    tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) override
    {
        const SModule& module = Module();
        if (listId != module.programListId || programIndex < 0
            || programIndex >= static_cast<int32>(module.programNames.size()))
            return kInvalidArgument;
        StringConvert::toString128(module.programNames[static_cast<std::size_t>(programIndex)], name);
        return kResultOk;
    }
    tresult getProgramInfo(ProgramListID, int32, CString, String128) override { return kNotImplemented; }
    tresult hasProgramPitchNames(ProgramListID, int32) override { return kResultFalse; }
    tresult getProgramPitchName(ProgramListID, int32, int16, String128) override { return kNotImplemented; }
    UnitID getSelectedUnit() override { return kRootUnitId; }
    tresult selectUnit(UnitID) override { return kNotImplemented; }

    tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel, UnitID& unitId) override
    {
        if (Recording())
            Record(m_label + ".getUnitByBus " + std::to_string(type) + " " + std::to_string(dir) + " " +
                   std::to_string(busIndex) + " " + std::to_string(channel));
        // The same unit for every bus and channel; the arguments matter only for the record.
        unitId = Module().programUnit;
        return kResultOk;
    }

    tresult setUnitProgramData(int32, int32, IBStream*) override { return kNotImplemented; }

    // IConnectionPoint: holds one reference on its peer while connected.
    tresult connect(IConnectionPoint* other) override
    {
        Record(m_label + ".connect");
        if (other == nullptr)
            return kInvalidArgument;
        // One peer at a time: a second connect is refused until disconnect or terminate has
        // cleared the first.
        if (m_peer != nullptr)
            return kResultFalse;
        other->addRef();
        m_peer = other;
        return kResultOk;
    }

    tresult disconnect(IConnectionPoint* other) override
    {
        Record(m_label + ".disconnect");
        // Only the very pointer given to connect is accepted, so a host that wraps its connection
        // points has to pass the same wrapper both times.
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
    // Arrangements in hexadecimal for the record, such as "[3,3F]" for two buses, or "[]" when
    // there are none or the list is null.
    static std::string Arrangements(const SpeakerArrangement* arrangements, int32 count)
    {
        std::string text;
        for (int32 i = 0; arrangements != nullptr && i < count; ++i)
        {
            char hex[24];
            std::snprintf(hex, sizeof(hex), "%s%llX", i > 0 ? "," : "",
                          static_cast<unsigned long long>(arrangements[i]));
            text += hex;
        }
        return "[" + text + "]";
    }

    void ApplyChanges(IParameterChanges* changes)
    {
        if (changes == nullptr)
            return;
        for (int32 q = 0; q < changes->getParameterCount(); ++q)
        {
            IParamValueQueue* queue = changes->getParameterData(q);
            const int32 points = queue != nullptr ? queue->getPointCount() : 0;
            int32 offset = 0;
            ParamValue value = 0.0;
            const int32 index = IndexOf(queue != nullptr ? queue->getParameterId() : kNoParamId);
            // Only the last point of a queue counts, whatever its sample offset, so the value
            // holds from the start of the block and there is no ramp. Queues without points and
            // ids that are not in the list are skipped. A null queue has 0 points, which keeps
            // getPoint from being called on it.
            if (points > 0 && index >= 0 && queue->getPoint(points - 1, offset, value) == kResultOk)
                m_values[static_cast<size_t>(index)] = value;
        }
    }

    // True when any parameter with the bypass flag is above one half. It goes by the flag and not
    // by an id, so it also works for lists that a test has set. The second bound keeps the index
    // within the values this object was made with.
    bool Bypassed() const
    {
        const std::vector<SParameter>& parameters = Module().parameters;
        for (size_t i = 0; i < parameters.size() && i < m_values.size(); ++i)
        {
            if ((parameters[i].flags & ParameterInfo::kIsBypass) != 0 && m_values[i].load() > 0.5)
                return true;
        }
        return false;
    }

    // Output channel k = input channel k × the gain, counted over the buses.
    void Render(ProcessData& data)
    {
        // Bypass replaces the configured gain with 1, so bypassed blocks equal the input exactly.
        // With a gain of 0.5, an input sample of 0.8 gives 0.4 normally and 0.8 in bypass.
        const float gain = Bypassed() ? 1.0f : Module().processing.gain;
        int32 k = 0;
        for (int32 b = 0; data.outputs != nullptr && b < data.numOutputs; ++b)
        {
            const AudioBusBuffers& bus = data.outputs[b];
            // k counts on over all output buses, and also over channels that are skipped for a
            // null buffer, so a missing buffer does not shift the pairing of those after it.
            for (int32 c = 0; c < bus.numChannels; ++c, ++k)
            {
                float* out = bus.channelBuffers32 != nullptr ? bus.channelBuffers32[c] : nullptr;
                if (out == nullptr)
                    continue;
                const float* in = InputChannel(data, k);
                // Outputs with no matching input are written as silence and not left alone, as the
                // host's buffer may hold old data. With one stereo input and two stereo outputs,
                // channels 0 and 1 carry audio and 2 and 3 are zero. Each sample is read before it
                // is written, so a channel may share one buffer for input and output.
                for (int32 s = 0; s < data.numSamples; ++s)
                    out[s] = in != nullptr ? in[s] * gain : 0.0f;
            }
        }
    }

    // Finds the input channel with the running number k by taking off the channels of each bus
    // passed. With two stereo buses, k = 3 skips the first, becomes 1 and gives the second channel
    // of the second bus. Past the last channel, or for a bus without buffers, the answer is null.
    static const float* InputChannel(const ProcessData& data, int32 k)
    {
        for (int32 b = 0; data.inputs != nullptr && b < data.numInputs; ++b)
        {
            const AudioBusBuffers& bus = data.inputs[b];
            if (k < bus.numChannels)
                return bus.channelBuffers32 != nullptr ? bus.channelBuffers32[k] : nullptr;
            k -= bus.numChannels;
        }
        return nullptr;
    }

    static void LogProcess(ProcessData& data)
    {
        SModule& module = Module();
        std::lock_guard<std::mutex> guard(module.processLock);
        // The count goes up even when the log is full, so TestVST3ProcessCallCount remains exact
        // while only the first calls keep their details.
        const int32 slot = module.processCalls++;
        if (slot >= SModule::kProcessLogSize)
            return;
        TestVST3ProcessCall& call = module.processLog[slot];
        // Slots are used again after the count is set back to zero, so old contents must be
        // cleared before the fields and counters below are filled.
        call = TestVST3ProcessCall{};
        call.numSamples = data.numSamples;
        call.numInputs = data.numInputs;
        call.numOutputs = data.numOutputs;
        const auto countChannels = [&call](const AudioBusBuffers* buses, int32 count) {
            for (int32 b = 0; buses != nullptr && b < count; ++b)
            {
                for (int32 c = 0; c < buses[b].numChannels; ++c)
                {
                    ++call.channels;
                    // Channels without a buffer count both in channels and in nullChannels, so the
                    // difference is the number of usable ones.
                    if (buses[b].channelBuffers32 == nullptr || buses[b].channelBuffers32[c] == nullptr)
                        ++call.nullChannels;
                }
            }
        };
        countChannels(data.inputs, data.numInputs);
        countChannels(data.outputs, data.numOutputs);
        call.hasInputChanges = data.inputParameterChanges != nullptr ? 1 : 0;
        call.hasOutputChanges = data.outputParameterChanges != nullptr ? 1 : 0;
        call.hasOutputEvents = data.outputEvents != nullptr ? 1 : 0;
        if (data.inputEvents != nullptr)
        {
            // eventCount is the host's full number, while at most kMaxEvents events are copied. A
            // reader of the log has to limit its index to both.
            call.eventCount = data.inputEvents->getEventCount();
            for (int32 i = 0; i < call.eventCount && i < TestVST3ProcessCall::kMaxEvents; ++i)
                data.inputEvents->getEvent(i, call.events[i]);
        }
        IParameterChanges* changes = data.inputParameterChanges;
        for (int32 q = 0; changes != nullptr && q < changes->getParameterCount(); ++q)
        {
            IParamValueQueue* queue = changes->getParameterData(q);
            for (int32 p = 0; queue != nullptr && p < queue->getPointCount(); ++p)
            {
                if (call.pointCount < TestVST3ProcessCall::kMaxPoints)
                {
                    auto& point = call.points[call.pointCount];
                    point.id = queue->getParameterId();
                    queue->getPoint(p, point.offset, point.value);
                }
                // Counted outside the if, so pointCount shows the true total when there are more
                // points than places. Points of all queues go into one flat list, each with its
                // parameter's id.
                ++call.pointCount;
            }
        }
        if (data.processContext != nullptr)
        {
            call.hasContext = 1;
            // Copied, since the host's context need not outlive the call.
            call.context = *data.processContext;
        }
    }

    static std::string Number(double value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", value);
        return text;
    }

    // The text repeated over all 128 units, with no terminator.
    static void FillUnterminated(String128 text)
    {
        // The length is taken before the terminator is overwritten. "Gain" has 4 units, so unit 4
        // becomes 'G' again and unit 127, with 127 % 4 = 3, becomes 'n'. An empty text stays empty
        // and terminated, because the loop's test on length also avoids the division by zero.
        const size_t length = std::char_traits<char16>::length(text);
        for (size_t i = length; length > 0 && i < 128; ++i)
            text[i] = text[i % length];
    }

    // A stepped parameter's plain value is its step number: with stepCount 2, a normalized 0.5 is
    // step 1, and 0.3 rounds from 0.6 to step 1 as well. A continuous parameter has the same plain
    // and normalized value.
    static double Plain(const SParameter& parameter, double normalized)
    {
        return parameter.stepCount > 0 ? std::round(normalized * parameter.stepCount) : normalized;
    }

    // The way back from Plain, limited to 0 to 1. With stepCount 2, step 1 gives 0.5, and step 5
    // would give 2.5 and is cut to 1.
    static double Normalized(const SParameter& parameter, double plain)
    {
        const double value = parameter.stepCount > 0 ? plain / parameter.stepCount : plain;
        return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
    }

    // Turns a parameter id into its position in the list, which is also its position in m_values;
    // -1 if there is none. Of duplicate ids only the first is ever reached.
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

    // The pointer leads into the module's list and is good only until the parameters are set
    // again, so it is used within one call and not stored.
    static const SParameter* Find(ParamID id)
    {
        const int32 index = IndexOf(id);
        return index >= 0 ? &Module().parameters[static_cast<size_t>(index)] : nullptr;
    }

    // What the object holds of the host and its peer, given back at terminate and at the end.
    void ReleaseHeld()
    {
        // The pointer is taken over under the lock and released after it, because the release runs
        // host code. Since both pointers become null, the second run from the destructor, after
        // terminate, does nothing.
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
    // A copy, so the object keeps its identity when a test replaces the class list while it is
    // alive.
    SClass m_class;
    // The class name, which begins each of the object's recorded lines. Classes with the same name
    // cannot be told apart in the record.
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
        // Finding the factory and adding the reference happen in one step under the lock.
        // Otherwise another thread could drop the last reference in between, and the caller would
        // get a deleted object.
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
        // With factory2 off the query for IPluginFactory2 is refused, so the host has to fall back
        // on getClassInfo. The object is the same in both cases.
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
        // The count is lowered under the same lock that Get uses, so Get never finds a factory
        // whose count has reached zero. The mutex is static and not a member, so it is still there
        // to be unlocked after the object has deleted itself.
        std::lock_guard<std::mutex> guard(s_lock);
        const uint32 count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
        {
            // Makes the next GetPluginFactory build a new factory, so a host that releases
            // everything and starts again leaves one "factory.destroy" per round in the record.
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
        // Zeroes the whole structure, so the bytes after each text are defined and not left from
        // the host's memory.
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
            // Compares with the whole list, so of two classes with the same id the later one is
            // made.
            if (iidEqual(cid, candidate.cid.data()))
                cls = &candidate;
        }
        Record("factory.createInstance " + (cls != nullptr ? cls->name : std::string("unknown")) + " " +
               InterfaceName(interfaceId));
        if (cls == nullptr)
            return kNoInterface;
        // Only a pure controller uses the controller's bit; a single component fails with the
        // component's.
        const uint32 failure =
            cls->kind == kTestVST3Controller ? kTestVST3FailCreateController : kTestVST3FailCreateComponent;
        if (Fails(failure))
            return kResultFalse;
        // The object begins with a reference of its own, queryInterface adds one for the host, and
        // release gives up the first. If the interface is not supported, that release destroys the
        // object, obj remains null and the host gets the query's error. The record therefore shows
        // a queryInterface line after each creation.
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
    // Range check for both class info methods: a negative or too large index gives null, which
    // they report as kInvalidArgument.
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

// Copies a specification into owned strings. Null texts become empty ones, as a std::string must
// not be built from a null pointer.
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
    // Filled by position, so the order has to be that of SParameter's fields.
    return {spec.id,      text(spec.title),   text(spec.shortTitle), text(spec.units), spec.stepCount,
            spec.defaultValue, spec.unitId, spec.flags};
}

} // namespace

// Module entry and exit, Linux and macOS.

TESTVST3_EXPORT bool ModuleEntry(void* sharedLibraryHandle)
{
    Record("ModuleEntry");
    // Counted before the configured failure is considered, so a test can see that a refused entry
    // was in fact called.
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
    // Linux and macOS entries share one counter and one argument slot; the recorded name tells
    // which of them the host used.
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
    // The configured failure gives null without touching the factory. Otherwise the caller
    // receives a reference that it has to release.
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

// Passes one edit step to the handler and returns the host's own result. The value matters only
// for performEdit, and an unknown step is refused without calling the host.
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
    // Joining is skipped when no thread was started or it has been joined already, so the function
    // can be called at any time. A thread that has finished its work stays joinable until this is
    // done.
    if (thread.joinable())
        thread.join();
}

} // namespace

TESTVST3_EXPORT void TestVST3Reset()
{
    // The thread goes first, since its edits run host code that may call back into the state
    // rewritten below.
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
    module.recording = true;
    module.buses.clear();
    module.busNames.clear();
    module.acceptedCount = 0;
    module.accepted.clear();
    module.processing = TestVST3Processing{1.0f, 0, kNoTail};
    module.outputEvents.clear();
    module.controllerInterfaces = 0;
    module.midiMapping.clear();
    module.programUnit = kRootUnitId;
    module.rootProgramList = kNoProgramListId;
    module.programListId = kNoProgramListId;
    module.programNames.clear();
    module.proposals = 0;
    module.mappingQueries = 0;
    module.processHook = nullptr;
    module.processHookContext = nullptr;
    {
        std::lock_guard<std::mutex> processGuard(module.processLock);
        // Setting the count back is enough, as LogProcess clears a slot before it fills it.
        module.processCalls = 0;
    }

    // The default classes cover both layouts a host must handle: a component that names its
    // controller class, that controller, and a single component that is both. The analyser's
    // controllerClassId must be the id of the second class, or the host could not create the
    // controller it is told about.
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

    // One parameter of each sort: continuous with a default of 0.5, a list with stepCount 2 and so
    // three values, and a switch whose bypass flag makes Render pass the input at unity gain.
    const TestVST3Parameter parameters[] = {
        {100, "Gain", "Gn", "dB", 0, 0.5, kRootUnitId, ParameterInfo::kCanAutomate},
        {101, "Mode", "Md", "", 2, 0.0, kRootUnitId, ParameterInfo::kCanAutomate | ParameterInfo::kIsList},
        {102, "Bypass", "Byp", "", 1, 0.0, kRootUnitId, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass},
    };
    module.parameters.clear();
    for (const TestVST3Parameter& parameter : parameters)
        module.parameters.push_back(MakeParameter(parameter));

    std::lock_guard<std::mutex> guard(module.lock);
    // Resetting also empties the record, so a test begins with no lines from loading or from the
    // test before it.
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
    // Replaces the whole list; a null array or a count of zero leaves a factory without classes.
    // Objects made earlier keep their own copy.
    std::vector<SClass>& list = Module().classes;
    list.clear();
    for (int32_t i = 0; classes != nullptr && i < count; ++i)
        list.push_back(MakeClass(classes[i]));
}

TESTVST3_EXPORT void TestVST3SetParameters(const TestVST3Parameter* parameters, int32_t count)
{
    // The ids and values of live objects are matched by position, so the list should be replaced
    // before the objects are created.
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
    // Returns all recorded calls, one per line and each with a line feed. The text is built anew
    // every time, so the returned pointer is good only until the next call of this function, and a
    // test that compares two readings has to copy the first.
    module.callsText.clear();
    for (const std::string& call : module.calls)
        module.callsText += call + "\n";
    return module.callsText.c_str();
}

TESTVST3_EXPORT void TestVST3ClearCalls()
{
    SModule& module = Module();
    {
        // The two logs have separate locks, and the inner block ends the first before the second
        // is taken, so they are never held together here.
        std::lock_guard<std::mutex> guard(module.lock);
        module.calls.clear();
    }
    std::lock_guard<std::mutex> guard(module.processLock);
    module.processCalls = 0;
}

TESTVST3_EXPORT void TestVST3SetBuses(const TestVST3Bus* buses, int32_t count)
{
    SModule& module = Module();
    module.buses.clear();
    module.busNames.clear();
    // All names are stored before any pointer to them is taken. Adding to the vector can move its
    // strings, and a short string carries its characters inside itself, so a pointer taken in the
    // same loop could be left dangling.
    for (int32_t i = 0; buses != nullptr && i < count; ++i)
        module.busNames.emplace_back(buses[i].name != nullptr ? buses[i].name : "");
    for (int32_t i = 0; buses != nullptr && i < count; ++i)
    {
        module.buses.push_back(buses[i]);
        // Turns the copied bus from the caller's name to the module's own copy, so the caller's
        // text is not needed after this call.
        module.buses.back().name = module.busNames[static_cast<size_t>(i)].c_str();
    }
}

TESTVST3_EXPORT void TestVST3SetAcceptedProposals(const TestVST3Proposal* proposals, int32_t count)
{
    SModule& module = Module();
    // The count is kept apart from the list because a negative one has a meaning of its own:
    // accept any arrangement. The list is then empty, and Accepts does not look at it.
    module.acceptedCount = count;
    module.accepted.assign(proposals != nullptr && count > 0 ? proposals : nullptr,
                           proposals != nullptr && count > 0 ? proposals + count : nullptr);
}

TESTVST3_EXPORT void TestVST3SetProcessing(const TestVST3Processing* processing)
{
    // Null brings back the defaults that TestVST3Reset uses.
    Module().processing = processing != nullptr ? *processing : TestVST3Processing{1.0f, 0, kNoTail};
}

TESTVST3_EXPORT void TestVST3SetOutputEvents(const Event* events, int32_t count)
{
    std::vector<Event>& list = Module().outputEvents;
    list.clear();
    for (int32_t i = 0; events != nullptr && i < count; ++i)
        list.push_back(events[i]);
}

TESTVST3_EXPORT void TestVST3SetControllerInterfaces(uint32_t interfaces)
{
    // Takes effect at the next queryInterface; pointers that a host already holds go on working.
    Module().controllerInterfaces = interfaces;
}

TESTVST3_EXPORT void TestVST3SetMidiMapping(const TestVST3MidiAssignment* assignments, int32_t count)
{
    std::vector<TestVST3MidiAssignment>& list = Module().midiMapping;
    list.clear();
    for (int32_t i = 0; assignments != nullptr && i < count; ++i)
        list.push_back(assignments[i]);
}

TESTVST3_EXPORT void TestVST3SetProgramList(int32_t rootListId, int32_t listId, const char* const* names,
    int32_t count)
{
    SModule& module = Module();
    module.rootProgramList = rootListId;
    module.programListId = listId;
    module.programNames.assign(names, names + count);
}

TESTVST3_EXPORT void TestVST3SetProgramUnit(int32_t unitId)
{
    Module().programUnit = unitId;
}

TESTVST3_EXPORT void TestVST3SetProcessHook(TestVST3ProcessHook hook, void* context)
{
    // The context is stored before the hook. A block that sees the new hook therefore also finds
    // its context, and not the one of the hook before it.
    Module().processHookContext = context;
    Module().processHook = hook;
}

TESTVST3_EXPORT void TestVST3SetRecording(int32_t on)
{
    Module().recording = on != 0;
}

TESTVST3_EXPORT int32_t TestVST3ProcessCallCount()
{
    SModule& module = Module();
    std::lock_guard<std::mutex> guard(module.processLock);
    return module.processCalls;
}

TESTVST3_EXPORT int32_t TestVST3GetProcessCall(int32_t index, TestVST3ProcessCall* call)
{
    SModule& module = Module();
    std::lock_guard<std::mutex> guard(module.processLock);
    // The call must have happened and must also lie within the log: after 300 calls, index 255 is
    // the last one that can be read. In all other cases the function returns 0 and leaves the
    // output as it was.
    if (call == nullptr || index < 0 || index >= module.processCalls || index >= SModule::kProcessLogSize)
        return 0;
    *call = module.processLog[index];
    return 1;
}

TESTVST3_EXPORT int32_t TestVST3ProposalCount()
{
    return Module().proposals;
}

TESTVST3_EXPORT int32_t TestVST3MappingQueries()
{
    return Module().mappingQueries;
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
    // Told apart from the host's own results: nobody holds a handler at present.
    if (handler == nullptr)
        return kTestVST3NothingToCall;
    const tresult result = CallHandler(handler, call, paramId, value);
    handler->release();
    return result;
}

TESTVST3_EXPORT int32_t TestVST3StartEditThread(uint32_t paramId, int32_t rounds)
{
    SModule& module = Module();
    // Also refused when the earlier thread has finished but has not been joined, so each start
    // needs its own TestVST3JoinEditThread or a reset.
    if (module.editThread.joinable())
        return kTestVST3NothingToCall;
    IComponentHandler* handler = HeldHandler();
    if (handler == nullptr)
        return kTestVST3NothingToCall;
    // The reference from HeldHandler passes to the thread, which releases it at its end, so the
    // handler lives until then even if the controller drops it.
    module.editThread = std::thread([handler, paramId, rounds] {
        for (int32_t round = 0; round < rounds; ++round)
        {
            handler->beginEdit(paramId);
            // The values rise in equal steps to exactly 1: four rounds give 0.25, 0.5, 0.75 and 1.
            // With zero rounds the loop does not run, so nothing is divided by zero, and the
            // handler is still released.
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
    // Null turns the view off, and createView answers null from then on. Views that exist keep
    // their own configuration.
    module.hasView = config != nullptr;
    module.view = config != nullptr ? *config : TestVST3ViewConfig{};
}

// Lets the newest view ask its frame for a new size, as a plug-in does when its editor changes by
// itself. The result is the frame's own answer, or kTestVST3NothingToCall if there is no view or
// the view has no frame.
TESTVST3_EXPORT int32_t TestVST3ViewRequestResize(int32_t request, const ViewRect* rect)
{
    CTestView* view = nullptr;
    {
        std::lock_guard<std::mutex> guard(Module().objectsLock);
        if (!Module().views.empty())
        {
            // The reference keeps the view alive through the host's call, which may well drop it.
            // The lock has to end before that, since Frame takes the same mutex and so does the
            // view's destructor.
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
            // A second view that the frame was never set on, to see whether the host checks which
            // view is asking. It stands in the list of views while it exists, and this release
            // gives back its first reference.
            auto* other = new CTestView(TestVST3ViewConfig{});
            result = frame->resizeView(other, &size);
            other->release();
        }
        else
        {
            // The caller's rectangle is passed as a local copy, so a host that writes to it does
            // not change the test's. The other kind of request passes null in its place.
            result = frame->resizeView(view, request == kTestVST3ResizeNoRectangle ? nullptr : &size);
        }
        frame->release();
    }
    view->release();
    return result;
}

namespace {

// A module is loaded in its default configuration, so that a host opening a fresh copy finds
// its classes before any test has configured it.
[[maybe_unused]] const bool g_resetAtLoad = (TestVST3Reset(), true);

} // namespace

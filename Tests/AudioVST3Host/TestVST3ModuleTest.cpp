// The VST3 test module as a host sees it, in both bundle layouts: the module entry run once,
// the factory's classes in order, objects answering only what they implement, failures at
// each creation step, and reference counts that come back to zero.

#include "AudioVST3Host/VST3ModuleTestSupport.h"

#include "System/FileSystemTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>

// A named namespace keeps the using-directives below out of the sources compiled after this one.
namespace TestVST3ModuleTest {

using namespace VST3ModuleTest;
using namespace Steinberg;
using namespace Steinberg::Vst;

// The tests that loop over this array build a fresh module object per layout and wrap the body in
// a SCOPED_TRACE, so a failed check names the layout it happened in.
const ELayout kTestVST3Layouts[] = {ELayout::MacOS, ELayout::Linux};

// Class ids are compared as text because a TUID is a plain array: EXPECT_EQ on two of them would
// compare addresses, not the 16 bytes. The text also makes a mismatch readable in the test output.
std::string IdText(const TUID id)
{
    // Room for 32 hex digits, two per byte of the id, and the terminating zero.
    char8 text[33];
    FUID::fromTUID(id).toString(text);
    return text;
}

// A new instance of the class for the interface; null on failure.
template <typename Interface>
Interface* CreateTestVST3Object(IPluginFactory* factory, const InterfaceId& cid, tresult* pResult = nullptr)
{
    // Starts as null so that a createInstance that fails without touching its output still yields
    // null here.
    void* obj = nullptr;
    // Asking for Interface::iid is what makes the static_cast below valid: the void pointer then
    // holds an Interface pointer, not a pointer to some other base of the object. A returned
    // object carries a reference that the caller has to release.
    const tresult result = factory->createInstance(cid, Interface::iid, &obj);
    // The result code is optional. Tests that expect a refusal pass a pointer to tell kNoInterface
    // from kResultFalse, which both come back as a null object.
    if (pResult != nullptr)
        *pResult = result;
    return static_cast<Interface*>(obj);
}

// Walks the factory through both of its interfaces, comparing index by index with a table, then
// releases it and checks that nothing stays alive.
TEST(TestVST3Module, FactoryListsItsClassesInOrderInBothLayouts)
{
    for (ELayout layout : kTestVST3Layouts)
    {
        SCOPED_TRACE(LayoutName(layout));
        CTestVST3Module module(layout);
        ASSERT_NE(module.Bundle(), nullptr);
        IPluginFactory* factory = module.Factory();
        ASSERT_NE(factory, nullptr);

        PFactoryInfo info{};
        ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
        EXPECT_STREQ(info.vendor, "Vantry Tests");
        EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);

        struct SExpected
        {
            // A reference is enough, as the ids are namespace-scope constants that outlive the
            // table.
            const InterfaceId& cid;
            const char* category;
            const char* name;
            const char* subCategories;
            const char* version;
        };
        const SExpected expected[] = {
            {kTestVST3AnalyserClass, "Audio Module Class", "Test Analyser", "Fx|Analyzer", "1.0.0"},
            {kTestVST3AnalyserControllerClass, "Component Controller Class", "Test Analyser Controller", "", "1.0.0"},
            {kTestVST3SingleClass, "Audio Module Class", "Test Single", "Fx|Delay", "2.1.0"},
        };
        // An ASSERT, because the loop below indexes both the factory and the table with 0 to 2;
        // with another count its checks would mean little.
        ASSERT_EQ(factory->countClasses(), 3);
        IPluginFactory2* factory2 = nullptr;
        // A successful queryInterface adds a reference, so factory2 has to be released separately
        // from factory before the live objects are counted.
        ASSERT_EQ(factory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)), kResultOk);
        for (int32 i = 0; i < 3; ++i)
        {
            // Zeroed anew in each round, so a field the factory forgets to fill cannot pass with
            // the text of the class before.
            PClassInfo classInfo{};
            ASSERT_EQ(factory->getClassInfo(i, &classInfo), kResultOk);
            EXPECT_EQ(IdText(classInfo.cid), IdText(expected[i].cid)) << i;
            EXPECT_EQ(classInfo.cardinality, PClassInfo::kManyInstances);
            EXPECT_STREQ(classInfo.category, expected[i].category);
            EXPECT_STREQ(classInfo.name, expected[i].name);
            PClassInfo2 classInfo2{};
            ASSERT_EQ(factory2->getClassInfo2(i, &classInfo2), kResultOk);
            EXPECT_EQ(IdText(classInfo2.cid), IdText(expected[i].cid)) << i;
            EXPECT_STREQ(classInfo2.subCategories, expected[i].subCategories);
            EXPECT_STREQ(classInfo2.vendor, "Vantry Tests");
            EXPECT_STREQ(classInfo2.version, expected[i].version);
        }
        // Index 3 is the first one past the three classes, the boundary where an off-by-one in the
        // range check would show.
        PClassInfo beyond{};
        EXPECT_EQ(factory->getClassInfo(3, &beyond), kInvalidArgument);
        factory2->release();
        factory->release();
        // Read after both releases: the count reaches zero when the last reference goes, and that
        // is also when "factory.destroy" enters the record.
        EXPECT_EQ(module.LiveObjects(), 0);
        EXPECT_TRUE(HasCall(module.Calls(), "factory.destroy"));
    }
}

TEST(TestVST3Module, FactoryWithoutTheSecondInterface)
{
    CTestVST3Module module(ELayout::Linux);
    // With the second interface switched off, the module stands in for a plug-in that offers the
    // basic factory interface and nothing newer.
    module.SetFactory2(false);
    IPluginFactory* factory = module.Factory();
    ASSERT_NE(factory, nullptr);
    // Starts as a non-null address on purpose. If queryInterface refused without writing its
    // output, the nullptr check below would fail, while a variable that began as null would hide
    // it.
    void* obj = &module;
    EXPECT_EQ(factory->queryInterface(IPluginFactory2::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    PClassInfo classInfo{};
    // The refusal concerns IPluginFactory2 alone; class information still comes through the basic
    // interface.
    EXPECT_EQ(factory->getClassInfo(0, &classInfo), kResultOk);
    EXPECT_STREQ(classInfo.name, "Test Analyser");
    factory->release();
}

// Opened any number of times, a module is entered once: the Linux layout with the loader's
// handle of the module, the macOS layout with the bundle. No exit function is called.
TEST(TestVST3Module, EntryRunsOnceWithTheLayoutsArgument)
{
    for (ELayout layout : kTestVST3Layouts)
    {
        SCOPED_TRACE(LayoutName(layout));
        // Three module objects over one bundle, alive at the same time. FirstUse is checked for
        // the second and third but not for the first, since an earlier test in the same process
        // may already have opened this layout.
        CTestVST3Module first(layout);
        CTestVST3Module second(layout);
        CTestVST3Module third(layout);
        EXPECT_FALSE(second.FirstUse());
        EXPECT_FALSE(third.FirstUse());
        // Entry counts survive the module's reset, so this covers the whole process: however many
        // tests opened the bundle before, the entry has run one time.
        EXPECT_EQ(third.EntryCount(), 1);
        EXPECT_EQ(third.ExitCount(), 0);
        if (layout == ELayout::Linux)
        {
            void* handle = Vantry::Audio::PluginHost::GetBundleModuleHandle(first.Bundle());
            ASSERT_NE(handle, nullptr);
            EXPECT_EQ(first.EntryArgument(), handle);
            // Looking the symbol up through the loader's handle and through the bundle must give
            // the same address, which shows that the handle belongs to the very module the bundle
            // loaded and not to a second copy of it.
            EXPECT_EQ(dlsym(handle, "GetPluginFactory"),
                      Vantry::Audio::PluginHost::GetBundleFunction(first.Bundle(), "GetPluginFactory"));
        }
        else
        {
            EXPECT_EQ(first.EntryArgument(), static_cast<void*>(first.Bundle()));
        }
    }
}

// A copy never opened before: its first open runs the entry, which can be made to fail.
TEST(TestVST3Module, FirstOpenOfACopyRunsTheEntry)
{
    for (ELayout layout : kTestVST3Layouts)
    {
        SCOPED_TRACE(LayoutName(layout));
        // Declared before the module, so it is destroyed after it: the copied files stay in place
        // for as long as the module object is in use.
        FileSystemTest::CTempFolder folder;
        const std::string path = folder / "TestVST3.vst3";
        // A bundle is a directory tree, hence the recursive copy. The new path makes it a separate
        // module with its own entry count, independent of what other tests have opened.
        std::filesystem::copy(TestVST3Path(layout), path, std::filesystem::copy_options::recursive);
        CTestVST3Module module(layout, path);
        ASSERT_NE(module.Bundle(), nullptr);
        EXPECT_TRUE(module.FirstUse());
        EXPECT_TRUE(module.Entered());
        // The whole record is compared, not searched: opening makes one call, the entry, whose
        // name depends on the layout.
        EXPECT_EQ(module.Calls(), std::vector<std::string>{layout == ELayout::Linux ? "ModuleEntry" : "bundleEntry"});
        // Set after the successful open, so the failures act on the explicit Enter and Factory
        // calls that follow and not on the first entry.
        module.SetFailures(kTestVST3FailEntry | kTestVST3NoFactory);
        EXPECT_FALSE(module.Enter());
        EXPECT_EQ(module.Factory(), nullptr);
        // One entry from opening and one from Enter. An entry that answers false is counted as
        // well.
        EXPECT_EQ(module.EntryCount(), 2);
    }
}

// Checks refusals from three sides: queries on living objects, creation for an interface the class
// lacks, and creation with an unknown class id. The single component then shows the opposite case,
// where the controller query succeeds.
TEST(TestVST3Module, ObjectsAnswerOnlyWhatTheyImplement)
{
    CTestVST3Module module(ELayout::Linux);
    IPluginFactory* factory = module.Factory();
    ASSERT_NE(factory, nullptr);
    IComponent* component = CreateTestVST3Object<IComponent>(factory, kTestVST3AnalyserClass);
    ASSERT_NE(component, nullptr);
    IEditController* controller = CreateTestVST3Object<IEditController>(factory, kTestVST3AnalyserControllerClass);
    ASSERT_NE(controller, nullptr);

    // Holding the objects as FUnknown lets one loop query component, controller and factory alike.
    struct SRefused
    {
        FUnknown* object;
        const InterfaceId& id;
    };
    // IUnitInfo and IMidiMapping are refused here because this test leaves the controller's
    // additional interfaces switched off; the header's SetControllerInterfaces function is what
    // turns them on.
    const SRefused refused[] = {
        {component, IEditController::iid},    {component, IEditController2::iid}, {component, IUnitInfo::iid},
        {controller, IComponent::iid},        {controller, IAudioProcessor::iid}, {controller, IMidiMapping::iid},
        {factory, IComponent::iid},           {component, IPluginFactory::iid},
    };
    for (const SRefused& each : refused)
    {
        // Non-null before each query, so the check below proves that a refusal clears the output.
        void* obj = &module;
        EXPECT_EQ(each.object->queryInterface(each.id, &obj), kNoInterface);
        EXPECT_EQ(obj, nullptr);
    }
    // Components made for an interface they lack are not made at all.
    tresult result = kResultOk;
    EXPECT_EQ(CreateTestVST3Object<IEditController>(factory, kTestVST3AnalyserClass, &result), nullptr);
    EXPECT_EQ(result, kNoInterface);
    // FUnknown::iid serves here as a class id that no listed class has. The answer is the same
    // kNoInterface as for a known class asked for an interface it lacks.
    EXPECT_EQ(CreateTestVST3Object<IComponent>(factory, FUnknown::iid, &result), nullptr);
    EXPECT_EQ(result, kNoInterface);

    // A single component is its own controller.
    IComponent* single = CreateTestVST3Object<IComponent>(factory, kTestVST3SingleClass);
    ASSERT_NE(single, nullptr);
    IEditController* own = nullptr;
    // The query adds a reference to the single component, so both own and single are released
    // before the count is checked.
    EXPECT_EQ(single->queryInterface(IEditController::iid, reinterpret_cast<void**>(&own)), kResultOk);
    EXPECT_NE(own, nullptr);
    own->release();
    single->release();
    controller->release();
    component->release();
    factory->release();
    // Zero also shows that the refused queries and creations above left no object or reference
    // behind.
    EXPECT_EQ(module.LiveObjects(), 0);
}

// A host's round: component and controller made, initialised with the host context,
// connected, the component state handed over, then taken apart; every object is destroyed.
TEST(TestVST3Module, ReferenceCountsReturnToZero)
{
    CTestVST3Module module(ELayout::MacOS);
    IPluginFactory* factory = module.Factory();
    ASSERT_NE(factory, nullptr);
    // Lives on the stack and outlasts the plug-in objects it is passed to, which are all released
    // before the test ends. The record holds the name it reports, "Vantry VST3 Host".
    HostApplication host;
    IComponent* component = CreateTestVST3Object<IComponent>(factory, kTestVST3AnalyserClass);
    ASSERT_NE(component, nullptr);
    ASSERT_EQ(component->initialize(&host), kResultOk);
    // A second reference to the component under another interface. It needs its own release
    // further down, or the component would never be destroyed.
    IAudioProcessor* processor = nullptr;
    ASSERT_EQ(component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor)), kResultOk);
    TUID controllerId{};
    ASSERT_EQ(component->getControllerClassId(controllerId), kResultOk);
    EXPECT_EQ(IdText(controllerId), IdText(kTestVST3AnalyserControllerClass));
    void* obj = nullptr;
    // The controller is made from the id the component answered, as a host does it, and not from
    // the constant; the text comparison above has shown that the two agree.
    ASSERT_EQ(factory->createInstance(controllerId, IEditController::iid, &obj), kResultOk);
    auto* controller = static_cast<IEditController*>(obj);
    EXPECT_EQ(controller->initialize(&host), kResultOk);

    IConnectionPoint* componentPoint = nullptr;
    IConnectionPoint* controllerPoint = nullptr;
    ASSERT_EQ(component->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint)), kResultOk);
    ASSERT_EQ(controller->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint)), kResultOk);
    // Connecting is one-way: each side is told about its peer, so a pair takes two calls, and
    // likewise two to disconnect.
    EXPECT_EQ(controllerPoint->connect(componentPoint), kResultOk);
    EXPECT_EQ(componentPoint->connect(controllerPoint), kResultOk);
    // Created with one reference and reference counted, so it goes away through release and not
    // through delete.
    auto* state = new MemoryStream;
    ASSERT_EQ(component->getState(state), kResultOk);
    // Writing the state leaves the stream position at its end. Without going back to the start,
    // setComponentState would find nothing to read and the recorded "Test Analyser state" would be
    // missing.
    ASSERT_EQ(state->seek(0, IBStream::kIBSeekSet, nullptr), kResultOk);
    EXPECT_EQ(controller->setComponentState(state), kResultOk);
    state->release();
    // Both directions are taken down before the points are released, so neither side still refers
    // to a peer that is going away.
    EXPECT_EQ(controllerPoint->disconnect(componentPoint), kResultOk);
    EXPECT_EQ(componentPoint->disconnect(controllerPoint), kResultOk);
    controllerPoint->release();
    componentPoint->release();

    // Both objects are terminated before their last reference is dropped; the factory goes last,
    // which the final check relies on.
    controller->terminate();
    controller->release();
    component->terminate();
    processor->release();
    component->release();
    factory->release();

    EXPECT_EQ(module.LiveObjects(), 0);
    const std::vector<std::string> calls = module.Calls();
    // HasCall looks for presence and not for order; a missing call is named in the failure
    // message.
    for (const char* call : {"Test Analyser.initialize Vantry VST3 Host", "Test Analyser Controller.initialize Vantry VST3 Host",
                             "Test Analyser Controller.setComponentState Test Analyser state",
                             "Test Analyser Controller.destroy", "Test Analyser.destroy", "factory.destroy"})
        EXPECT_TRUE(HasCall(calls, call)) << call;
    // The order that matters is checked here: with the factory released last, its destruction has
    // to be the last line of the record.
    EXPECT_EQ(calls.back(), "factory.destroy");
}

// One module is reused for all steps. Each round sets a single failure, runs the full creation
// sequence and expects that step to fail while the others still succeed, so a failure that leaks
// into another step is noticed.
TEST(TestVST3Module, FailuresAtEachCreationStep)
{
    CTestVST3Module module(ELayout::Linux);
    HostApplication host;
    struct SStep
    {
        uint32_t failure;
        const char* step;
    };
    for (const SStep& step : {SStep{kTestVST3FailCreateComponent, "create component"},
                              SStep{kTestVST3NoProcessor, "processor"},
                              SStep{kTestVST3FailInitializeComponent, "initialize component"},
                              SStep{kTestVST3FailCreateController, "create controller"},
                              SStep{kTestVST3FailInitializeController, "initialize controller"},
                              SStep{kTestVST3FailGetState, "component state"}})
    {
        SCOPED_TRACE(step.step);
        module.SetFailures(step.failure);
        IPluginFactory* factory = module.Factory();
        ASSERT_NE(factory, nullptr);
        tresult result = kResultOk;
        IComponent* component = CreateTestVST3Object<IComponent>(factory, kTestVST3AnalyserClass, &result);
        // Comparing two conditions checks both directions: the component is missing in the round
        // that asks for it and present in the other five.
        EXPECT_EQ(component == nullptr, step.failure == kTestVST3FailCreateComponent);
        EXPECT_EQ(result, step.failure == kTestVST3FailCreateComponent ? kResultFalse : kResultOk);
        if (component != nullptr)
        {
            void* processor = nullptr;
            // With kTestVST3NoProcessor the component itself is created normally; the lack shows
            // when it is asked for IAudioProcessor.
            EXPECT_EQ(component->queryInterface(IAudioProcessor::iid, &processor) == kResultOk,
                      step.failure != kTestVST3NoProcessor);
            if (processor != nullptr)
                static_cast<IAudioProcessor*>(processor)->release();
            EXPECT_EQ(component->initialize(&host),
                      step.failure == kTestVST3FailInitializeComponent ? kResultFalse : kResultOk);
            // The state is asked for in the round where initialize fails too, so the failures are
            // shown to be independent of each other.
            auto* state = new MemoryStream;
            EXPECT_EQ(component->getState(state), step.failure == kTestVST3FailGetState ? kResultFalse : kResultOk);
            state->release();
            component->terminate();
            component->release();
        }
        // Made even when the component could not be, as the controller class has its own creation
        // path and its own failure bit.
        IEditController* controller =
            CreateTestVST3Object<IEditController>(factory, kTestVST3AnalyserControllerClass, &result);
        EXPECT_EQ(controller == nullptr, step.failure == kTestVST3FailCreateController);
        if (controller != nullptr)
        {
            EXPECT_EQ(controller->initialize(&host),
                      step.failure == kTestVST3FailInitializeController ? kResultFalse : kResultOk);
            controller->terminate();
            controller->release();
        }
        factory->release();
        // Checked once per step, so an object leaked by one failure is reported under that step's
        // trace.
        EXPECT_EQ(module.LiveObjects(), 0);
    }
}

TEST(TestVST3Module, ControllerParameters)
{
    CTestVST3Module module(ELayout::Linux);
    // Set before the controller is made. The first title mixes umlauts with an emoji, which needs
    // two UTF-16 units, so the round trip covers more than ASCII; the second parameter has steps
    // and the program-change flag.
    module.SetParameters({
        {7, "Äpfel 🍎", "Ä", "Hz", 0, 0.25, 0, ParameterInfo::kCanAutomate},
        {8, "Program", "Prg", "", 4, 0.0, 0, ParameterInfo::kIsProgramChange},
    });
    IPluginFactory* factory = module.Factory();
    ASSERT_NE(factory, nullptr);
    IEditController* controller = CreateTestVST3Object<IEditController>(factory, kTestVST3AnalyserControllerClass);
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->getParameterCount(), 2);
    ParameterInfo info{};
    ASSERT_EQ(controller->getParameterInfo(0, info), kResultOk);
    EXPECT_EQ(info.id, 7u);
    EXPECT_EQ(StringConvert::toUTF8(info.title), "Äpfel 🍎");
    EXPECT_EQ(StringConvert::toUTF8(info.units), "Hz");
    EXPECT_EQ(info.stepCount, 0);
    EXPECT_EQ(info.defaultNormalizedValue, 0.25);
    EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate);
    ASSERT_EQ(controller->getParameterInfo(1, info), kResultOk);
    EXPECT_EQ(info.stepCount, 4);
    EXPECT_EQ(info.flags, ParameterInfo::kIsProgramChange);
    // With two parameters, index 2 is the first invalid one.
    EXPECT_EQ(controller->getParameterInfo(2, info), kInvalidArgument);
    // Nothing has set parameter 7 yet, so its value is still the default.
    EXPECT_EQ(controller->getParamNormalized(7), 0.25);
    EXPECT_EQ(controller->setParamNormalized(8, 0.5), kResultOk);
    // Parameter 8 has 4 steps, so its plain values run from 0 to 4 and the normalized 0.5 lands on
    // 2.
    EXPECT_EQ(controller->normalizedParamToPlain(8, controller->getParamNormalized(8)), 2.0);
    controller->release();
    factory->release();
    EXPECT_TRUE(HasCall(module.Calls(), "Test Analyser Controller.setParamNormalized 8 0.5"));
}

} // namespace TestVST3ModuleTest

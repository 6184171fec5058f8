// The VST3 plug-in adapter over the test module: the class description and categories, the
// construction and teardown order read from the module's record, the controller search,
// failures at each creation step, the state, the presets and the class listing.

#include "AudioVST3Host/VST3ModuleTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include "Vantry/Audio/VST3Host/CVST3PluginAdapter.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace VST3PluginAdapterTest {

using Vantry::Audio::VST3Host::CVST3PluginAdapter;
using VST3ModuleTest::CTestVST3Module;
using VST3ModuleTest::ELayout;

// The id differs from the analyser class id in its first word only. No class carries it until a
// test lists one under it, so it also serves as an id the module does not have.
constexpr Steinberg::InterfaceId kAdapterSecondControllerClass{0x56A4E1D9, 0x7B3C4F12, 0x9E0A5B6C, 0x11223344};

// The caller owns the adapter, and a failed creation comes back as an empty pointer. The default
// path is the Linux layout, the same one the tests give to CTestVST3Module, so the record they
// read belongs to the module the adapter uses.
std::unique_ptr<CVST3PluginAdapter> MakeAdapter(const Steinberg::InterfaceId& classId,
    const std::string& path = VST3ModuleTest::TestVST3Path(ELayout::Linux))
{
    return std::unique_ptr<CVST3PluginAdapter>(
        Vantry::Audio::VST3Host::CreateVST3PluginAdapter(path.c_str(), Steinberg::FUID(classId)));
}

// Builds one entry for SetClasses. The version is fixed at "3.2.1", which the category test reads
// back through the product info.
TestVST3Class AdapterTestClass(const Steinberg::InterfaceId& cid, int32_t kind, const char* category, const char* name,
    const char* subCategories, const char* vendor = "Vantry Tests", const Steinberg::InterfaceId* pController = nullptr)
{
    // Value-initialised, so an entry made without pController keeps hasControllerClassId at 0 and
    // a zeroed controller id.
    TestVST3Class entry{};
    Steinberg::FUID(cid).toTUID(entry.cid);
    entry.kind = kind;
    entry.category = category;
    entry.name = name;
    entry.subCategories = subCategories;
    entry.vendor = vendor;
    entry.version = "3.2.1";
    if (pController != nullptr)
    {
        entry.hasControllerClassId = 1;
        Steinberg::FUID(*pController).toTUID(entry.controllerClassId);
    }
    return entry;
}

// Gives the recorded calls that contain the part, in the order they were made. The match is
// case-sensitive and ignores the object: ".initialize" finds that call on component and controller
// alike, and "State" finds getState, setState and setComponentState.
std::vector<std::string> CallsWith(const CTestVST3Module& module, const std::string& part)
{
    std::vector<std::string> calls;
    for (const std::string& call : module.Calls())
        if (call.find(part) != std::string::npos)
            calls.push_back(call);
    return calls;
}

TEST(VST3PluginAdapter, SubCategoriesGiveTheCategory)
{
    CTestVST3Module module(ELayout::Linux);
    // When several words match, one of them has to win: "Fx|Delay|Reverb" gives 8, the delay's
    // number, and not the 9 of "Fx|Reverb". Text without a known word, such as "Spatial", gives
    // 14, as does empty text.
    const struct
    {
        const char* subCategories;
        int category;
    } cases[] = {
        {"Fx|Analyzer|Spectrum", 3}, {"Fx|Dynamics", 4}, {"Fx|Filter", 6}, {"Fx|Distortion", 7}, {"Fx|Delay|Reverb", 8},
        {"Fx|Reverb", 9}, {"Fx|Modulation", 10}, {"Instrument|Synth", 1}, {"Fx|Generator", 12}, {"Fx|EQ", 0},
        {"Spatial", 14}, {"", 14},
    };
    for (const auto& c : cases)
    {
        // The class list is replaced before the adapter is made, because the description is read
        // from it. The adapter of the previous round has already gone at the end of its loop body.
        module.SetClasses({AdapterTestClass(kTestVST3AnalyserClass, kTestVST3Component, "Audio Module Class",
            "Categorised", c.subCategories)});
        auto pAdapter = MakeAdapter(kTestVST3AnalyserClass);
        ASSERT_NE(pAdapter, nullptr) << c.subCategories;
        // The reference points into the adapter, so it may be used only while pAdapter holds that
        // object.
        const auto& info = pAdapter->GetProductInfo();
        EXPECT_EQ(info.GetCategory(), c.category) << c.subCategories;
        EXPECT_STREQ(info.GetName(), "Categorised");
        EXPECT_STREQ(info.GetVersion(), "3.2.1");
        EXPECT_STREQ(info.GetManufacturer(), "Vantry Tests");
        // The entry has no legal text of its own; the vendor stands in for it.
        EXPECT_STREQ(info.GetLegalNotice(), "Vantry Tests");
    }
}

TEST(VST3PluginAdapter, DescriptionsWithoutTheSecondFactoryOrAClassVendor)
{
    CTestVST3Module module(ELayout::Linux);
    // This vendor belongs to the factory as a whole. It should show up only where the class itself
    // gives none, which the last, empty argument of the entry below arranges.
    module.Function<TestVST3SetFactoryInfoFunc>("TestVST3SetFactoryInfo")("Factory Vendor", "", "", 0);
    module.SetClasses({AdapterTestClass(kTestVST3AnalyserClass, kTestVST3Component, "Audio Module Class", "Plain",
        "Fx|Delay", "")});
    auto pAdapter = MakeAdapter(kTestVST3AnalyserClass);
    ASSERT_NE(pAdapter, nullptr);
    EXPECT_STREQ(pAdapter->GetProductInfo().GetManufacturer(), "Factory Vendor");
    EXPECT_STREQ(pAdapter->GetProductInfo().GetLegalNotice(), "Factory Vendor");
    EXPECT_EQ(pAdapter->GetProductInfo().GetCategory(), 8);
    // The first adapter is released before the factory changes, so the second description is read
    // afresh from a factory without the extended class information.
    pAdapter.reset();

    module.SetFactory2(false);
    pAdapter = MakeAdapter(kTestVST3AnalyserClass);
    ASSERT_NE(pAdapter, nullptr);
    const auto& info = pAdapter->GetProductInfo();
    EXPECT_STREQ(info.GetName(), "Plain");
    // The plain class information of a VST3 factory holds a name and a category but no version,
    // vendor or subcategories. The name therefore survives, while the version "3.2.1" and
    // "Fx|Delay" are out of reach.
    EXPECT_STREQ(info.GetVersion(), "");
    // 13 rather than 14: a class whose subcategories cannot be read is told apart from one whose
    // subcategories are empty or unknown.
    EXPECT_EQ(info.GetCategory(), 13);
    EXPECT_STREQ(info.GetManufacturer(), "Factory Vendor");
    EXPECT_STREQ(info.GetLegalNotice(), "Factory Vendor");
}

TEST(VST3PluginAdapter, ConstructionAndTeardownOrder)
{
    CTestVST3Module module(ELayout::Linux);
    const TestVST3ViewConfig view{kTestVST3ViewNSView, 0, 0, {0, 0, 200, 100}, {0, 0, 200, 100}};
    module.SetView(&view);
    // Clears whatever the helper itself caused, so that the record starts with the creation of the
    // adapter.
    module.ClearCalls();
    auto pAdapter = MakeAdapter(kTestVST3AnalyserClass);
    ASSERT_NE(pAdapter, nullptr);
    // The editor is asked for before the record is read, so the order below holds whether the view
    // is made with the adapter or on this first request.
    EXPECT_NE(pAdapter->GetEditor(), nullptr);
    EXPECT_EQ(pAdapter->GetPresetPathSync(), nullptr);
    // Each step relies on those before it: both objects are initialised before they are connected,
    // and the component's state is fetched before the controller receives it. The controller has
    // that state and its handler by the time it creates the view.
    const std::vector<std::string> order = {"Test Analyser.initialize Quillon's VST3 Host",
        "Test Analyser Controller.initialize Quillon's VST3 Host", "Test Analyser Controller.connect",
        "Test Analyser.connect", "Test Analyser.getState", "Test Analyser Controller.setComponentState Test Analyser state",
        "Test Analyser Controller.setComponentHandler", "Test Analyser Controller.setKnobMode 2",
        "Test Analyser Controller.createView editor"};
    // Only exact matches with the listed calls are kept. Other calls may come in between, but a
    // listed call that is missing, repeated or out of place makes the comparison fail.
    std::vector<std::string> seen;
    for (const std::string& call : module.Calls())
        if (std::find(order.begin(), order.end(), call) != order.end())
            seen.push_back(call);
    EXPECT_EQ(seen, order);

    module.ClearCalls();
    pAdapter.reset();
    // Here the filter works the other way round: everything is kept except interface queries and
    // parameter reads, which do not bear on the order. An unexpected further call during teardown
    // therefore fails the test.
    std::vector<std::string> teardown;
    for (const std::string& call : module.Calls())
        if (call.find("queryInterface") == std::string::npos && call.find("getParam") == std::string::npos)
            teardown.push_back(call);
    // The view goes as the editor detaches it, before the plug-in is terminated.
    const std::vector<std::string> expected = {"Test Analyser Controller.disconnect", "Test Analyser.disconnect",
        "view.destroy", "Test Analyser Controller.terminate", "Test Analyser Controller.destroy",
        "Test Analyser.terminate", "Test Analyser.destroy"};
    // Both sides are disconnected while both are still alive. The controller is then terminated
    // and destroyed before the component, and each object is terminated before its last reference
    // goes.
    EXPECT_EQ(teardown, expected);
    EXPECT_EQ(module.LiveObjects(), 0);
}

TEST(VST3PluginAdapter, EveryCreationFailureGivesNullAndReleasesEverything)
{
    CTestVST3Module module(ELayout::Linux);
    // The braces turn the constants into one type, which the list of a range-based for needs. One
    // failure is set at a time, so each creation step is tested alone.
    for (uint32_t failure : {uint32_t{kTestVST3NoFactory}, uint32_t{kTestVST3FailCreateComponent},
             uint32_t{kTestVST3NoProcessor}, uint32_t{kTestVST3FailInitializeComponent}})
    {
        module.SetFailures(failure);
        // Needed for the terminate check below: without it, a call left from an earlier round
        // could satisfy it.
        module.ClearCalls();
        EXPECT_EQ(MakeAdapter(kTestVST3AnalyserClass), nullptr) << failure;
        EXPECT_EQ(module.LiveObjects(), 0) << failure;
        if (failure == kTestVST3FailInitializeComponent)
        {
            // A component that was created but failed its initialize is still terminated before it
            // is released.
            EXPECT_FALSE(CallsWith(module, "Test Analyser.terminate").empty());
        }
    }
    // Failures that still give an adapter: no controller made, one failing its initialize.
    for (uint32_t failure : {uint32_t{kTestVST3FailCreateController}, uint32_t{kTestVST3FailInitializeController}})
    {
        module.SetFailures(failure);
        auto pAdapter = MakeAdapter(kTestVST3AnalyserClass);
        ASSERT_NE(pAdapter, nullptr) << failure;
        // Two conditions compared in one line: the controller is missing when it could not be
        // created, but it stays available when only its initialize failed.
        EXPECT_EQ(pAdapter->GetController() == nullptr, failure == kTestVST3FailCreateController);
        pAdapter.reset();
        EXPECT_EQ(module.LiveObjects(), 0) << failure;
    }
    // With the failures cleared, the two nulls below have causes of their own: a class that is a
    // controller and not a component, and a path without a module.
    module.SetFailures(0);
    EXPECT_EQ(MakeAdapter(kTestVST3AnalyserControllerClass), nullptr);
    EXPECT_EQ(MakeAdapter(kTestVST3AnalyserClass, "/nowhere/Missing.vst3"), nullptr);
    EXPECT_EQ(module.LiveObjects(), 0);
}

TEST(VST3PluginAdapter, AComponentThatIsItsOwnControllerIsInitialisedAndTerminatedOnce)
{
    CTestVST3Module module(ELayout::Linux);
    module.ClearCalls();
    auto pAdapter = MakeAdapter(kTestVST3SingleClass);
    ASSERT_NE(pAdapter, nullptr);
    EXPECT_NE(pAdapter->GetController(), nullptr);
    // The leading dot matches the call on any object, so this counts the whole creation. Treating
    // the controller as a separate object would initialise the same instance a second time and
    // give 2.
    EXPECT_EQ(CallsWith(module, ".initialize").size(), 1u);
    pAdapter.reset();
    // The record has not been cleared since creation, so a terminate called too early would be
    // counted here as well.
    EXPECT_EQ(CallsWith(module, ".terminate").size(), 1u);
    EXPECT_EQ(module.LiveObjects(), 0);
}

TEST(VST3PluginAdapter, OnlyTheFirstControllerClassIsMade)
{
    CTestVST3Module module(ELayout::Linux);
    // The component's entry carries no controller class id, which leaves the class list as the
    // only way to a controller. Two entries qualify, and the order of the list decides between
    // them.
    module.SetClasses({
        AdapterTestClass(kTestVST3AnalyserClass, kTestVST3Component, "Audio Module Class", "Unnamed", "Fx"),
        AdapterTestClass(kTestVST3AnalyserControllerClass, kTestVST3Controller, "Component Controller Class", "First", ""),
        AdapterTestClass(kAdapterSecondControllerClass, kTestVST3Controller, "Component Controller Class", "Second", ""),
    });
    module.ClearCalls();
    auto pAdapter = MakeAdapter(kTestVST3AnalyserClass);
    ASSERT_NE(pAdapter, nullptr);
    EXPECT_NE(pAdapter->GetController(), nullptr);
    // The whole list of created instances is compared, so making "Second" and then discarding it
    // would fail too.
    EXPECT_EQ(CallsWith(module, "factory.createInstance"),
        (std::vector<std::string>{"factory.createInstance Unnamed IComponent", "factory.createInstance First IEditController"}));
    pAdapter.reset();
    EXPECT_EQ(module.LiveObjects(), 0);
}

TEST(VST3PluginAdapter, PresetsFromTheProgramList)
{
    CTestVST3Module module(ELayout::Linux);
    module.SetControllerInterfaces(kTestVST3AnswerUnitInfo);
    // The preset values are the index divided by the count less one: five names give steps of 1/4,
    // from 0.0 to 1.0. A single name would divide by zero and has to give 0.0. programIndex moves
    // the program parameter within the list, since it must be found by its flag and not by its
    // position.
    const struct
    {
        int programIndex;
        std::vector<const char*> names;
        std::vector<double> values;
    } cases[] = {
        {0, {"Only"}, {0.0}},
        {0, {"A", "B", "C", "D", "E"}, {0.0, 0.25, 0.5, 0.75, 1.0}},
        {2, {"A", "B", "C", "D", "E"}, {0.0, 0.25, 0.5, 0.75, 1.0}},
    };
    for (const auto& c : cases)
    {
        std::vector<TestVST3Parameter> parameters = {
            {100, "Gain", "Gain", "dB", 0, 0.5, 0, Steinberg::Vst::ParameterInfo::kCanAutomate},
            {101, "Mode", "Mode", "", 2, 0.0, 0, Steinberg::Vst::ParameterInfo::kCanAutomate},
        };
        // Index 0 puts the program parameter before the other two and index 2 puts it after them.
        // Its step count is one less than the number of names: 4 for five programs, 0 for one.
        parameters.insert(parameters.begin() + c.programIndex,
            TestVST3Parameter{200, "Program", "Prg", "", static_cast<int32_t>(c.names.size()) - 1, 0.0, 0,
                Steinberg::Vst::ParameterInfo::kIsProgramChange | Steinberg::Vst::ParameterInfo::kCanAutomate});
        module.SetParameters(parameters);
        // The first 7 is the list the root unit refers to and the second is the id of the list
        // itself. They have to agree for the names to be found.
        module.SetProgramList(7, 7, c.names);
        auto pAdapter = MakeAdapter(kTestVST3AnalyserClass);
        ASSERT_NE(pAdapter, nullptr);
        auto& presets = pAdapter->GetPresets();
        ASSERT_EQ(presets.GetCount(), static_cast<int>(c.names.size())) << c.programIndex;
        for (int p = 0; p < presets.GetCount(); ++p)
        {
            EXPECT_STREQ(presets.GetAt(p).GetName(), c.names[static_cast<std::size_t>(p)]);
            // The cast to a reference throws if a preset is of another type, which fails the test.
            // Exact comparison is sound here because quarters have exact binary values.
            EXPECT_EQ(dynamic_cast<Vantry::Audio::VST3Host::CVST3Preset&>(presets.GetAt(p)).GetValue(),
                c.values[static_cast<std::size_t>(p)]);
        }
        // The creation has logged an entry ending in IEditController, which would match the search
        // for "Edit" below.
        module.ClearCalls();
        // The last preset is applied because its value, 1 for five names, differs from the
        // parameter's initial 0.
        ASSERT_TRUE(presets.GetAt(presets.GetCount() - 1).Apply());
        EXPECT_EQ(CallsWith(module, "setParamNormalized"),
            (std::vector<std::string>{"Test Analyser Controller.setParamNormalized 200 " +
                std::string(c.names.size() > 1 ? "1" : "0")}));
        EXPECT_TRUE(CallsWith(module, "Edit").empty());
        // The handler's edit reached the processor's parameter.
        auto& params = pAdapter->GetVST3Processor().GetParamsAdapter();
        // The adapter works with indices, not with parameter ids, and a negative index means that
        // id 200 was not found.
        const Steinberg::int32 index = params.FindAutomatableIndex(200);
        ASSERT_GE(index, 0);
        EXPECT_EQ(params.GetParamValue(index), c.values.back());
    }
    // No root program list, or no IUnitInfo: no presets.
    module.SetProgramList(Steinberg::Vst::kNoProgramListId, 7, {"A", "B"});
    // The temporary adapter lives until the end of the statement, so the reference from GetPresets
    // is still valid when the count is read.
    EXPECT_EQ(MakeAdapter(kTestVST3AnalyserClass)->GetPresets().GetCount(), 0);
    // The list is restored first, so that the next check depends on the missing interface alone.
    module.SetProgramList(7, 7, {"A", "B"});
    module.SetControllerInterfaces(0);
    EXPECT_EQ(MakeAdapter(kTestVST3AnalyserClass)->GetPresets().GetCount(), 0);
}

TEST(VST3PluginAdapter, StateRoundTripAndPartialStreams)
{
    CTestVST3Module module(ELayout::Linux);
    auto pAdapter = MakeAdapter(kTestVST3AnalyserClass);
    ASSERT_NE(pAdapter, nullptr);
    Vantry::Serialization::CMemDataObject state;
    ASSERT_TRUE(pAdapter->Serialize(state));
    // Starts at a value other than the expected 1, so a read that leaves it untouched cannot pass.
    std::int32_t version = 0;
    EXPECT_TRUE(state.ReadInt32("version", version));
    EXPECT_EQ(version, 1);
    module.ClearCalls();
    EXPECT_TRUE(pAdapter->DeSerialize(state));
    // The component gets its state first, then the controller receives a copy of that same state,
    // and its own state comes last. Reversed, the component's values would overwrite what the
    // controller had restored.
    EXPECT_EQ(CallsWith(module, "State"),
        (std::vector<std::string>{"Test Analyser.setState Test Analyser state",
            "Test Analyser Controller.setComponentState Test Analyser state",
            "Test Analyser Controller.setState Test Analyser Controller state"}));

    // A "chunk" of no bytes is ignored; a complete stream with version and bypass is whole.
    Vantry::Serialization::CMemDataObject empty;
    empty.WriteInt32("version", 1);
    empty.WriteBool("bypassed", true);
    empty.WriteData("chunk", "", 0);
    module.ClearCalls();
    EXPECT_TRUE(pAdapter->DeSerialize(empty));
    EXPECT_TRUE(CallsWith(module, "State").empty());
    // The bypass is taken over even though the empty chunk caused no call to either object.
    EXPECT_TRUE(pAdapter->GetProcessor().IsBypassed());

    // A complete stream without "chunk" is not whole.
    Vantry::Serialization::CMemDataObject partial;
    // The processor is still bypassed from the step before, so the false read back below shows
    // that the value was applied although DeSerialize answers false.
    partial.WriteBool("bypassed", false);
    EXPECT_FALSE(pAdapter->DeSerialize(partial));
    EXPECT_FALSE(pAdapter->GetProcessor().IsBypassed());

    // Failing component state: the state is not whole.
    module.SetFailures(kTestVST3FailGetState);
    Vantry::Serialization::CMemDataObject failed;
    EXPECT_FALSE(pAdapter->Serialize(failed));
}

TEST(VST3PluginAdapter, ClassesOfAModule)
{
    CTestVST3Module module(ELayout::Linux);
    const std::string path = VST3ModuleTest::TestVST3Path(ELayout::Linux);
    const auto classes = Vantry::Audio::VST3Host::ListAudioModuleClasses(path.c_str());
    // The module also has a controller class, but the listing holds only the classes that can be
    // loaded as plug-ins. ModuleHasClass looks wider and finds the controller class too.
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_TRUE(classes[0].classId == Steinberg::FUID(kTestVST3AnalyserClass));
    EXPECT_STREQ(classes[0].name.GetString(), "Test Analyser");
    EXPECT_TRUE(classes[1].classId == Steinberg::FUID(kTestVST3SingleClass));
    EXPECT_STREQ(classes[1].name.GetString(), "Test Single");
    EXPECT_TRUE(Vantry::Audio::VST3Host::ListAudioModuleClasses("/nowhere/Missing.vst3").empty());

    EXPECT_TRUE(Vantry::Audio::VST3Host::ModuleHasClass(path.c_str(), Steinberg::FUID(kTestVST3AnalyserControllerClass)));
    EXPECT_FALSE(Vantry::Audio::VST3Host::ModuleHasClass(path.c_str(), Steinberg::FUID(kAdapterSecondControllerClass)));
    EXPECT_FALSE(Vantry::Audio::VST3Host::ModuleHasClass("/nowhere/Missing.vst3", Steinberg::FUID(kTestVST3AnalyserClass)));
    // Listing and searching need the module's factory, and it has to be released again afterwards.
    EXPECT_EQ(module.LiveObjects(), 0);
}

TEST(VST3PluginAdapter, TheModuleEntryRunsOnceInEachLayout)
{
    for (ELayout layout : {ELayout::MacOS, ELayout::Linux})
    {
        SCOPED_TRACE(VST3ModuleTest::LayoutName(layout));
        // A new folder in each round gives a library file that has not been loaded before, so its
        // entry count starts from zero.
        FileSystemTest::CTempFolder folder;
        const std::string path = folder / "Adapter.vst3";
        std::filesystem::copy(VST3ModuleTest::TestVST3Path(layout), path, std::filesystem::copy_options::recursive);
        if (layout == ELayout::Linux)
        {
            // The Linux binary is named after the bundle folder.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
                if (entry.path().extension() == ".so")
                {
                    std::filesystem::rename(entry.path(), entry.path().parent_path() / "Adapter.so");
                    // The rename changes the folder being walked, so the iterator must not be
                    // advanced afterwards.
                    break;
                }
        }
        // Both adapters stay alive together, so the second has to share the module that the first
        // one opened.
        auto pFirst = MakeAdapter(kTestVST3AnalyserClass, path);
        ASSERT_NE(pFirst, nullptr);
        auto pSecond = MakeAdapter(kTestVST3AnalyserClass, path);
        ASSERT_NE(pSecond, nullptr);
        // The helper is made after the adapters on purpose: FirstUse is false because the host got
        // there first, and the count of 1 covers two adapters and the helper.
        CTestVST3Module module(layout, path);
        EXPECT_FALSE(module.FirstUse());
        EXPECT_EQ(module.EntryCount(), 1);
        // The argument follows the VST3 convention of each platform: ModuleEntry on Linux takes
        // the library handle, while bundleEntry on macOS takes the bundle reference.
        if (layout == ELayout::Linux)
            EXPECT_EQ(module.EntryArgument(), Vantry::Audio::PluginHost::GetBundleModuleHandle(module.Bundle()));
        else
            EXPECT_EQ(module.EntryArgument(), static_cast<void*>(module.Bundle()));
    }
}

// A fresh copy of the test module in the Linux layout at the path, its library named after the
// bundle; the library's path, empty when there is none.
std::string CopyLinuxModule(const std::string& path, const std::string& name)
{
    std::filesystem::copy(VST3ModuleTest::TestVST3Path(ELayout::Linux), path, std::filesystem::copy_options::recursive);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        if (entry.path().extension() == ".so")
        {
            // The name has to be the bundle's folder name without its extension, so "Cut" goes
            // with Cut.vst3.
            const std::string named = entry.path().parent_path() / (name + ".so");
            std::filesystem::rename(entry.path(), named);
            return named;
        }
    return {};
}

// A module whose library an interrupted copy cut short is refused before the system's loader
// maps it (a segment past the end of the file would fault there).
TEST(VST3PluginAdapter, AModuleWithACutShortLibraryIsRefused)
{
    FileSystemTest::CTempFolder folder;
    const std::string path = folder / "Cut.vst3";
    const std::string named = CopyLinuxModule(path, "Cut");
    ASSERT_FALSE(named.empty());
    // The beginning of the file stays intact, so it still looks like a library, while its later
    // contents are missing.
    std::filesystem::resize_file(named, std::filesystem::file_size(named) / 2);
    EXPECT_EQ(MakeAdapter(kTestVST3AnalyserClass, path), nullptr);
    EXPECT_TRUE(Vantry::Audio::VST3Host::ListAudioModuleClasses(path.c_str()).empty());
    // With RTLD_NOLOAD, dlopen only answers whether the library is already loaded. Null therefore
    // shows that neither call above left it in the process, and the check itself does not load it.
    EXPECT_EQ(dlopen(named.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "never mapped";
}

TEST(VST3PluginAdapter, AModuleEntryAnsweringFalseGivesNull)
{
    // A fresh copy, made to fail before the host first opens it.
    FileSystemTest::CTempFolder folder;
    const std::string path = folder / "Failing.vst3";
    const std::string named = CopyLinuxModule(path, "Failing");
    ASSERT_FALSE(named.empty());
    // The test opens the library before the host does. The system loader gives both the same
    // mapping, so the failure set through this handle is seen by the host. Opening alone does not
    // run the module entry.
    void* pHandle = dlopen(named.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pHandle, nullptr);
    reinterpret_cast<TestVST3SetFailuresFunc>(dlsym(pHandle, "TestVST3SetFailures"))(kTestVST3FailEntry);
    EXPECT_EQ(MakeAdapter(kTestVST3AnalyserClass, path), nullptr);
    // The test's own handle keeps the library mapped after the host has given up, so the counters
    // can still be read. A count of 1 means the entry was called and not tried again.
    EXPECT_EQ(reinterpret_cast<TestVST3CountFunc>(dlsym(pHandle, "TestVST3EntryCount"))(), 1);
    EXPECT_EQ(reinterpret_cast<TestVST3CountFunc>(dlsym(pHandle, "TestVST3LiveObjects"))(), 0);
    dlclose(pHandle);
}

} // namespace VST3PluginAdapterTest

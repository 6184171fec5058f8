/*
 * Loads a VST3 test bundle and wraps its exported C functions as methods, so that a test can
 * configure the plug-in and read back the calls made on it. Construction loads the bundle, resets
 * the module and, on first use, runs the entry function. After that each control method looks up
 * its function by name and calls it at once. Settings and call record live in the loaded module
 * and not in the wrapper, which is why the setters can be const. Release objects obtained from the
 * factory before the wrapper goes away, since giving up the bundle can unload their code.
 */
#pragma once

// The VST3 test module (Plugins/) opened as a host opens it: the bundle loaded with
// LoadBundle, the layout's module entry run on first use (ModuleEntry with the module handle
// for the Linux layout, bundleEntry with the bundle for the macOS one), the factory from
// "GetPluginFactory"; and its control functions.

#include "AudioVST3Host/Plugins/TestVST3Control.h"

#include "Vantry/Audio/PluginHost/PluginBundle.h"

#include <VST3/VST3.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace VST3ModuleTest {

// The layout decides both the default path and the entry function. When a path is passed as well,
// it must belong to a bundle of the same layout.
enum class ELayout
{
    MacOS,
    Linux
};

inline const char* LayoutName(ELayout layout)
{
    return layout == ELayout::MacOS ? "macOS layout" : "Linux layout";
}

inline std::string TestVST3Path(ELayout layout)
{
    return layout == ELayout::MacOS ? VANTRY_TEST_VST3_BUNDLE : VANTRY_TEST_VST3_LINUX_BUNDLE;
}

class CTestVST3Module
{
public:
    // Opens the module at the path (in the given layout) and resets it to its default
    // configuration; runs the module entry when this is the module's first use.
    CTestVST3Module(ELayout layout, const std::string& path) : m_layout(layout)
    {
        // LoadBundle also reports through m_firstUse whether the entry function still has to run.
        m_bundle = Vantry::Audio::PluginHost::LoadBundle(path.c_str(), &m_firstUse);
        // After a failed load the object exists with a null bundle, and no exported function has
        // been looked up. Check Bundle() before using the control methods.
        if (m_bundle == nullptr)
            return;
        // The reset comes before the entry function, so settings left by an earlier test no longer
        // apply when the module is entered.
        Function<TestVST3ResetFunc>("TestVST3Reset")();
        // On a later use the entry function is skipped and m_entered stays false. Entered() being
        // false is therefore a failure only when FirstUse() is true.
        if (m_firstUse)
            m_entered = Enter();
    }

    explicit CTestVST3Module(ELayout layout) : CTestVST3Module(layout, TestVST3Path(layout)) {}

    // Gives up the bundle reference and nothing else: no exit function of the module is called
    // from here.
    ~CTestVST3Module() { Vantry::Audio::PluginHost::ReleaseCFObject(m_bundle); }

    // A copy would hold the same bundle reference and release it a second time.
    CTestVST3Module(const CTestVST3Module&) = delete;
    CTestVST3Module& operator=(const CTestVST3Module&) = delete;

    CFBundleRef Bundle() const { return m_bundle; }
    bool FirstUse() const { return m_firstUse; }
    bool Entered() const { return m_entered; }

    // The layout's module entry.
    bool Enter()
    {
        if (m_layout == ELayout::Linux)
            return Function<Steinberg::ModuleEntryFunc>("ModuleEntry")(
                Vantry::Audio::PluginHost::GetBundleModuleHandle(m_bundle));
        return Function<Steinberg::BundleEntryFunc>("bundleEntry")(m_bundle);
    }

    // One reference for the caller, or null.
    Steinberg::IPluginFactory* Factory() { return Function<Steinberg::GetFactoryProc>("GetPluginFactory")(); }

    // F is the function pointer type. The cast can't check it, so it has to match the exported
    // signature exactly. A missing name is reported with EXPECT_NE because the fatal ASSERT macros
    // can't be used in a function that returns a value.
    template <typename F>
    F Function(const char* pName) const
    {
        auto function = reinterpret_cast<F>(Vantry::Audio::PluginHost::GetBundleFunction(m_bundle, pName));
        EXPECT_NE(function, nullptr) << pName;
        return function;
    }

    // The module hands out its record as one text with a call per line. The lines are copied, so a
    // result taken earlier survives ClearCalls, and an empty record gives an empty vector.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        std::istringstream text(Function<TestVST3CallsFunc>("TestVST3Calls")());
        for (std::string line; std::getline(text, line);)
            calls.push_back(line);
        return calls;
    }

    void ClearCalls() const { Function<TestVST3ClearCallsFunc>("TestVST3ClearCalls")(); }
    int32_t LiveObjects() const { return Function<TestVST3CountFunc>("TestVST3LiveObjects")(); }
    int32_t EntryCount() const { return Function<TestVST3CountFunc>("TestVST3EntryCount")(); }
    int32_t ExitCount() const { return Function<TestVST3CountFunc>("TestVST3ExitCount")(); }
    void* EntryArgument() const { return Function<TestVST3EntryArgumentFunc>("TestVST3EntryArgument")(); }
    void SetFailures(uint32_t failures) const { Function<TestVST3SetFailuresFunc>("TestVST3SetFailures")(failures); }
    void SetFactory2(bool answers) const { Function<TestVST3SetFactory2Func>("TestVST3SetFactory2")(answers ? 1 : 0); }
    void SetClasses(const std::vector<TestVST3Class>& classes) const
    {
        Function<TestVST3SetClassesFunc>("TestVST3SetClasses")(classes.data(), static_cast<int32_t>(classes.size()));
    }
    void SetParameters(const std::vector<TestVST3Parameter>& parameters) const
    {
        Function<TestVST3SetParametersFunc>("TestVST3SetParameters")(parameters.data(),
                                                                    static_cast<int32_t>(parameters.size()));
    }
    void SetFailingParameterInfo(int32_t index) const
    {
        Function<TestVST3SetFailingParameterInfoFunc>("TestVST3SetFailingParameterInfo")(index);
    }
    // While this is on, the controller reports an edit to its component handler from inside
    // setParamNormalized, so the host is called back during its own set.
    void SetEditInsideSet(bool on) const
    {
        Function<TestVST3SetEditInsideSetFunc>("TestVST3SetEditInsideSet")(on ? 1 : 0);
    }
    // Makes the controller call its component handler as if the user had moved a control, and
    // returns the handler's result. The value matters for kTestVST3PerformEdit; begin and end
    // calls can leave it out.
    int32_t HandlerEdit(TestVST3HandlerCall call, uint32_t id, double value = 0.0) const
    {
        return Function<TestVST3HandlerEditFunc>("TestVST3HandlerEdit")(call, id, value);
    }
    int32_t StartEditThread(uint32_t id, int32_t rounds) const
    {
        return Function<TestVST3StartEditThreadFunc>("TestVST3StartEditThread")(id, rounds);
    }
    void SetControllerInterfaces(uint32_t interfaces) const
    {
        Function<TestVST3SetControllerInterfacesFunc>("TestVST3SetControllerInterfaces")(interfaces);
    }
    void SetProgramList(int32_t rootListId, int32_t listId, const std::vector<const char*>& names) const
    {
        Function<TestVST3SetProgramListFunc>("TestVST3SetProgramList")(rootListId, listId, names.data(),
                                                                      static_cast<int32_t>(names.size()));
    }
    // Call this before releasing the controller when an edit thread may be running, as the
    // destructor of CTestVST3Controller does.
    void JoinEditThread() const { Function<TestVST3JoinEditThreadFunc>("TestVST3JoinEditThread")(); }
    void SetView(const TestVST3ViewConfig* config) const
    {
        Function<TestVST3SetViewFunc>("TestVST3SetView")(config);
    }
    int32_t ViewRequestResize(TestVST3ResizeRequest request, const Steinberg::ViewRect* rect) const
    {
        return Function<TestVST3ViewRequestResizeFunc>("TestVST3ViewRequestResize")(request, rect);
    }

private:
    ELayout m_layout;
    CFBundleRef m_bundle = nullptr;
    bool m_firstUse = false;
    bool m_entered = false;
};

// Whether the record holds the call.
inline bool HasCall(const std::vector<std::string>& calls, const std::string& call)
{
    // The whole line must match, arguments included. Where or how often the call occurs is not
    // considered, so tests of an order have to walk the record themselves.
    for (const std::string& each : calls)
    {
        if (each == call)
            return true;
    }
    return false;
}

} // namespace VST3ModuleTest

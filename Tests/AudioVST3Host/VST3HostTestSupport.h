#pragma once

// The VST3 test module's analyser controller as the host-side adapters of Audio/VST3Host
// use it, and counters of the events those adapters raise.

#include "AudioVST3Host/VST3ModuleTestSupport.h"
#include "Support/CommandTestSupport.h"

#include "Vantry/Core/IEventProvider.h"

#include <gtest/gtest.h>

#include <vector>

namespace VST3HostTest {

// A controller of the module's analyser controller class, made with the parameters given
// (the module's default ones when none are). The module opens in the Linux layout.
class CTestVST3Controller
{
public:
    explicit CTestVST3Controller(const std::vector<TestVST3Parameter>& parameters = {})
        : m_module(VST3ModuleTest::ELayout::Linux)
    {
        if (!parameters.empty())
            m_module.SetParameters(parameters);
        m_factory = m_module.Factory();
        if (m_factory == nullptr)
            return;
        void* obj = nullptr;
        m_factory->createInstance(kTestVST3AnalyserControllerClass, Steinberg::Vst::IEditController::iid, &obj);
        m_controller = static_cast<Steinberg::Vst::IEditController*>(obj);
        EXPECT_NE(m_controller, nullptr);
    }

    ~CTestVST3Controller()
    {
        m_module.JoinEditThread();
        Release();
        if (m_factory != nullptr)
            m_factory->release();
    }

    CTestVST3Controller(const CTestVST3Controller&) = delete;
    CTestVST3Controller& operator=(const CTestVST3Controller&) = delete;

    Steinberg::Vst::IEditController* Get() const { return m_controller; }
    const VST3ModuleTest::CTestVST3Module& Module() const { return m_module; }

    // Terminates and releases the test's reference now.
    void Release()
    {
        if (m_controller == nullptr)
            return;
        m_controller->terminate();
        m_controller->release();
        m_controller = nullptr;
    }

private:
    VST3ModuleTest::CTestVST3Module m_module;
    Steinberg::IPluginFactory* m_factory = nullptr;
    Steinberg::Vst::IEditController* m_controller = nullptr;
};

// Counts the notifications of an event. Declare it before the object whose event it
// watches: the event never owns its listeners, so the counter must outlive it.
class CVST3EventCount
{
public:
    void Watch(const Vantry::Core::IEventProvider& event) { event.AddListener(&m_command); }
    int Count() const { return m_command.GetRuns(); }

private:
    TestSupport::CFunctionCommand m_command;
};

} // namespace VST3HostTest

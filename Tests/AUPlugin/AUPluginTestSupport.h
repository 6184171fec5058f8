/*
 * Lets a test decide what an opened plug-in instance is built from. The choices sit in one
 * process-wide product description; the hooks object resets it and installs a table of functions
 * that read it when they are called. So a test first creates the hooks object, then changes the
 * description, then opens an instance of the registered component. Declared first, the hooks
 * object also goes last, and the table stays in place for the instance's whole life. The event
 * helpers write host notifications straight into storage the test owns.
 */
#pragma once

// Instances of the Audio Unit object for its tests: a hook table over the internals' test
// filter (its shape, a change to it, the mono flag and the GUI object chosen per test),
// components registered in this process, the object behind an opened instance and the
// parameter events a host sees.

#include "Platform/AUTestUnits.h"
#include "Support/TestPluginFilter.h"
#include "Support/TestPluginGUI.h"
#include "Support/ThreadIds.h"

#include "Vantry/Audio/DSP/ProductInfo.h"
#include "VantryExt/AUPlugin/AUPlugEntry.h"
#include "VantryExt/AUPlugin/AUProductHooks.h"
#include "VantryExt/AUPlugin/CAUPlug.h"

#include <atomic>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace AUPluginTest {

using VantryExt::AUPlugin::CAUPlug;
using VantryExt::AUPlugin::SProductHooks;

// What the test hooks build; reset by each CTestHooks.
struct STestProduct
{
    TestSupport::STestFilterShape shape;
    // Runs on a new filter before the plug-in code receives it; left empty, the filter stays as
    // its shape made it.
    std::function<void(TestSupport::CTestPluginFilter&)> edit;
    bool nullFilter = false;
    // Tested before nullFilter, so it wins when both are set.
    bool filterThrowsBadAlloc = false;
    bool withGUI = false;
    bool mono = false;
    TestSupport::STestFilterLog log;
    // Each test GUI object gets this counter's address, which stays valid because the product is a
    // static.
    std::atomic<int> guiDestroyed{0};
    // Borrowed: the filter belongs to whoever asked for it, and this is usable only while that
    // owner keeps it. A creation that throws or gives null leaves the pointer as it was.
    TestSupport::CTestPluginFilter* pLastFilter = nullptr;
};

// A local static of an inline function is one object for all translation units, so the hooks and
// the tests see the same settings.
inline STestProduct& Product()
{
    static STestProduct s_Product;
    return s_Product;
}

inline Vantry::Audio::DSP::IFilter* CreateTestFilter()
{
    STestProduct& product = Product();
    if (product.filterThrowsBadAlloc)
        throw std::bad_alloc();
    if (product.nullFilter)
        return nullptr;
    auto* pFilter = new TestSupport::CTestPluginFilter(product.shape, &product.log);
    if (product.edit)
        product.edit(*pFilter);
    product.pLastFilter = pFilter;
    return pFilter;
}

inline Vantry::Audio::Plugin::IPluginGUI* CreateTestGUI()
{
    return Product().withGUI ? new TestSupport::CTestPluginGUI(&Product().guiDestroyed) : nullptr;
}

inline const Vantry::Audio::DSP::CFilterProductInfo* TestFilterInfo()
{
    static const Vantry::Audio::DSP::CFilterProductInfo s_Info{"Test maker", "Test product", "1.2.3", "", "", 3,
        "Test"};
    return &s_Info;
}

inline const Vantry::Audio::DSP::CPackageInfo* TestPackageInfo()
{
    static const Vantry::Audio::DSP::CPackageInfo s_Info{"Test maker", "Test package", ""};
    return &s_Info;
}

inline bool TestMono()
{
    return Product().mono;
}

// Installs the test table for a scope, with a fresh product description.
class CTestHooks
{
public:
    CTestHooks()
    {
        STestProduct& product = Product();
        product.shape = TestSupport::STestFilterShape{};
        product.edit = nullptr;
        product.nullFilter = false;
        product.filterThrowsBadAlloc = false;
        product.withGUI = false;
        product.mono = false;
        product.guiDestroyed = 0;
        product.pLastFilter = nullptr;
        m_Hooks.createFilter = &CreateTestFilter;
        m_Hooks.createGUI = &CreateTestGUI;
        m_Hooks.getFilterInfo = &TestFilterInfo;
        m_Hooks.getPackageInfo = &TestPackageInfo;
        m_Hooks.getRefreshValue = [] { return 50.0; };
        // The reference return type is needed: plain deduction would return a copy of the options.
        m_Hooks.initOptions = [](Vantry::Audio::Plugin::CAudioPluginOptions& options) -> auto& { return options; };
        m_Hooks.addMonoChannelConfiguration = &TestMono;
        VantryExt::AUPlugin::SetProductHooks(&m_Hooks);
    }
    // Leaves no table behind instead of restoring an earlier one, so two of these must not
    // overlap.
    ~CTestHooks() { VantryExt::AUPlugin::SetProductHooks(nullptr); }
    CTestHooks(const CTestHooks&) = delete;
    CTestHooks& operator=(const CTestHooks&) = delete;

private:
    SProductHooks m_Hooks;
};

// A string's UTF-8 text; a null string reads "".
inline std::string Text(CFStringRef string)
{
    // Room for 255 bytes of text and the terminator; the zero fill is what makes a null string
    // read as empty.
    char buffer[256] = {};
    if (string != nullptr)
        CFStringGetCString(string, buffer, sizeof(buffer), kCFStringEncodingUTF8);
    return buffer;
}

// The adapter's component of a type, registered once in this process.
inline AudioComponent PlugComponent(OSType type = kAudioUnitType_MusicEffect)
{
    // The search comes before the registration, so repeated calls with one type share a component
    // while another type gets its own.
    const AudioComponentDescription desc = AUTest::Description(type, AUTest::Code("MrMu"));
    if (AudioComponent found = AudioComponentFindNext(nullptr, &desc))
        return found;
    return AudioComponentRegister(&desc, CFSTR("Test Morlin"), 0x10000, AudioUnitPlugFactoryEntry);
}

inline CAUPlug* Plug(AudioUnit unit)
{
    return AUTest::Object<CAUPlug>(unit);
}

struct SEvent
{
    AudioUnitEventType type;
    AudioUnitParameterValue value;
};

// The refCon must be the address of a vector of SEvent, as the cast is unchecked. Entries keep the
// order of delivery.
inline void RecordEvent(void* refCon, void*, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue value)
{
    static_cast<std::vector<SEvent>*>(refCon)->push_back({event->mEventType, value});
}

inline void CountProperty(void* refCon, AudioUnit, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement)
{
    ++*static_cast<int*>(refCon);
}

// The parameter events of one parameter, delivered on the main run loop.
class CParameterEvents
{
public:
    CParameterEvents(AudioUnit unit, AudioUnitParameterID id)
    {
        // The listener keeps the address of the events vector, hence no copying. Nothing arrives
        // until the main run loop runs in its default mode. The granularity of 0 keeps value
        // changes that follow each other closely from being merged.
        AUEventListenerCreate(RecordEvent, &events, CFRunLoopGetMain(), kCFRunLoopDefaultMode, 0.01f, 0.0f,
            &m_Listener);
        for (AudioUnitEventType type : {kAudioUnitEvent_ParameterValueChange,
                 kAudioUnitEvent_BeginParameterChangeGesture, kAudioUnitEvent_EndParameterChangeGesture})
        {
            AudioUnitEvent event{};
            event.mEventType = type;
            event.mArgument.mParameter = {unit, id, kAudioUnitScope_Global, 0};
            AUEventListenerAddEventType(m_Listener, this, &event);
        }
    }
    // The body runs before the members are destroyed, so the listener is gone before the vector it
    // writes to.
    ~CParameterEvents() { AUListenerDispose(m_Listener); }
    CParameterEvents(const CParameterEvents&) = delete;
    CParameterEvents& operator=(const CParameterEvents&) = delete;

    std::vector<AudioUnitEventType> Types() const
    {
        std::vector<AudioUnitEventType> types;
        for (const SEvent& event : events)
            types.push_back(event.type);
        return types;
    }

    std::vector<SEvent> events;

private:
    AUEventListenerRef m_Listener = nullptr;
};

} // namespace AUPluginTest

/*
 * Checks the plug-in property that carries a DSP's internal state as an XML document. GetValue
 * pulls the filter's gain into the document, and SetValue hands a document back to the filter and
 * raises the changed event; the tests follow both directions, mostly by searching the document's
 * saved text. The value class is also tested by itself for reading, writing, cloning, interface
 * queries and creation by class id. One test runs the property on a second thread to show that it
 * waits for the lock it was given.
 */
#include "PluginInternalsTestSupport.h"

#include "Support/CommandTestSupport.h"
#include "Support/LockHolder.h"
#include "Vantry/Audio/Plugin/CDSPStateProperty.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Runtime/TObjectFactory.h"
#include "Vantry/System/CCriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace DSPStatePropertyTest {

using namespace Vantry::Audio::Plugin;
using Vantry::DataModel::Objects::IDynamicPropertyValue;

constexpr const char* kClassId = "{05F50BE1-02C8-48A6-9340-CF3D48BBF570}";
constexpr const char* kValueId = "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}";

// SaveToString hands over a character array, so it is held by the array form of unique_ptr, which
// frees it with delete[] once the text has been copied into the returned string.
std::string TextOf(const CDSPStatePropertyValue& value)
{
    char* pText = nullptr;
    EXPECT_TRUE(value.GetDocument().SaveToString(pText));
    const std::unique_ptr<char[]> text(pText);
    return text.get();
}

// A lock that counts the attempts to take it.
class CCountingLock : public Vantry::System::CCriticalSection
{
public:
    // The count goes up before the base class blocks, so a thread that is still waiting is already
    // visible to others. Counting after the base call would leave the lock test below polling
    // forever, since its waiter could not be counted until the lock was released.
    void Lock() override
    {
        ++attempts;
        CCriticalSection::Lock();
    }
    // Atomic because the test thread polls it while a worker thread increments it.
    std::atomic<int> attempts{0};
};

TEST(DSPStateProperty, ReadingRefreshesTheSameValue)
{
    TestSupport::CTestPluginFilter filter({.internalState = true});
    CDSPStateProperty property(&filter, nullptr);
    filter.StateGain() = 0.25;
    const IDynamicPropertyValue& first = property.GetValue();
    EXPECT_NE(std::string::npos, TextOf(dynamic_cast<const CDSPStatePropertyValue&>(first)).find("gain=\"0.25\""));
    filter.StateGain() = 0.5;
    const IDynamicPropertyValue& second = property.GetValue();
    // Both reads return the same object, updated in place, so after the second read `first` shows
    // 0.5 as well. A caller that needs to keep an older state has to clone it.
    EXPECT_EQ(&first, &second);
    EXPECT_NE(std::string::npos, TextOf(dynamic_cast<const CDSPStatePropertyValue&>(second)).find("gain=\"0.5\""));
}

TEST(DSPStateProperty, SettingHandsTheStateToTheDSPAndAlwaysNotifies)
{
    TestSupport::CTestPluginFilter filter({.internalState = true});
    CDSPStateProperty property(&filter, nullptr);
    int changes = 0;
    TestSupport::CFunctionCommand changed([&] { ++changes; });
    property.GetValueChangedEvent().AddListener(&changed);

    // Setting the property to its own current value still raises the event, taking the count from
    // 0 to 1; there is no shortcut for an unchanged value.
    property.SetValue(property.GetValue());
    EXPECT_EQ(1, changes);

    CDSPStatePropertyValue value;
    value.GetDocument().WriteFloat64("gain", 0.75);
    property.SetValue(value);
    EXPECT_EQ(2, changes);
    EXPECT_EQ(0.75, filter.StateGain());
    // Locals are destroyed in reverse order, so `changed` goes before `property`. Removing it here
    // keeps the event from holding a pointer to a dead listener.
    property.GetValueChangedEvent().RemoveAllListeners(&changed);

    // Without an internal state the value is only stored.
    TestSupport::CTestPluginFilter stateless;
    CDSPStateProperty plain(&stateless, nullptr);
    plain.SetValue(value);
    EXPECT_EQ(TextOf(value), TextOf(dynamic_cast<const CDSPStatePropertyValue&>(plain.GetValue())));
}

TEST(DSPStateProperty, ValueReadsItsData)
{
    struct SCase
    {
        const char* pName;
        const char* pData;
        bool incremental;
        bool result;
        const char* pExpected;
    };
    const char* pKept = "<Root level=\"2\"/>";
    // The outcome depends on the data and on the incremental flag together. Missing data empties
    // the document in a complete read but leaves it alone in an incremental one. Invalid XML
    // leaves the old document in both, and the flag decides whether that counts as failure.
    const SCase cases[] = {
        {"data replaces", "<Root level=\"3\"/>", false, true, "level=\"3\""},
        {"no data, complete: empty", nullptr, false, false, "<Root/>"},
        {"no data, incremental: unchanged", nullptr, true, true, "level=\"2\""},
        {"invalid XML, complete: kept and failed", "<Root", false, false, "level=\"2\""},
        {"invalid XML, incremental: kept", "<Root", true, true, "level=\"2\""},
    };
    for (const SCase& c : cases)
    {
        CDSPStatePropertyValue value;
        ASSERT_TRUE(value.GetDocument().LoadFromString(pKept));
        // A null pData leaves the field out altogether, so the value meets a missing entry rather
        // than an empty string.
        Vantry::Serialization::CXmlDataObject stored("Stored");
        if (c.pData != nullptr)
            stored.WriteString("data", c.pData);
        // The written element is wrapped again for reading so that each row can choose the
        // incremental flag.
        Vantry::Serialization::CXmlBaseDataObject stream(stored.GetElement(), 0, nullptr, c.incremental);
        EXPECT_EQ(c.result, value.DeSerialize(stream)) << c.pName;
        EXPECT_NE(std::string::npos, TextOf(value).find(c.pExpected)) << c.pName << ": " << TextOf(value);
    }
}

TEST(DSPStateProperty, ValueWritesClonesAndAnswersItsStreams)
{
    CDSPStatePropertyValue value;
    value.GetDocument().WriteInt32("level", 4);
    Vantry::Serialization::CXmlDataObject stored("Stored");
    ASSERT_TRUE(value.Serialize(stored));
    CDSPStatePropertyValue read;
    ASSERT_TRUE(read.DeSerialize(stored));
    EXPECT_EQ(TextOf(value), TextOf(read));

    const std::unique_ptr<IDynamicPropertyValue> pClone(value.Clone());
    EXPECT_EQ(TextOf(value), TextOf(dynamic_cast<const CDSPStatePropertyValue&>(*pClone)));
    // A value does not even equal itself, so Equals cannot be used to decide that a set is
    // unnecessary.
    EXPECT_FALSE(value.Equals(value));
    EXPECT_STREQ(kClassId, value.GetTypeId());
    // The mutable and the const query answer different ids: each of the two ids here gets a
    // pointer from one query and null from the other.
    EXPECT_NE(nullptr, value.QueryInterface("{CD005E7F-EAE4-446C-9C58-0792258FEE3A}"));
    EXPECT_EQ(nullptr, value.QueryInterface("{1DADCCFF-B8D2-4C7D-9AAD-952FAAA2269E}"));
    EXPECT_NE(nullptr, value.QueryConstInterface("{1DADCCFF-B8D2-4C7D-9AAD-952FAAA2269E}"));
    EXPECT_EQ(nullptr, value.QueryConstInterface("{CD005E7F-EAE4-446C-9C58-0792258FEE3A}"));
}

TEST(DSPStateProperty, FactoryAnswersTheExactIdsOnly)
{
    struct SCase
    {
        const char* pClass;
        const char* pInterface;
        bool made;
    };
    // Ids match by exact text, including letter case. The second and third rows differ from the
    // real ids in case alone and still make nothing; kValueId mixes cases itself and must be kept
    // as written.
    const SCase cases[] = {
        {kClassId, kValueId, true},
        {"{05f50be1-02c8-48a6-9340-cf3d48bbf570}", kValueId, false},
        {kClassId, "{ded55871-a4c3-4ccf-856e-9ebfb0637fd9}", false},
        {kClassId, "{00000000-0000-0000-0000-000000000000}", false},
    };
    for (const SCase& c : cases)
    {
        auto* pValue = static_cast<IDynamicPropertyValue*>(Vantry::Runtime::CreateObjectByClassId(c.pClass, c.pInterface));
        EXPECT_EQ(c.made, pValue != nullptr) << c.pClass << " " << c.pInterface;
        if (pValue != nullptr)
        {
            EXPECT_NE(std::string::npos, TextOf(dynamic_cast<const CDSPStatePropertyValue&>(*pValue)).find("<Root/>"));
        }
        auto& factory = Vantry::Runtime::TObjectFactory<CDSPStatePropertyValue, IDynamicPropertyValue>::GetInstance();
        // This runs for the failed rows too, so Destroy has to accept a null object and still
        // return true. It also disposes of the created value, which is why there is no delete.
        EXPECT_TRUE(factory.Destroy(kValueId, pValue));
    }
}

TEST(DSPStateProperty, ReadingAndSettingWaitForTheDSPLock)
{
    TestSupport::CTestPluginFilter filter({.internalState = true});
    CCountingLock lock;
    CDSPStateProperty property(&filter, &lock);
    for (bool setting : {false, true})
    {
        // Attempts add up over both passes, so each pass measures from its own starting count.
        const int before = lock.attempts.load();
        std::atomic<bool> done{false};
        // Declared outside the block so that the join can come after the lock is released. Joining
        // while `held` is alive would deadlock, because the worker needs that lock to finish.
        std::unique_ptr<std::thread> pThread;
        {
            TestSupport::CLockHolder held(lock);
            pThread = std::make_unique<std::thread>([&] {
                if (setting)
                    property.SetValue(CDSPStatePropertyValue());
                else
                    property.GetValue();
                done = true;
            });
            // The holder's own attempt, then the property's.
            while (lock.attempts.load() < before + 2)
                std::this_thread::yield();
            // By now the count has grown by two, so the worker has entered Lock, but it cannot get
            // past it while this thread holds the lock. `done` must therefore still be false,
            // without any reliance on sleeps.
            EXPECT_FALSE(done.load()) << setting;
        }
        pThread->join();
        EXPECT_TRUE(done.load()) << setting;
    }
}

TEST(DSPStateProperty, InternalsMakeOnePerRequest)
{
    PluginInternalsTest::SInstance instance({.internalState = true});
    instance.Connect();
    instance.Filter().StateGain() = 1.5;
    // Each call gives a new property that the caller owns, hence the two unique_ptrs; sharing one
    // object would delete it twice.
    std::unique_ptr<Vantry::DataModel::Objects::ICaptureCustomProperty> pFirst(
        instance.pInternals->CreateCustomProperty());
    std::unique_ptr<Vantry::DataModel::Objects::ICaptureCustomProperty> pSecond(
        instance.pInternals->CreateCustomProperty());
    EXPECT_NE(pFirst.get(), pSecond.get());
    EXPECT_NE(std::string::npos,
        TextOf(dynamic_cast<const CDSPStatePropertyValue&>(pFirst->GetValue())).find("gain=\"1.5\""));
}

} // namespace DSPStatePropertyTest

/*
 * Tests a factory that makes proxies for named objects, so that a consumer thread can use objects
 * living in a source thread. The fixture fills a dictionary with dynamic objects, each offering
 * interfaces under id strings. A test asks the factory for a name and an id, casts the returned
 * pointer to that id's interface and later releases it with the same id. Changes are made through
 * m_Source.Run, and their notices wait in m_Consumer until RunPosted, which lets a test look at
 * the state before and after delivery. Listeners have to leave a proxy before it is released.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "DataModel/DescriptionTestSupport.h"
#include "DataModel/MTProxyTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/DataModel/CNamedObjectsMTProxyFactory.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CaptureMTProxies.h"
#include "Vantry/Runtime/CDynamicObject.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"
#include "Vantry/Serialization/CDataBuffer.h"
#include "Vantry/Serialization/IValueSerializable.h"
#include "Vantry/System/CEvent.h"

using namespace Vantry::DataModel;
using namespace Vantry::DataModel::Objects;
using Vantry::Core::IValueChangedEventProvider;
using Vantry::Runtime::CDynamicObject;
using Vantry::Runtime::CDynamicObjectsDictionary;
using Vantry::Runtime::TTypeInfo;
using Vantry::Serialization::CDataBuffer;
using Vantry::Serialization::IValueDeSerialize;
using Vantry::Serialization::IValueSerializable;
using Vantry::Serialization::IValueSerialize;
using TestSupport::CFunctionCommand;
using VantryTest::CHeldThreadInvoker;
using VantryTest::CSourceThread;

namespace {

// This id is passed explicitly both when the interface is offered and when a proxy is created or
// released, so all three have to use this constant.
constexpr const char* kSerializableId = "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}";

// Records the thread of each call.
class CThreadRecordingValue : public virtual IValueSerializable
{
public:
    // Notes the calling thread before writing, so a test can tell whether a proxy moved the call
    // to the source thread.
    bool Serialize(Vantry::Serialization::IWriteDataHolder& holder) const override
    {
        serializedOn = std::this_thread::get_id();
        return holder.WriteFloat64(1.5);
    }
    bool DeSerialize(Vantry::Serialization::IReadDataHolder& holder) override
    {
        deserializedOn = std::this_thread::get_id();
        return holder.ReadFloat64(read);
    }

    // Mutable because Serialize is const but still has to record its caller.
    mutable std::thread::id serializedOn;
    std::thread::id deserializedOn;
    double read = 0;
};

template <class I, class O>
void Offer(CDynamicObject& object, O* pImplementation, const char* pId = TTypeInfo<std::remove_const_t<I>>::Id())
{
    object.AddInterface(static_cast<I*>(pImplementation), 0, pId);
}

class MTProxyFactoryTest : public ::testing::Test
{
protected:
    MTProxyFactoryTest()
    {
        m_Param.GetDescription().SetName("gain");
        // The maximum has to be above 6, the largest value the tests write, or clamping would
        // change the expected numbers.
        m_Param.GetDescription().SetMax(10);
        auto* pParam = new CDynamicObject;
        Offer<ICaptureParam>(*pParam, &m_Param);
        Offer<const IConstCaptureParam>(*pParam, &m_Param);
        Offer<const Vantry::DataModel::IConstObjectInfo>(*pParam, &m_Param.GetInfo());
        Offer<const IValueChangedEventProvider>(*pParam, &m_Param, IValueChangedEventProvider::kInterfaceId);
        Offer<IValueSerialize>(*pParam, &m_Value);
        Offer<IValueDeSerialize>(*pParam, &m_Value);
        // The same value is offered under three ids, so the proxies for writing, for reading and
        // for both can be compared against one recorder.
        Offer<IValueSerializable>(*pParam, &m_Value, kSerializableId);
        m_Dictionary.Add("param", pParam, true);

        // Shares m_Param with "param" but offers only the const interface, which lets a test ask
        // for a writable proxy that must be refused.
        auto* pReadOnly = new CDynamicObject;
        Offer<const IConstCaptureParam>(*pReadOnly, &m_Param);
        m_Dictionary.Add("readonly", pReadOnly, true);

        AddPair<ICaptureString, IConstCaptureString>("string", &m_String);
        AddPair<ICaptureCurve, IConstCaptureCurve>("curve", &m_Curve);
        AddPair<ICaptureSurface, IConstCaptureSurface>("surface", &m_Surface);
        AddPair<ICaptureCustomProperty, IConstCaptureCustomProperty>("custom", &m_Custom);
    }

    // Offers one object under both its writable and its const interface, as most rows of the
    // factory's table need.
    template <class I, class ConstI, class O>
    void AddPair(const char* pName, O* pObject)
    {
        auto* pDynamic = new CDynamicObject;
        Offer<I>(*pDynamic, pObject);
        Offer<const ConstI>(*pDynamic, pObject);
        m_Dictionary.Add(pName, pDynamic, true);
    }

    // The object that offers the interface of table row index.
    static const char* NameForRow(int index)
    {
        // The first twenty rows come in groups of four per kind: row index 9 gives 9 / 4 = 2,
        // "curve", and 19 gives 4, "custom". The rows from 20 on belong to "param", which also
        // offers the info, event and serializer interfaces.
        static const char* const kNames[] = {"param", "string", "curve", "surface", "custom"};
        return index < 20 ? kNames[index / 4] : "param";
    }

    // Members are destroyed in reverse order, so the consumer and the source thread go first, then
    // the dictionary, and last the objects its entries point to. Moving the dictionary above the
    // objects would leave it with dangling pointers for a while.
    CCaptureParam m_Param;
    CCaptureString m_String;
    CCaptureCurve m_Curve;
    CCaptureSurface m_Surface;
    CCaptureCustomProperty m_Custom;
    CThreadRecordingValue m_Value;
    CDynamicObjectsDictionary m_Dictionary; // changed only in the source thread once shared
    CSourceThread m_Source;
    CHeldThreadInvoker m_Consumer;
};

} // namespace

TEST_F(MTProxyFactoryTest, EveryRowMakesAndReleasesThroughItsOwnInterface)
{
    CNamedObjectsMTProxyFactory factory(&m_Dictionary, m_Source.GetInvoker());
    // A fixed count makes this test fail when a row is added, as a reminder to extend NameForRow.
    ASSERT_EQ(25, CNamedObjectsMTProxyFactory::GetInterfaceCount());
    for (int i = 0; i < CNamedObjectsMTProxyFactory::GetInterfaceCount(); ++i)
    {
        const char* pId = CNamedObjectsMTProxyFactory::GetInterfaceId(i);
        ASSERT_NE(nullptr, pId) << i;
        void* pProxy = factory.Create(NameForRow(i), pId, &m_Consumer);
        EXPECT_NE(nullptr, pProxy) << "row " << i + 1 << " " << pId;
        // The id tells Release which interface the void pointer stands for, so it has to be the
        // one given to Create.
        EXPECT_TRUE(factory.Release(pProxy, pId)) << "row " << i + 1;
    }
    // No source object changed, so creating and releasing proxies must not have posted anything.
    EXPECT_EQ(0u, m_Consumer.RunPosted());
}

TEST_F(MTProxyFactoryTest, BadNamesAndIdsGiveNull)
{
    CNamedObjectsMTProxyFactory factory(&m_Dictionary, m_Source.GetInvoker());
    const char* pParamId = TTypeInfo<ICaptureParam>::Id();
    EXPECT_EQ(nullptr, factory.Create("missing", pParamId, &m_Consumer));
    EXPECT_EQ(nullptr, factory.Create(nullptr, pParamId, &m_Consumer));
    EXPECT_EQ(nullptr, factory.Create("param", nullptr, &m_Consumer));
    EXPECT_EQ(nullptr, factory.Create("param", "", &m_Consumer));
    EXPECT_EQ(nullptr, factory.Create("param", "{00000000-0000-0000-0000-000000000000}", &m_Consumer));
    EXPECT_EQ(nullptr, factory.Create("readonly", pParamId, &m_Consumer)) << "writable id, read-only object";
    EXPECT_EQ(nullptr, factory.Create("string", pParamId, &m_Consumer)) << "another kind";

    // A read-only id on a writable param gives a read-only proxy.
    const char* pConstId = TTypeInfo<IConstCaptureParam>::Id();
    auto* pConst = static_cast<IConstCaptureParam*>(factory.Create("param", pConstId, &m_Consumer));
    ASSERT_NE(nullptr, pConst);
    // The proxy object itself lacks the writable interface, so a cast cannot win back write
    // access.
    EXPECT_EQ(nullptr, dynamic_cast<ICaptureParam*>(pConst));
    EXPECT_STREQ("gain", pConst->GetInfo().GetName());

    // An unknown or null id makes Release return false without destroying the proxy, which is why
    // it can still be read below. A null proxy with a known id counts as released.
    EXPECT_FALSE(factory.Release(pConst, "{00000000-0000-0000-0000-000000000000}"));
    EXPECT_FALSE(factory.Release(pConst, nullptr));
    EXPECT_STREQ("gain", pConst->GetInfo().GetName()) << "left alone";
    EXPECT_TRUE(factory.Release(pConst, pConstId));
    EXPECT_TRUE(factory.Release(nullptr, pConstId));
}

TEST_F(MTProxyFactoryTest, TheProxyIdReturnsTheProxyInterface)
{
    CNamedObjectsMTProxyFactory factory(&m_Dictionary, m_Source.GetInvoker());
    const char* pId = TTypeInfo<ICaptureParamProxy>::Id();
    auto* pProxy = static_cast<ICaptureParamProxy*>(factory.Create("param", pId, &m_Consumer));
    ASSERT_NE(nullptr, pProxy);
    {
        VantryTest::CNotificationCounter fired(pProxy->GetValueChangedEvent());
        m_Source.Run([&] { m_Param.SetValue(4); });
        EXPECT_EQ(1u, m_Consumer.GetPostedCount());
        // Update delivers the pending change directly, before the consumer has run its posted
        // command.
        pProxy->Update();
        EXPECT_EQ(1, fired.Take());
    }
    // Update fired the event but did not renew the proxy's copy, so with updates disabled the
    // value is still 0 while the source holds 4. Enabling updates again makes the 4 visible.
    pProxy->EnableUpdate(false);
    EXPECT_EQ(0.0, pProxy->GetValue()) << "disabled: the stale copy";
    pProxy->EnableUpdate(true);
    EXPECT_EQ(4.0, pProxy->GetValue());
    pProxy->SetValue(2);
    EXPECT_TRUE(factory.Release(pProxy, pId));
    // Whatever is still queued runs after the proxy is gone, so it must not reach into it.
    m_Consumer.RunPosted();
}

TEST_F(MTProxyFactoryTest, TwoCreatesGiveIndependentProxies)
{
    CNamedObjectsMTProxyFactory factory(&m_Dictionary, m_Source.GetInvoker());
    const char* pId = TTypeInfo<IConstCaptureParamProxy>::Id();
    auto* pFirst = static_cast<IConstCaptureParamProxy*>(factory.Create("param", pId, &m_Consumer));
    auto* pSecond = static_cast<IConstCaptureParamProxy*>(factory.Create("param", pId, &m_Consumer));
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_NE(pFirst, pSecond);
    m_Source.Run([&] { m_Param.SetValue(6); });
    EXPECT_EQ(2u, m_Consumer.GetPostedCount()) << "each subscribed to the source";
    // The first proxy is released while its notice is still queued. Running the queue must skip
    // that one and still serve the second proxy, which then reads 6.
    EXPECT_TRUE(factory.Release(pFirst, pId));
    m_Consumer.RunPosted();
    EXPECT_EQ(6.0, pSecond->GetValue());
    EXPECT_TRUE(factory.Release(pSecond, pId));
}

TEST_F(MTProxyFactoryTest, ObjectInfoProxyNotifiesInTheSourceThreadWithoutAConsumer)
{
    CNamedObjectsMTProxyFactory factory(&m_Dictionary, m_Source.GetInvoker());
    const char* pId = TTypeInfo<IConstObjectInfo>::Id();
    auto* pDirect = static_cast<IConstObjectInfo*>(factory.Create("param", pId, nullptr));
    auto* pPosted = static_cast<IConstObjectInfo*>(factory.Create("param", pId, &m_Consumer));
    ASSERT_TRUE(pDirect && pPosted);
    EXPECT_STREQ("gain", pDirect->GetName());
    // A plain variable is enough, since the source thread writes it during Run and the test reads
    // it only after Run has returned.
    std::thread::id firedOn;
    std::atomic<int> direct{0};
    CFunctionCommand onDirect([&] {
        firedOn = std::this_thread::get_id();
        ++direct;
    });
    pDirect->GetInfoChangedEvent().AddListener(&onDirect);
    // Held by pointer so that it can be destroyed before the proxy it listens to, and not only at
    // the end of the test.
    auto pPostedCounter = std::make_unique<VantryTest::CNotificationCounter>(pPosted->GetInfoChangedEvent());
    auto& posted = *pPostedCounter;
    m_Source.Run([&] {
        m_Param.GetDescription().SetName("level");
        // Checked inside the source thread's own call: without a consumer, the listener has
        // already run by the time SetName returns.
        EXPECT_EQ(1, direct.load()) << "at the moment of the change";
    });
    EXPECT_EQ(m_Source.GetId(), firedOn);
    EXPECT_STREQ("level", pDirect->GetName());
    // The proxy with a consumer has only queued its notice; its listener runs once RunPosted is
    // called.
    EXPECT_EQ(0, posted.Take());
    EXPECT_EQ(1u, m_Consumer.RunPosted());
    EXPECT_EQ(1, posted.Take());
    EXPECT_STREQ("level", pPosted->GetName());
    pDirect->GetInfoChangedEvent().RemoveAllListeners(&onDirect);
    pPostedCounter.reset();
    EXPECT_TRUE(factory.Release(pDirect, pId));
    EXPECT_TRUE(factory.Release(pPosted, pId));
}

TEST_F(MTProxyFactoryTest, ObjectInfoNoticesQueuedForADestroyedProxyDoNothing)
{
    CNamedObjectsMTProxyFactory factory(&m_Dictionary, m_Source.GetInvoker());
    const char* pId = TTypeInfo<IConstObjectInfo>::Id();
    auto* pInfo = static_cast<IConstObjectInfo*>(factory.Create("param", pId, &m_Consumer));
    m_Source.Run([&] { m_Param.GetDescription().SetName("level"); });
    EXPECT_TRUE(factory.Release(pInfo, pId));
    // The notice still counts as one command run, although the proxy it was meant for no longer
    // exists.
    EXPECT_EQ(1u, m_Consumer.RunPosted());
}

TEST_F(MTProxyFactoryTest, SerializerProxiesRunInTheSourceThread)
{
    CNamedObjectsMTProxyFactory factory(&m_Dictionary, m_Source.GetInvoker());
    auto* pWrite = static_cast<IValueSerialize*>(factory.Create("param", TTypeInfo<IValueSerialize>::Id(), nullptr));
    auto* pRead = static_cast<IValueDeSerialize*>(factory.Create("param", TTypeInfo<IValueDeSerialize>::Id(), nullptr));
    auto* pBoth = static_cast<IValueSerializable*>(factory.Create("param", kSerializableId, nullptr));
    ASSERT_TRUE(pWrite && pRead && pBoth);
    // The combined proxy is used through its IValueSerialize base, so one loop checks both ways of
    // reaching Serialize. No consumer is needed, since the call goes to the source and its result
    // comes straight back.
    for (IValueSerialize* pSerialize : {pWrite, static_cast<IValueSerialize*>(pBoth)})
    {
        CDataBuffer buffer;
        // Reset to the id of no thread, so the second pass cannot succeed on what the first one
        // recorded.
        m_Value.serializedOn = {};
        EXPECT_TRUE(pSerialize->Serialize(buffer));
        EXPECT_EQ(m_Source.GetId(), m_Value.serializedOn);
    }
    for (IValueDeSerialize* pDeSerialize : {pRead, static_cast<IValueDeSerialize*>(pBoth)})
    {
        CDataBuffer buffer;
        buffer.WriteFloat64(2.5);
        m_Value.deserializedOn = {};
        EXPECT_TRUE(pDeSerialize->DeSerialize(buffer));
        EXPECT_EQ(m_Source.GetId(), m_Value.deserializedOn);
        EXPECT_EQ(2.5, m_Value.read);
    }
    // Released through the original pointers and ids, not through the base pointers used in the
    // loops.
    EXPECT_TRUE(factory.Release(pWrite, TTypeInfo<IValueSerialize>::Id()));
    EXPECT_TRUE(factory.Release(pRead, TTypeInfo<IValueDeSerialize>::Id()));
    EXPECT_TRUE(factory.Release(pBoth, kSerializableId));
}

TEST_F(MTProxyFactoryTest, ValueChangedRelayRepeatsInTheConsumerThread)
{
    CNamedObjectsMTProxyFactory factory(&m_Dictionary, m_Source.GetInvoker());
    const char* pId = IValueChangedEventProvider::kInterfaceId;
    auto* pRelay = static_cast<IValueChangedEventProvider*>(factory.Create("param", pId, &m_Consumer));
    ASSERT_NE(nullptr, pRelay);
    CFunctionCommand listener;
    pRelay->GetValueChangedEvent().AddListener(&listener);
    m_Source.Run([&] { m_Param.SetValue(1); });
    // The second change comes before the first was delivered. The relay does not merge them: two
    // commands are posted and the listener runs twice.
    m_Source.Run([&] { m_Param.SetValue(2); });
    EXPECT_EQ(0, listener.GetRuns());
    EXPECT_EQ(2u, m_Consumer.RunPosted());
    EXPECT_EQ(2, listener.GetRuns());
    pRelay->GetValueChangedEvent().RemoveAllListeners(&listener);
    EXPECT_TRUE(factory.Release(pRelay, pId));
}

TEST_F(MTProxyFactoryTest, CreateWhileTheSourceThreadChangesTheDictionary)
{
    CNamedObjectsMTProxyFactory factory(&m_Dictionary, m_Source.GetInvoker());
    std::atomic<bool> stop{false};
    Vantry::System::CEvent stopped(false);
    // Created empty and filled by Set afterwards, because the function has to post this same
    // command again.
    CFunctionCommand churn;
    int round = 0;
    churn.Set([&] {
        // Cycles through entry0 to entry7. Only the source thread touches round, so it needs no
        // atomic, unlike stop, which the test thread sets.
        const std::string name = "entry" + std::to_string(round++ % 8);
        m_Dictionary.Add(name.c_str(), new CDynamicObject, true);
        // The entry is gone again within the same run, and it offers no interfaces while it
        // exists, so a request for "entry3" gives null at whatever moment it comes.
        m_Dictionary.Remove(name.c_str());
        if (stop)
            stopped.Set();
        else
            m_Source.GetInvoker()->InvokeAsync(&churn, false);
    });
    m_Source.GetInvoker()->InvokeAsync(&churn, false);
    const char* pId = TTypeInfo<IConstCaptureParam>::Id();
    for (int i = 0; i < 200; ++i)
    {
        // Odd rounds ask for "param" and must succeed despite the constant changes; even rounds
        // must give null, which Release accepts.
        void* pProxy = factory.Create(i % 2 ? "param" : "entry3", pId, &m_Consumer);
        EXPECT_EQ(i % 2 == 1, pProxy != nullptr);
        factory.Release(pProxy, pId);
    }
    // The run that sees stop signals instead of posting itself again. Without the wait, a queued
    // command could still use churn, round and the factory's surroundings after this function has
    // returned.
    stop = true;
    stopped.Wait(-1);
}

TEST_F(MTProxyFactoryTest, NameIteratorIsTheDictionarys)
{
    CNamedObjectsMTProxyFactory factory(&m_Dictionary, m_Source.GetInvoker());
    // The caller owns the iterator, so it is put in a unique_ptr at once.
    std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> pNames(factory.CreateNamesIterator());
    ASSERT_NE(nullptr, pNames);
    int count = 0;
    for (pNames->Begin(); !pNames->IsEnd(); pNames->Next())
        ++count;
    // The fixture's entries are param, readonly, string, curve, surface and custom. The count is
    // of names, so param and readonly both count although they share one object.
    EXPECT_EQ(6, count);
}

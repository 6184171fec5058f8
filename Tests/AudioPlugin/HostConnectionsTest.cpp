/*
 * Checks which connections of a target receive the metadata, the object factory and the audio
 * set-up, and on which thread the model behind the factory is read. CTarget answers either the
 * four ids its recorder base knows or no id at all, and the tests read the recorder's counters
 * after each call. The direct call passes its parts straight to the target, while the proxy
 * variant takes a model that lives on a message loop thread.
 */
#include "HostConnectionsTestSupport.h"
#include "Support/ModelMetadataTestSupport.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/Audio/Plugin/HostConnections.h"
#include "Vantry/DataModel/CObjectInfo.h"
#include "Vantry/DataModel/CNamedObjectsMTProxyFactory.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/Runtime/IDynamicObject.h"
#include "Vantry/System/CMessageLoopThread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace HostConnectionsTest {

using namespace Vantry::Audio::Plugin;

// A value that answers the host connection ids, or none of them.
class CTarget : public virtual Vantry::Runtime::IDynamicObject,
                public HostConnectionsTestSupport::CHostConnectionsRecorder
{
public:
    explicit CTarget(bool answers) : m_bAnswers(answers) {}
    // With m_bAnswers false each id yields null, which makes the object look like one without host
    // connections.
    void* QueryInterface(const char* pId) override { return m_bAnswers ? QueryHostConnection(pId) : nullptr; }
    const void* QueryConstInterface(const char*) const override { return nullptr; }

private:
    bool m_bAnswers;
};

TEST(HostConnections, TargetWithoutConnectionsIsLeftAlone)
{
    CTarget target(false);
    const Vantry::DataModel::CNamedObjectsMTProxyFactory factory(nullptr, nullptr);
    // The info, factory and record are all given, so the zero counters below can come only from
    // the target's missing answers.
    const SAudioInitRecord record{44100.0, 512, 2, 2, 1, 1};
    Vantry::DataModel::CObjectInfo info("gain");
    ExposeHostObjects(target, &info, &factory, &record);
    EXPECT_EQ(0, target.rateSets + target.inits + target.connects);
    EXPECT_EQ(nullptr, target.metadata.pMetadata);
}

TEST(HostConnections, EachGivenPartReachesItsConnection)
{
    struct SCase
    {
        const char* pName;
        // The rate the target reports before the call, which decides whether the record's rate is
        // set.
        double currentRate;
        bool withInfo;
        bool withFactory;
        bool withRecord;
        int rateSets;
        int inits;
        int connects;
    };
    // The record below carries 48000.0. A target at 0.0 gets one rate set, one at 48000.0 gets
    // none, yet the set-up still reaches both.
    const SCase cases[] = {
        {"new rate", 0.0, true, true, true, 1, 1, 1},
        {"equal rate is not set again", 48000.0, false, false, true, 0, 1, 0},
        {"nothing given", 0.0, false, false, false, 0, 0, 0},
    };
    VantryTest::CTestModelMetadata metadata;
    Vantry::DataModel::CObjectInfo info("gain");
    info.SetMetadata(&metadata);
    const Vantry::DataModel::CNamedObjectsMTProxyFactory factory(nullptr, nullptr);
    const SAudioInitRecord record{48000.0, 256, 1, 2, 1, 1};
    for (const SCase& c : cases)
    {
        // A new target for each case, so its counters start at zero.
        CTarget target(true);
        target.rate = c.currentRate;
        ExposeHostObjects(target, c.withInfo ? &info : nullptr, c.withFactory ? &factory : nullptr,
            c.withRecord ? &record : nullptr);
        EXPECT_EQ(c.rateSets, target.rateSets) << c.pName;
        EXPECT_EQ(c.inits, target.inits) << c.pName;
        EXPECT_EQ(c.connects, target.connects) << c.pName;
        EXPECT_EQ(c.withInfo, target.metadata.pMetadata != nullptr) << c.pName;
        // Without a set-up call the target's record was not filled, so its fields are compared
        // only when one was expected.
        if (c.inits > 0)
        {
            EXPECT_EQ(48000.0, target.record.sampleRate) << c.pName;
            EXPECT_EQ(256, target.record.maxBlockSize) << c.pName;
            // The record's only 2 is this count, so mixing it up with a neighbouring field would
            // show.
            EXPECT_EQ(2, target.record.connectedOutputsCount) << c.pName;
        }
    }
}

// A param that notes the thread its description is read on.
class CThreadNotingParam : public Vantry::DataModel::Objects::CCaptureParam
{
public:
    const Vantry::DataModel::Objects::IConstParamInfo& GetInfo() const override
    {
        // Overwritten on each read, so the last reading thread is the one kept. The member is
        // mutable because GetInfo is const.
        thread = std::this_thread::get_id();
        return CCaptureParam::GetInfo();
    }
    mutable std::thread::id thread;
};

TEST(HostConnections, ProxiesReachTheModelOnItsThread)
{
    // Declared before the model, and so destroyed after it, because the model is given its
    // address.
    Vantry::System::CMessageLoopThread modelThread;
    CThreadNotingParam param;
    param.GetDescription().SetName("gain");
    Vantry::AppEngine::CSkinModel model(nullptr, &modelThread, nullptr, nullptr);
    ASSERT_TRUE(model.AddParam("gain", &param, nullptr, 0));
    // Clears any thread noted while the param was set up and added. A default id stands for no
    // thread, so a different one later proves a read through the proxy.
    param.thread = std::thread::id();

    CTarget target(true);
    std::string name;
    target.onConnect = [&](const Vantry::Runtime::INamedObjectsFactory& objects) {
        // The id and the cast must name the same interface, since the cast is unchecked, and
        // Release gets the same id again.
        const char* pId = Vantry::Runtime::TTypeInfo<Vantry::DataModel::Objects::IConstCaptureParam>::Id();
        auto* pProxy = static_cast<Vantry::DataModel::Objects::IConstCaptureParam*>(objects.Create("gain", pId, nullptr));
        ASSERT_NE(nullptr, pProxy);
        // Copied into a string of the test before the proxy is released.
        name = pProxy->GetInfo().GetName();
        EXPECT_TRUE(objects.Release(pProxy, pId));
    };
    ExposeHostObjectsThroughMTProxy(target, nullptr, &model, nullptr);
    EXPECT_EQ(1, target.connects);
    EXPECT_EQ("gain", name);
    // The first check proves that the description was read at all, the second that the read did
    // not happen on the test's own thread.
    EXPECT_NE(std::thread::id(), param.thread);
    EXPECT_NE(std::this_thread::get_id(), param.thread);

    // Without a model only the other parts are handed over.
    CTarget alone(true);
    const SAudioInitRecord record{44100.0, 64, 2, 2, 1, 1};
    ExposeHostObjectsThroughMTProxy(alone, nullptr, nullptr, &record);
    EXPECT_EQ(0, alone.connects);
    EXPECT_EQ(1, alone.inits);
}

} // namespace HostConnectionsTest

/*
 * Writes model objects to data streams and reads them back, checking what is stored, in which
 * order, and what happens when data is absent. ModelValueSerializerFactory first wraps each model
 * object in a dynamic object; the stream functions then work on one wrapper or on a registry of
 * them. Metadata items on an object's description steer the process: "persistent" can keep the
 * value out, "persistence_priority" moves an object forward when reading. A complete stream resets
 * what it does not contain, while an incremental one leaves it alone. Small cases use
 * TestDataStream, and the round trips run a whole model through XML text and memory.
 */
#include "DataModel/ModelSerializationTestSupport.h"
#include "Serialization/CommaDecimalLocale.h"
#include "Serialization/TestDataStream.h"

#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/DataModel/CDataModelPersistencyPolicy.h"
#include "Vantry/DataModel/ModelObjectStreams.h"
#include "Vantry/DataModel/ModelValueSerializerFactory.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"
#include "Vantry/DataModel/Objects/CObjectsGroup.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Math/TLUTFunction.h"
#include "Vantry/Runtime/CDynamicObject.h"
#include "Vantry/Runtime/CDynamicObjectsDictionary.h"
#include "Vantry/Serialization/CMemDataObject.h"
#include "Vantry/Serialization/CXmlDataObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Vantry;
using namespace Vantry::DataModel::Objects;
using DataModel::CDataModelPersistencyPolicy;
using DataModel::ModelValueSerializerFactory;
using VantryTest::CTestModelMetadata;
using VantryTest::TestDataStream;

namespace {

// Hands out the address of a shared instance, so callers pass it on and do not delete it.
const DataModel::IDataModelPersistencyPolicy* Policy()
{
    return &CDataModelPersistencyPolicy::GetInstance();
}

// A param on [0, 1] with default 0.5 and value 0.75, wrapped for reading and writing.
struct SParam
{
    SParam()
    {
        // The maximum is set first so that the default and the value fall inside the range.
        param.GetDescription().SetMax(1.0);
        param.GetDescription().SetDefault(0.5);
        param.SetValue(0.75);
        pDynamic.reset(ModelValueSerializerFactory(Policy()).CreateParamDeSerializer(&param, false));
    }
    // A param has no test metadata until this is called, which lets a test compare objects with
    // and without it.
    CTestModelMetadata& Metadata() { return VantryTest::AttachTestMetadata(param.GetDescription()); }

    // The wrapper below refers to this param, so the param is declared first and destroyed last.
    CCaptureParam param;
    std::unique_ptr<Runtime::IDynamicObject> pDynamic;
};

// Owns the attributes a stream is given by address, so it has to outlive the stream.
struct SContext
{
    explicit SContext(const char* pValue) { attributes.SetValue("ApplicativeContext", pValue); }
    Containers::CNamedAttributes attributes;
};

} // namespace

TEST(ModelObjectStreams, ObjectWithoutQualifyingItemWritesNoMetaChild)
{
    const SContext preset("Preset");
    SParam plain;
    SParam locked;
    // An item is present here but is not one that gets written in this context, so the result must
    // match the param without metadata: the value is stored and no "p.meta" child appears.
    locked.Metadata().AddParam("locked", 1);
    for (SParam* pParam : {&plain, &locked})
    {
        TestDataStream stream(false, &preset.attributes);
        EXPECT_TRUE(DataModel::SerializeModelObjectValue(stream, "p", *pParam->pDynamic, Policy()));
        EXPECT_TRUE(stream.Exists("p"));
        EXPECT_FALSE(stream.Exists("p.meta"));
    }
}

TEST(ModelObjectStreams, NotPersistentObjectWritesItsMetadataOnly)
{
    SParam param;
    // A "persistent" item of 0 keeps the value itself out of the stream. The metadata is still
    // written, because a later read needs it to know that the value was left out on purpose.
    param.Metadata().AddParam("persistent", 0).AddString("comment_kind", "x");
    TestDataStream stream;
    EXPECT_TRUE(DataModel::SerializeModelObjectValue(stream, "p", *param.pDynamic, Policy()));
    EXPECT_FALSE(stream.Exists("p"));
    TestDataStream* pMeta = stream.FindChild("p.meta");
    ASSERT_NE(pMeta, nullptr);
    // Starts at 1 so that a read that leaves the variable untouched cannot pass for the stored 0.
    double persistent = 1;
    EXPECT_TRUE(pMeta->ReadFloat64("persistent", persistent));
    EXPECT_EQ(persistent, 0.0);
    EXPECT_TRUE(pMeta->Exists("comment_kind"));
}

TEST(ModelObjectStreams, CompleteStreamWithoutMetaResetsItemsBeforeTheValue)
{
    SParam param;
    CTestModelMetadata& metadata = param.Metadata();
    // The item's value is 0 and its default is 1, so a reset turns persistence on again.
    metadata.AddParam("persistent", 0, 1);
    TestDataStream stream;
    stream.WriteFloat64("p", 0.25);
    // The stream is complete but has no "p.meta", so the items are reset first: "persistent" goes
    // from 0 to 1 and the 0.25 is then accepted. In the other order the old 0 would have blocked
    // the value.
    EXPECT_TRUE(DataModel::DeSerializeModelObjectValue(stream, "p", *param.pDynamic, Policy()));
    EXPECT_EQ(metadata.Param("persistent")->GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(param.param.GetValue(), 0.25);

    // An incremental stream keeps the items as they are.
    metadata.Param("persistent")->SetValue(0);
    // The true makes the stream incremental. The absent "p.meta" now changes nothing, "persistent"
    // stays 0, and the stored 0.125 is skipped, leaving 0.25.
    TestDataStream incremental(true);
    incremental.WriteFloat64("p", 0.125);
    EXPECT_TRUE(DataModel::DeSerializeModelObjectValue(incremental, "p", *param.pDynamic, Policy()));
    EXPECT_EQ(metadata.Param("persistent")->GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(param.param.GetValue(), 0.25);
    EXPECT_EQ(metadata.GetCounts().Outstanding(), 0);
}

TEST(ModelObjectStreams, StoredMetaBlocksTheValueThatFollows)
{
    SParam param;
    CTestModelMetadata& metadata = param.Metadata();
    metadata.AddParam("persistent", 1);
    TestDataStream stream;
    TestDataStream& meta = stream.AddChild("p.meta");
    meta.WriteFloat64("persistent", 0);
    // An item the object does not have is passed over without making the read fail.
    meta.WriteFloat64("unknown_item", 3);
    stream.WriteFloat64("p", 0.25);
    // The stored items are applied before the value: "persistent" drops from 1 to 0, so the 0.25
    // in the same stream is ignored and the param keeps 0.75. Skipping a value this way still
    // counts as success.
    EXPECT_TRUE(DataModel::DeSerializeModelObjectValue(stream, "p", *param.pDynamic, Policy()));
    EXPECT_EQ(metadata.Param("persistent")->GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(param.param.GetValue(), 0.75);
}

TEST(ModelObjectStreams, ItemOfAnotherKindCountsAsAbsent)
{
    SParam param;
    // Here "persistent" is a string and not a param, so it does not act as the switch. Even the
    // stored text "0" fails to block the value, and 0.25 is read.
    param.Metadata().AddString("persistent", "1");
    TestDataStream stream;
    TestDataStream& meta = stream.AddChild("p.meta");
    meta.WriteString("persistent", "0");
    stream.WriteFloat64("p", 0.25);
    EXPECT_TRUE(DataModel::DeSerializeModelObjectValue(stream, "p", *param.pDynamic, Policy()));
    EXPECT_DOUBLE_EQ(param.param.GetValue(), 0.25);
}

TEST(ModelObjectStreams, ObjectsWithPriorityAreReadFirst)
{
    // Appends its name when the param it listens to changes, which turns the order of reading into
    // a list. It keeps a reference to that list, so the list is declared before the recorders.
    struct SRecorder : Core::ICommand
    {
        SRecorder(std::vector<std::string>& order, const char* pName) : m_order(order), m_name(pName) {}
        void Execute() override { m_order.push_back(m_name); }
        std::vector<std::string>& m_order;
        std::string m_name;
    };
    const char* const names[] = {"A", "B", "C", "D"};
    // The -1 marks a param that gets no priority item at all. B and C have one above zero and
    // belong to the first pass; D's NaN counts as no priority and leaves it in the second pass
    // with A.
    const double priorities[] = {-1, 1, 0.5, std::nan("")};
    std::vector<std::string> order;
    std::vector<std::unique_ptr<SParam>> params;
    std::vector<std::unique_ptr<SRecorder>> recorders;
    Runtime::CDynamicObjectsDictionary registry;
    TestDataStream stream;
    for (int i = 0; i < 4; ++i)
    {
        params.push_back(std::make_unique<SParam>());
        if (priorities[i] >= 0 || std::isnan(priorities[i]))
            params.back()->Metadata().AddParam("persistence_priority", priorities[i]);
        recorders.push_back(std::make_unique<SRecorder>(order, names[i]));
        // The params start at 0.75 and the stream holds 0.25, so each read is a real change and
        // fires exactly one entry.
        params.back()->param.GetValueChangedEvent().AddListener(recorders.back().get());
        // The registry only borrows the wrapper, which stays owned by its SParam.
        registry.Add(names[i], params.back()->pDynamic.get(), false);
        stream.WriteFloat64(names[i], 0.25);
    }
    EXPECT_TRUE(DataModel::DeSerializeModelObjects(stream, registry, Policy()));
    ASSERT_EQ(order.size(), 4U);
    // Registry order within each pass.
    std::vector<std::string> expected[2];
    // The order within a pass is taken from the registry itself, so the test does not assume that
    // names come back in the order they were added.
    std::unique_ptr<Containers::IConstValueIterator<const char*>> it(registry.CreateNameIterator());
    for (it->Begin(); !it->IsEnd(); it->Next())
    {
        const std::string name = it->GetValue();
        // Index 0 collects the first pass and index 1 the rest. B with 1 and C with 0.5 share a
        // pass: the size of the priority does not sort them.
        expected[name == "B" || name == "C" ? 0 : 1].push_back(name);
    }
    expected[0].insert(expected[0].end(), expected[1].begin(), expected[1].end());
    EXPECT_EQ(order, expected[0]);
    // The recorders are declared after the params and so destroyed before them; they have to leave
    // the events first. The pointer difference gives the index of the param, which matches that of
    // its recorder.
    for (auto& pParam : params)
        pParam->param.GetValueChangedEvent().RemoveAllListeners(recorders[&pParam - &params[0]].get());
}

TEST(ModelObjectStreams, ObjectsWithoutSerializersFailButTheOthersAreWritten)
{
    SParam param;
    // A dynamic object with nothing added to it, so it offers no way to be written or read.
    Runtime::CDynamicObject bare;
    Runtime::CDynamicObjectsDictionary registry;
    registry.Add("p", param.pDynamic.get(), false);
    registry.Add("bare", &bare, false);
    TestDataStream stream;
    // One object that cannot be written makes the overall result false but does not stop the loop:
    // "p" is in the stream all the same.
    EXPECT_FALSE(DataModel::SerializeModelObjects(stream, registry, Policy()));
    EXPECT_TRUE(stream.Exists("p"));
    EXPECT_FALSE(DataModel::DeSerializeModelObjects(stream, registry, Policy()));

    Runtime::CDynamicObjectsDictionary empty;
    // With no objects there is nothing to fail, so an empty registry succeeds.
    EXPECT_TRUE(DataModel::SerializeModelObjects(stream, empty, Policy()));
}

TEST(ModelObjectStreams, TypeIdsOfModelObjects)
{
    const ModelValueSerializerFactory factory;
    CCaptureString text;
    CCaptureParam param;
    CObjectsGroup group;
    CCaptureCurve curve;
    std::unique_ptr<Runtime::IDynamicObject> pText(factory.CreateStringDeSerializer(&text, false));
    // Made by the serializer-only method, unlike the other three, to show that a wrapper which can
    // only write still has a type id.
    std::unique_ptr<Runtime::IDynamicObject> pParam(factory.CreateParamSerializer(&param, false));
    std::unique_ptr<Runtime::IDynamicObject> pGroup(factory.CreateGroupContentDeSerializer(&group, false));
    std::unique_ptr<Runtime::IDynamicObject> pCurve(factory.CreateCurveDeSerializer(&curve, false));
    const Runtime::CDynamicObject bare;
    EXPECT_STREQ(DataModel::GetModelObjectTypeId(pText.get()), "IConstCaptureString");
    EXPECT_STREQ(DataModel::GetModelObjectTypeId(pParam.get()), "IConstCaptureParam");
    EXPECT_STREQ(DataModel::GetModelObjectTypeId(pGroup.get()), "IConstObjectsGroup");
    EXPECT_STREQ(DataModel::GetModelObjectTypeId(pCurve.get()), "IConstCaptureCurve");
    // An object that wraps no model object and a null pointer both give null, so callers have to
    // check before using the id as a string.
    EXPECT_EQ(DataModel::GetModelObjectTypeId(&bare), nullptr);
    EXPECT_EQ(DataModel::GetModelObjectTypeId(nullptr), nullptr);
}

TEST(ModelObjectStreams, ResetModelObjectResetsParamsStringsAndPropertiesOnly)
{
    const ModelValueSerializerFactory factory;
    SParam param;
    CCaptureCurve curve;
    const Math::CConstantFunction three(3.0);
    curve.SetValue(three);
    std::unique_ptr<Runtime::IDynamicObject> pCurve(factory.CreateCurveDeSerializer(&curve, false));
    CObjectsGroup group;
    group.Add("p", param.pDynamic.get());
    group.Add("c", pCurve.get());
    std::unique_ptr<Runtime::IDynamicObject> pGroup(factory.CreateGroupContentDeSerializer(&group, false));
    // The group passes the reset on to its members. The param returns from 0.75 to its default
    // 0.5, while the curve keeps its 3; a member that cannot be reset does not make the group
    // fail.
    EXPECT_TRUE(DataModel::ResetModelObject(*pGroup));
    EXPECT_DOUBLE_EQ(param.param.GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(curve.GetValue().GetValue(0), 3.0);
    // Asked directly, the same curve reports that it cannot be reset.
    EXPECT_FALSE(DataModel::ResetModelObject(*pCurve));

    CCaptureString text("abc");
    text.GetDescription().SetDefaultText("default");
    std::unique_ptr<Runtime::IDynamicObject> pText(factory.CreateStringDeSerializer(&text, false));
    EXPECT_TRUE(DataModel::ResetModelObject(*pText));
    // A string is reset to empty text and not to the default text set above.
    EXPECT_STREQ(text.GetValue(), "");

    CCaptureCustomProperty property;
    property.SetValue(VantryTest::CTestPairValue(1, 2));
    std::unique_ptr<Runtime::IDynamicObject> pProperty(factory.CreatePropertyDeSerializer(&property, false));
    EXPECT_TRUE(DataModel::ResetModelObject(*pProperty));
    // A custom property has no default to return to, so it ends up holding the empty property
    // value.
    EXPECT_TRUE(property.GetValue().Equals(CEmptyDynamicPropertyValue()));

    // A wrapper made for writing only gives no way to change the param, so the reset is refused
    // although the param itself could be reset.
    std::unique_ptr<Runtime::IDynamicObject> pReadOnly(factory.CreateParamSerializer(&param.param, false));
    EXPECT_FALSE(DataModel::ResetModelObject(*pReadOnly));
}

namespace {

// A model of every kind, registered for reading and writing.
struct SModel
{
    SModel()
    {
        const ModelValueSerializerFactory factory(Policy());
        // Fill sets values up to 999.25, so the maximum is set to 1000 to keep the params from
        // clamping them.
        for (CCaptureParam* pParam : {&param, &member1, &member2})
            pParam->GetDescription().SetMax(1000.0);
        // Puts a prioritised member second in the group, so the round trips also cover priorities
        // inside a group.
        VantryTest::AttachTestMetadata(member2.GetDescription()).AddParam("persistence_priority", 1);
        pMember1.reset(factory.CreateParamDeSerializer(&member1, false));
        pMember2.reset(factory.CreateParamDeSerializer(&member2, false));
        group.Add("first", pMember1.get());
        group.Add("second", pMember2.get());
        // The registry takes over these wrappers, as nothing else keeps the pointers the factory
        // returns. The two member wrappers above are held by the struct instead, and the group
        // only refers to them.
        registry.Add("param", factory.CreateParamDeSerializer(&param, false), true);
        registry.Add("text", factory.CreateStringDeSerializer(&text, false), true);
        registry.Add("curve", factory.CreateCurveDeSerializer(&curve, false), true);
        registry.Add("surface", factory.CreateSurfaceDeSerializer(&surface, false), true);
        registry.Add("property", factory.CreatePropertyDeSerializer(&property, false), true);
        registry.Add("group", factory.CreateGroupContentDeSerializer(&group, false), true);
    }
    ~SModel()
    {
        // Order matters: the registry's wrappers refer to the model objects, so they go first. The
        // group then drops its members, because pMember1 and pMember2 are declared after it and
        // are destroyed while it still exists.
        registry.Clear();
        group.Disconnect();
    }

    void Fill()
    {
        // More digits than a double can hold, so the stored number uses its full precision and a
        // writer that rounds would be noticed.
        param.SetValue(123.456789012345678);
        // Mixes non-ASCII letters with characters that have a meaning in XML, so both encoding and
        // escaping are exercised.
        text.SetValue("Grüße; <\"quoted\"> & more");
        Math::CDoubleSplineLUTFunction lut;
        // The table needs its size before SetAt can fill it. The four points are spread over 0 to
        // 1, and the last, k = 3, holds 0.9 + 0.3333 = 1.2333.
        lut.GetTable().SetCount(4);
        lut.GetTable().SetRange(0.0, 1.0);
        for (int k = 0; k < 4; ++k)
            lut.GetTable().SetAt(k, 0.1 * k * k + 0.3333333333333333);
        curve.SetValue(lut);
        surface.SetValue(Math::CConstantBinaryFunction(2.5));
        property.SetValue(VantryTest::CTestPairValue(7, -3));
        member1.SetValue(1.5);
        member2.SetValue(999.25);
    }

    // Compares doubles with EXPECT_EQ and no tolerance, so a stored number has to come back bit
    // for bit.
    void ExpectEqual(const SModel& other) const
    {
        EXPECT_EQ(param.GetValue(), other.param.GetValue());
        EXPECT_STREQ(text.GetValue(), other.text.GetValue());
        // The kind of function is compared as well as its values, since another kind could agree
        // at the sampled points.
        EXPECT_STREQ(curve.GetValue().GetTypeId(), other.curve.GetValue().GetTypeId());
        // The two ends are table points, while 0.2, 0.5 and 0.9 lie between points and so test the
        // interpolation after loading.
        for (const double x : {0.0, 0.2, 0.5, 0.9, 1.0})
            EXPECT_EQ(curve.GetValue().GetValue(x), other.curve.GetValue().GetValue(x));
        EXPECT_EQ(surface.GetValue().GetValue(0.3, 0.4), other.surface.GetValue().GetValue(0.3, 0.4));
        EXPECT_TRUE(property.GetValue().Equals(other.property.GetValue()));
        EXPECT_EQ(member1.GetValue(), other.member1.GetValue());
        EXPECT_EQ(member2.GetValue(), other.member2.GetValue());
    }

    CCaptureParam param;
    CCaptureString text;
    CCaptureCurve curve;
    CCaptureSurface surface;
    CCaptureCustomProperty property;
    CCaptureParam member1;
    CCaptureParam member2;
    CObjectsGroup group;
    std::unique_ptr<Runtime::IDynamicObject> pMember1;
    std::unique_ptr<Runtime::IDynamicObject> pMember2;
    Runtime::CDynamicObjectsDictionary registry;
};

void RoundTripThroughXml()
{
    SModel source;
    source.Fill();
    Serialization::CXmlDataObject written;
    EXPECT_TRUE(DataModel::SerializeModelObjects(written, source.registry, Policy()));
    char* pText = nullptr;
    // An assertion that fails here leaves only this helper, not the calling test; the callers do
    // nothing more after it.
    ASSERT_TRUE(written.SaveToString(pText));
    // SaveToString hands over an array the caller has to free, which this pointer does with
    // delete[].
    const std::unique_ptr<char[]> text(pText);

    // A fresh model that is not filled, so a match with the source can only come from the stream.
    SModel target;
    Serialization::CXmlDataObject read;
    ASSERT_TRUE(read.LoadFromString(text.get()));
    EXPECT_TRUE(DataModel::DeSerializeModelObjects(read, target.registry, Policy()));
    source.ExpectEqual(target);
}

} // namespace

TEST(ModelObjectStreams, RoundTripThroughXmlText)
{
    RoundTripThroughXml();
}

TEST(ModelObjectStreams, RoundTripThroughMemory)
{
    SModel source;
    source.Fill();
    Serialization::CMemDataObject data;
    EXPECT_TRUE(DataModel::SerializeModelObjects(data, source.registry, Policy()));
    SModel target;
    // Reads from the very object that was written, with no text in between; a failure here and in
    // the XML test alike points to the model side and not to the format.
    EXPECT_TRUE(DataModel::DeSerializeModelObjects(data, target.registry, Policy()));
    source.ExpectEqual(target);
}

TEST(ModelObjectStreams, RoundTripUnderACommaDecimalLocale)
{
    // Lives until the end of the test, so writing and reading both happen under it. Numbers in the
    // XML must not pick up the decimal comma, or values such as 1.5 would be written or parsed
    // wrongly.
    const VantryTest::CommaDecimalLocale locale;
    if (!locale.IsActive())
        GTEST_SKIP() << "no comma-decimal locale available";
    RoundTripThroughXml();
}

TEST(ModelObjectStreams, CompleteStreamWithoutTheGroupResetsItsMembers)
{
    SModel model;
    model.Fill();
    TestDataStream complete;
    // The group is absent from a complete stream. The call returns false, yet the members have
    // been reset: member1 goes from 1.5 to its default 0.
    EXPECT_FALSE(DataModel::DeSerializeModelObjectValue(complete, "group", *model.registry.FindObject("group"), Policy()));
    EXPECT_EQ(model.member1.GetValue(), 0.0);

    // Filled again because the reset above has cleared the member; without this the last check
    // would have nothing to preserve.
    model.Fill();
    // In an incremental stream an absent group is no error: the call succeeds and member1 keeps
    // 1.5.
    TestDataStream incremental(true);
    EXPECT_TRUE(
        DataModel::DeSerializeModelObjectValue(incremental, "group", *model.registry.FindObject("group"), Policy()));
    EXPECT_EQ(model.member1.GetValue(), 1.5);
}

TEST(ModelObjectStreams, EmptyGroupWritesNothingAndSucceeds)
{
    CObjectsGroup group;
    const ModelValueSerializerFactory factory(Policy());
    std::unique_ptr<Runtime::IDynamicObject> pGroup(factory.CreateGroupContentSerializer(&group, false));
    TestDataStream stream;
    EXPECT_TRUE(DataModel::SerializeModelObjectValue(stream, "g", *pGroup, Policy()));
    // The group's own child is created even without members. It is asserted because the next line
    // dereferences it, and it must hold no names.
    ASSERT_NE(stream.FindChild("g"), nullptr);
    EXPECT_TRUE(stream.FindChild("g")->GetNames().empty());
}

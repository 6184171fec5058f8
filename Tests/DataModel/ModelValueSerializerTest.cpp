/*
 * Checks how model objects are wrapped for serialization, read back from a stream and loaded from
 * a file. The factory tests wrap tracked objects, ask the wrapper for a fixed list of interface
 * ids and then destroy it to see who deletes the object. The reading tests put a value named "v"
 * into a test stream and compare complete with incremental reads, where absent data means a reset
 * in the first and no change in the second. The loader tests hang stub loaders on a property's
 * metadata and check which one is picked and what happens when none delivers a value.
 */
#include "DataModel/ModelSerializationTestSupport.h"
#include "Serialization/TestDataStream.h"
#include "Support/CountOnlyCollection.h"

#include "Vantry/DataModel/CCustomPropertyFileLoader.h"
#include "Vantry/DataModel/IFileLoader.h"
#include "Vantry/DataModel/ModelValueSerializerFactory.h"
#include "Vantry/DataModel/ModelValueSerializers.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CObjectsGroup.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/DataModel/Objects/ICollection.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValueLoader.h"
#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Runtime/CDynamicObject.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/CReadDataStreamAttribute.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

// Registers the pair class as a creatable property value, which the tests need when a stored value
// has to be made from nothing and not from a clone.
VANTRY_REGISTER_STATIC_FACTORY(VantryTest::CTestPairValue, Vantry::DataModel::Objects::IDynamicPropertyValue);

using namespace Vantry;
using namespace Vantry::DataModel::Objects;
using DataModel::ModelValueSerializerFactory;
using Runtime::TTypeInfo;
using VantryTest::CTestPairValue;
using VantryTest::TestDataStream;
using VantryTest::TTracked;

namespace {

using CTestCollection = VantryTest::CCountOnlyCollection;

class CTestActionInfo : public DataModel::CObjectInfo, public virtual IConstActionInfo
{
public:
    using CObjectInfo::operator=;
    const Graphics::I2DGraphics* GetGraphics() const override { return nullptr; }
};

// The smallest action that can be wrapped: running it does nothing, and both change events come
// from one provider.
class CTestAction : public virtual IConstAction
{
public:
    bool IsEnabled() const override { return true; }
    Core::IEventProvider& GetEnableChangedEvent() const override { return m_event; }
    void Execute() override {}
    bool IsRunning() const override { return false; }
    Core::IEventProvider& GetRunningChangedEvent() const override { return m_event; }
    const IConstActionInfo& GetInfo() const override { return m_info; }

private:
    // Mutable because the const getters hand it out as a non-const reference.
    mutable Core::CEventProvider m_event;
    CTestActionInfo m_info;
};

const char* const kValueChanged = TTypeInfo<Core::IValueChangedEventProvider>::Id();
const char* const kConstCapture = TTypeInfo<Core::IConstCapture>::Id();
const char* const kCapture = TTypeInfo<Core::ICapture>::Id();
const char* const kObjectInfo = TTypeInfo<DataModel::IConstObjectInfo>::Id();
const char* const kSerialize = TTypeInfo<Serialization::IValueSerialize>::Id();
const char* const kDeSerialize = TTypeInfo<Serialization::IValueDeSerialize>::Id();
const char* const kSerializable = TTypeInfo<Serialization::IValueSerializable>::Id();
const char* const kFileLoader = TTypeInfo<DataModel::IFileLoader>::Id();

// The ids a read-only wrapper must answer: its own kind plus four that the read-only value kinds
// have in common, five in total.
std::set<std::string> ReadOnlySet(const char* pKindId)
{
    return {pKindId, kValueChanged, kConstCapture, kObjectInfo, kSerialize};
}

// A writable wrapper still answers the five read-only ids and adds four more, its writable kind
// among them, which makes nine.
std::set<std::string> WritableSet(const char* pConstId, const char* pKindId)
{
    std::set<std::string> ids = ReadOnlySet(pConstId);
    ids.insert({pKindId, kCapture, kSerializable, kDeSerialize});
    return ids;
}

// The ids that are probed on each wrapper. An interface missing from this list would not show up
// in the probing loop, so add new ids here as well as to the expected sets.
const char* const kAllIds[] = {
    TTypeInfo<IConstCaptureParam>::Id(), TTypeInfo<ICaptureParam>::Id(), TTypeInfo<IConstCaptureCurve>::Id(),
    TTypeInfo<ICaptureCurve>::Id(), TTypeInfo<IConstCaptureSurface>::Id(), TTypeInfo<ICaptureSurface>::Id(),
    TTypeInfo<IConstCaptureString>::Id(), TTypeInfo<ICaptureString>::Id(),
    TTypeInfo<IConstCaptureCustomProperty>::Id(), TTypeInfo<ICaptureCustomProperty>::Id(),
    TTypeInfo<IConstAction>::Id(), TTypeInfo<IConstCollection>::Id(), TTypeInfo<ICollection>::Id(),
    TTypeInfo<IConstObjectsGroup>::Id(), TTypeInfo<IObjectsGroup>::Id(), kValueChanged, kConstCapture, kCapture,
    kObjectInfo, kSerialize, kDeSerialize, kSerializable, kFileLoader};

using Cleanup = std::function<void()>;

// A new tracked object; one not owned by its dynamic object is deleted by the cleanup.
template <class T>
TTracked<T>* Track(bool& deleted, bool owned, Cleanup& cleanup)
{
    // When the wrapper owns the object, the cleanup stays empty, because a second delete would hit
    // freed memory. Otherwise the cleanup is the one place that deletes it.
    auto* pObject = new TTracked<T>(deleted);
    if (!owned)
        cleanup = [pObject] { delete pObject; };
    return pObject;
}

// One factory operation with the exact set of ids its wrapper must answer.
struct SFactoryCase
{
    const char* pLabel;
    // Makes a tracked object and wraps it with the ownership flag.
    std::function<Runtime::IDynamicObject*(const ModelValueSerializerFactory&, bool& deleted, bool owned, Cleanup&)>
        make;
    std::set<std::string> ids;
};

} // namespace

TEST(ModelValueSerializerFactory, InterfaceSetsAndOwnershipOfEveryOperation)
{
    // Each row calls one create method of the factory and passes the same ownership flag to Track
    // and to that method, so the two agree on who deletes the object. The generic lambdas take the
    // factory as auto& and bind to the const reference in the function type.
    const SFactoryCase cases[] = {
        {"param", [](auto& f, bool& d, bool o, Cleanup& c) { return f.CreateParamSerializer(Track<CCaptureParam>(d, o, c), o); },
            ReadOnlySet(TTypeInfo<IConstCaptureParam>::Id())},
        {"writable param",
            [](auto& f, bool& d, bool o, Cleanup& c) { return f.CreateParamDeSerializer(Track<CCaptureParam>(d, o, c), o); },
            WritableSet(TTypeInfo<IConstCaptureParam>::Id(), TTypeInfo<ICaptureParam>::Id())},
        {"curve", [](auto& f, bool& d, bool o, Cleanup& c) { return f.CreateCurveSerializer(Track<CCaptureCurve>(d, o, c), o); },
            ReadOnlySet(TTypeInfo<IConstCaptureCurve>::Id())},
        {"writable curve",
            [](auto& f, bool& d, bool o, Cleanup& c) { return f.CreateCurveDeSerializer(Track<CCaptureCurve>(d, o, c), o); },
            WritableSet(TTypeInfo<IConstCaptureCurve>::Id(), TTypeInfo<ICaptureCurve>::Id())},
        {"surface",
            [](auto& f, bool& d, bool o, Cleanup& c) { return f.CreateSurfaceSerializer(Track<CCaptureSurface>(d, o, c), o); },
            ReadOnlySet(TTypeInfo<IConstCaptureSurface>::Id())},
        {"writable surface",
            [](auto& f, bool& d, bool o, Cleanup& c) { return f.CreateSurfaceDeSerializer(Track<CCaptureSurface>(d, o, c), o); },
            WritableSet(TTypeInfo<IConstCaptureSurface>::Id(), TTypeInfo<ICaptureSurface>::Id())},
        {"string",
            [](auto& f, bool& d, bool o, Cleanup& c) { return f.CreateStringSerializer(Track<CCaptureString>(d, o, c), o); },
            ReadOnlySet(TTypeInfo<IConstCaptureString>::Id())},
        {"writable string",
            [](auto& f, bool& d, bool o, Cleanup& c) { return f.CreateStringDeSerializer(Track<CCaptureString>(d, o, c), o); },
            WritableSet(TTypeInfo<IConstCaptureString>::Id(), TTypeInfo<ICaptureString>::Id())},
        {"property",
            [](auto& f, bool& d, bool o, Cleanup& c)
            { return f.CreatePropertySerializer(Track<CCaptureCustomProperty>(d, o, c), o); },
            ReadOnlySet(TTypeInfo<IConstCaptureCustomProperty>::Id())},
        {"writable property",
            [](auto& f, bool& d, bool o, Cleanup& c)
            { return f.CreatePropertyDeSerializer(Track<CCaptureCustomProperty>(d, o, c), o); },
            [] {
                // The writable property is the one kind that also answers the file loader id, so
                // it ends at ten ids. The lambda is called on the spot to build that set inside
                // the table.
                auto ids = WritableSet(
                    TTypeInfo<IConstCaptureCustomProperty>::Id(), TTypeInfo<ICaptureCustomProperty>::Id());
                ids.insert(kFileLoader);
                return ids;
            }()},
        {"action", [](auto& f, bool& d, bool o, Cleanup& c) { return f.CreateActionObject(Track<CTestAction>(d, o, c), o); },
            {TTypeInfo<IConstAction>::Id()}},
        {"collection",
            [](auto& f, bool& d, bool o, Cleanup& c) { return f.CreateCollectionObject(Track<CTestCollection>(d, o, c), o); },
            {TTypeInfo<IConstCollection>::Id()}},
        {"writable collection",
            [](auto& f, bool& d, bool o, Cleanup& c)
            { return f.CreateWritableCollectionObject(Track<CTestCollection>(d, o, c), o); },
            {TTypeInfo<IConstCollection>::Id(), TTypeInfo<ICollection>::Id()}},
        {"group",
            [](auto& f, bool& d, bool o, Cleanup& c) { return f.CreateGroupContentSerializer(Track<CObjectsGroup>(d, o, c), o); },
            ReadOnlySet(TTypeInfo<IConstObjectsGroup>::Id())},
        {"writable group",
            [](auto& f, bool& d, bool o, Cleanup& c)
            { return f.CreateGroupContentDeSerializer(Track<CObjectsGroup>(d, o, c), o); },
            WritableSet(TTypeInfo<IConstObjectsGroup>::Id(), TTypeInfo<IObjectsGroup>::Id())},
    };

    const ModelValueSerializerFactory factory;
    for (const SFactoryCase& row : cases)
    {
        // Both ownership modes must answer the same ids; they differ just in who deletes the
        // wrapped object.
        for (const bool owned : {true, false})
        {
            SCOPED_TRACE(std::string(row.pLabel) + (owned ? " owned" : " not owned"));
            // Declared before the wrapper so that the flag is still there when the wrapper, and
            // with it an owned object, is destroyed.
            bool deleted = false;
            Cleanup cleanup;
            std::unique_ptr<Runtime::IDynamicObject> pDynamic(row.make(factory, deleted, owned, cleanup));
            ASSERT_NE(pDynamic, nullptr);
            std::set<std::string> answered;
            for (const char* pId : kAllIds)
            {
                if (pDynamic->QueryInterface(pId) != nullptr)
                    answered.insert(pId);
                // The const and the non-const query must agree on which ids they answer.
                EXPECT_EQ(pDynamic->QueryInterface(pId) != nullptr, pDynamic->QueryConstInterface(pId) != nullptr);
            }
            EXPECT_EQ(answered, row.ids);
            // The count catches what the loop cannot: an interface whose id is not in kAllIds
            // would leave the answered set right but make this number too large.
            EXPECT_EQ(dynamic_cast<Runtime::CDynamicObject*>(pDynamic.get())->GetInterfacesCount(),
                static_cast<int>(row.ids.size()));
            // Destroying the wrapper must delete the object exactly when it was handed over as
            // owned. In the other case the flag is still false here, and the cleanup then deletes
            // the object, so both paths end with the flag set.
            pDynamic.reset();
            EXPECT_EQ(deleted, owned);
            if (cleanup)
                cleanup();
            EXPECT_TRUE(deleted);
        }
    }
}

// Wraps the same parameter twice, unowned, so both wrappers can refer to the one on the stack.
TEST(ModelValueSerializerFactory, WritableSerializerIsSeparateFromTheReadOnlyOne)
{
    const ModelValueSerializerFactory factory;
    CCaptureParam param;
    std::unique_ptr<Runtime::IDynamicObject> pReadOnly(factory.CreateParamSerializer(&param, false));
    std::unique_ptr<Runtime::IDynamicObject> pWritable(factory.CreateParamDeSerializer(&param, false));
    EXPECT_EQ(pReadOnly->QueryInterface(kDeSerialize), nullptr);
    auto* pSerializable = Runtime::QueryInterfaceAs<Serialization::IValueSerializable>(pWritable.get());
    ASSERT_NE(pSerializable, nullptr);
    // The writable wrapper answers the reading interface and the combined one with the same
    // object. The casts bring both pointers to one interface type, since addresses of different
    // base parts could differ even within one object.
    EXPECT_EQ(static_cast<Serialization::IValueDeSerialize*>(pSerializable),
        Runtime::QueryInterfaceAs<Serialization::IValueDeSerialize>(pWritable.get()));
    // The plain writing interface is answered by a different object than the combined one,
    // although the combined one could write as well.
    EXPECT_NE(static_cast<const Serialization::IValueSerialize*>(pSerializable),
        Runtime::QueryInterfaceAs<Serialization::IValueSerialize>(pWritable.get()));
    // The kind interface leads straight to the wrapped parameter, not to a copy or an adapter.
    EXPECT_EQ(Runtime::QueryInterfaceAs<ICaptureParam>(pWritable.get()), &param);
}

// A callback is an initialiser made by the factory passed in. The reader and the file loader in
// one wrapper must not share it, so a single create call has to ask for two.
TEST(ModelValueSerializerFactory, PropertyDeserializerAndLoaderGetTheirOwnCallbacks)
{
    VantryTest::SInitLog log;
    VantryTest::CTestPropertyInitFactory callbacks(log);
    const ModelValueSerializerFactory factory(nullptr, &callbacks);
    CCaptureCustomProperty property;
    std::unique_ptr<Runtime::IDynamicObject> pDynamic(factory.CreatePropertyDeSerializer(&property, false));
    // One initialiser for the reader and one for the file loader, both made while the wrapper is
    // created and before anything is read.
    EXPECT_EQ(log.created, 2);
    // The interfaces do not expose the callback here, so both are cast to their concrete classes
    // to get at it. A null result means the wrapper was built from other classes.
    auto* pLoader = dynamic_cast<DataModel::CCustomPropertyFileLoader*>(
        Runtime::QueryInterfaceAs<DataModel::IFileLoader>(pDynamic.get()));
    auto* pReader = dynamic_cast<DataModel::ModelTypedValueDeSerializer<ICaptureCustomProperty>*>(
        Runtime::QueryInterfaceAs<Serialization::IValueSerializable>(pDynamic.get()));
    ASSERT_NE(pLoader, nullptr);
    ASSERT_NE(pReader, nullptr);
    EXPECT_NE(pLoader->GetCallback(), nullptr);
    EXPECT_NE(pReader->GetCallback(), nullptr);
    // Compared as raw addresses, so the check does not depend on the two callback getters
    // returning the same pointer type.
    EXPECT_NE(static_cast<void*>(pLoader->GetCallback()), static_cast<void*>(pReader->GetCallback()));

    // Without an initialiser factory the wrapper still has a file loader, but its callback is
    // null.
    const ModelValueSerializerFactory plain;
    std::unique_ptr<Runtime::IDynamicObject> pPlain(plain.CreatePropertyDeSerializer(&property, false));
    EXPECT_EQ(dynamic_cast<DataModel::CCustomPropertyFileLoader*>(
                  Runtime::QueryInterfaceAs<DataModel::IFileLoader>(pPlain.get()))
                  ->GetCallback(),
        nullptr);
}

namespace {

// Reads the value named "v" of the stream through the object's value deserializer.
bool ReadValue(Runtime::IDynamicObject& object, Serialization::IReadDataStream& stream)
{
    // The holder ties the stream to the name "v", so the deserializer needs no name of its own.
    // The queried interface is used without a check, so pass in a writable wrapper.
    Serialization::CReadDataStreamAttribute holder(stream, "v");
    return Runtime::QueryInterfaceAs<Serialization::IValueDeSerialize>(&object)->DeSerialize(holder);
}

} // namespace

// Parameter and string must follow the same rules, so each row runs both with one expected result.
TEST(ModelValueSerializer, ParamAndStringReadsAndMissingValues)
{
    struct SCase
    {
        // The first two fields set up the stream; the other three are the expected parameter, text
        // and return value after the read.
        bool incremental;
        bool stored;
        double param;
        const char* pText;
        bool result;
    };
    // Before each read the parameter is 0.75 with default 0.5, the text is "held" with default
    // "default", and a stored value is 0.25 or "stored". The three sources differ, so the outcome
    // shows which one won. Stored data wins in both modes. When it is absent, a complete read
    // falls back to the default and returns false, while an incremental read keeps what is held
    // and returns true.
    const SCase cases[] = {
        {false, true, 0.25, "stored", true},
        {true, true, 0.25, "stored", true},
        {false, false, 0.5, "default", false},
        {true, false, 0.75, "held", true},
    };
    const ModelValueSerializerFactory factory;
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(std::string(row.incremental ? "incremental" : "complete") + (row.stored ? " stored" : " absent"));
        CCaptureParam param;
        param.GetDescription().SetMax(1.0);
        param.GetDescription().SetDefault(0.5);
        param.SetValue(0.75);
        CCaptureString text("held");
        text.GetDescription().SetDefaultText("default");
        std::unique_ptr<Runtime::IDynamicObject> pParam(factory.CreateParamDeSerializer(&param, false));
        std::unique_ptr<Runtime::IDynamicObject> pText(factory.CreateStringDeSerializer(&text, false));

        TestDataStream paramStream(row.incremental);
        TestDataStream textStream(row.incremental);
        // Without this step the streams stay empty, which is how the absent rows are made.
        if (row.stored)
        {
            paramStream.WriteFloat64("v", 0.25);
            textStream.WriteString("v", "stored");
        }
        EXPECT_EQ(ReadValue(*pParam, paramStream), row.result);
        EXPECT_EQ(ReadValue(*pText, textStream), row.result);
        EXPECT_DOUBLE_EQ(param.GetValue(), row.param);
        EXPECT_STREQ(text.GetValue(), row.pText);
    }
}

// A null mark in the stream is a valid stored state and not an error, so the read succeeds in both
// modes. The modes differ in what the curve holds afterwards.
TEST(ModelValueSerializer, CurveStoredAsNullEndsAtTheDefaultCurveInACompleteStream)
{
    const ModelValueSerializerFactory factory;
    for (const bool incremental : {false, true})
    {
        SCOPED_TRACE(incremental ? "incremental" : "complete");
        CCaptureCurve curve;
        const Math::CConstantFunction five(5.0);
        // Starts from a constant 5, which the test can tell apart from a reset by sampling a
        // single point.
        curve.SetValue(five);
        std::unique_ptr<Runtime::IDynamicObject> pCurve(factory.CreateCurveDeSerializer(&curve, false));
        TestDataStream stream(incremental);
        // The child carries the null mark alone, with no type and no content.
        stream.AddChild("v").WriteBool("isNull", true);
        EXPECT_TRUE(ReadValue(*pCurve, stream));
        if (incremental)
        {
            // An incremental read leaves the held curve as it was, so the constant still gives 5
            // at 0.3.
            EXPECT_DOUBLE_EQ(curve.GetValue().GetValue(0.3), 5.0);
        }
        else
        {
            // A complete read ends at the default from the curve's own description. Type id and
            // one sample are compared, because the value may be a separate object from that
            // default.
            const Math::IFunction& defaultCurve = curve.GetInfo().GetDefaultFunction();
            EXPECT_STREQ(curve.GetValue().GetTypeId(), defaultCurve.GetTypeId());
            EXPECT_DOUBLE_EQ(curve.GetValue().GetValue(0.3), defaultCurve.GetValue(0.3));
        }
    }
}

// A partial change must not be written into the held value directly. The reader clones it, applies
// the change to the clone and then sets the clone as the new value.
TEST(ModelValueSerializer, IncrementalChangeSetIsAppliedToACloneThatReplacesTheValue)
{
    const ModelValueSerializerFactory factory;
    CCaptureCustomProperty property;
    property.SetValue(CTestPairValue(1, 2));
    // Kept for its address alone; do not read through it after the deserializer has run, since the
    // value it points to has been replaced.
    const auto* pBefore = &property.GetValue();
    std::unique_ptr<Runtime::IDynamicObject> pProperty(factory.CreatePropertyDeSerializer(&property, false));
    TestDataStream stream(true);
    // The change set holds just "a" below "content", with neither a type nor "b". Starting from
    // (1, 2), the read must give (7, 2), where the 2 can come from nowhere but the old value.
    stream.AddChild("v").AddChild("content").WriteInt32("a", 7);
    EXPECT_TRUE(ReadValue(*pProperty, stream));
    ASSERT_NE(VantryTest::AsPair(property.GetValue()), nullptr);
    EXPECT_EQ(VantryTest::AsPair(property.GetValue())->A(), 7);
    EXPECT_EQ(VantryTest::AsPair(property.GetValue())->B(), 2);
    // A different address shows that the value was replaced and not edited in place.
    EXPECT_NE(&property.GetValue(), pBefore);
}

// The metadata parameter "is_reference" decides whether a complete read starts from a clone of the
// held value or makes a new one. Both give the stored numbers, so the log is what tells the two
// ways apart.
TEST(ModelValueSerializer, ReferencePropertyIsReadIntoAClone)
{
    for (const bool reference : {true, false})
    {
        SCOPED_TRACE(reference ? "is_reference 1" : "no is_reference");
        VantryTest::SInitLog log;
        VantryTest::CTestPropertyInitFactory callbacks(log);
        const ModelValueSerializerFactory factory(nullptr, &callbacks);
        CCaptureCustomProperty property;
        // The parameter is present in both rounds, so the second one tests the value 0 and not a
        // missing entry.
        VantryTest::AttachTestMetadata(property.GetDescription()).AddParam("is_reference", reference ? 1.0 : 0.0);
        property.SetValue(CTestPairValue(1, 2));
        std::unique_ptr<Runtime::IDynamicObject> pProperty(factory.CreatePropertyDeSerializer(&property, false));
        TestDataStream stream(false);
        const CTestPairValue stored(3, 4);
        const Serialization::CTypeSerializer serializer(&stored);
        stream.WriteObject("v", serializer);
        // Drops whatever was logged during setup, so the count below covers this read alone.
        log.executed.clear();
        EXPECT_TRUE(ReadValue(*pProperty, stream));
        EXPECT_EQ(VantryTest::AsPair(property.GetValue())->A(), 3);
        // Only a value made from nothing goes through the post-create command.
        EXPECT_EQ(log.executed.size(), reference ? 0U : 1U);
        // A lower bound, because the test does not fix how often the initialisers are connected;
        // it holds for the reference case too, where none of them is executed.
        EXPECT_GE(log.connected, 1);
    }
}

// When the stored type cannot be created, a complete read returns false and resets the property to
// its default. An incremental read returns true and keeps the held value.
TEST(ModelValueSerializer, UnregisteredClassResetsOnlyACompleteStream)
{
    const ModelValueSerializerFactory factory;
    for (const bool incremental : {false, true})
    {
        SCOPED_TRACE(incremental ? "incremental" : "complete");
        CCaptureCustomProperty property;
        property.SetValue(CTestPairValue(1, 2));
        std::unique_ptr<Runtime::IDynamicObject> pProperty(factory.CreatePropertyDeSerializer(&property, false));
        TestDataStream stream(incremental);
        TestDataStream& child = stream.AddChild("v");
        // Marked as not null, so the reader has to go on to the type instead of stopping at the
        // null case.
        child.WriteBool("isNull", false);
        child.WriteString("type", "{00000000-0000-0000-0000-000000000000}");
        // The expected result equals the mode itself: true for incremental, false for complete.
        EXPECT_EQ(ReadValue(*pProperty, stream), incremental);
        if (incremental)
            EXPECT_EQ(VantryTest::AsPair(property.GetValue())->A(), 1);
        else
            EXPECT_TRUE(property.GetValue().Equals(property.GetInfo().GetDefaultValue()));
    }
}

namespace {

// A file loader that records its calls and makes a pair value, or nothing.
class CTestValueLoader : public virtual IDynamicPropertyValueLoader
{
public:
    // The tag becomes the first number of the value made, so a test can read from the property
    // which loader ran.
    explicit CTestValueLoader(int tag, bool succeed = true) : m_tag(tag), m_succeed(succeed)
    {
        // Registered as not owned: the dynamic object is a member of this loader and must not
        // delete it.
        m_object.AddInterfaceOf<IDynamicPropertyValueLoader>(this, false);
    }
    IDynamicPropertyValue* Load(const char* pPath, Core::TIArgCommand<IDynamicPropertyValue*>* pPostCreate) override
    {
        // The call is recorded before the outcome is decided, so failed loads are counted too.
        ++calls;
        lastPath = pPath;
        pLastPostCreate = pPostCreate;
        if (!m_succeed)
            return nullptr;
        auto* pValue = new CTestPairValue(m_tag, 0);
        // The command runs on the finished value before it is returned, so the caller receives it
        // already initialised.
        if (pPostCreate != nullptr)
            pPostCreate->Execute(pValue);
        return pValue;
    }
    Runtime::IDynamicObject* Object() { return &m_object; }

    int calls = 0;
    std::string lastPath;
    Core::TIArgCommand<IDynamicPropertyValue*>* pLastPostCreate = nullptr;

private:
    int m_tag;
    bool m_succeed;
    Runtime::CDynamicObject m_object;
};

} // namespace

// A loader is looked up in the metadata by a key built from the file extension, with the "ANY"
// entry as the fallback.
TEST(CustomPropertyFileLoader, PicksTheLoaderByExtension)
{
    struct SCase
    {
        const char* pPath;
        bool xyzLoader;
        bool anyLoader;
        bool result;
        // The tag expected in the property afterwards: 1 from the xyz loader, 2 from the fallback,
        // 0 when the starting pair (0, 0) is still there.
        int tag;
    };
    // "sound.XYZ" finds the key "xyz_file_loader", so letter case in the path does not matter, and
    // that loader wins over the fallback. With the fallback alone the tag is 2. A path with no
    // extension, or one ending in a dot, fails even though both loaders are present.
    const SCase cases[] = {
        {"/data/sound.XYZ", true, true, true, 1},
        {"/data/sound.xyz", true, false, true, 1},
        {"/data/sound.XYZ", false, true, true, 2},
        {"/data/sound.XYZ", false, false, false, 0},
        {"/data/sound", true, true, false, 0},
        {"/data/sound.", true, true, false, 0},
    };
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(std::string(row.pPath) + (row.xyzLoader ? " xyz" : "") + (row.anyLoader ? " any" : ""));
        // The stubs are declared before the property, so they are still alive when its metadata,
        // which refers to their dynamic objects, is destroyed.
        CTestValueLoader xyz(1);
        CTestValueLoader any(2);
        CCaptureCustomProperty property;
        property.SetValue(CTestPairValue(0, 0));
        VantryTest::CTestModelMetadata& metadata = VantryTest::AttachTestMetadata(property.GetDescription());
        if (row.xyzLoader)
            metadata.AddObject("xyz_file_loader", xyz.Object());
        if (row.anyLoader)
            metadata.AddObject("ANY_file_loader", any.Object());
        DataModel::CCustomPropertyFileLoader loader(property, nullptr);
        EXPECT_EQ(loader.Load(row.pPath), row.result);
        EXPECT_EQ(VantryTest::AsPair(property.GetValue())->A(), row.tag);
        // Whatever the loader took from the metadata must be given back by the time Load returns,
        // on success and on failure.
        EXPECT_EQ(metadata.GetCounts().Outstanding(), 0);
    }
}

// Covers two failures, a property without metadata and a loader that returns null. Both must
// return false and leave the pair (5, 5) in place.
TEST(CustomPropertyFileLoader, FailuresLeaveThePropertyAndHandTheLoaderBack)
{
    CCaptureCustomProperty bare;
    bare.SetValue(CTestPairValue(5, 5));
    DataModel::CCustomPropertyFileLoader noMetadata(bare, nullptr);
    EXPECT_FALSE(noMetadata.Load("/data/a.xyz"));
    EXPECT_EQ(VantryTest::AsPair(bare.GetValue())->A(), 5);

    CTestValueLoader failing(1, false);
    CCaptureCustomProperty property;
    property.SetValue(CTestPairValue(5, 5));
    VantryTest::CTestModelMetadata& metadata = VantryTest::AttachTestMetadata(property.GetDescription());
    metadata.AddObject("ANY_file_loader", failing.Object());
    DataModel::CCustomPropertyFileLoader loader(property, nullptr);
    EXPECT_FALSE(loader.Load("/data/a.xyz"));
    // Shows that the failure came from the stub itself and not from a lookup that found nothing.
    EXPECT_EQ(failing.calls, 1);
    EXPECT_EQ(VantryTest::AsPair(property.GetValue())->A(), 5);
    // One object was taken from the metadata and none is outstanding, so the early exit after a
    // null value also gives it back.
    EXPECT_EQ(metadata.GetCounts().created, 1);
    EXPECT_EQ(metadata.GetCounts().Outstanding(), 0);
}

// The callback has two jobs: it is connected once, and the same object is then passed to the file
// loader as the command to run on the new value.
TEST(CustomPropertyFileLoader, CallbackIsConnectedAndUsedAsPostCreateCommand)
{
    // Declared first so that it outlives the callback, which holds a reference to it.
    VantryTest::SInitLog log;
    CTestValueLoader any(3);
    CCaptureCustomProperty property;
    VantryTest::AttachTestMetadata(property.GetDescription()).AddObject("ANY_file_loader", any.Object());
    auto* pCallback = new VantryTest::CTestPropertyInit(log);
    DataModel::CCustomPropertyFileLoader loader(property, pCallback);
    EXPECT_TRUE(loader.Load("/data/a.bin"));
    EXPECT_EQ(log.connected, 1);
    // Same address, so the callback is passed on directly and not wrapped in another command.
    EXPECT_EQ(any.pLastPostCreate, pCallback);
    EXPECT_EQ(any.lastPath, "/data/a.bin");
    // The stub runs the command once. A count of 2 would mean that the property loader had run it
    // again on the same value.
    EXPECT_EQ(log.executed.size(), 1U);
    EXPECT_EQ(VantryTest::AsPair(property.GetValue())->A(), 3);
}

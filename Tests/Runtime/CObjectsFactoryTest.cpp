/*
 * Checks the registry that finds a factory by class id and interface id and has it create the
 * object. Some tests build a local CObjectsFactory with short ids and factories of their own
 * choosing; others go through the free functions, which reach types registered outside the test
 * body. A created object comes back as a raw pointer for the caller to own, while a failed lookup
 * or a refusing factory yields null.
 */
#include "Probe/IRegistryProbe.h"

#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Runtime/TObjectFactory.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Runtime/TTypeInfo.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Vantry::Runtime;

namespace {

constexpr const char* kFloatId = "{D7393EC0-18C1-4733-B0B0-26C5E5CBFBE9}";
constexpr const char* kDoubleId = "{78341601-E4A6-4c98-88F4-79B2619C9AE1}";
constexpr const char* kCharId = "{48317915-FFB3-43b3-BE98-21A9441D79C3}";

// Counts the Create calls it receives and serves nothing.
class CRecordingFactory : public IObjectFactory
{
public:
    // Answers null whatever the ids, so the registry's choice shows only in calls.
    void* Create(const char*, const char*) override
    {
        ++calls;
        return nullptr;
    }
    int calls = 0;
};

} // namespace

TEST(CObjectsFactoryTest, RegisteringAKeyTwiceKeepsTheFirstFactory)
{
    CObjectsFactory registry;
    CRecordingFactory first;
    CRecordingFactory second;
    EXPECT_TRUE(registry.Register("{A}", "{I}", &first));
    EXPECT_FALSE(registry.Register("{A}", "{I}", &second));
    EXPECT_TRUE(registry.IsRegistered("{A}", "{I}"));

    // The result would be null with either factory; the two counters show that the first one was
    // asked.
    registry.Create("{A}", "{I}");
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
    EXPECT_EQ(registry.GetCount(), 1);
}

TEST(CObjectsFactoryTest, KeysAreClassIdHyphenInterfaceIdWithNullAsEmpty)
{
    EXPECT_STREQ(CObjectsFactory::MakeKey(kFloatId, kFloatId).GetString(),
                 "{D7393EC0-18C1-4733-B0B0-26C5E5CBFBE9}-{D7393EC0-18C1-4733-B0B0-26C5E5CBFBE9}");
    EXPECT_STREQ(CObjectsFactory::MakeKey(nullptr, "{I}").GetString(), "-{I}");
    EXPECT_STREQ(CObjectsFactory::MakeKey("{A}", nullptr).GetString(), "{A}-");

    CObjectsFactory registry;
    CRecordingFactory factory;
    EXPECT_TRUE(registry.Register(nullptr, "{I}", &factory));
    // Null and the empty string build the same key, -{I}, so the entry stored with null is found
    // here and a second Register is refused.
    EXPECT_TRUE(registry.IsRegistered("", "{I}"));
    EXPECT_FALSE(registry.Register("", "{I}", &factory));
    // This pair builds {I}-, which differs from -{I}: the hyphen keeps the two positions apart.
    EXPECT_FALSE(registry.IsRegistered("{I}", nullptr));
}

TEST(CObjectsFactoryTest, UnknownPairsAndRefusingFactoriesGiveNull)
{
    CObjectsFactory registry;
    // The float factory stored under a key it does not serve.
    registry.Register("{A}", "{I}", &TObjectFactory<float, float>::GetInstance());
    // The key is found, but the factory checks the ids itself and refuses {A} and {I}; the next
    // call finds no entry at all.
    EXPECT_EQ(registry.Create("{A}", "{I}"), nullptr);
    EXPECT_EQ(registry.Create("{B}", "{I}"), nullptr);
    EXPECT_EQ(registry.Create(nullptr, nullptr), nullptr);
    EXPECT_FALSE(registry.Register("{A}", "{J}", nullptr));
    EXPECT_FALSE(registry.IsRegistered("{A}", "{J}"));
}

TEST(CObjectsFactoryTest, PlainTypesAreRegisteredUnderTheirTypeIdTwice)
{
    // Naming the member counts as a use, which makes the compiler instantiate a class template's
    // static member.
    EXPECT_TRUE((TStaticFactory<float, float>::registered));
    EXPECT_TRUE((TStaticFactory<double, double>::registered));
    EXPECT_TRUE((TStaticFactory<char, char>::registered));

    EXPECT_TRUE(IsClassRegisteredForInterface(kFloatId, kFloatId));
    EXPECT_FALSE(IsClassRegisteredForInterface(kFloatId, kDoubleId));
    EXPECT_FALSE(IsClassRegisteredForInterface(kFloatId, "{d7393ec0-18c1-4733-b0b0-26c5e5cbfbe9}"));
    EXPECT_FALSE(IsClassRegisteredForInterface(nullptr, kFloatId));

    // The caller owns the object and must delete it as its real type, hence the cast from the
    // untyped result.
    std::unique_ptr<float> pFloat(static_cast<float*>(CreateObjectByClassId(kFloatId, kFloatId)));
    ASSERT_NE(pFloat, nullptr);
    EXPECT_EQ(*pFloat, 0.0f);
    std::unique_ptr<double> pDouble(CreateObjectByClassId<double>(kDoubleId));
    ASSERT_NE(pDouble, nullptr);
    EXPECT_EQ(*pDouble, 0.0);
    std::unique_ptr<char> pChar(static_cast<char*>(CreateObjectByClassId(kCharId, kCharId)));
    ASSERT_NE(pChar, nullptr);
    EXPECT_EQ(*pChar, '\0');

    EXPECT_EQ(CreateObjectByClassId(kFloatId, kDoubleId), nullptr);
    // Ids written with another letter case are other ids.
    EXPECT_EQ(CreateObjectByClassId("{78341601-E4A6-4C98-88F4-79B2619C9AE1}", kDoubleId), nullptr);
}

TEST(CObjectsFactoryTest, TObjectFactoryDestroysOnlyUnderItsInterfaceId)
{
    using CDoubleFactory = TObjectFactory<double, double>;
    CDoubleFactory& factory = CDoubleFactory::GetInstance();
    EXPECT_EQ(&factory, &CDoubleFactory::GetInstance());

    void* pObject = factory.Create(kDoubleId, kDoubleId);
    ASSERT_NE(pObject, nullptr);
    // A refused Destroy must leave the object alive, since the call with the matching id still has
    // to delete it.
    EXPECT_FALSE(factory.Destroy(kFloatId, pObject));
    EXPECT_FALSE(factory.Destroy(nullptr, pObject));
    EXPECT_TRUE(factory.Destroy(kDoubleId, pObject));
    // Null under the right id counts as success.
    EXPECT_TRUE(factory.Destroy(kDoubleId, nullptr));

    EXPECT_EQ(factory.Create(kDoubleId, kFloatId), nullptr);
    EXPECT_EQ(factory.Create(nullptr, kDoubleId), nullptr);
}

// The probe class lives in a source file this test never refers to; only the registry knows it.
TEST(CObjectsFactoryTest, AClassRegisteredElsewhereIsFoundThroughTheRegistryAlone)
{
    using VantryTests::IRegistryProbe;
    const char* pClassId = VantryTests::kTypeCRegistryProbe.pId;
    ASSERT_TRUE(IsClassRegisteredForInterface(pClassId, TTypeInfo<IRegistryProbe>::Id()));

    // The unique_ptr deletes through IRegistryProbe, so that interface needs a virtual destructor.
    std::unique_ptr<IRegistryProbe> probe(CreateObjectByClassId<IRegistryProbe>(pClassId));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->GetAnswer(), 42);

    EXPECT_EQ(CreateObjectByClassId(pClassId, kFloatId), nullptr);
}

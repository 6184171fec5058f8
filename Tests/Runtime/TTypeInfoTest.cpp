/*
 * Checks the link between C++ types and their textual names and ids. The first test reads them
 * through the type info singletons and compares them with literals and with the ids the interfaces
 * declare. The second goes through the identity constants directly and checks their form, their
 * uniqueness and the letter case of some of them.
 */
#include "Vantry/Core/IEventProvider.h"
#include "Vantry/Core/IValueChangedEventProvider.h"
#include "Vantry/Runtime/IDynamicObject.h"
#include "Vantry/Runtime/TTypeInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace Vantry::Runtime;

TEST(TTypeInfoTest, OneInstancePerTypeWithItsNameAndId)
{
    const IRTTypeInfo& info = TTypeInfo<IDynamicObject>::GetInstance();
    // Compares addresses, not contents: a second lookup must return the same object.
    EXPECT_EQ(&info, &TTypeInfo<IDynamicObject>::GetInstance());
    EXPECT_STREQ(info.GetTypeName(), "Runtime::IDynamicObject");
    EXPECT_STREQ(info.GetTypeId(), "{D8677D56-C42F-4831-BB39-F0F1036244A9}");
    // A const-qualified type shares the id of the plain type.
    EXPECT_STREQ(TTypeInfo<const IDynamicObject>::Id(), info.GetTypeId());
    EXPECT_STREQ(IDynamicObject::kInterfaceId, info.GetTypeId());
    EXPECT_STREQ(TTypeInfo<Vantry::Core::IEventProvider>::Id(), Vantry::Core::IEventProvider::kInterfaceId);
    EXPECT_STREQ(TTypeInfo<Vantry::Core::IValueChangedEventProvider>::Id(), "{DC3A7CEB-F679-4717-9E05-43AA308C0208}");
    EXPECT_STREQ(TTypeInfo<Vantry::Core::IValueChangedEventProvider>::Id(),
                 Vantry::Core::IValueChangedEventProvider::kInterfaceId);
    EXPECT_STREQ(TTypeInfo<float>::Name(), "float");
}

// Ids are kept exactly as written, lower-case groups included, and are all distinct.
TEST(TTypeInfoTest, TheTableKeepsIdsAsWritten)
{
    const STypeIdentity table[] = {
        kTypeIDynamicObject, kTypeIConstParamInfo, kTypeIConstObjectInfo, kTypeIConstAction,
        kTypeICaptureParam, kTypeICaptureCurve, kTypeICaptureSurface, kTypeICaptureString,
        kTypeICaptureCustomProperty, kTypeIConstCaptureParam, kTypeIConstCaptureCurve, kTypeIConstCaptureSurface,
        kTypeIConstCaptureString, kTypeIConstCaptureCustomProperty, kTypeIEventProvider, kTypeIValueChangedEventProvider,
        kTypeIConstCollection,
        kTypeICollection, kTypeIConstObjectsGroup, kTypeIObjectsGroup, kTypeFloat, kTypeDouble, kTypeChar};
    // Holds strings, so equal ids collapse by content even if their pointers differ; a duplicate
    // leaves the set smaller than the table.
    std::set<std::string> ids;
    for (const STypeIdentity& identity : table)
    {
        SCOPED_TRACE(identity.pName);
        // 32 hex digits, 4 hyphens and 2 braces make 38. An assertion that stops the test is
        // needed here, as a shorter id would make the read at index 37 run past its end.
        ASSERT_EQ(std::strlen(identity.pId), 38u);
        EXPECT_EQ(identity.pId[0], '{');
        EXPECT_EQ(identity.pId[37], '}');
        ids.insert(identity.pId);
    }
    EXPECT_EQ(ids.size(), std::size(table));
    // The comparison is case-sensitive, so turning 49ea into 49EA would fail here.
    EXPECT_STREQ(kTypeIConstParamInfo.pId, "{DFBF1DCC-A091-49ea-A2A0-6A347FDEB201}");
    EXPECT_STREQ(kTypeICaptureCurve.pId, "{AED469E0-03FF-49c1-B1C6-EE8EFB1A691B}");
    EXPECT_STREQ(kTypeIConstCaptureCustomProperty.pId, "{3DBC9638-F75F-40c4-866D-74377031ECC8}");
    EXPECT_STREQ(kTypeICollection.pId, "{933F7F5A-E9E7-41f1-BD26-D139A3175F33}");
}

/*
 * Checks how a polymorphic object is stored together with its class and read back through a plain
 * pointer or an ownership holder. Store writes a shape under "value" with a null flag, a class id
 * and a content child named after that id; StoreIncremental builds partial forms by hand. The
 * reads then meet a held object of the same class, of another class, borrowed, owned or null, and
 * look at what became of it. Shape constructors and destructors move one shared counter that must
 * be back at zero when a test of the fixture ends.
 */
#include "Serialization/TestDataStream.h"

#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TOwnershipWithClone.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/Base64.h"
#include "Vantry/Serialization/CEmptyDataObject.h"
#include "Vantry/Serialization/CTypeDeSerializerTester.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/ITypeSerializable.h"
#include "Vantry/Serialization/TOwnershipWithCloneTypeDeSerializer.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

using namespace Vantry::Serialization;
using Vantry::Core::TOwnershipWithClone;
using VantryTest::TestDataStream;

namespace PolymorphicTest {

// A small polymorphic family registered with the objects factory.
class IShape : public virtual ITypeSerializable
{
public:
    virtual IShape* Clone() const = 0;
    virtual double GetSize() const = 0;
    virtual void SetSize(double size) = 0;

    // Living shapes of all classes together. Whatever a read creates has to be released by the
    // test or by a holder, or the fixture's TearDown finds a count other than 0.
    static inline int s_live = 0;
};

// One member, "size", read by the missing-value rule (default 1).
template <class Derived>
class TShape : public virtual IShape
{
public:
    TShape() { ++s_live; }
    // Written out because an implicit copy constructor would not count the copy, while the
    // destructor would still subtract it and drive s_live below zero.
    TShape(const TShape& other) : m_size(other.m_size) { ++s_live; }
    ~TShape() override { --s_live; }

    // Needs Derived to inherit from TShape of itself; the cast then reaches the full class and the
    // copy keeps its type. It starts from TShape because static_cast cannot go down from the
    // virtual base IShape.
    IShape* Clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
    double GetSize() const override { return m_size; }
    void SetSize(double size) override { m_size = size; }
    const char* GetTypeId() const override { return Vantry::Runtime::TTypeInfo<Derived>::Id(); }

    bool Serialize(IWriteDataStream& stream) const override { return stream.WriteFloat64("size", m_size); }
    // A missing size is judged by the kind of stream. A complete stream sets the size back to 1
    // and fails, an incremental one leaves it and succeeds: a shape of size 5 ends as 1 with
    // false, or as 5 with true.
    bool DeSerialize(IReadDataStream& stream) override
    {
        if (stream.ReadFloat64("size", m_size))
            return true;
        if (!stream.IsIncremental())
            m_size = 1;
        return stream.IsIncremental();
    }

private:
    double m_size = 1;
};

class CCircle : public TShape<CCircle>
{
};

class CSquare : public TShape<CSquare>
{
};

// Has no class id, so it cannot be stored with its class.
class CAnonymous : public TShape<CAnonymous>
{
public:
    // Hides the id that TShape would return from the identity declared for this class below, so
    // the object itself reports no class.
    const char* GetTypeId() const override { return nullptr; }
};

inline constexpr Vantry::Runtime::STypeIdentity kTypeIShape{"IShape", "{5B0C5C1E-7E4A-4F0B-9C51-0B1F3C1D2E01}"};
// The lower-case letters in the last group matter: UnknownClassIdGivesNull turns this id into
// upper case and expects a different class, which only works while the two spellings differ.
inline constexpr Vantry::Runtime::STypeIdentity kTypeCCircle{"CCircle", "{5B0C5C1E-7E4A-4F0B-9C51-0b1f3c1d2e02}"};
inline constexpr Vantry::Runtime::STypeIdentity kTypeCSquare{"CSquare", "{5B0C5C1E-7E4A-4F0B-9C51-0B1F3C1D2E03}"};
inline constexpr Vantry::Runtime::STypeIdentity kTypeCAnonymous{"CAnonymous", "{5B0C5C1E-7E4A-4F0B-9C51-0B1F3C1D2E04}"};

} // namespace PolymorphicTest

VANTRY_DECLARE_TYPE_IDENTITY(PolymorphicTest::kTypeIShape, PolymorphicTest::IShape);
VANTRY_DECLARE_TYPE_IDENTITY(PolymorphicTest::kTypeCCircle, PolymorphicTest::CCircle);
VANTRY_DECLARE_TYPE_IDENTITY(PolymorphicTest::kTypeCSquare, PolymorphicTest::CSquare);
VANTRY_DECLARE_TYPE_IDENTITY(PolymorphicTest::kTypeCAnonymous, PolymorphicTest::CAnonymous);
// Circle and square can be made from a stored id because they are registered under IShape.
// CAnonymous has an identity but no registration.
VANTRY_REGISTER_STATIC_FACTORY(PolymorphicTest::CCircle, PolymorphicTest::IShape);
VANTRY_REGISTER_STATIC_FACTORY(PolymorphicTest::CSquare, PolymorphicTest::IShape);

namespace PolymorphicTest {
namespace {

const char* CircleId()
{
    return Vantry::Runtime::TTypeInfo<CCircle>::Id();
}

const char* SquareId()
{
    return Vantry::Runtime::TTypeInfo<CSquare>::Id();
}

// Returns a string of its own, so callers do not depend on how long the result of
// MakeTypeContentName lives.
std::string ContentName(const char* classId)
{
    return MakeTypeContentName(classId).GetString();
}

// ReadString hands out an array that the caller must free, so the text is copied before the
// delete. A missing entry gives "<absent>", which stays distinct from a stored empty text.
std::string ReadText(TestDataStream& stream, const char* name)
{
    char* text = nullptr;
    if (!stream.ReadString(name, text))
        return "<absent>";
    std::string result = text;
    delete[] text;
    return result;
}

// Stores the shape's stored form under "value" of the stream and returns that child.
TestDataStream& Store(TestDataStream& stream, const IShape* pShape)
{
    stream.WriteObject("value", CTypeSerializer(pShape));
    // The reference points into the stream, so the stream must outlive it. Tests use it to inspect
    // or alter the stored form before reading.
    return *stream.FindChild("value");
}

// An incremental "value" child holding only the given parts of the stored form.
TestDataStream& StoreIncremental(TestDataStream& stream, const char* type, const char* contentName, double size)
{
    // No "isNull" is written here, and a null type or contentName leaves that part out. Whether
    // the result counts as incremental depends on the stream the caller made, not on this
    // function.
    TestDataStream& value = stream.AddChild("value");
    if (type != nullptr)
        value.WriteString("type", type);
    if (contentName != nullptr)
        value.AddChild(contentName).WriteFloat64("size", size);
    return value;
}

class PolymorphicObjectTest : public testing::Test
{
protected:
    // Runs after the locals of the test body are gone, so shapes on the stack and those owned by
    // holders have already been subtracted.
    void TearDown() override { EXPECT_EQ(IShape::s_live, 0); }

    // Reads through the address of a plain pointer, which owns nothing. A replaced object is not
    // deleted, so tests may point it at a shape on the stack, and a created object belongs to the
    // caller.
    template <class I>
    static bool ReadRuntime(TestDataStream& stream, I*& pMember)
    {
        TRuntimeDeSerializer<I> deserializer(&pMember);
        return stream.ReadObject("value", deserializer);
    }

    // Reads into a holder that knows whether it owns its object: an owned one is deleted when
    // replaced, a borrowed one is left untouched.
    template <class I>
    static bool ReadOwned(TestDataStream& stream, TOwnershipWithClone<I>& holder)
    {
        TOwnershipWithCloneTypeDeSerializer deserializer(&holder);
        return stream.ReadObject("value", deserializer);
    }
};

TEST_F(PolymorphicObjectTest, FactoryServesTheFamily)
{
    // The inner parentheses keep the comma between the template arguments from splitting the macro
    // argument in two.
    EXPECT_TRUE((Vantry::Runtime::TStaticFactory<CCircle, IShape>::registered));
    EXPECT_TRUE((Vantry::Runtime::TStaticFactory<CSquare, IShape>::registered));
}

TEST_F(PolymorphicObjectTest, ContentNameEncodesContentAndClassId)
{
    const std::string name = ContentName(CircleId());
    const std::string text = std::string("content") + CircleId();
    char* expected = Base64EncodeName(text.data(), text.size());
    EXPECT_EQ(name, expected);
    delete[] expected;
    // "content" has 7 characters and the id 38, together 45 bytes. Base64 turns every 3 bytes into
    // 4 characters, so 15 groups give 60 with no padding.
    EXPECT_EQ(name.size(), 60u);
    // Nine Base64 characters cover 54 bits, which lie within the 56 bits of "content", so this
    // beginning is the same whatever the class id.
    EXPECT_EQ(name.rfind("Y29udGVud", 0), 0u);
    // The name is used as a child name, and the set allowed here leaves out the '+', '/' and '='
    // of standard Base64.
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._"),
              std::string::npos);
}

TEST_F(PolymorphicObjectTest, StoredFormOfAnObject)
{
    CCircle circle;
    circle.SetSize(2.5);
    TestDataStream stream;
    TestDataStream& value = Store(stream, &circle);

    // Starts at the opposite of the expected value, so false can only come from the stream.
    bool isNull = true;
    EXPECT_TRUE(value.ReadBool("isNull", isNull));
    EXPECT_FALSE(isNull);
    EXPECT_EQ(ReadText(value, "type"), CircleId());
    TestDataStream* pContent = value.FindChild(ContentName(CircleId()).c_str());
    ASSERT_NE(pContent, nullptr);
    double size = 0;
    EXPECT_TRUE(pContent->ReadFloat64("size", size));
    EXPECT_EQ(size, 2.5);
    // Exactly the null flag, the type and the content child; a fourth entry would change the
    // stored form.
    EXPECT_EQ(value.GetNames().size(), 3u);
}

TEST_F(PolymorphicObjectTest, NullRoundTrip)
{
    TestDataStream stream;
    TestDataStream& value = Store(stream, nullptr);
    EXPECT_EQ(value.GetNames(), std::vector<std::string>{"isNull"});

    CCircle held;
    IShape* pMember = &held;
    EXPECT_TRUE(ReadRuntime(stream, pMember));
    EXPECT_EQ(pMember, nullptr);

    // The holder owns this square, so reading null has to delete it as well as clear the pointer;
    // otherwise TearDown would count one shape left.
    TOwnershipWithClone<const IShape> holder(new CSquare, 1);
    EXPECT_TRUE(ReadOwned(stream, holder));
    EXPECT_EQ(holder.Get(), nullptr);
}

TEST_F(PolymorphicObjectTest, ObjectWithoutClassIdStoresOnlyIsNull)
{
    CAnonymous anonymous;
    TestDataStream stream;
    TestDataStream& value = Store(stream, &anonymous);
    // The same single name as for a stored null, so the flag's value must tell the two apart:
    // reading a null succeeds, reading this form fails.
    EXPECT_EQ(value.GetNames(), std::vector<std::string>{"isNull"});

    IShape* pMember = nullptr;
    EXPECT_FALSE(ReadRuntime(stream, pMember));
    EXPECT_EQ(pMember, nullptr);
}

TEST_F(PolymorphicObjectTest, SameClassIsReadInPlace)
{
    CCircle stored;
    stored.SetSize(4);
    TestDataStream stream;
    Store(stream, &stored);

    CCircle held;
    IShape* pMember = &held;
    EXPECT_TRUE(ReadRuntime(stream, pMember));
    // The same address shows that the held circle was updated, not replaced by an equal new one.
    EXPECT_EQ(pMember, &held);
    EXPECT_EQ(held.GetSize(), 4);

    // The raw pointer is kept to compare addresses and to reach the size after the read; the
    // holder remains the owner and deletes the circle.
    CCircle* pOwned = new CCircle;
    TOwnershipWithClone<const IShape> holder(pOwned, 1);
    EXPECT_TRUE(ReadOwned(stream, holder));
    EXPECT_EQ(holder.Get(), pOwned);
    EXPECT_EQ(pOwned->GetSize(), 4);
}

TEST_F(PolymorphicObjectTest, AnotherClassIsRecreatedById)
{
    CCircle stored;
    stored.SetSize(3);
    TestDataStream stream;
    Store(stream, &stored);

    CSquare held;
    IShape* pMember = &held;
    EXPECT_TRUE(ReadRuntime(stream, pMember));
    // The plain pointer does not own what the read created, so the test takes it over and frees it
    // at its end.
    std::unique_ptr<IShape> created(pMember);
    ASSERT_NE(pMember, &held);
    EXPECT_STREQ(pMember->GetTypeId(), CircleId());
    EXPECT_EQ(pMember->GetSize(), 3);

    // The owned predecessor is deleted; the holder owns the new object.
    const int live = IShape::s_live;
    TOwnershipWithClone<const IShape> holder(new CSquare, 1);
    EXPECT_TRUE(ReadOwned(stream, holder));
    ASSERT_NE(holder.Get(), nullptr);
    EXPECT_STREQ(holder.Get()->GetTypeId(), CircleId());
    EXPECT_EQ(holder.GetOwned(), 1);
    // Before the holder, three shapes live: stored, held and created. With the square deleted and
    // a circle made in its place the count is 4; a square left behind would make it 5.
    EXPECT_EQ(IShape::s_live, live + 1);
}

TEST_F(PolymorphicObjectTest, PlainContentChildIsAccepted)
{
    CSquare stored;
    stored.SetSize(6);
    TestDataStream stream;
    TestDataStream& value = Store(stream, &stored);
    // The reader takes the content under the plain name as well as under the name that encodes the
    // class id. The class still comes from "type".
    value.RenameChild(ContentName(SquareId()).c_str(), "content");

    IShape* pMember = nullptr;
    EXPECT_TRUE(ReadRuntime(stream, pMember));
    std::unique_ptr<IShape> created(pMember);
    ASSERT_NE(pMember, nullptr);
    EXPECT_EQ(pMember->GetSize(), 6);
}

TEST_F(PolymorphicObjectTest, UnknownClassIdGivesNull)
{
    TestDataStream stream;
    TestDataStream& value = stream.AddChild("value");
    value.WriteBool("isNull", false);
    value.WriteString("type", "{00000000-0000-0000-0000-000000000000}");
    value.AddChild("content").WriteFloat64("size", 1);

    CCircle held;
    IShape* pMember = &held;
    // The plain pointer is set to null when the class cannot be made, although it pointed at a
    // valid circle before. That circle is on the stack and is not deleted.
    EXPECT_FALSE(ReadRuntime(stream, pMember));
    EXPECT_EQ(pMember, nullptr);

    // Letter case counts: the circle's id in upper case is another class.
    std::string upper = CircleId();
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    // Digits, dashes and braces pass through unchanged.
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    value.WriteString("type", upper.c_str());
    pMember = &held;
    EXPECT_FALSE(ReadRuntime(stream, pMember));
    EXPECT_EQ(pMember, nullptr);

    CCircle* pOwned = new CCircle;
    TOwnershipWithClone<const IShape> holder(pOwned, 1);
    // Unlike the plain pointer above, the holder keeps its object when the read fails, and still
    // deletes it at the end.
    EXPECT_FALSE(ReadOwned(stream, holder));
    EXPECT_EQ(holder.Get(), pOwned);
}

TEST_F(PolymorphicObjectTest, MissingContentOfANewObjectGivesNull)
{
    TestDataStream stream;
    TestDataStream& value = stream.AddChild("value");
    value.WriteBool("isNull", false);
    value.WriteString("type", CircleId());

    IShape* pMember = nullptr;
    // The class is known but there is nothing to fill a new object with, so the member stays null.
    // An object made on the way must be destroyed again, which TearDown checks.
    EXPECT_FALSE(ReadRuntime(stream, pMember));
    EXPECT_EQ(pMember, nullptr);

    CCircle held;
    held.SetSize(5);
    pMember = &held;
    // The held object already has the stored class, so nothing has to be created and the failure
    // leaves the pointer where it was.
    EXPECT_FALSE(ReadRuntime(stream, pMember));
    EXPECT_EQ(pMember, &held);
}

TEST_F(PolymorphicObjectTest, CompleteStreamWithoutIsNullFails)
{
    TestDataStream stream;
    StoreIncremental(stream, CircleId(), "content", 2);
    CCircle held;
    IShape* pMember = &held;
    EXPECT_FALSE(ReadRuntime(stream, pMember));
    EXPECT_EQ(pMember, &held);
    // The stream holds size 2 and the circle was made with 1, so a size of 1 shows that the stored
    // value did not get through.
    EXPECT_EQ(held.GetSize(), 1);
}

TEST_F(PolymorphicObjectTest, PostCreateCallbackRunsBeforeTheValuesAreRead)
{
    struct Recorder
    {
        // A shape is constructed with size 1, so -1 means that the callback did not run.
        double sizeSeen = -1;
        IShape* pCreated = nullptr;
        void OnCreate(IShape* pShape)
        {
            pCreated = pShape;
            sizeSeen = pShape->GetSize();
        }
    } recorder;
    Vantry::Core::TArgCommand<Recorder, IShape*> callback(&recorder, &Recorder::OnCreate);

    CSquare stored;
    stored.SetSize(8);
    TestDataStream stream;
    Store(stream, &stored);

    IShape* pMember = nullptr;
    TRuntimeDeSerializer<IShape> deserializer(&pMember, &callback);
    EXPECT_TRUE(stream.ReadObject("value", deserializer));
    std::unique_ptr<IShape> created(pMember);
    EXPECT_EQ(recorder.pCreated, pMember);
    // 1 is the constructor's value and 8 the stored one. A callback run after the values were read
    // would have seen 8.
    EXPECT_EQ(recorder.sizeSeen, 1);
    EXPECT_EQ(pMember->GetSize(), 8);

    // An object read in place is not "created".
    recorder.pCreated = nullptr;
    // The member still points at the square made by the first read, so the class matches and the
    // same deserializer updates it in place.
    EXPECT_TRUE(stream.ReadObject("value", deserializer));
    EXPECT_EQ(recorder.pCreated, nullptr);
}

TEST_F(PolymorphicObjectTest, IncrementalStreamWithoutTypeUpdatesTheHeldObject)
{
    TestDataStream stream(true);
    StoreIncremental(stream, nullptr, ContentName(CircleId()).c_str(), 7);

    CCircle held;
    IShape* pMember = &held;
    // With no "type" in the stream the class is taken from the held object, and the content child
    // is found under the name made from the circle's id.
    EXPECT_TRUE(ReadRuntime(stream, pMember));
    EXPECT_EQ(pMember, &held);
    EXPECT_EQ(held.GetSize(), 7);

    pMember = nullptr;
    // With nothing held and no "type" stored, there is no class to create, so even an incremental
    // read fails.
    EXPECT_FALSE(ReadRuntime(stream, pMember));
    EXPECT_EQ(pMember, nullptr);
}

TEST_F(PolymorphicObjectTest, BorrowedObjectIsNeverChanged)
{
    TestDataStream stream(true);
    StoreIncremental(stream, nullptr, ContentName(CircleId()).c_str(), 7);

    CCircle borrowed;
    borrowed.SetSize(2);
    TOwnershipWithClone<const IShape> holder(&borrowed, 0);
    // The change goes into a copy that the holder then owns, so the borrowed circle keeps size 2
    // while the holder's has 7.
    EXPECT_TRUE(ReadOwned(stream, holder));
    EXPECT_EQ(borrowed.GetSize(), 2);
    ASSERT_NE(holder.Get(), &borrowed);
    EXPECT_EQ(holder.GetOwned(), 1);
    EXPECT_STREQ(holder.Get()->GetTypeId(), CircleId());
    EXPECT_EQ(holder.Get()->GetSize(), 7);
}

TEST_F(PolymorphicObjectTest, BorrowedObjectReplacedByAnotherClass)
{
    CSquare stored;
    stored.SetSize(9);
    // The stored form is whole in both rounds, so the new square can be built from it alone and
    // the kind of stream makes no difference.
    for (bool incremental : {false, true})
    {
        TestDataStream stream(incremental);
        Store(stream, &stored);
        // Declared before the holder that points at it, so it is destroyed after the holder.
        CCircle borrowed;
        TOwnershipWithClone<const IShape> holder(&borrowed, 0);
        EXPECT_TRUE(ReadOwned(stream, holder));
        ASSERT_NE(holder.Get(), nullptr);
        EXPECT_STREQ(holder.Get()->GetTypeId(), SquareId());
        EXPECT_EQ(holder.Get()->GetSize(), 9);
        EXPECT_EQ(borrowed.GetSize(), 1);
    }
}

TEST_F(PolymorphicObjectTest, BorrowedObjectSetToNullByIncrementalStream)
{
    TestDataStream stream(true);
    stream.AddChild("value").WriteBool("isNull", true);
    CCircle borrowed;
    TOwnershipWithClone<const IShape> holder(&borrowed, 0);
    // The null flag alone is enough to let go of the object; being borrowed, it must not be
    // deleted.
    EXPECT_TRUE(ReadOwned(stream, holder));
    EXPECT_EQ(holder.Get(), nullptr);
}

TEST_F(PolymorphicObjectTest, FailedIncrementalReadKeepsTheHolder)
{
    // A class that cannot be made, over an owned and over a borrowed object.
    TestDataStream stream(true);
    StoreIncremental(stream, "{00000000-0000-0000-0000-000000000000}", "content", 3);
    CCircle* pOwned = new CCircle;
    pOwned->SetSize(4);
    TOwnershipWithClone<const IShape> owned(pOwned, 1);
    // An incremental read reports success even though the class cannot be made; the change is
    // simply not applied. A complete stream answers false in the same situation.
    EXPECT_TRUE(ReadOwned(stream, owned));
    EXPECT_EQ(owned.Get(), pOwned);
    EXPECT_EQ(pOwned->GetSize(), 4);

    CCircle borrowed;
    TOwnershipWithClone<const IShape> holder(&borrowed, 0);
    EXPECT_TRUE(ReadOwned(stream, holder));
    EXPECT_EQ(holder.Get(), &borrowed);
    EXPECT_EQ(holder.GetOwned(), 0);

    // The content of a clone cannot be read: the clone is dropped.
    TestDataStream noContent(true);
    noContent.AddChild("value").WriteBool("isNull", false);
    // The flag says "not null" but no content follows. The holder must go back to the borrowed
    // circle with ownership 0, and TearDown sees whether the dropped clone was destroyed.
    EXPECT_TRUE(ReadOwned(noContent, holder));
    EXPECT_EQ(holder.Get(), &borrowed);
    EXPECT_EQ(holder.GetOwned(), 0);
}

TEST_F(PolymorphicObjectTest, FailedCompleteReadKeepsTheHolderAndFails)
{
    TestDataStream stream;
    stream.AddChild("value").WriteBool("isNull", false);
    CCircle* pOwned = new CCircle;
    TOwnershipWithClone<const IShape> holder(pOwned, 1);
    // The same stored form as the one without content above, but in a complete stream: the object
    // is kept here too, while the result is false.
    EXPECT_FALSE(ReadOwned(stream, holder));
    EXPECT_EQ(holder.Get(), pOwned);
}

TEST_F(PolymorphicObjectTest, TesterReportsWhatAnIncrementalStreamCarries)
{
    struct Case
    {
        bool incremental;
        bool writeIsNull;
        bool isNull;
        bool writeType;
        // Expected to be true just for an incremental stream that neither sets null nor names a
        // type, so that it can only change an existing object. An "isNull" of false does not alter
        // that, as the second case shows.
        bool changesOnly;
    };
    const Case cases[] = {
        {true, false, false, false, true}, {true, true, false, false, true}, {true, true, true, false, false},
        {true, false, false, true, false}, {false, true, false, false, false},
    };
    for (const Case& c : cases)
    {
        TestDataStream stream(c.incremental);
        TestDataStream& value = stream.AddChild("value");
        if (c.writeIsNull)
            value.WriteBool("isNull", c.isNull);
        if (c.writeType)
            value.WriteString("type", CircleId());

        CTypeDeSerializerTester tester;
        EXPECT_FALSE(tester.IsTested());
        EXPECT_TRUE(stream.ReadObject("value", tester));
        EXPECT_TRUE(tester.IsTested());
        EXPECT_EQ(tester.IsIncremental(), c.incremental);
        // In a complete stream the tester reports nothing as found, even in the last case, where
        // "isNull" is written.
        EXPECT_EQ(tester.IsNullFound(), c.incremental && c.writeIsNull);
        EXPECT_EQ(tester.GetIsNull(), c.incremental && c.isNull);
        EXPECT_EQ(tester.IsTypeFound(), c.incremental && c.writeType);
        EXPECT_EQ(tester.CarriesChangesOnly(), c.changesOnly);
    }
}

TEST_F(PolymorphicObjectTest, SerializerReportsFailedWrites)
{
    CCircle circle;
    Vantry::Serialization::CEmptyDataObject empty(false, nullptr);
    // The failure of the stream has to come back through both paths, for an object and for a null
    // pointer.
    EXPECT_FALSE(CTypeSerializer(&circle).Serialize(empty));
    EXPECT_FALSE(CTypeSerializer(nullptr).Serialize(empty));
}

} // namespace
} // namespace PolymorphicTest

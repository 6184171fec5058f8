// Serialisable objects copied to and pasted from the clipboard over an in-process pasteboard.

#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Math/CFunctionsCombination.h"
#include "Vantry/Math/FunctionsLibrary.h"
#include "Vantry/Math/TBinaryFunction.h"
#include "Vantry/Math/TFunction.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/CObjectClipboard.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/ITypeSerializable.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/System/CAutoreleasePool.h"
#include "Vantry/System/CClipboard.h"

#include <AppKit/AppKit.h>
#include <AppKit/AppKitTestHooks.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace Vantry::Serialization;

namespace ObjectClipboardTest {

// The interface under which clips are asked for and created. Virtual inheritance keeps a single
// ITypeSerializable base when interfaces are combined.
class IClip : public virtual ITypeSerializable
{
public:
    virtual int GetNumber() const = 0;
};

// One value, "n"; records the context's "ApplicativeContext" seen by its serializer.
template <class Derived>
class TClip : public virtual IClip
{
public:
    int GetNumber() const override { return m_n; }
    void SetNumber(int n) { m_n = n; }
    // The id comes from Derived, so the shared code in this template still reports the concrete
    // class. Entries copied without a type name are labelled with it.
    const char* GetTypeId() const override { return Vantry::Runtime::TTypeInfo<Derived>::Id(); }
    bool Serialize(IWriteDataStream& stream) const override
    {
        Record(stream.GetContext());
        return stream.WriteInt32("n", m_n);
    }
    bool DeSerialize(IReadDataStream& stream) override
    {
        Record(stream.GetContext());
        return stream.ReadInt32("n", m_n);
    }

    // Mutable because Serialize is const. It holds the value seen by the latest read or write.
    mutable std::string m_SeenContext;

private:
    void Record(const Vantry::Containers::IConstNamedAttributes* pContext) const
    {
        // A missing context and a missing attribute both end up as an empty text, since a
        // std::string must not be assigned a null pointer.
        const char* value = pContext ? pContext->GetValue("ApplicativeContext") : nullptr;
        m_SeenContext = value ? value : "";
    }

    // Starts at 0, which lets the tests tell a newly created clip from one that has been pasted
    // into.
    int m_n = 0;
};

class CClipA : public TClip<CClipA>
{
};
class CClipB : public TClip<CClipB>
{
};

inline constexpr Vantry::Runtime::STypeIdentity kTypeIClip{"IClip", "{7A61C3E2-1B0D-4C1E-9F5A-3C2B1D0E4F01}"};
inline constexpr Vantry::Runtime::STypeIdentity kTypeCClipA{"CClipA", "{7A61C3E2-1B0D-4C1E-9F5A-3C2B1D0E4F02}"};
inline constexpr Vantry::Runtime::STypeIdentity kTypeCClipB{"CClipB", "{7A61C3E2-1B0D-4C1E-9F5A-3C2B1D0E4F03}"};

} // namespace ObjectClipboardTest

VANTRY_DECLARE_TYPE_IDENTITY(ObjectClipboardTest::kTypeIClip, ObjectClipboardTest::IClip);
VANTRY_DECLARE_TYPE_IDENTITY(ObjectClipboardTest::kTypeCClipA, ObjectClipboardTest::CClipA);
VANTRY_DECLARE_TYPE_IDENTITY(ObjectClipboardTest::kTypeCClipB, ObjectClipboardTest::CClipB);
// Makes CClipA creatable through IClip. CClipB gets an identity but no factory, and several tests
// depend on that difference.
VANTRY_REGISTER_STATIC_FACTORY(ObjectClipboardTest::CClipA, ObjectClipboardTest::IClip);

namespace ObjectClipboardTest {
namespace {

using Vantry::Runtime::TTypeInfo;

const char* ClipId()
{
    return TTypeInfo<IClip>::Id();
}

// Gives each test its own pasteboard with a CClipboard on top of it and a CObjectClipboard on top
// of that, so the tests do not touch the user's clipboard.
class ObjectClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NSPasteboardTestResetAll();
        // objc_msgSend has to be called through a pointer of the method's real signature, here one
        // that takes no further arguments and returns an object.
        m_Pasteboard = reinterpret_cast<id (*)(id, SEL)>(objc_msgSend)(
            reinterpret_cast<id>(objc_getClass("NSPasteboard")), sel_registerName("pasteboardWithUniqueName"));
        // The pasteboard comes back autoreleased, so the fixture takes its own reference. TearDown
        // gives it up with CFRelease.
        CFRetain(m_Pasteboard);
        m_Clipboard = std::make_unique<Vantry::System::CClipboard>(m_Pasteboard);
        m_Objects = std::make_unique<CObjectClipboard>(*m_Clipboard);
    }
    void TearDown() override
    {
        // Taken down in reverse order of creation, because m_Objects was built on the clipboard
        // and the clipboard on the pasteboard.
        m_Objects.reset();
        m_Clipboard.reset();
        CFRelease(m_Pasteboard);
    }

    // The format names on the clipboard, as stored.
    std::string Formats()
    {
        std::string out;
        const std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> it(
            m_Clipboard->CreateFormatsIterator());
        for (it->Begin(); !it->IsEnd(); it->Next())
        {
            CFStringRef type = CFStringCreateWithCString(nullptr, it->GetValue(), kCFStringEncodingUTF8);
            // Turns the pasteboard type back into the format name that was asked for. If there is
            // no such name the raw type is listed instead. Several entries are joined with '|'.
            const std::unique_ptr<char[]> name(
                Vantry::System::PasteboardTypeToLegacyName(reinterpret_cast<id>(const_cast<__CFString*>(type))));
            CFRelease(type);
            out += (out.empty() ? "" : "|") + std::string(name ? name.get() : it->GetValue());
        }
        return out;
    }
    // Places text under a format without going through CObjectClipboard, which lets a test offer
    // content that the class itself would not write.
    void PutForeign(const char* format, const char* text)
    {
        CFStringRef type = Vantry::System::ClipboardFormatToPasteboardType(format);
        Vantry::Core::CCharString typeText;
        // The returned pointer belongs to the string object, so the text has to be taken over
        // before type is released.
        typeText = CFStringGetCStringPtr(type, kCFStringEncodingUTF8);
        CFRelease(type);
        // The length includes the terminating zero.
        NSPasteboardTestPutForeign(reinterpret_cast<NSPasteboard*>(m_Pasteboard), typeText.GetString(), text,
            strlen(text) + 1);
    }

    // Declared first and therefore destroyed last, after the members that may still use
    // autoreleased objects.
    Vantry::System::CAutoreleasePool m_Pool;
    id m_Pasteboard = nullptr;
    std::unique_ptr<Vantry::System::CClipboard> m_Clipboard;
    std::unique_ptr<CObjectClipboard> m_Objects;
};

TEST(ObjectClipboardFormatTest, NamesAndMatches)
{
    Vantry::Core::CCharString name;
    // A format name is the fixed prefix, the context in brackets, a hyphen and the type. Null
    // parts become empty but the punctuation stays, so the name can still be taken apart.
    MakeObjectClipboardFormat("T", "C", name);
    EXPECT_STREQ("_QuillonAudio_-[C]-T", name.GetString());
    MakeObjectClipboardFormat(nullptr, nullptr, name);
    EXPECT_STREQ("_QuillonAudio_-[]-", name.GetString());

    EXPECT_STREQ("T", GetObjectClipboardFormatType("_QuillonAudio_-[C]-T", "C"));
    // A null context accepts whatever context the name holds. A given one has to match in full, so
    // \"Cx\" does not fit \"C\".
    EXPECT_STREQ("T", GetObjectClipboardFormatType("_QuillonAudio_-[C]-T", nullptr));
    EXPECT_EQ(nullptr, GetObjectClipboardFormatType("_QuillonAudio_-[C]-T", "Cx"));
    // Without the hyphen after the bracket the name is not a valid format, even though prefix and
    // context are right.
    EXPECT_EQ(nullptr, GetObjectClipboardFormatType("_QuillonAudio_-[C]T", nullptr));
    EXPECT_EQ(nullptr, GetObjectClipboardFormatType("Other-[C]-T", nullptr));
    EXPECT_EQ(nullptr, GetObjectClipboardFormatType(nullptr, nullptr));
    EXPECT_FALSE(MatchObjectClipboardFormat("_QuillonAudio_-[C]T", nullptr, nullptr));
    EXPECT_TRUE(MatchObjectClipboardFormat("_QuillonAudio_-[C]-", nullptr, "C"));
    EXPECT_FALSE(MatchObjectClipboardFormat("_QuillonAudio_-[C]-T", "U", nullptr));
    const std::string byClass = std::string("_QuillonAudio_-[C]-") + TTypeInfo<CClipA>::Id();
    // A class id in the name also satisfies a request for the interface, because CClipA is
    // registered under IClip.
    EXPECT_TRUE(MatchObjectClipboardFormat(byClass.c_str(), ClipId(), "C"));
}

TEST_F(ObjectClipboardTest, ContextsKeepEntriesApart)
{
    CClipA a;
    a.SetNumber(5);
    ASSERT_TRUE(m_Objects->CopyData(a, "T", "C"));
    EXPECT_EQ("_QuillonAudio_-[C]-T", Formats());
    EXPECT_TRUE(m_Objects->CanPaste("T", "C"));
    EXPECT_FALSE(m_Objects->CanPaste("T", "D"));
    EXPECT_TRUE(m_Objects->CanPaste("T", nullptr));
    EXPECT_FALSE(m_Objects->CanPaste("U", nullptr));

    CClipA b;
    // The entry exists under context \"C\", so a request for \"D\" fails and leaves the number at
    // 0. The null context then finds the same entry and brings the 5.
    EXPECT_FALSE(m_Objects->Paste(b, "T", "D"));
    EXPECT_EQ(0, b.GetNumber());
    ASSERT_TRUE(m_Objects->Paste(b, "T", nullptr));
    EXPECT_EQ(5, b.GetNumber());
}

TEST_F(ObjectClipboardTest, PresetCopiedWithoutDataType)
{
    CClipA a;
    ASSERT_TRUE(m_Objects->CopyData(a, "T", "Other"));
    // Copies add entries, so without this the format list below would show the first one as well.
    m_Objects->Clear();
    ASSERT_TRUE(m_Objects->CopyData(a, nullptr, "Preset"));
    EXPECT_EQ("_QuillonAudio_-[Preset]-", Formats());
    EXPECT_TRUE(m_Objects->CanPaste(nullptr, "Preset"));
    EXPECT_FALSE(m_Objects->CanPaste(nullptr, "Other"));
    // No "DataType" was written.
    EXPECT_EQ(nullptr, m_Objects->CreatePastedObject(ClipId(), nullptr));
}

TEST_F(ObjectClipboardTest, ObjectsNamedByClassAndCreatedByTheRegistry)
{
    CClipA a;
    a.SetNumber(9);
    // Without a type name CopyObject uses the object's own class id, which lets a later paste find
    // out what to create.
    ASSERT_TRUE(m_Objects->CopyObject(a, nullptr, "C"));
    EXPECT_EQ(std::string("_QuillonAudio_-[C]-") + TTypeInfo<CClipA>::Id(), Formats());
    EXPECT_TRUE(m_Objects->CanPasteObject(ClipId(), "C"));
    EXPECT_FALSE(m_Objects->CanPasteObject(ClipId(), "D"));
    EXPECT_FALSE(m_Objects->CanPasteObject(nullptr, "C"));
    EXPECT_TRUE(m_Objects->CanPaste(ClipId(), "C"));

    std::unique_ptr<IClip> pasted(static_cast<IClip*>(m_Objects->CreatePastedObject(ClipId(), "C")));
    ASSERT_NE(nullptr, pasted);
    // Creation and filling are two steps: CreatePastedObject gives a default object with number 0,
    // and Paste then reads the 9 into it.
    EXPECT_EQ(0, pasted->GetNumber());
    ASSERT_TRUE(m_Objects->Paste(*pasted, ClipId(), "C"));
    EXPECT_EQ(9, pasted->GetNumber());
    EXPECT_EQ(nullptr, m_Objects->CreatePastedObject(nullptr, "C"));
}

// An entry named by the interface does not say which class it holds, so the stored data type
// decides. For CClipB no object can be created and the answer is no, although the name fits.
TEST_F(ObjectClipboardTest, EntryNamedByTheInterfaceIsCheckedByItsDataType)
{
    CClipA a;
    CClipB b; // not registered
    ASSERT_TRUE(m_Objects->CopyObject(b, ClipId(), "C"));
    EXPECT_FALSE(m_Objects->CanPasteObject(ClipId(), "C"));
    EXPECT_EQ(nullptr, m_Objects->CreatePastedObject(ClipId(), "C"));
    m_Objects->Clear();
    ASSERT_TRUE(m_Objects->CopyObject(a, ClipId(), "C"));
    EXPECT_TRUE(m_Objects->CanPasteObject(ClipId(), "C"));
    std::unique_ptr<IClip> pasted(static_cast<IClip*>(m_Objects->CreatePastedObject(ClipId(), "C")));
    EXPECT_NE(nullptr, pasted);
}

TEST_F(ObjectClipboardTest, FirstFittingEntryDecides)
{
    CClipA a;
    CClipB b;
    ASSERT_TRUE(m_Objects->CopyObject(a, nullptr, "C"));
    // The second copy does not push out the first: the names differ by class id and both entries
    // stay.
    ASSERT_TRUE(m_Objects->CopyObject(b, nullptr, "C"));
    EXPECT_TRUE(m_Objects->CanPasteObject(ClipId(), "C"));
    m_Objects->Clear();
    ASSERT_TRUE(m_Objects->CopyObject(b, nullptr, "C"));
    // With CClipB alone there is nothing that can be created as an IClip. Once CClipA is added the
    // answer changes, so an entry that does not fit is passed over instead of ending the search.
    EXPECT_FALSE(m_Objects->CanPasteObject(ClipId(), "C"));
    ASSERT_TRUE(m_Objects->CopyObject(a, nullptr, "C"));
    EXPECT_TRUE(m_Objects->CanPasteObject(ClipId(), "C"));
}

TEST_F(ObjectClipboardTest, ContextAttributesReachTheSerializer)
{
    Vantry::Containers::CNamedAttributes context;
    context.SetValue("ApplicativeContext", "Preset");
    // The clipboard object gets a pointer, so context has to live as long as copies and pastes use
    // it.
    m_Objects->SetContext(&context);
    CClipA a;
    ASSERT_TRUE(m_Objects->CopyData(a, "T", "C"));
    EXPECT_EQ("Preset", a.m_SeenContext);
    CClipA b;
    ASSERT_TRUE(m_Objects->Paste(b, "T", "C"));
    EXPECT_EQ("Preset", b.m_SeenContext);
}

TEST_F(ObjectClipboardTest, BadEntriesLeaveTheObjectUntouched)
{
    const std::string byA = std::string("_QuillonAudio_-[C]-") + TTypeInfo<CClipA>::Id();
    // In order: text that is not XML, a root without data, a root with a data type but no data,
    // and valid data followed by a second root. The last would turn the 7 into a 3 if the readable
    // part were used.
    const char* texts[] = {"not xml", "<ClipboardData/>", "<ClipboardData DataType=\"{nope}\"/>",
        "<ClipboardData><Data n=\"3\"/></ClipboardData><x/>"};
    for (const char* text : texts)
    {
        PutForeign(byA.c_str(), text);
        CClipA object;
        object.SetNumber(7);
        EXPECT_FALSE(m_Objects->Paste(object, TTypeInfo<CClipA>::Id(), "C")) << text;
        EXPECT_EQ(7, object.GetNumber()) << text;
        EXPECT_EQ(nullptr, m_Objects->CreatePastedObject(ClipId(), "C")) << text;
    }
    // The data is complete here, but its type names no known class, so there is nothing to create.
    PutForeign("_QuillonAudio_-[C]-T", "<ClipboardData DataType=\"{nope}\"><Data n=\"1\"/></ClipboardData>");
    EXPECT_EQ(nullptr, m_Objects->CreatePastedObject("T", "C"));
    EXPECT_FALSE(m_Objects->CanPasteObject("T", "C"));
}

TEST_F(ObjectClipboardTest, FunctionTreeRoundTrip)
{
    using namespace Vantry::Math;
    // A combination of two functions joined by a third, so the trip has to store nested objects
    // and find their classes again, not just one number.
    const CFunctionsCombination tree(&TFunction<&FunctionsLibrary::Identity>::GetInstance(),
        &TFunction<&FunctionsLibrary::Square>::GetInstance(),
        &TBinaryFunction<&FunctionsLibrary::Difference>::GetInstance(), 0);
    ASSERT_TRUE(m_Objects->CopyObject(tree, nullptr, "Curves"));
    const char* functionId = TTypeInfo<IFunction>::Id();
    EXPECT_TRUE(m_Objects->CanPasteObject(functionId, "Curves"));
    // The pasted object is asked for by the function interface, and the entry itself determines
    // the concrete class. It gets its parts only with the Paste below.
    std::unique_ptr<IFunction> pasted(static_cast<IFunction*>(m_Objects->CreatePastedObject(functionId, "Curves")));
    ASSERT_NE(nullptr, pasted);
    ASSERT_TRUE(m_Objects->Paste(*pasted, functionId, "Curves"));
    // Compares results instead of structure, at negative, zero, fractional and positive points, so
    // a lost or exchanged part is likely to give a different value.
    for (double x : {-2.0, 0.0, 0.5, 3.0})
        EXPECT_DOUBLE_EQ(tree.GetValue(x), pasted->GetValue(x)) << x;
}

} // namespace
} // namespace ObjectClipboardTest

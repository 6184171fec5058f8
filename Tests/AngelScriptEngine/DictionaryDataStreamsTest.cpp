/*
 * Checks the streams that keep serialized values in an AngelScript dictionary. The fixture makes a
 * script engine and one dictionary on it; a test writes through the write stream, then reads the
 * same dictionary back through the read stream. Some tests also look into the dictionary directly,
 * to pin down the stored form and not only the round trip. Failures matter as much as successes: a
 * failed read must leave the caller's variables alone, and a failed nested write must leave no
 * entry.
 */
#include "Vantry/AngelScriptEngine/CASDictionaryDataStreams.h"
#include "Vantry/AngelScriptEngine/CASEngine.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/Serialization/IDeSerialize.h"
#include "Vantry/Serialization/ISerialize.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>
#include <angelscript/scriptdictionary.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using Vantry::AngelScriptEngine::CASDictionaryReadDataStream;
using Vantry::AngelScriptEngine::CASDictionaryWriteDataStream;

// Writes one value, or fails when told to (after writing it).
class CDictStreamObject : public Vantry::Serialization::ISerialize, public Vantry::Serialization::IDeSerialize
{
public:
    bool Serialize(Vantry::Serialization::IWriteDataStream& stream) const override
    {
        stream.WriteInt32("v", value);
        return !failWrite;
    }
    bool DeSerialize(Vantry::Serialization::IReadDataStream& stream) override
    {
        // Counts the attempts, so a test can tell that a failed read never reached the object.
        ++reads;
        return stream.ReadInt32("v", value);
    }
    int32_t value = 0;
    bool failWrite = false;
    int reads = 0;
};

class DictionaryDataStreamsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine must be initialised first, because the dictionary is created on its script
        // engine.
        ASSERT_TRUE(engine.Init(&log));
        dictionary = AngelScript::CScriptDictionary::Create(engine.GetScriptEngine());
        ASSERT_NE(dictionary, nullptr);
    }
    void TearDown() override
    {
        // The dictionary is reference counted and is released here, before the engine member is
        // destroyed. It is still null if SetUp stopped early.
        if (dictionary != nullptr)
            dictionary->Release();
    }

    // Declared before the engine that is given its address, so it is destroyed after it.
    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AngelScriptEngine::CASEngine engine{Vantry::AngelScriptEngine::CASEngine::EProfile::kSandboxed};
    AngelScript::CScriptDictionary* dictionary = nullptr;
};

TEST_F(DictionaryDataStreamsTest, ScalarsRoundTripInTheirStoredForms)
{
    CASDictionaryWriteDataStream writer(engine.GetScriptEngine(), dictionary);
    EXPECT_TRUE(writer.WriteInt32("i32", -1));
    // Too large for 32 bits, so a narrowing on either way would show.
    EXPECT_TRUE(writer.WriteInt64("i64", INT64_C(-5000000000)));
    EXPECT_TRUE(writer.WriteBool("b", true));
    EXPECT_TRUE(writer.WriteFloat32("f", 0.25f));
    EXPECT_TRUE(writer.WriteFloat64("d", -2.5));
    EXPECT_TRUE(writer.WriteString("s", "text"));
    EXPECT_EQ(writer.GetContext(), nullptr);

    AngelScript::asINT64 stored = 0;
    // The 32-bit value is stored widened to 64 bits. With -1 the sign has to be carried along:
    // filling with zeros would give 4294967295.
    ASSERT_TRUE(dictionary->Get("i32", stored));
    EXPECT_EQ(stored, -1);
    EXPECT_EQ(dictionary->GetTypeId("i32"), AngelScript::asTYPEID_INT64);
    EXPECT_EQ(dictionary->GetTypeId("f"), AngelScript::asTYPEID_DOUBLE);

    CASDictionaryReadDataStream reader(engine.GetScriptEngine(), dictionary);
    EXPECT_FALSE(reader.IsIncremental());
    int32_t i32 = 0;
    int64_t i64 = 0;
    bool b = false;
    float f = 0.0f;
    double d = 0.0;
    char* s = nullptr;
    EXPECT_TRUE(reader.ReadInt32("i32", i32));
    EXPECT_TRUE(reader.ReadInt64("i64", i64));
    EXPECT_TRUE(reader.ReadBool("b", b));
    EXPECT_TRUE(reader.ReadFloat32("f", f));
    EXPECT_TRUE(reader.ReadFloat64("d", d));
    ASSERT_TRUE(reader.ReadString("s", s));
    // The text comes as an array owned by the caller; the holder frees it even if a later check
    // fails.
    std::unique_ptr<char[]> text(s);
    EXPECT_EQ(i32, -1);
    EXPECT_EQ(i64, INT64_C(-5000000000));
    EXPECT_TRUE(b);
    EXPECT_EQ(f, 0.25f);
    EXPECT_EQ(d, -2.5);
    EXPECT_STREQ(s, "text");
}

// Covers both ways to fail, an absent key and a text that is not a number. The 7s and the null
// would show any write to the outputs.
TEST_F(DictionaryDataStreamsTest, FailedReadsLeaveTheVariables)
{
    CASDictionaryWriteDataStream writer(engine.GetScriptEngine(), dictionary);
    writer.WriteString("s", "text");
    CASDictionaryReadDataStream reader(engine.GetScriptEngine(), dictionary);
    float f = 7.0f;
    int32_t i = 7;
    char* s = nullptr;
    EXPECT_FALSE(reader.ReadFloat32("absent", f));
    EXPECT_FALSE(reader.ReadInt32("s", i));
    EXPECT_FALSE(reader.ReadString("absent", s));
    EXPECT_EQ(f, 7.0f);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(s, nullptr);
}

TEST_F(DictionaryDataStreamsTest, ByteBlocksAreBase64Texts)
{
    CASDictionaryWriteDataStream writer(engine.GetScriptEngine(), dictionary);
    const unsigned char bytes[3] = {1, 2, 250};
    ASSERT_TRUE(writer.WriteData("data", bytes, sizeof(bytes)));
    std::string text;
    ASSERT_TRUE(dictionary->Get("data", &text, engine.GetStringTypeId()));
    // Three bytes are 24 bits, which make four base64 characters of 6 bits without padding.
    EXPECT_EQ(text.size(), 4u);

    CASDictionaryReadDataStream reader(engine.GetScriptEngine(), dictionary);
    unsigned char small[2] = {};
    size_t size = sizeof(small);
    // The size goes in as the capacity and comes back as the size needed: 2 is too small for 3
    // bytes, so the read fails but still reports 3.
    EXPECT_FALSE(reader.ReadDataInto("data", small, size));
    EXPECT_EQ(size, 3u);
    size = 0;
    // A null buffer with size 0 only asks for the size, and that succeeds.
    EXPECT_TRUE(reader.ReadDataInto("data", nullptr, size));
    EXPECT_EQ(size, 3u);
    unsigned char large[4] = {};
    size = sizeof(large);
    EXPECT_TRUE(reader.ReadDataInto("data", large, size));
    // The capacity of 4 is replaced by the 3 bytes actually read.
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(large[2], 250);

    unsigned char* block = nullptr;
    int32_t blockSize = 0;
    ASSERT_TRUE(reader.ReadData("data", block, blockSize));
    std::unique_ptr<unsigned char[]> owned(block);
    EXPECT_EQ(blockSize, 3);
    EXPECT_EQ(block[0], 1);

    // Four characters is a valid base64 length, so it is the character '!', outside the alphabet,
    // that makes the decoding fail.
    writer.WriteString("bad", "ab!d");
    unsigned char* none = nullptr;
    size_t noneSize = 9;
    EXPECT_FALSE(reader.ReadData("bad", none, noneSize));
    EXPECT_EQ(none, nullptr);
    size = sizeof(large);
    EXPECT_FALSE(reader.ReadDataInto("bad", large, size));
}

TEST_F(DictionaryDataStreamsTest, NestedObjects)
{
    CASDictionaryWriteDataStream writer(engine.GetScriptEngine(), dictionary);
    CDictStreamObject good;
    good.value = 42;
    EXPECT_TRUE(writer.WriteObject("good", good));
    CDictStreamObject failing;
    failing.failWrite = true;
    EXPECT_FALSE(writer.WriteObject("failing", failing));
    // The object wrote its value before it failed, yet no partly filled entry may appear under the
    // key.
    EXPECT_FALSE(dictionary->Exists("failing"));

    AngelScript::CScriptDictionary* nullHandle = nullptr;
    const int handleTypeId = engine.GetScriptEngine()->GetTypeIdByDecl("dictionary@");
    // For a handle type, Set takes the address of the handle. The key then exists but holds no
    // object, unlike the absent key tested below.
    dictionary->Set("null", &nullHandle, handleTypeId);

    CASDictionaryReadDataStream reader(engine.GetScriptEngine(), dictionary);
    CDictStreamObject read;
    EXPECT_TRUE(reader.ReadObject("good", read));
    EXPECT_EQ(read.value, 42);
    CDictStreamObject untouched;
    EXPECT_FALSE(reader.ReadObject("null", untouched));
    EXPECT_FALSE(reader.ReadObject("absent", untouched));
    EXPECT_EQ(untouched.reads, 0);
}

} // namespace

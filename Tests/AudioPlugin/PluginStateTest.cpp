/*
 * Saves a plug-in instance's state as XML text, loads it back and checks what is written,
 * restored, refused or reset to a default. SFullInstance gives most tests a connected instance
 * with several kinds of input, a DSP state and a serialisable editor object. Save() turns the
 * instance into text, small string helpers alter that text, and Load() reads it as a complete
 * document. ReadIncremental() reads text as a set of changes instead, where a missing key means
 * "leave as is" and not "use the default". The last tests cover the reset, the audio set-up handed
 * to custom properties and the editor wrapper.
 */
#include "PluginInternalsTestSupport.h"

#include "HostConnectionsTestSupport.h"
#include "MIDIEventTestSupport.h"
#include "Support/CommandTestSupport.h"
#include "Vantry/Audio/MIDI/CMIDIEvent.h"
#include "Vantry/Audio/Plugin/CPluginEditor.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/TLUTFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/ApplicativeContext.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/CXmlDataObject.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace PluginStateTest {

using namespace PluginInternalsTest;
using MIDIEventTest::Event;
using Vantry::Audio::MIDI::CMIDIEvent;
using Vantry::DataModel::Objects::IDynamicPropertyValue;
using Vantry::Serialization::CXmlDataObject;
using Vantry::Serialization::IReadDataStream;
using Vantry::Serialization::IWriteDataStream;

// A custom property value with one number that takes the sample rate, the audio set-up and
// the host objects it is offered.
class CTestValue : public virtual IDynamicPropertyValue, public HostConnectionsTestSupport::CHostConnectionsRecorder
{
public:
    static constexpr const char* kClassId = "{6B1C9E52-7A0D-4F3B-9E21-3C5A7D8E9F10}";

    CTestValue() = default;
    explicit CTestValue(int value) : level(value) {}

    // Host interfaces are handed out by the recorder base, and only through this non-const query;
    // the const one below answers null to every ID.
    void* QueryInterface(const char* pId) override { return QueryHostConnection(pId); }
    const void* QueryConstInterface(const char*) const override { return nullptr; }
    // Copies the recorder base along with level, so a clone also carries the audio set-up its
    // source has received. The caller owns the result.
    IDynamicPropertyValue* Clone() const override { return new CTestValue(*this); }
    // The audio set-up received counts as part of the value.
    bool Equals(const IDynamicPropertyValue& other) const override
    {
        // The pointer form of the cast gives null for a value of another class, which then
        // compares unequal instead of throwing.
        const auto* pOther = dynamic_cast<const CTestValue*>(&other);
        return pOther != nullptr && pOther->level == level && pOther->rate == rate && pOther->inits == inits;
    }
    const char* GetTypeId() const override { return kClassId; }
    bool Serialize(IWriteDataStream& stream) const override { return stream.WriteInt32("level", level); }
    // A missing level fails the read of a complete document but is accepted from an incremental
    // stream, where it means that the level has not changed.
    bool DeSerialize(IReadDataStream& stream) override
    {
        return stream.ReadInt32("level", level) || stream.IsIncremental();
    }

    int level = 0;

private:
    // Private, so code outside the class can copy a value only through Clone(), which keeps the
    // dynamic type.
    CTestValue(const CTestValue&) = default;
};

} // namespace PluginStateTest

// The test namespace is closed above because a specialisation must be declared in a namespace that
// encloses the template. It also has to come before the first use of the identity for this class.
template <>
struct Vantry::Runtime::TTypeIdentity<PluginStateTest::CTestValue>
{
    static constexpr Vantry::Runtime::STypeIdentity kIdentity{"CTestValue", PluginStateTest::CTestValue::kClassId};
};
// Lets the state reader make a CTestValue from the class ID stored in a document; a load into a
// fresh instance depends on it.
VANTRY_REGISTER_STATIC_FACTORY(PluginStateTest::CTestValue, Vantry::DataModel::Objects::IDynamicPropertyValue);

namespace PluginStateTest {

// An editor object with a state of its own.
class CSerializableGUI : public TestSupport::CTestPluginGUI, public virtual Vantry::Serialization::ISerializable
{
public:
    bool Serialize(IWriteDataStream& stream) const override { return stream.WriteInt32("zoom", zoom); }
    // A missing zoom becomes 1 in a complete stream and is not reset in an incremental one. The
    // result is true in both cases, so a missing zoom never makes the load of the whole state
    // fail.
    bool DeSerialize(IReadDataStream& stream) override
    {
        ++reads;
        if (!stream.ReadInt32("zoom", zoom) && !stream.IsIncremental())
            zoom = 1;
        return true;
    }
    int zoom = 1;
    int reads = 0;
};

// The tests use inputs 0 to 2 of this shape although params is 2. The defaults they expect for
// them are 0, 100 and 100.
TestSupport::STestFilterShape FullShape()
{
    return {.params = 2, .strings = 1, .curves = 1, .surfaces = 1, .customProperties = 1, .outputParams = 1,
        .internalState = true};
}

// An instance of the full shape with a serialisable editor object, connected.
struct SFullInstance : SInstance
{
    // The editor object has to enter the set-up through the callback, while the base is being
    // built. The body runs after the base constructor and the member initialisers, so setup.gui is
    // ready to be cast and the null default of pSerializableGUI does not overwrite the result.
    SFullInstance()
        : SInstance(FullShape(), {}, "AU", false, [](CAudioPluginSetup& s) { s.gui = new CSerializableGUI(); })
    {
        pSerializableGUI = dynamic_cast<CSerializableGUI*>(setup.gui);
        Connect();
    }
    CTestInternals& Internals() { return *pInternals; }
    CSerializableGUI* pSerializableGUI = nullptr;
};

// Writes the state under a "Preset" root and returns the XML. A null pContext means that no
// context is attached at all, which is a case of its own and not an empty context. The outcome of
// WriteState goes to pResult, so a test that cares about it has to pass one.
std::string Save(CAudioPluginInternalsBase& internals, const char* pContext = nullptr, bool* pResult = nullptr)
{
    // Declared before the document, which is given its address, so that it is destroyed after it.
    Vantry::Containers::CNamedAttributes context;
    CXmlDataObject document("Preset");
    if (pContext != nullptr)
    {
        context.SetValue(Vantry::Serialization::kApplicativeContextKey, pContext);
        document.SetContext(&context);
    }
    const bool result = internals.WriteState(document);
    if (pResult != nullptr)
        *pResult = result;
    char* pText = nullptr;
    EXPECT_TRUE(document.SaveToString(pText));
    // The text comes back as an array the caller has to free, hence the array form of unique_ptr.
    const std::unique_ptr<char[]> text(pText);
    return text.get();
}

// Returns false both for text that does not parse and for a document that ReadState refuses. The
// context has to be set before ReadState, as it decides which keys are taken over.
bool Load(CAudioPluginInternalsBase& internals, const std::string& text, const char* pContext = nullptr)
{
    Vantry::Containers::CNamedAttributes context;
    CXmlDataObject document;
    if (!document.LoadFromString(text.c_str()))
        return false;
    if (pContext != nullptr)
    {
        context.SetValue(Vantry::Serialization::kApplicativeContextKey, pContext);
        document.SetContext(&context);
    }
    return internals.ReadState(document);
}

// The value and object keys of the root, each list in document order.
std::pair<std::vector<std::string>, std::vector<std::string>> KeysOf(const std::string& text)
{
    // Parsed with tinyxml2 directly, so the keys are checked independently of the reader under
    // test. Plain values are stored as attributes of the root and objects as its child elements.
    tinyxml2::XMLDocument document;
    EXPECT_EQ(tinyxml2::XML_SUCCESS, document.Parse(text.c_str()));
    std::vector<std::string> values;
    std::vector<std::string> objects;
    const tinyxml2::XMLElement* pRoot = document.RootElement();
    for (const tinyxml2::XMLAttribute* p = pRoot->FirstAttribute(); p != nullptr; p = p->Next())
        values.emplace_back(p->Name());
    for (const tinyxml2::XMLElement* p = pRoot->FirstChildElement(); p != nullptr; p = p->NextSiblingElement())
        objects.emplace_back(p->Name());
    return {values, objects};
}

// The text with the value of the first attribute of that name at or after the element
// beginning with `after` replaced.
std::string SetAttribute(std::string text, const std::string& name, const std::string& value,
    const std::string& after = "<Preset")
{
    // The leading space stops the name from matching the tail of a longer one. If `after` is
    // absent, the inner find gives npos, the outer one then finds nothing, and the text is
    // returned unchanged; callers that need a real change have to check for it.
    const size_t start = text.find(" " + name + "=\"", text.find(after));
    if (start == std::string::npos)
        return text;
    // Skips the space, the name, the equals sign and the opening quote. For p0 in ` p0="1"` that
    // is 2 + 3 = 5 characters, which lands on the 1. The new value is inserted as it is, without
    // XML escaping.
    const size_t first = start + name.size() + 3;
    return text.replace(first, text.find('"', first) - first, value);
}

// The range of the first element that begins with the tag text (self-closing or not).
std::pair<size_t, size_t> ElementRange(const std::string& text, const std::string& tag, size_t from = 0)
{
    // The tag must occur in the text and be given with its opening bracket and full name, since
    // the end tag is built from it.
    const size_t start = text.find(tag, from);
    const size_t close = text.find('>', start);
    if (text[close - 1] == '/')
        return {start, close + 1};
    // The end tag takes the name up to the first space, so both "<Preset" and "<Preset " give
    // "</Preset>". The first such end tag is used, so the element must not contain another of the
    // same name.
    const std::string end = "</" + tag.substr(1, tag.find(' ') == std::string::npos ? std::string::npos : tag.find(' ') - 1) + ">";
    return {start, text.find(end, close) + end.size()};
}

std::string RemoveElement(std::string text, const std::string& tag)
{
    const auto [start, end] = ElementRange(text, tag);
    return text.erase(start, end - start);
}

double Param(SInstance& instance, int index)
{
    return instance.inputs.GetAt(index).GetValue();
}

// The custom property's current value when it is a test value, else null.
const CTestValue* PropertyValue(CTestInternals& internals)
{
    using CFactory = CAudioPluginInternalsBase::CInputCustomPropertyFactories::Factory;
    // The pointer returned belongs to the factory's current item. Loading can replace that item,
    // so the tests call this again after a load instead of keeping the pointer.
    CFactory& factory = internals.GetInputCustomProperties().GetFactory(0);
    return dynamic_cast<const CTestValue*>(CFactory::ItemKind::AddressOf(factory.GetCurrentItem()));
}

// Reads the text as an incremental stream, as the undo history does.
bool ReadIncremental(CAudioPluginInternalsBase& internals, const std::string& text)
{
    // Owns the element that the incremental stream below reads, so it has to live until
    // DeSerialize returns.
    CXmlDataObject document;
    EXPECT_TRUE(document.LoadFromString(text.c_str()));
    Vantry::Serialization::CXmlBaseDataObject incremental(document.GetElement(), 0, nullptr, true);
    // Goes through DeSerialize and not ReadState. Its result is true even for a document that
    // ReadState refuses, so tests have to look at the values as well.
    return internals.DeSerialize(incremental);
}

// Saves the same instance without a context and with three named ones. Only "Preset" drops keys:
// the four entries with presetToo false, namely the program name, the two preset path keys and the
// program change channel.
TEST(PluginStateTest, KeysFollowTheContext)
{
    struct SKey
    {
        const char* pName;
        bool object;
        bool presetToo;
    };
    // The order of the table matters, since the lists are compared as vectors. Values and objects
    // are compared separately because attributes and child elements have no common order in XML.
    const SKey keys[] = {{"version", false, true}, {"progName", false, false},
        {"currentPresetFilePath", false, false}, {"currentPresetFileRoot", false, false},
        {"MIDIInputDefault", false, true}, {"MIDIInputSettings", true, true}, {"MIDIOutputDefault", false, true},
        {"MIDIOutputSettings", true, true}, {"MIDIProgramChangeChannel", false, false}, {"inputParams", true, true},
        {"inputStrings", true, true}, {"inputCurves", true, true}, {"inputSurfaces", true, true},
        {"inputCustomProperties", true, true}, {"internalDSPState", true, true}, {"model", true, true},
        {"GUI", true, true}};
    SFullInstance instance;
    // With both flags off, the two MIDI settings objects are expected in the document next to the
    // flags.
    instance.Internals().GetInputCCFollowsGlobal().SetValue(false);
    instance.Internals().GetOutputCCFollowsGlobal().SetValue(false);
    // The cast gives the null entry the same type as the strings; a bare nullptr would keep the
    // loop's list from having one element type.
    for (const char* pContext : {static_cast<const char*>(nullptr), "Preset", "Init", "Undo"})
    {
        const bool preset = pContext != nullptr && std::strcmp(pContext, "Preset") == 0;
        std::vector<std::string> values;
        std::vector<std::string> objects;
        for (const SKey& key : keys)
        {
            if (preset && !key.presetToo)
                continue;
            (key.object ? objects : values).emplace_back(key.pName);
        }
        const auto [storedValues, storedObjects] = KeysOf(Save(instance.Internals(), pContext));
        EXPECT_EQ(values, storedValues) << (pContext ? pContext : "none");
        EXPECT_EQ(objects, storedObjects) << (pContext ? pContext : "none");
    }
}

// With saveState off, writing still counts as a success, but the root is left with neither
// attributes nor children.
TEST(PluginStateTest, NothingWrittenWithoutSaveState)
{
    CAudioPluginOptions options;
    options.saveState = false;
    SInstance instance(FullShape(), options);
    instance.Connect();
    bool result = false;
    const std::string text = Save(*instance.pInternals, nullptr, &result);
    EXPECT_TRUE(result);
    const auto [values, objects] = KeysOf(text);
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(objects.empty());
}

// Makes every input kind and setting of the instance differ from its default.
void MakeNonDefault(SFullInstance& instance, const std::string& presetPath)
{
    CTestInternals& internals = instance.Internals();
    instance.inputs.GetAt(0).SetValue(1.0);
    // Chosen to lose digits if numbers are written too short. With six digits 0.1 + 1e-13 becomes
    // 0.1, and 199.99999999999997, the double just below 200, needs 17 digits; with 16 it rounds
    // to 200.
    instance.inputs.GetAt(1).SetValue(0.1 + 1e-13);
    instance.inputs.GetAt(2).SetValue(199.99999999999997);
    // The quotes have to be escaped in the XML and restored on reading.
    internals.GetInputStrings().GetFactory(0).SetValue("hello \"state\"");
    Vantry::Math::CDoubleLinearLUTFunction curve;
    curve.GetTable().SetCount(4);
    curve.GetTable().SetRange(-1.0, 1.0);
    // Gives 1/3, 1/4, 1/5 and 1/6. All but 1/4 have no exact binary form, so the table also tests
    // the precision of the stored numbers.
    for (int k = 0; k < 4; ++k)
        curve.GetTable().SetAt(k, 1.0 / (k + 3));
    internals.GetInputCurves().GetFactory(0).SetValue(curve);
    internals.GetInputSurfaces().GetFactory(0).SetValue(Vantry::Math::CConstantBinaryFunction(4.5));
    internals.GetInputCustomProperties().GetFactory(0).SetValue(CTestValue(5));
    internals.GetInputCCFollowsGlobal().SetValue(false);
    internals.GetMIDIController().GetInputCCSettings().GetAt(1).SetNumber(42);
    internals.GetProgramChangeChannel().SetValue(7);
    instance.Filter().StateGain() = 0.125;
    instance.pSerializableGUI->zoom = 3;
    // The current preset comes from a state naming it by its full path.
    const std::string text = SetAttribute(Save(internals), "currentPresetFilePath", presetPath);
    // The text was saved after the changes above, so loading it keeps them and alters only the
    // preset path. A failed assertion leaves just this function, not the calling test.
    ASSERT_TRUE(Load(internals, SetAttribute(text, "currentPresetFileRoot", "-1")));
}

// Saves a changed instance, loads the text into a fresh one and expects the second save to give
// the very same text. The direct checks that follow catch a value that both saves might leave out.
TEST(PluginStateTest, RoundTripKeepsEveryValueAndBit)
{
    SFullInstance first;
    const std::string userPresets = first.settings.GetFilePaths().GetUserPresetsPath();
    MakeNonDefault(first, userPresets + "/Bank A/Soft.preset");
    const std::string text = Save(first.Internals());
    // The full path given above lies in the user presets folder, so it is stored relative to that
    // folder with root 1.
    EXPECT_NE(std::string::npos, text.find("currentPresetFilePath=\"Bank A/Soft.preset\" currentPresetFileRoot=\"1\""));
    EXPECT_NE(std::string::npos, text.find("MIDIProgramChangeChannel=\"7\""));

    SFullInstance second;
    ASSERT_TRUE(Load(second.Internals(), text));
    EXPECT_EQ(text, Save(second.Internals()));
    // Compares bit patterns, which is stricter than comparing doubles: 0.0 and -0.0 are equal as
    // doubles but differ here.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::bit_cast<uint64_t>(Param(first, i)), std::bit_cast<uint64_t>(Param(second, i))) << i;
    EXPECT_EQ(0.125, second.Filter().StateGain());
    EXPECT_EQ(3, second.pSerializableGUI->zoom);
    EXPECT_EQ(42, second.Internals().GetMIDIController().GetInputCCSettings().GetAt(1).GetNumber());
    EXPECT_EQ(5, PropertyValue(second.Internals())->level);
}

// Starts from a non-default state, so that a partly applied document as well as a reset to
// defaults would show up in the text saved after each refused load.
TEST(PluginStateTest, BadDocumentsChangeNothing)
{
    SFullInstance instance;
    MakeNonDefault(instance, "/abs/Other.preset");
    const std::string good = Save(instance.Internals());

    // Builds p0 as an element around 198 nested ones. With the root, inputParams and p0 that makes
    // 201 levels.
    std::string nested = "<p0>";
    for (int i = 0; i < 198; ++i)
        nested += "<e>";
    for (int i = 0; i < 198; ++i)
        nested += "</e>";
    nested += "</p0>";
    // Sets p0 to a known one-character value first, so that the attribute is exactly the 7
    // characters ` p0="1"` removed below.
    std::string nestedText = SetAttribute(good, "p0", "1", "<inputParams");
    {
        nestedText.erase(nestedText.find(" p0=\"1\"", nestedText.find("<inputParams")), 7);
        const auto [start, end] = ElementRange(nestedText, "<inputParams");
        // inputParams is self-closing, as its params are attributes. Its last two characters,
        // "/>", are replaced to open the element, insert the nested p0 and close it again.
        nestedText.replace(end - 2, 2, ">" + nested + "</inputParams>");
    }
    std::string paramsAsValue = RemoveElement(good, "<inputParams");
    // "<Preset " has 8 characters, so the attribute goes right before the first existing one, and
    // its trailing space separates the two. The key is then present, but as a value where an
    // object is expected.
    paramsAsValue.insert(paramsAsValue.find("<Preset ") + 8, "inputParams=\"1\" ");
    std::string curveContent = good;
    {
        const auto [start, end] = ElementRange(curveContent, "<obj0", curveContent.find("<inputCurves"));
        const size_t close = curveContent.find('>', start);
        // Cuts from the end of the opening tag to the end of the element, so the curve keeps its
        // attributes but loses its content.
        curveContent.replace(close, end - close, "/>");
    }
    std::string otherRoot = good;
    // The first replace is done before rfind is evaluated (guaranteed since C++17), so the
    // position of the end tag already allows for the longer opening tag.
    otherRoot.replace(otherRoot.find("<Preset"), 7, "<GlobalSettings").replace(otherRoot.rfind("</Preset>"), 9, "</GlobalSettings>");

    struct SCase
    {
        const char* pName;
        std::string text;
    };
    const SCase cases[] = {
        {"not XML", "this is no XML"},
        {"another root", otherRoot},
        {"version not a number", SetAttribute(good, "version", "x")},
        {"param text", SetAttribute(good, "p0", "abc", "<inputParams")},
        {"param nan", SetAttribute(good, "p0", "nan", "<inputParams")},
        {"params as a value", paramsAsValue},
        {"curve content", curveContent},
        {"nested elements for a value", nestedText},
    };
    for (const SCase& c : cases)
    {
        // SetAttribute returns its input when it finds nothing to replace. Without this check such
        // a case would load the good text and fail for a misleading reason.
        ASSERT_NE(good, c.text) << c.pName;
        EXPECT_FALSE(Load(instance.Internals(), c.text)) << c.pName;
        EXPECT_EQ(good, Save(instance.Internals())) << c.pName;
    }
}

// A param that stores what it is given, as an adapter's param may.
class CRawParam : public Vantry::DataModel::Objects::CCaptureParam
{
public:
    // Applies no limit of its own, so a value within range after a load shows that the reading
    // side has limited it.
    void StoreValue(double value) override { GetValueHolder().SetValue(value); }
};

TEST(PluginStateTest, StoredParamValuesAreLimitedToTheirRange)
{
    using CRawParams = Vantry::CoreUtilities::TDynamicCollection<CRawParam,
        Vantry::DataModel::TICaptureObject<double, Vantry::DataModel::Objects::IConstParamInfo>, IPluginParams,
        Vantry::Core::TNCDynamicVector<CRawParam>>;
    // Not connected by a helper here, because the test connects its own params in place of the
    // instance's.
    SInstance instance(FullShape());
    CRawParams params;
    params.GetVector().SetSize(instance.inputs.GetCount(), true);
    // Copies the plug-in's descriptions, so that each raw param has the same range as the input it
    // replaces.
    for (int i = 0; i < params.GetCount(); ++i)
        params.GetVector()[i].GetDescription().CopyFrom(instance.pInternals->GetInputParamInfos().GetAt(i));
    instance.pInternals->Connect(&params, &instance.outputs, nullptr, nullptr);
    const std::string good = Save(*instance.pInternals);
    struct SCase
    {
        const char* pStored;
        double expected;
    };
    // Param 1 runs from 0 to 200: 1e300 is cut to 200, -5 is raised to 0 and 12.5 passes
    // unchanged. Out-of-range numbers still load successfully, unlike "nan" or text.
    for (const SCase& c : {SCase{"1e300", 200.0}, SCase{"-5", 0.0}, SCase{"12.5", 12.5}})
    {
        ASSERT_TRUE(Load(*instance.pInternals, SetAttribute(good, "p1", c.pStored, "<inputParams"))) << c.pStored;
        EXPECT_EQ(c.expected, params.GetAt(1).GetValue()) << c.pStored;
    }
}

// Relabels one full document with older version numbers. The later sections are still in the text,
// so the test shows that the version number decides whether they are read, not their presence.
TEST(PluginStateTest, OlderVersionsSkipWhatTheyDidNotHave)
{
    SFullInstance instance;
    MakeNonDefault(instance, "/abs/Other.preset");
    const std::string text = Save(instance.Internals());
    // Taken after MakeNonDefault, whose own load may already have read the DSP state.
    const int stateReads = instance.Filter().GetStateReads();

    // Version 3: everything but the DSP's state.
    instance.Filter().StateGain() = 0.5;
    ASSERT_TRUE(Load(instance.Internals(), SetAttribute(text, "version", "3")));
    EXPECT_EQ(stateReads, instance.Filter().GetStateReads());
    // The document holds 0.125; the 0.5 set just before the load stays because the section is
    // skipped, neither read nor reset.
    EXPECT_EQ(0.5, instance.Filter().StateGain());
    EXPECT_EQ(5, PropertyValue(instance.Internals())->level);

    // Version 2: strings, curves, surfaces and custom properties back to their defaults.
    ASSERT_TRUE(Load(instance.Internals(), SetAttribute(text, "version", "2")));
    EXPECT_EQ(stateReads, instance.Filter().GetStateReads());
    // The string factory returns an array that the caller has to free.
    const std::unique_ptr<const char[]> string(instance.Internals().GetInputStrings().GetFactory(0).GetValue());
    EXPECT_STREQ("text", string.get());
    const auto& curve = instance.Internals().GetInputCurves().GetFactory(0).GetValue();
    EXPECT_EQ(2.0, curve.GetValue(0.0));
    // The curve is returned by reference, yet the caller owns it and has to delete it.
    delete &curve;
    EXPECT_EQ(nullptr, PropertyValue(instance.Internals()));
    // Params are still read at version 2: the document holds 1, while the default would be 0.
    EXPECT_EQ(1.0, Param(instance, 0));
}

// The same gap has two meanings. In an incremental read missing params keep their 7, while in a
// complete document they go back to the default of 100.
TEST(PluginStateTest, MissingParamsResetACompleteStateOnly)
{
    SFullInstance instance;
    instance.inputs.GetAt(1).SetValue(7.0);
    const std::string text = RemoveElement(Save(instance.Internals()), "<inputParams");
    ASSERT_EQ(std::string::npos, text.find("inputParams"));

    // An undo difference without the params changes none.
    EXPECT_TRUE(ReadIncremental(instance.Internals(), "<Preset version=\"4\"/>"));
    EXPECT_EQ(7.0, Param(instance, 1));

    ASSERT_TRUE(Load(instance.Internals(), text));
    EXPECT_EQ(100.0, Param(instance, 1));
}

TEST(PluginStateTest, PresetPathsResolveAgainstTheirRoots)
{
    SFullInstance instance;
    CTestInternals& internals = instance.Internals();
    const std::string user = instance.settings.GetFilePaths().GetUserPresetsPath();
    const std::string factory = instance.settings.GetFilePaths().GetFactoryPresetsPath();
    const std::string base = Save(internals);
    struct SCase
    {
        const char* pPath;
        const char* pRoot;
        std::string expectedFull;
    };
    // A relative path with root 1 belongs to the user presets and with root -1 to the factory
    // presets. An absolute path is kept whatever root is given.
    const SCase cases[] = {
        {"Bank A/Soft.preset", "1", user + "/Bank A/Soft.preset"},
        {"Bank A/Soft.preset", "-1", factory + "/Bank A/Soft.preset"},
        {"/elsewhere/Hard.preset", "1", "/elsewhere/Hard.preset"},
    };
    for (const SCase& c : cases)
    {
        const std::string text =
            SetAttribute(SetAttribute(base, "currentPresetFilePath", c.pPath), "currentPresetFileRoot", c.pRoot);
        ASSERT_TRUE(Load(internals, text)) << c.pPath;
        // The full path is written back relative to the root that contains it.
        std::string full = c.expectedFull;
        const std::string written = Save(internals);
        // rfind with position 0 tests whether the path starts with the folder. The root written
        // can differ from the one loaded: the factory case comes in as -1 and goes out as 0, while
        // -1 is written for a path in neither folder.
        if (full.rfind(user, 0) == 0)
            EXPECT_NE(std::string::npos, written.find("currentPresetFilePath=\"Bank A/Soft.preset\" currentPresetFileRoot=\"1\""));
        else if (full.rfind(factory, 0) == 0)
            EXPECT_NE(std::string::npos, written.find("currentPresetFilePath=\"Bank A/Soft.preset\" currentPresetFileRoot=\"0\""));
        else
            EXPECT_NE(std::string::npos, written.find("currentPresetFilePath=\"" + full + "\" currentPresetFileRoot=\"-1\""));
    }
}

TEST(PluginStateTest, ContextsChooseNameChannelAndPath)
{
    SFullInstance instance;
    CTestInternals& internals = instance.Internals();
    internals.GetProgramChangeChannel().SetValue(7);
    const std::string initText = SetAttribute(Save(internals, "Init"), "progName", "Other");
    const std::string presetText = Save(internals, "Preset");

    // Set to a third value, so that keeping the channel (3) can be told from restoring it (7). The
    // "Preset" text has no channel key and leaves 3; the "Init" text has one and brings back 7.
    internals.GetProgramChangeChannel().SetValue(3);
    ASSERT_TRUE(Load(internals, presetText, "Preset"));
    EXPECT_EQ(3, internals.GetProgramChangeChannel().GetValue());
    ASSERT_TRUE(Load(internals, initText, "Init"));
    EXPECT_EQ(7, internals.GetProgramChangeChannel().GetValue());
    // The name "Other" put into the "Init" text is not taken over.
    EXPECT_NE(std::string::npos, Save(internals).find("progName=\"Default Settings\""));
}

TEST(PluginStateTest, PolymorphicValuesFollowTheirRules)
{
    SFullInstance instance;
    CTestInternals& internals = instance.Internals();
    internals.GetInputCustomProperties().GetFactory(0).SetValue(CTestValue(5));
    const std::string text = Save(internals);
    // Replaces the first type attribute after the start of the custom properties, which leaves the
    // rest of the document valid.
    const std::string unknown = SetAttribute(text, "type", "{00000000-0000-0000-0000-000000000000}", "<inputCustomProperties");
    ASSERT_NE(text, unknown);

    // Unknown class: a complete document defaults, an incremental one leaves the value.
    ASSERT_TRUE(Load(internals, unknown));
    EXPECT_EQ(nullptr, PropertyValue(internals));
    // Differs from the 5 in the text, so that a kept value can be told from one read again.
    internals.GetInputCustomProperties().GetFactory(0).SetValue(CTestValue(6));
    EXPECT_TRUE(ReadIncremental(internals, unknown));
    ASSERT_NE(nullptr, PropertyValue(internals));
    EXPECT_EQ(6, PropertyValue(internals)->level);

    // "isNull" keeps the value.
    ASSERT_TRUE(Load(internals, SetAttribute(text, "isNull", "1", "<inputCustomProperties")));
    // The text still holds level 5, so a 6 here means that the stored content was passed over.
    EXPECT_EQ(6, PropertyValue(internals)->level);

    // A value the reader makes is given its host objects and the audio set-up.
    internals.Initialize(CProcessingSetup(), 48000.0);
    ASSERT_TRUE(Load(internals, text));
    ASSERT_NE(nullptr, PropertyValue(internals));
    EXPECT_EQ(5, PropertyValue(internals)->level);
    EXPECT_EQ(48000.0, PropertyValue(internals)->record.sampleRate);
    EXPECT_EQ(48000.0, PropertyValue(internals)->rate);
}

// Sends a difference with only a new level and no class ID, so it has to be applied to the value
// already there. The result must be a new object, because a change made in place would also alter
// the value for anyone still holding the old one.
TEST(PluginStateTest, ChangesOnlyApplyOntoACopyOfTheValue)
{
    SFullInstance instance;
    CTestInternals& internals = instance.Internals();
    internals.GetInputCustomProperties().GetFactory(0).SetValue(CTestValue(5));
    // The content element is named after the class ID, so the name has to be derived in the same
    // way as the writer does it.
    const std::string content = Vantry::Serialization::MakeTypeContentName(CTestValue::kClassId).GetString();
    const std::string difference = "<Preset version=\"4\"><inputCustomProperties><obj0><" + content +
        " level=\"9\"/></obj0></inputCustomProperties></Preset>";
    const CTestValue* pBefore = PropertyValue(internals);
    EXPECT_TRUE(ReadIncremental(internals, difference));
    ASSERT_NE(nullptr, PropertyValue(internals));
    EXPECT_EQ(9, PropertyValue(internals)->level);
    EXPECT_NE(pBefore, PropertyValue(internals));
}

TEST(PluginStateTest, OneGestureAroundTheWholeLoad)
{
    SFullInstance instance;
    CTestInternals& internals = instance.Internals();
    int begins = 0;
    int ends = 0;
    bool readingSeen = false;
    // begin and end are shared by param 1 and the curve, so one gesture on each of the two inputs
    // gives a count of 2.
    TestSupport::CFunctionCommand begin([&] { ++begins; });
    TestSupport::CFunctionCommand end([&] { ++ends; });
    TestSupport::CFunctionCommand changed([&] { readingSeen = internals.IsReadingState(); });
    instance.inputs.GetAt(1).GetBeginCaptureEvent().AddListener(&begin);
    instance.inputs.GetAt(1).GetEndCaptureEvent().AddListener(&end);
    instance.inputs.GetAt(1).GetValueChangedEvent().AddListener(&changed);
    internals.GetInputCurves().GetFactory(0).GetBeginCaptureEvent().AddListener(&begin);
    internals.GetInputCurves().GetFactory(0).GetEndCaptureEvent().AddListener(&end);

    IMIDICCSetting& setting = internals.GetMIDIController().GetOutputCCSettings().GetAt(0);
    internals.GetOutputCCFollowsGlobal().SetValue(false);
    setting.SetMIDIEnabled(true);
    setting.SetMin(0.0);
    setting.SetMax(1.0);
    instance.Filter().GetOutputValues().SetValue(0, 1.0);
    CMIDIEvent event = Event(0xB0, 0, 0);
    // The first call reports a message for the value 1.0 and the second reports none, as nothing
    // has changed since. This sets up the last check: after a load the same value has to be sent
    // again.
    ASSERT_TRUE(internals.MakeOutputCCMessage(0, event));
    ASSERT_FALSE(internals.MakeOutputCCMessage(0, event));

    instance.inputs.GetAt(1).SetValue(50.0);
    const std::string changedText = Save(internals);
    // Moves the param away from the saved 50, so that the load really changes it and the listener
    // runs. The counters are cleared afterwards because SetValue may raise the same events.
    instance.inputs.GetAt(1).SetValue(3.0);
    readingSeen = false;
    begins = ends = 0;
    ASSERT_TRUE(Load(internals, changedText));
    EXPECT_EQ(2, begins);
    EXPECT_EQ(2, ends);
    EXPECT_TRUE(readingSeen);
    EXPECT_FALSE(internals.IsReadingState());
    EXPECT_TRUE(internals.MakeOutputCCMessage(0, event));

    // The commands are declared after the instance and so are destroyed before it; they have to be
    // removed while they still exist.
    instance.inputs.GetAt(1).GetBeginCaptureEvent().RemoveAllListeners(&begin);
    instance.inputs.GetAt(1).GetEndCaptureEvent().RemoveAllListeners(&end);
    instance.inputs.GetAt(1).GetValueChangedEvent().RemoveAllListeners(&changed);
    internals.GetInputCurves().GetFactory(0).GetBeginCaptureEvent().RemoveAllListeners(&begin);
    internals.GetInputCurves().GetFactory(0).GetEndCaptureEvent().RemoveAllListeners(&end);
}

// The same unusable document, with a wrong root and a version that is no number, is refused by
// ReadState but reported as read by DeSerialize.
TEST(PluginStateTest, UndoReadsAlwaysSucceed)
{
    SFullInstance instance;
    CXmlDataObject document("GlobalSettings");
    document.WriteString("version", "x");
    EXPECT_FALSE(instance.Internals().ReadState(document));
    Vantry::Serialization::IDeSerialize& face = instance.Internals();
    EXPECT_TRUE(face.DeSerialize(document));
}

// The expected values are the defaults of the test shape. Each differs from what MakeNonDefault
// has set, for example 0 against 4.5 for the surface, so an input left out of the reset would be
// noticed.
TEST(PluginStateTest, ResetToDefaultsSetsEveryInput)
{
    SFullInstance instance;
    CTestInternals& internals = instance.Internals();
    MakeNonDefault(instance, "/abs/Other.preset");
    internals.ResetToDefaults();
    EXPECT_EQ(0.0, Param(instance, 0));
    EXPECT_EQ(100.0, Param(instance, 1));
    EXPECT_EQ(100.0, Param(instance, 2));
    const std::unique_ptr<const char[]> string(internals.GetInputStrings().GetFactory(0).GetValue());
    EXPECT_STREQ("text", string.get());
    const auto& surface = internals.GetInputSurfaces().GetFactory(0).GetValue();
    EXPECT_EQ(0.0, surface.GetValue(1.0, 1.0));
    // As with curves, the surface returned by reference belongs to the caller.
    delete &surface;
    EXPECT_EQ(nullptr, PropertyValue(internals));
}

TEST(PluginStateTest, InitializeHandsTheAudioSetupToCustomProperties)
{
    SFullInstance instance;
    CTestInternals& internals = instance.Internals();
    internals.GetInputCustomProperties().GetFactory(0).SetValue(CTestValue(5));
    int changes = 0;
    TestSupport::CFunctionCommand changed([&] { ++changes; });
    internals.GetInputCustomProperties().GetFactory(0).GetValueChangedEvent().AddListener(&changed);
    CProcessingSetup setup;
    setup.maxBlockSize = 512;
    internals.Initialize(setup, 44100.0);
    // Fetched after Initialize, which may put a new object in place of the old value.
    const CTestValue* pValue = PropertyValue(internals);
    ASSERT_NE(nullptr, pValue);
    // The sample rate, block size and connection counts arrive as one change, so listeners are
    // told once and not for each part.
    EXPECT_EQ(1, changes);
    EXPECT_EQ(44100.0, pValue->rate);
    EXPECT_EQ(44100.0, pValue->record.sampleRate);
    EXPECT_EQ(512, pValue->record.maxBlockSize);
    EXPECT_EQ(2, pValue->record.connectedInputsCount);
    EXPECT_EQ(2, pValue->record.connectedOutputsCount);
    internals.GetInputCustomProperties().GetFactory(0).GetValueChangedEvent().RemoveAllListeners(&changed);

    // Disconnecting lets the value drop its host objects.
    EXPECT_EQ(0, pValue->disconnects);
    internals.Disconnect();
    // Read through the pointer fetched before Disconnect, so the value has to be told in place and
    // not replaced by another object.
    EXPECT_EQ(1, pValue->disconnects);
}

// Checks that the editor passes calls on to the GUI object and returns that object's own size
// event, not a copy. Idle before Open must reach nothing, and Open must also make the GUI visible,
// which is why four calls are expected from three.
TEST(PluginStateTest, EditorForwardsToTheGUIObject)
{
    // Declared before the editor, which is built on a reference to it, so that it is destroyed
    // last.
    TestSupport::CTestPluginGUI gui;
    CPluginEditor editor(gui);
    EXPECT_EQ(400, editor.GetSize().GetWidth());
    EXPECT_EQ(&gui.GetSizeChangedEvent(), &editor.GetSizeEvent());
    editor.Idle();
    EXPECT_TRUE(gui.calls.empty());
    EXPECT_TRUE(editor.Open(nullptr));
    editor.SetScaleFactor(2.0);
    editor.Close();
    const std::vector<std::string> expected = {"Open", "SetVisible(true)", "SetScaleFactor", "Close"};
    EXPECT_EQ(expected, gui.calls);
    EXPECT_EQ(2.0, gui.scaleFactor);
}

} // namespace PluginStateTest

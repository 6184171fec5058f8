/*
 * Tests the factory's attribute readers one at a time, without parsing a document, apart from the
 * text file loader at the end. A test builds an attribute set, passes it to a reader together with
 * a target object, and checks what the reader wrote there and what it logged. Some settings are
 * also published in the model as params or strings named after the element's id; that takes an id
 * and a reference made before the reader runs. Writing to such a published object acts back on the
 * target, so the target has to be alive at that moment.
 */
#include "Support/CommandTestSupport.h"
#include "Support/TemporaryFolder.h"
#include "Support/MessageLogTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "AttributesTestSupport.h"

#include "Vantry/AppEngine/CAppObjectsDictionary.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IRefreshTime.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/CMTSharedMetadata.h"
#include "Vantry/DataModel/IReverse.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CParamValueToText.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValueLoader.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using Vantry::AppEngine::CSkinModel;
using Vantry::AppEngine::CSkinModelFactory;
using Vantry::AppEngine::CSkinParser;
using Vantry::Core::IMessageLog;
using Vantry::CoreUtilities::CMemMessageLog;
using Vantry::DataModel::Objects::CParamInfo;
using Vantry::DataModel::Objects::CParamValueToText;
using Vantry::DataModel::Objects::CStringInfo;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::ICaptureString;
using Vantry::DataModel::Objects::IConstCaptureParam;
using Vantry::DataModel::Objects::IDynamicPropertyValueLoader;
using Vantry::Runtime::QueryInterfaceAs;
using Vantry::Runtime::TTypeInfo;
using TestSupport::Attributes;

namespace {

using Texts = std::vector<std::string>;

using TestSupport::Messages;

// Notifies on a real change of direction and stays silent when the same value is set again, so a
// listener's count tells how often the direction flipped.
class CTestReverse : public Vantry::DataModel::IReverse
{
public:
    void SetReverse(bool reverse) override
    {
        if (reverse == m_bReverse)
            return;
        m_bReverse = reverse;
        m_Event.Notify();
    }
    bool IsReverse() const override { return m_bReverse; }
    Vantry::Core::IEventProvider& GetReverseChangedEvent() const override { return m_Event; }

private:
    bool m_bReverse = false;
    mutable Vantry::Core::CEventProvider m_Event;
};

// Stores whatever period it is given and counts the calls, including those that repeat the current
// value. The count tells an untouched object from one that was set to 50 again.
class CTestRefresh : public Vantry::Core::IRefreshTime
{
public:
    void SetRefreshTime(int periodMs) override
    {
        period = periodMs;
        ++sets;
    }
    int GetRefreshTime() const override { return period; }

    int period = 50;
    int sets = 0;
};

// A file loader class of the tests, registered for IDynamicPropertyValueLoader at load time.
constexpr const char* kLoaderClassId = "{5E0D5A51-7A34-4C5B-9C0E-5A1D0E1F7A01}";

class CTestLoader : public IDynamicPropertyValueLoader
{
public:
    Vantry::DataModel::Objects::IDynamicPropertyValue* Load(
        const char*, Vantry::Core::TIArgCommand<Vantry::DataModel::Objects::IDynamicPropertyValue*>*) override
    {
        return nullptr;
    }
};

class CTestLoaderFactory : public Vantry::Runtime::IObjectFactory
{
public:
    void* Create(const char* pClassId, const char* pInterfaceId) override
    {
        if (std::strcmp(pClassId, kLoaderClassId) != 0
            || std::strcmp(pInterfaceId, TTypeInfo<IDynamicPropertyValueLoader>::Id()) != 0)
            return nullptr;
        // The pointer is converted to the interface before it becomes void*, because the receiver
        // can only cast back to the type whose id it asked for. The new object passes to the
        // caller.
        return static_cast<IDynamicPropertyValueLoader*>(new CTestLoader);
    }
};

CTestLoaderFactory s_LoaderFactory;
// Variables of one source file are initialised from top to bottom, so the factory above already
// exists when its address is registered. The result is kept for a test to assert.
const bool s_bLoaderRegistered = Vantry::Runtime::RegisterObjectFactory(
    kLoaderClassId, TTypeInfo<IDynamicPropertyValueLoader>::Id(), &s_LoaderFactory);

// The value of a metadata param item; NaN when the item is missing.
double MetadataValue(const Vantry::DataModel::IConstObjectInfo& info, const char* pName)
{
    const auto* pMetadata = info.GetMetadata();
    if (!pMetadata)
        return NAN;
    const char* pId = TTypeInfo<IConstCaptureParam>::Id();
    // The cast must name the interface whose id was passed to Create. The same id goes to Release,
    // and the value is read before that call because the item may not be used afterwards.
    auto* pItem = static_cast<IConstCaptureParam*>(pMetadata->Create(pName, pId, nullptr));
    if (!pItem)
        return NAN;
    const double value = pItem->GetValue();
    pMetadata->Release(pItem, pId);
    return value;
}

class ModelFactoryReaders : public ::testing::Test
{
protected:
    ModelFactoryReaders()
    {
        folder = m_TemporaryFolder.Path();
    }
    // Empties the model while the factory, the parser and the shared info still exist. Locals of
    // the test body are already gone by then.
    ~ModelFactoryReaders() override { model.Clear(); }

    Vantry::Runtime::IDynamicObject* Find(const char* pId) { return model.GetObjects().FindObject(pId); }
    int CountObjects()
    {
        std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> names(
            model.GetObjects().CreateNameIterator());
        int count = 0;
        for (names->Begin(); !names->IsEnd(); names->Next())
            ++count;
        return count;
    }
    // Stands for a reference made elsewhere in a document. It has to come before the reader call
    // that is expected to publish the id; a star refers to any id.
    void Reference(const char* pId) { model.GetReferencedIds().AddId(pId); }
    std::string Text(double value) const { return info.GetValueToText()->ValueToText(value).GetString(); }

    TestSupport::CTemporaryFolder m_TemporaryFolder{"readers"};
    std::string folder;
    TestSupport::CHeldInvoker invoker;
    TestSupport::CHandTimerSource timer;
    CMemMessageLog log;
    CSkinParser parser{&log};
    // Outlives the model, whose enumeration builders follow it.
    CParamInfo info;
    CSkinModel model{&timer, &invoker, nullptr, nullptr};
    CSkinModelFactory factory{&log, &parser, &model, nullptr};
};

} // namespace

// Value format.

TEST_F(ModelFactoryReaders, ValueFormatsAcceptOnlyTheirLeadingCharactersAndTheOtherFlagsAreAlwaysSet)
{
    struct Case
    {
        const char* pFormat;
        const char* pExpected;
        bool warned;
    };
    // A format may be empty or begin with a dot, a digit, #, +, - or a space. The letter in f.2 is
    // refused with a warning, and the object keeps the .4 it had; the reader still returns true.
    const Case cases[] = {
        {"", "", false},       {".2", ".2", false},   {"#.1", "#.1", false}, {"+.3", "+.3", false},
        {"-8.2", "-8.2", false}, {" .1", " .1", false}, {"5.2", "5.2", false}, {"f.2", ".4", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pFormat);
        log.Clear();
        CParamValueToText valueToText("%.1f");
        // Values that no case expects by default: an accepted format, even an empty one, must
        // replace .4, and the absent significant_digits attribute must turn 3 back into -1.
        valueToText.SetValueFormat(".4");
        valueToText.SetSignificantDigits(3);
        EXPECT_TRUE(factory.ReadValueFormat(valueToText, Attributes({{"value_format", c.pFormat}})));
        EXPECT_STREQ(valueToText.GetValueFormat(), c.pExpected);
        EXPECT_EQ(valueToText.GetSignificantDigits(), -1);
        EXPECT_EQ(Messages(log, IMessageLog::kWarning),
                  c.warned ? Texts{std::string(", '") + c.pFormat + "' : Invalid value format. Using default."}
                           : Texts{});
    }
    CParamValueToText valueToText("%.1f");
    // Here "true" and "1" switch a flag on, while "yes" does not count as a yes and leaves the
    // flag off.
    factory.ReadValueFormat(valueToText, Attributes({{"content", "[{value}]"},
                                                     {"value_suffix", "true"},
                                                     {"drop_trailing_zeros", "1"},
                                                     {"add_space_after_value", "yes"},
                                                     {"significant_digits", "4"}}));
    EXPECT_STREQ(valueToText.GetContent(), "[{value}]");
    EXPECT_TRUE(valueToText.GetValueSuffix());
    EXPECT_TRUE(valueToText.GetDropTrailingZeros());
    EXPECT_FALSE(valueToText.GetAddSpaceAfterValue());
    EXPECT_EQ(valueToText.GetSignificantDigits(), 4);
}

// Flags.

TEST_F(ModelFactoryReaders, FlagWordsCompareExactly)
{
    struct Case
    {
        const char* pValue;
        bool enabled;
        bool reversed;
    };
    // The two flags default in opposite directions. enabled goes off just for "false" and "0",
    // reverse goes on just for "true" and "1", so "no", "yes" and "False" all give enabled and not
    // reversed.
    const Case cases[] = {
        {nullptr, true, false}, {"false", false, false}, {"0", false, false}, {"no", true, false},
        {"true", true, true},   {"1", true, true},       {"yes", true, false}, {"False", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pValue ? c.pValue : "(absent)");
        Vantry::DataModel::Objects::CAction action;
        // Starts from the opposite of the expected state, so the reader must write the flag even
        // when the attribute is absent. The reverse flag starts on for the same purpose and has to
        // be reset to off.
        action.SetEnabled(!c.enabled);
        CTestReverse reverse;
        reverse.SetReverse(true);
        const auto attributes = c.pValue ? Attributes({{"enabled", c.pValue}, {"x_reverse", c.pValue}})
                                         : Attributes({});
        EXPECT_TRUE(factory.ReadEnabledAttribute(action, attributes, nullptr));
        EXPECT_TRUE(factory.ReadReverseAttribute(reverse, attributes, "x_"));
        EXPECT_EQ(action.IsEnabled(), c.enabled);
        EXPECT_EQ(reverse.IsReverse(), c.reversed);
    }
}

// First the wildcard reference is there but the id is absent or empty; then the ids are there but
// nothing refers to them. Neither half alone publishes anything.
TEST_F(ModelFactoryReaders, NothingIsPublishedWithoutAnIdOrAReference)
{
    Vantry::DataModel::Objects::CAction action;
    CTestReverse reverse;
    CTestRefresh refresh;
    Reference("*");
    EXPECT_TRUE(factory.ReadEnabledAttribute(action, Attributes({{"enabled", "0"}}), nullptr));
    EXPECT_TRUE(factory.ReadReverseAttribute(reverse, Attributes({{"id", ""}}), nullptr));
    EXPECT_TRUE(factory.ReadRefreshTimeAttribute(refresh, Attributes({}), nullptr));
    EXPECT_EQ(CountObjects(), 0);
    // The null look-ups below depend on Clear having dropped the wildcard reference as well.
    model.Clear();
    EXPECT_TRUE(factory.ReadEnabledAttribute(action, Attributes({{"id", "a"}, {"enabled", "0"}}), nullptr));
    EXPECT_TRUE(factory.ReadEnabledAttribute(action, Attributes({{"id", "b"}}), nullptr));
    EXPECT_TRUE(factory.ReadReverseAttribute(reverse, Attributes({{"id", "a"}}), nullptr));
    EXPECT_EQ(Find("a.enabled"), nullptr);
    EXPECT_EQ(Find("b.enabled"), nullptr);
    EXPECT_EQ(Find("a.reverse"), nullptr);
    // The first call with id a switched the action off; the call for b had no enabled attribute
    // and so switched it on again.
    EXPECT_TRUE(action.IsEnabled());
}

// The value read from the attribute, 1, becomes the param's default as well as its current value.
TEST_F(ModelFactoryReaders, APublishedReverseReadsAndWritesTheDirectionAndFiresTheObjectsEvent)
{
    CTestReverse reverse;
    Reference("r.reverse");
    TestSupport::CFunctionCommand listener;
    reverse.GetReverseChangedEvent().AddListener(&listener);
    EXPECT_TRUE(factory.ReadReverseAttribute(reverse, Attributes({{"id", "r"}, {"reverse", "1"}}), nullptr));
    auto* pParam = QueryInterfaceAs<ICaptureParam>(Find("r.reverse"));
    ASSERT_NE(pParam, nullptr);
    EXPECT_EQ(pParam->GetInfo().GetType(), static_cast<unsigned>(Vantry::DataModel::Objects::eParamTypeBoolean));
    EXPECT_EQ(pParam->GetInfo().GetDefault(), 1.0);
    EXPECT_STREQ(pParam->GetInfo().GetValueToText()->ValueToText(0.0).GetString(), "normal");
    EXPECT_EQ(pParam->GetValue(), 1.0);
    // Reading the attribute already turned the direction from false to true and ran the listener,
    // so the write below is measured against this count.
    const int before = listener.GetRuns();
    pParam->SetValue(0.0);
    EXPECT_FALSE(reverse.IsReverse());
    EXPECT_EQ(listener.GetRuns(), before + 1);
    // The listener is declared after the reverse object and destroyed before it, so it has to
    // leave the event first.
    reverse.GetReverseChangedEvent().RemoveAllListeners(&listener);
}

// The third argument names both the attribute and the published id, here t.period. The default is
// the 50 the object had before the call, not the 20 read from the attribute, and further settings
// such as the maximum come from attributes with the same name and a dotted ending.
TEST_F(ModelFactoryReaders, APublishedRefreshTimeDefaultsToThePreviousPeriodAndFiresOnEveryWrite)
{
    CTestRefresh refresh;
    Reference("t.period");
    EXPECT_TRUE(factory.ReadRefreshTimeAttribute(
        refresh, Attributes({{"id", "t"}, {"period", "20"}, {"period.max", "500"}, {"period.name", "Rate"}}),
        "period"));
    EXPECT_EQ(refresh.period, 20);
    auto* pParam = QueryInterfaceAs<ICaptureParam>(Find("t.period"));
    ASSERT_NE(pParam, nullptr);
    const auto& published = pParam->GetInfo();
    EXPECT_EQ(published.GetDefault(), 50.0);
    EXPECT_STREQ(published.GetUnit(), "ms");
    EXPECT_EQ(published.GetMin(), 0.0);
    EXPECT_EQ(published.GetMax(), 500.0);
    EXPECT_STREQ(published.GetName(), "Rate");
    EXPECT_EQ(published.GetType(), static_cast<unsigned>(Vantry::DataModel::Objects::eParamTypeInteger));
    TestSupport::CFunctionCommand listener;
    pParam->GetValueChangedEvent().AddListener(&listener);
    pParam->SetValue(30.0);
    // Writing 30 a second time changes nothing but still notifies, which makes two runs.
    pParam->SetValue(30.0);
    EXPECT_EQ(refresh.period, 30);
    EXPECT_EQ(pParam->GetValue(), 30.0);
    EXPECT_EQ(listener.GetRuns(), 2);
    pParam->GetValueChangedEvent().RemoveAllListeners(&listener);

    // Without a name the reader uses refresh_time_ms. The attribute is absent, so the object is
    // never set, yet the param is published because it is referenced, with a maximum of 1000000.
    CTestRefresh other;
    Reference("u.refresh_time_ms");
    EXPECT_TRUE(factory.ReadRefreshTimeAttribute(other, Attributes({{"id", "u"}}), nullptr));
    EXPECT_EQ(other.sets, 0);
    auto* pDefault = QueryInterfaceAs<ICaptureParam>(Find("u.refresh_time_ms"));
    ASSERT_NE(pDefault, nullptr);
    EXPECT_EQ(pDefault->GetInfo().GetMax(), 1000000.0);
}

// Object info.

TEST_F(ModelFactoryReaders, LockedDeclaresItsItemUnlessNever)
{
    struct Case
    {
        const char* pLocked;
        double value;
    };
    // An unknown word such as "sometimes" still declares the item, with the value 0. The prefix
    // applies to the attribute, p_locked, but not to the item, which is called locked. Only
    // "never" leaves the item out, and then the info has no metadata here.
    const Case cases[] = {{"always", 1.0}, {"true", 1.0}, {"1", 1.0}, {"false", 0.0}, {"sometimes", 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pLocked);
        CStringInfo described;
        EXPECT_TRUE(factory.ReadObjectInfoAttributes(described, Attributes({{"p_locked", c.pLocked}}), "p_"));
        EXPECT_EQ(MetadataValue(described, "locked"), c.value);
    }
    CStringInfo never;
    EXPECT_TRUE(factory.ReadObjectInfoAttributes(
        never, Attributes({{"locked", "never"}, {"name", "N"}, {"comment", "C"}}), nullptr));
    EXPECT_EQ(never.GetMetadata(), nullptr);
    EXPECT_STREQ(never.GetName(), "N");
    EXPECT_STREQ(never.GetComment(), "C");
}

TEST_F(ModelFactoryReaders, FileTypesReadTheirLoadersAndAFaultyOneFailsWhileTheWalkGoesOn)
{
    ASSERT_TRUE(s_bLoaderRegistered);
    CStringInfo described;
    // Each entry of the list asks for an attribute named after its extension: *.* looks for ANY,
    // and txt works without the star and dot. wav names an unknown class and txt has no attribute,
    // so two errors are logged and the result is false, but aif, which comes last, is still read.
    EXPECT_FALSE(factory.ReadObjectInfoAttributes(described,
                                                  Attributes({{"p_load_file_types", "*.*;*.wav;txt;*.aif"},
                                                              {"p_ANY_file_loader", kLoaderClassId},
                                                              {"p_wav_file_loader", "{unknown}"},
                                                              {"p_aif_file_loader", kLoaderClassId},
                                                              {"p_persistence_context", ""}}),
                                                  "p_"));
    EXPECT_EQ(Messages(log, IMessageLog::kError),
              (Texts{"{unknown}: invalid file loader type", "missing p_txt_file_loader attribute"}));
    const auto* pMetadata = described.GetMetadata();
    ASSERT_NE(pMetadata, nullptr);
    const char* pId = TTypeInfo<IDynamicPropertyValueLoader>::Id();
    // The loaders that were found stay usable despite the failed call. Unlike the locked item,
    // these keep the prefix in their names, and each created loader is given back with the id it
    // was created with.
    for (const char* pName : {"p_ANY_file_loader", "p_aif_file_loader"})
    {
        auto* pLoader = static_cast<IDynamicPropertyValueLoader*>(pMetadata->Create(pName, pId, nullptr));
        EXPECT_NE(pLoader, nullptr) << pName;
        EXPECT_TRUE(pMetadata->Release(pLoader, pId));
    }
    // Null comes back both for the loader that was refused and for a known name asked for with
    // another interface.
    EXPECT_EQ(pMetadata->Create("p_wav_file_loader", pId, nullptr), nullptr);
    EXPECT_EQ(pMetadata->Create("p_ANY_file_loader", TTypeInfo<IConstCaptureParam>::Id(), nullptr), nullptr);
}

// Param info.

TEST_F(ModelFactoryReaders, ParamTypesAndRanges)
{
    struct Case
    {
        const char* pType;
        unsigned type;
        double min;
        double max;
    };
    // The words compare exactly, so Integer gives the type 2, the same as real. An enumeration
    // without a list has the type of an integer. A boolean forces the range 0 to 1, while the
    // others keep the -2 to 8 set beforehand because no min or max is given.
    const Case cases[] = {
        {"boolean", 0, 0.0, 1.0}, {"integer", 1, -2.0, 8.0}, {"enumeration", 1, -2.0, 8.0},
        {"real", 2, -2.0, 8.0},   {"Integer", 2, -2.0, 8.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pType);
        info.SetType(2);
        info.SetMin(-2.0);
        info.SetMax(8.0);
        info.SetUnit("dB");
        EXPECT_TRUE(factory.ReadParamInfoAttributes(info, Attributes({{"type", c.pType}, {"default", "0.5"}}),
                                                    nullptr));
        EXPECT_EQ(info.GetType(), c.type);
        EXPECT_EQ(info.GetMin(), c.min);
        EXPECT_EQ(info.GetMax(), c.max);
        EXPECT_EQ(info.GetDefault(), 0.5);
        EXPECT_EQ(info.GetUnit(), nullptr) << "an absent unit clears it";
    }
}

TEST_F(ModelFactoryReaders, AnEnumerationFollowsItsListAndWarnsWhenTheRangeDisagrees)
{
    // The maximum follows from the list: minimum 0 and three texts give 0 + 3 - 1 = 2. As no max
    // was given there is nothing to disagree with and no warning. Texts are matched without regard
    // to case by default.
    EXPECT_TRUE(factory.ReadParamInfoAttributes(
        info, Attributes({{"type", "enumeration"}, {"min", "0"}, {"enum_values", "Low;Mid;High"}}), nullptr));
    EXPECT_EQ(info.GetMax(), 2.0);
    EXPECT_EQ(Text(1.0), "Mid");
    EXPECT_TRUE(Messages(log, IMessageLog::kWarning).empty());
    double value = 0.0;
    EXPECT_TRUE(info.GetValueToText()->TextToValue("high", value));
    EXPECT_EQ(value, 2.0);

    // A max of 5 disagrees with three texts. The list wins, the maximum becomes 2, and the call
    // succeeds with one warning.
    EXPECT_TRUE(factory.ReadParamInfoAttributes(info,
                                                Attributes({{"type", "enumeration"},
                                                            {"min", "0"},
                                                            {"max", "5"},
                                                            {"case_sensitive", "true"},
                                                            {"enum_values", "Low;Mid;High"}}),
                                                nullptr));
    EXPECT_EQ(info.GetMax(), 2.0);
    EXPECT_EQ(Messages(log, IMessageLog::kWarning),
              Texts{"the number of values in the enumeration list is different from specified min/max range"});
    // value still holds 2 from the earlier look-up, so a failed conversion is accepted whatever it
    // contains; a successful one must give another number.
    EXPECT_TRUE(info.GetValueToText()->TextToValue("high", value) == false || value != 2.0);

    // Without a list the type stays that of an enumeration, but the given maximum of 9 holds and
    // the texts of the previous list give way to plain numbers.
    EXPECT_TRUE(factory.ReadParamInfoAttributes(
        info, Attributes({{"type", "enumeration"}, {"min", "0"}, {"max", "9"}}), nullptr));
    EXPECT_EQ(info.GetType(), 1u);
    EXPECT_EQ(info.GetMax(), 9.0);
    EXPECT_EQ(Text(3.0), "3.0");
    // A list without the word "enumeration" is not a list.
    EXPECT_TRUE(factory.ReadParamInfoAttributes(
        info, Attributes({{"type", "integer"}, {"min", "0"}, {"max", "9"}, {"enum_values", "a;b"}}), nullptr));
    EXPECT_EQ(info.GetMax(), 9.0);
    EXPECT_EQ(Text(1.0), "1.0");
}

// Two published strings steer one description: a change to either shows at once in the texts of
// the param's values.
TEST_F(ModelFactoryReaders, PublishedEnumValuesAndValueFormatDriveTheTexts)
{
    Reference("p.enum_values");
    Reference("p.value_format");
    EXPECT_TRUE(factory.ReadParamInfoAttributes(
        info,
        Attributes({{"id", "p"}, {"type", "integer"}, {"min", "0"}, {"max", "3"}, {"value_format", ".2"},
                    {"enum_values.name", "Texts"}, {"value_format.comment", "printf"}}),
        nullptr));
    EXPECT_EQ(Text(1.0), "1.00");
    auto* pList = QueryInterfaceAs<ICaptureString>(Find("p.enum_values"));
    auto* pFormat = QueryInterfaceAs<ICaptureString>(Find("p.value_format"));
    ASSERT_NE(pList, nullptr);
    ASSERT_NE(pFormat, nullptr);
    EXPECT_STREQ(pList->GetInfo().GetName(), "Texts");
    // Without a name attribute the format string is named after its own full id.
    EXPECT_STREQ(pFormat->GetInfo().GetName(), "p.value_format");
    EXPECT_STREQ(pFormat->GetInfo().GetComment(), "printf");
    EXPECT_STREQ(pFormat->GetInfo().GetDefaultText(), ".2");
    EXPECT_STREQ(pFormat->GetValue(), ".2");

    TestSupport::CFunctionCommand infoListener;
    info.GetInfoChangedEvent().AddListener(&infoListener);
    pFormat->SetValue(".3");
    EXPECT_EQ(Text(1.0), "1.000");
    EXPECT_GE(infoListener.GetRuns(), 1) << "the description announces the new texts";
    pList->SetValue("a;b;c;d");
    EXPECT_EQ(Text(2.0), "c");
    // Emptying the list brings the numbers back, in the format set last: .3 turns 2 into 2.000.
    pList->SetValue("");
    EXPECT_EQ(Text(2.0), "2.000");
    info.GetInfoChangedEvent().RemoveAllListeners(&infoListener);
}

TEST_F(ModelFactoryReaders, WildcardPublishesTheEnumValuesOfANonEnumerationWhenLookedUp)
{
    Reference("*");
    auto& registry = dynamic_cast<Vantry::AppEngine::CAppObjectsDictionary&>(model.GetObjects());
    CParamInfo listed;
    EXPECT_TRUE(factory.ReadParamInfoAttributes(
        listed, Attributes({{"id", "e"}, {"type", "enumeration"}, {"min", "0"}, {"enum_values", "a;b"}}), nullptr));
    EXPECT_TRUE(registry.HasEntry("e.enum_values")) << "an enumeration's list is published at once";
    EXPECT_TRUE(factory.ReadParamInfoAttributes(
        info, Attributes({{"id", "p"}, {"type", "integer"}, {"min", "0"}, {"max", "3"}}), nullptr));
    // HasEntry has to be asked before Find, because the look-up itself creates the entry for a
    // param that is not an enumeration. A second look-up returns the same object.
    EXPECT_FALSE(registry.HasEntry("p.enum_values"));
    auto* pList = QueryInterfaceAs<ICaptureString>(Find("p.enum_values"));
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(QueryInterfaceAs<ICaptureString>(Find("p.enum_values")), pList);
    EXPECT_STREQ(pList->GetInfo().GetName(), "Enum Values");
    pList->SetValue("w;x;y;z");
    EXPECT_EQ(Text(1.0), "x");
    EXPECT_NE(Find("p.enum_values.length"), nullptr);
    EXPECT_EQ(log.GetEntriesCount(), 0);
    model.Clear(); // before the description of the enumeration goes
}

// This reader puts a dot between prefix and name, so "gain" reads gain.min, whereas the prefix p_
// in the tests above is joined as it stands. The plain min of 7 is ignored, and the absent
// gain.max leaves the earlier 10 in place.
TEST_F(ModelFactoryReaders, PrefixedParamInfoReadsTheNamedAttributes)
{
    CParamInfo described;
    described.SetMax(10.0);
    EXPECT_TRUE(factory.ReadPrefixedParamInfo(
        described, Attributes({{"gain.min", "-3"}, {"gain.default", "1"}, {"gain.name", "Gain"}, {"min", "7"}}),
        "gain"));
    EXPECT_EQ(described.GetMin(), -3.0);
    EXPECT_EQ(described.GetMax(), 10.0);
    EXPECT_EQ(described.GetDefault(), 1.0);
    EXPECT_STREQ(described.GetName(), "Gain");
}

// Text files.

TEST_F(ModelFactoryReaders, TextFilesAreReadWholeAndOnlyWhenRegular)
{
    const std::string text = folder + "/text.txt";
    std::ofstream(text) << "abc";
    char* pBuffer = nullptr;
    // The text comes back zero-terminated in an array that the caller must free with delete[]. An
    // empty file also succeeds, but gives a null buffer, so callers have to expect null after
    // true.
    ASSERT_TRUE(CSkinModelFactory::LoadTextFile(text.c_str(), pBuffer, &log));
    ASSERT_NE(pBuffer, nullptr);
    EXPECT_STREQ(pBuffer, "abc");
    delete[] pBuffer;

    const std::string empty = folder + "/empty.txt";
    std::ofstream(empty).flush();
    EXPECT_TRUE(CSkinModelFactory::LoadTextFile(empty.c_str(), pBuffer, &log));
    EXPECT_EQ(pBuffer, nullptr);
    EXPECT_TRUE(Messages(log, IMessageLog::kError).empty());

    const std::string fifo = folder + "/fifo";
    // An ordinary blocking open of a pipe for reading would wait for a writer, and there is none
    // here, so the pipe has to be refused without waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = folder + "/missing.txt";
    for (const std::string& path : {folder, fifo, missing})
    {
        log.Clear();
        // A pointer that is not null and is never followed: it shows that a failing call resets
        // the buffer instead of leaving the old value behind.
        pBuffer = reinterpret_cast<char*>(&log);
        EXPECT_FALSE(CSkinModelFactory::LoadTextFile(path.c_str(), pBuffer, nullptr));
        // The call before this one had no log and must fail just the same. This one leaves a
        // single error, worded "open" for the missing file and "load" for the folder and the pipe.
        EXPECT_FALSE(CSkinModelFactory::LoadTextFile(path.c_str(), pBuffer, &log));
        EXPECT_EQ(pBuffer, nullptr);
        EXPECT_EQ(Messages(log, IMessageLog::kError),
                  Texts{std::string(path == missing ? "Failed to open file '" : "Failed to load file '") + path + "'"});
    }
}

// Typed lookups of model objects by identifier with their two load-report errors, and the
// formatting of numbers for attribute and define values.

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include "Support/AllocationCounter.h"
#include "Support/BuiltLocale.h"
#include "Support/MessageLogTestSupport.h"
#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/CoreUtilities/FormatDoubleText.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"

namespace {

using Vantry::AppEngine::CSkinModel;
using Vantry::Core::CCharString;
using Vantry::CoreUtilities::CMemMessageLog;
namespace FindObjectByIdDO = Vantry::DataModel::Objects;

// Names the object a scene registers before a lookup runs. kNone leaves the model empty, which
// gives the "does not exist" case, while the others let a lookup meet an object of the right or
// the wrong type.
enum class EFindObjectByIdKind
{
    kNone,
    kParam,
    kString,
    kAction
};

// A model holding at most one object under "gain", with or without a message log.
struct SFindObjectByIdModel
{
    // With withLog false the model gets a null log pointer, so the scene's own log stays empty
    // whatever the lookups do. The EXPECT_TRUE checks make a refused registration fail here and
    // not later as a puzzling lookup miss.
    SFindObjectByIdModel(EFindObjectByIdKind kind, bool withLog) : model(nullptr, nullptr, nullptr, withLog ? &log : nullptr)
    {
        switch (kind)
        {
        case EFindObjectByIdKind::kParam:
            EXPECT_TRUE(model.AddParam("gain", new FindObjectByIdDO::CCaptureParam(), nullptr, 1));
            break;
        case EFindObjectByIdKind::kString:
            EXPECT_TRUE(model.AddString("gain", new FindObjectByIdDO::CCaptureString("t"), nullptr, 1));
            break;
        case EFindObjectByIdKind::kAction:
            EXPECT_TRUE(model.AddAction("gain", new FindObjectByIdDO::CAction(), nullptr, 1));
            break;
        case EFindObjectByIdKind::kNone:
            break;
        }
        // Drops anything the registration may have logged, so that the entries counted by the
        // tests come from the lookups alone.
        log.Clear();
    }

    // Must stay declared before model. The model takes this log's address while it is constructed,
    // and members are destroyed in reverse order, so the log also outlives the model.
    CMemMessageLog log;
    CSkinModel model;
};

} // namespace

// Each row names what the model holds, which lookup runs, and the expected answer and errors. For
// example, a param asked for as a string must give null and one "wrong object type" error, while
// an empty model gives the "does not exist" error whatever type was asked for.
TEST(FindObjectByIdTest, EachLookupAnswersTheObjectOrNullAndReportsAMissOnce)
{
    using Vantry::AppEngine::IAppObjectsDictionary;
    using Find = std::function<bool(IAppObjectsDictionary&, const char*, bool)>;
    // The lookups return different pointer types. Wrapping each in a lambda that only answers
    // "found or not" lets one table drive them all.
    const Find param = [](IAppObjectsDictionary& o, const char* p, bool r)
    { return Vantry::AppEngine::FindParamById(o, p, r) != nullptr; };
    const Find constParam = [](IAppObjectsDictionary& o, const char* p, bool r)
    { return Vantry::AppEngine::FindConstParamById(o, p, r) != nullptr; };
    const Find string = [](IAppObjectsDictionary& o, const char* p, bool r)
    { return Vantry::AppEngine::FindStringById(o, p, r) != nullptr; };
    const Find action = [](IAppObjectsDictionary& o, const char* p, bool r)
    { return Vantry::AppEngine::FindActionById(o, p, r) != nullptr; };
    const Find object = [](IAppObjectsDictionary& o, const char* p, bool r)
    { return Vantry::AppEngine::FindObjectById(o, p, r) != nullptr; };
    // Calls the template directly with the description interface, so the wrong-type text for
    // "parameter info" is covered as well.
    const Find paramInfo = [](IAppObjectsDictionary& o, const char* p, bool r)
    { return Vantry::AppEngine::FindTypedObject<FindObjectByIdDO::IConstParamInfo>(o, p, r) != nullptr; };
    using K = EFindObjectByIdKind;
    // The id is put in front of a fixed text, which is why the row with an empty id expects a
    // message that starts with the colon.
    const std::string missing = "gain: Unknown identifier (object does not exist).";
    const struct
    {
        const char* id;
        K object;
        // Refers to one of the Find objects above, so those must be named variables that outlive
        // the table. A bare lambda in a row would be converted to a temporary std::function.
        const Find& find;
        const char* wanted;
        // With reporting off a miss still answers null but leaves no entry, for a missing object
        // as for one of the wrong type.
        bool report;
        bool withLog;
        bool found;
        std::vector<std::string> errors;
    } cases[] = {
        {"gain", K::kNone, param, "param", true, true, false, {missing}},
        {"gain", K::kParam, param, "param", true, true, true, {}},
        {"gain", K::kParam, constParam, "const param", true, true, true, {}},
        {"gain", K::kParam, object, "object", true, true, true, {}},
        {"gain", K::kParam, string, "string", true, true, false, {"gain: Unknown string identifier (wrong object type)."}},
        {"gain", K::kParam, action, "action", true, true, false, {"gain: Unknown action identifier (wrong object type)."}},
        {"gain", K::kString, param, "param", true, true, false, {"gain: Unknown parameter identifier (wrong object type)."}},
        {"gain", K::kString, constParam, "const param", true, true, false,
         {"gain: Unknown read only parameter identifier (wrong object type)."}},
        {"gain", K::kString, paramInfo, "param info", true, true, false,
         {"gain: Unknown parameter info identifier (wrong object type)."}},
        {"gain", K::kString, string, "string", true, true, true, {}},
        {"gain", K::kAction, action, "action", true, true, true, {}},
        {"gain", K::kNone, object, "object", true, true, false, {missing}},
        {"", K::kParam, param, "param", true, true, false, {": Unknown identifier (object does not exist)."}},
        {"gain", K::kNone, param, "param, report off", false, true, false, {}},
        {"gain", K::kParam, string, "string, report off", false, true, false, {}},
        {"gain", K::kNone, param, "param, no log", true, false, false, {}},
        {"gain", K::kString, param, "param, no log", true, false, false, {}},
    };
    for (const auto& c : cases)
    {
        // A new model and log for each row keep the errors of one row out of the counts of the
        // next.
        SFindObjectByIdModel scene(c.object, c.withLog);
        EXPECT_EQ(c.find(scene.model.GetObjects(), c.id, c.report), c.found) << c.id << " as " << c.wanted;
        // For the rows without a log this list is empty in any case. What they show is that a
        // failed lookup that should report still returns null when there is no log to write to.
        EXPECT_EQ(TestSupport::Messages(scene.log, Vantry::Core::IMessageLog::kError), c.errors)
            << c.id << " as " << c.wanted;
        // Counts the whole log, so an extra entry that is not an error fails the row too.
        EXPECT_EQ(scene.log.GetEntriesCount(), static_cast<int>(c.errors.size())) << c.id << " as " << c.wanted;
    }
}

TEST(FindObjectByIdTest, TheParamFoundIsTheRegisteredOne)
{
    SFindObjectByIdModel scene(EFindObjectByIdKind::kParam, true);
    FindObjectByIdDO::ICaptureParam* pParam = Vantry::AppEngine::FindParamById(scene.model.GetObjects(), "gain", true);
    ASSERT_NE(pParam, nullptr);
    FindObjectByIdDO::IConstCaptureParam* pConst =
        Vantry::AppEngine::FindConstParamById(scene.model.GetObjects(), "gain", true);
    // The writable pointer is converted to the read-only interface first, so both sides are
    // addresses of the same interface and equality means the same object.
    EXPECT_EQ(pConst, static_cast<FindObjectByIdDO::IConstCaptureParam*>(pParam));
}

TEST(FindObjectByIdTest, AConstEndpointIsFoundAmongTheReadOnlyInterfaces)
{
    // "gain.info" offers the param's description for reading only.
    SFindObjectByIdModel scene(EFindObjectByIdKind::kParam, true);
    // The const in the template argument matters: the same id asked for without it gives null
    // further down, because the endpoint is offered for reading only.
    const FindObjectByIdDO::IConstParamInfo* pInfo =
        Vantry::AppEngine::FindTypedObject<const FindObjectByIdDO::IConstParamInfo>(scene.model.GetObjects(),
                                                                                    "gain.info", true);
    ASSERT_NE(pInfo, nullptr);
    // The same address proves that the endpoint leads to the param's own description and not to a
    // copy.
    EXPECT_EQ(pInfo, &Vantry::AppEngine::FindParamById(scene.model.GetObjects(), "gain", true)->GetInfo());
    EXPECT_EQ(Vantry::AppEngine::FindTypedObject<FindObjectByIdDO::IConstParamInfo>(scene.model.GetObjects(),
                                                                                    "gain.info", true),
              nullptr)
        << "not for writing";
    // Three lookups ran with reporting on. The two that succeeded wrote nothing, so the single
    // entry belongs to the request for the writable interface.
    EXPECT_EQ(scene.log.GetCount(), 1);
}

namespace {

// The text starts as "old" so that a result also shows the number replaces the former content and
// is not appended to it.
std::string FormatDoubleTextOf(double value, bool fixed)
{
    CCharString text("old");
    Vantry::CoreUtilities::FormatDoubleText(value, text, fixed, true);
    return text.GetString();
}

} // namespace

TEST(FormatDoubleTextTest, FixedOrGeneralNotationWithTwentyDigits)
{
    // Fixed notation writes twenty digits after the point. General notation keeps twenty
    // significant digits and drops trailing zeros, so 1234.5 stays short while 0.1 shows the error
    // of its binary form, 0.10000000000000000555.
    EXPECT_EQ(FormatDoubleTextOf(1234.5, true), "1234.50000000000000000000");
    EXPECT_EQ(FormatDoubleTextOf(1234.5, false), "1234.5");
    EXPECT_EQ(FormatDoubleTextOf(1.5, true), "1.50000000000000000000");
    EXPECT_EQ(FormatDoubleTextOf(0.1, false), "0.10000000000000000555");
    // The two-argument form keeps the general notation.
    CCharString text;
    Vantry::CoreUtilities::FormatDoubleText(2.0, text);
    EXPECT_STREQ(text.GetString(), "2");
}

TEST(FormatDoubleTextTest, ACommaDecimalGlobalLocaleChangesNothing)
{
    // Another test of the program may have built it first (the same folder): its LOCPATH serves.
    static TestSupport::CBuiltLocale built("de_DE", "UTF-8", "de_DE.UTF-8");
    // Has to run before the locale is created by name below, since that is when the folder is
    // searched.
    built.UseLocPath();
    std::locale comma;
    try
    {
        // The constructor throws std::runtime_error for a name the system cannot supply, and the
        // test is then skipped.
        comma = std::locale("de_DE.UTF-8");
    }
    catch (const std::runtime_error&)
    {
        GTEST_SKIP() << "no comma-decimal locale";
    }
    // A new stream takes over the global locale, so formatting that did not guard against it would
    // write a decimal comma here.
    const std::locale before = std::locale::global(comma);
    const std::string fixed = FormatDoubleTextOf(1234.5, true);
    const std::string general = FormatDoubleTextOf(1.5, false);
    // Restored before the checks, so that they and later tests run under the former locale.
    std::locale::global(before);
    EXPECT_EQ(fixed, "1234.50000000000000000000");
    EXPECT_EQ(general, "1.5");
}

TEST(FormatDoubleTextTest, TheTextStaysWhenTheStreamFails)
{
    if (TestSupport::kCountsThroughMallocHook)
        GTEST_SKIP() << "allocations cannot be made to fail in this build";
    // Built while allocations still work, because only the formatting below is meant to fail.
    CCharString text("kept");
    // The stream's buffer cannot grow: the number does not fit into its first bytes.
    TestSupport::t_bFailAllocations = true;
    Vantry::CoreUtilities::FormatDoubleText(1234.5, text, true, true);
    // Switched back before the check, since a failing expectation needs memory for its message.
    TestSupport::t_bFailAllocations = false;
    EXPECT_STREQ(text.GetString(), "kept");
}

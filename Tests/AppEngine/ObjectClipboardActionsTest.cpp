// Model objects through the system clipboard and object files: the data ends, the
// "CopyObject", "PasteObject" and "LoadObject" actions of a real skin model, and one drag of
// a model object between two light widgets.

#include "ModelElementsTestSupport.h"
#include "SkinRootWidgetTestSupport.h"
#include "Platform/AppKitTestFixture.h"

#include "Vantry/AppEngine/CObjectDataProvider.h"
#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/AppEngine/GUIActions/CObjectDataReceiver.h"
#include "Vantry/AppEngine/GUIActions/CObjectFileLoader.h"
#include "Vantry/AppEngine/GUIActions/ObjectActions.h"
#include "Vantry/AppEngine/IAppModelConnect.h"
#include "Vantry/AppEngine/ModelObjectData.h"
#include "Vantry/DataModel/IFileLoader.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/DataModel/Objects/IParamValueToText.h"
#include "Vantry/GUI/CDragDropSourceBase.h"
#include "Vantry/GUI/CDragDropTargetBase.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Runtime/CDynamicObject.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/Serialization/IReadDataHolder.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IValueDeSerialize.h"
#include "Vantry/Serialization/IValueSerialize.h"
#include "Vantry/Serialization/IWriteDataHolder.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/System/CClipboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace OCAGUIActions = Vantry::AppEngine::GUIActions;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::ICaptureString;
using Vantry::Runtime::IDynamicObject;

namespace {

// The applicative types "system::text" and "system::filepath" map to these two public types
// whatever the object's kind is, even with no object at all, so the data can be exchanged with
// other applications.
const char* const kOCAText = "public.utf8-plain-text";
const char* const kOCAFileURL = "public.file-url";
// Private formats are put together from pieces: this prefix, the applicative type, "]-", the data
// type below, then the interface name of the object's kind. For "skinA" and a param the tail after
// the prefix is "skinA]-", the data type and "IConstCaptureParam". An empty applicative type
// leaves nothing between the brackets.
const std::string kOCAPrefix = "_QuillonAudio_-[";
const std::string kOCADataType = "{A94BDC9F-2AAA-4E3B-B357-9653AF2678CC}";

// Goes through the Objective-C runtime because this is plain C++. The general pasteboard is a
// shared singleton, so callers don't own or release it.
NSPasteboard* OCAGeneralPasteboard()
{
    return static_cast<NSPasteboard*>(
        ObjcTest::Msg<id>(reinterpret_cast<id>(objc_getClass("NSPasteboard")), "generalPasteboard"));
}

// Puts the text under the type as another application would.
void OCAPutForeign(const char* type, const std::string& text)
{
    // The size counts the terminating NUL, which OCAClipboardText cuts off again when reading. A
    // failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_GE(NSPasteboardTestPutForeign(OCAGeneralPasteboard(), type, text.c_str(), text.size() + 1), 0);
}

// The stored bytes of the type up to the first NUL; "(none)" when there are none.
std::string OCAClipboardText(const char* type)
{
    // "(none)" keeps a missing type apart from one stored with empty text, which comes back as "".
    // Without a NUL in the bytes, find gives npos and substr returns them whole.
    std::string bytes;
    if (!NSPasteboardTestBytesForType(OCAGeneralPasteboard(), type, &bytes))
        return "(none)";
    return bytes.substr(0, bytes.find('\0'));
}

// What a write into a model object looked like from inside: the value of "alive" and the
// gesture state at each change.
struct SOCAWriteSeen
{
    // Filled in step with "capturing": entry i of both vectors belongs to the same change, so the
    // vector length is also the number of changes.
    std::vector<double> alive;
    std::vector<bool> capturing;
    int begins = 0;
    int ends = 0;
};

// Records the changes and gestures of one object.
class COCAWriteWatch
{
public:
    // Listens from construction to destruction, so whatever was written before it was created is
    // not counted. Both params must outlive the watch. Without an alive param, -1 is recorded,
    // which can't be mistaken for the asleep (0) or awake (1) values.
    COCAWriteWatch(ICaptureParam& target, ICaptureParam* pAlive)
        : m_Target(target), m_pAlive(pAlive),
          m_Changed([this] {
              // Read inside the change event, while the write is still under way. Reading after
              // the action has run would show only the restored value 1 and miss the 0 in between.
              seen.alive.push_back(m_pAlive ? m_pAlive->GetValue() : -1);
              seen.capturing.push_back(m_Target.IsCapturing());
          }),
          m_Begin([this] { ++seen.begins; }), m_End([this] { ++seen.ends; })
    {
        // The events are given the addresses of member commands, so the destructor has to take the
        // same three out again before the members go.
        m_Target.GetValueChangedEvent().AddListener(&m_Changed);
        m_Target.GetBeginCaptureEvent().AddListener(&m_Begin);
        m_Target.GetEndCaptureEvent().AddListener(&m_End);
    }
    ~COCAWriteWatch()
    {
        m_Target.GetValueChangedEvent().RemoveAllListeners(&m_Changed);
        m_Target.GetBeginCaptureEvent().RemoveAllListeners(&m_Begin);
        m_Target.GetEndCaptureEvent().RemoveAllListeners(&m_End);
    }
    // The commands capture "this" and are registered by address. A copy's commands would write
    // into the original's "seen", and its destructor would try to remove listeners that were never
    // added.
    COCAWriteWatch(const COCAWriteWatch&) = delete;
    COCAWriteWatch& operator=(const COCAWriteWatch&) = delete;

    SOCAWriteSeen seen;

private:
    ICaptureParam& m_Target;
    ICaptureParam* m_pAlive;
    TestSupport::CFunctionCommand m_Changed;
    TestSupport::CFunctionCommand m_Begin;
    TestSupport::CFunctionCommand m_End;
};

// The values every test's model holds, beside its actions.
const char* const kOCAValues = R"X(<PARAM id="gain" min="-24" max="24" default="0"/>
<PARAM id="other" min="-24" max="24" default="0"/>
<PARAM id="index" max="4"/>
<STRING id="name" default="old"/>
<CURVE id="curve"/>)X";

// A skin model with the three actions registered, on the real general clipboard; alerts are
// answered by the responder.
class ObjectClipboardActions : public TestSupport::CModelElementsTest
{
protected:
    void SetUp() override
    {
        // The pasteboard and the recorded alerts are shared by all tests in the process. They are
        // reset on both sides of a test so that it neither inherits state nor leaves some behind.
        NSPasteboardTestResetAll();
        AppKitTestResetModal();
    }
    void TearDown() override
    {
        // The model goes first, before the shared clipboard and alert state that its actions work
        // on.
        model.Clear();
        NSPasteboardTestResetAll();
        AppKitTestResetModal();
    }

    // Builds the values and the actions, with every id referenced.
    void BuildActions(const std::string& actions)
    {
        // Appends the action elements to the common values and registers the three factories from
        // the callback, which gets the model factory during the build. Pairs in one initializer
        // list need a single type, so the three creating functions must share a signature. A
        // failed build shows the first logged message.
        ASSERT_TRUE(Build(std::string(kOCAValues) + actions, false, [](Vantry::AppEngine::CSkinModelFactory& f) {
            for (auto [name, make] : {std::pair{"CopyObject", &OCAGUIActions::NewCopyObjectActionFactory},
                                      std::pair{"PasteObject", &OCAGUIActions::NewPasteObjectActionFactory},
                                      std::pair{"LoadObject", &OCAGUIActions::NewLoadObjectActionFactory}})
            {
                f.AddCustomActionFactory(name, make(), true);
            }
        })) << (Messages().empty() ? "" : Messages().front());
    }
    // Also finds objects the skin text doesn't declare itself, such as "alive" and an action's
    // "paste.enabled".
    IDynamicObject* Object(const char* pId) { return model.GetObjects().Find(pId); }
    ICaptureParam& Param(const char* pId)
    {
        // The id must name a param. ASSERT_NE can't be used in a function that returns a value, so
        // the expectation only reports the id and does not end the test.
        auto* pParam = Vantry::Runtime::QueryInterfaceAs<ICaptureParam>(Object(pId));
        EXPECT_NE(pParam, nullptr) << pId;
        return *pParam;
    }
    ICaptureString& String(const char* pId)
    {
        auto* pString = Vantry::Runtime::QueryInterfaceAs<ICaptureString>(Object(pId));
        EXPECT_NE(pString, nullptr) << pId;
        return *pString;
    }
    // Calls the action directly without looking at its enabled param. Whether a disabled action
    // then does anything is left to the action, which the tests rely on.
    void Run(const char* pId)
    {
        auto* pAction = Vantry::Runtime::QueryInterfaceAs<Vantry::DataModel::Objects::IConstAction>(Object(pId));
        ASSERT_NE(pAction, nullptr) << pId;
        pAction->Execute();
    }
    // The alerts shown so far as "title / text", and forgets them.
    std::vector<std::string> TakeAlerts()
    {
        // Because the records are reset after reading, each call returns only the alerts since the
        // previous one. A test can therefore compare the result with a full list, or expect an
        // empty one.
        std::vector<std::string> alerts;
        for (const AppKitModalRecord& record : AppKitTestModalRecords())
        {
            EXPECT_EQ(record.style, NSAlertStyleCritical);
            alerts.push_back(record.messageText + " / " + record.informativeText);
        }
        AppKitTestResetModal();
        return alerts;
    }
    // The errors of the skin's logs (where the model's actions report) and of actionLog, and
    // forgets them.
    std::vector<std::string> TakeErrors()
    {
        // The texts are copied into strings before the logs are cleared. The clearing makes the
        // next call count only new errors.
        std::vector<std::string> texts = Messages();
        for (int i = 0; i < actionLog.GetEntriesCount(); ++i)
            texts.emplace_back(actionLog.GetEntry(i).text.GetString());
        log.Clear();
        modelLog.Clear();
        actionLog.Clear();
        return texts;
    }
    // An object file: "applicative_type" and "data_type" when given, then the content of the
    // source object (none: a number written as "content").
    void WriteObjectFile(const std::string& path, const char* pApplicativeType, const char* pDataType,
                         IDynamicObject* pSource, const char* pRoot = "Export")
    {
        // A null type leaves its attribute out altogether, which the loader treats differently
        // from a wrong type: a missing one is accepted, a different one is refused. The file at
        // the path is overwritten, so one path serves several cases.
        Vantry::Serialization::CXmlDataObject file(pRoot, Vantry::Serialization::eXmlLayoutAttributes);
        if (pApplicativeType)
        {
            ASSERT_TRUE(file.WriteString("applicative_type", pApplicativeType));
        }
        if (pDataType)
        {
            ASSERT_TRUE(file.WriteString("data_type", pDataType));
        }
        if (pSource)
        {
            ASSERT_TRUE(Vantry::AppEngine::CModelObjectContentWriter(*pSource).Serialize(file));
        }
        ASSERT_TRUE(file.SaveFile(path.c_str()));
    }

    // Used by actions created straight from a factory, which has no skin log to report to until it
    // is given one.
    Vantry::CoreUtilities::CMemMessageLog actionLog;
    AppKitTest::Pool pool;
};

} // namespace

// The clipboard matches data by format name alone, so a paste can find a copy only when provider
// and receiver compute the same string. Each case sets up both ends with the same applicative type
// and object and compares both names with one expected value.
TEST_F(ObjectClipboardActions, FormatNamesFollowTheApplicativeTypeAndTheObjectsKind)
{
    // An object without any interface. Its kind is unknown, so its name ends after the data type,
    // exactly as with no object.
    Vantry::Runtime::CDynamicObject none;
    struct SCase
    {
        const char* pApplicativeType;
        const char* pKind; // "param", "curve", "none" or null (no object)
        std::string expected;
    } cases[] = {
        {"system::text", "param", kOCAText},
        {"system::text", nullptr, kOCAText},
        {"system::filepath", "param", kOCAFileURL},
        {"skinA", "param", kOCAPrefix + "skinA]-" + kOCADataType + "IConstCaptureParam"},
        {"skinA", "curve", kOCAPrefix + "skinA]-" + kOCADataType + "IConstCaptureCurve"},
        {"", "curve", kOCAPrefix + "]-" + kOCADataType + "IConstCaptureCurve"},
        {"skinA", "none", kOCAPrefix + "skinA]-" + kOCADataType},
        {"skinA", nullptr, kOCAPrefix + "skinA]-" + kOCADataType},
    };
    ASSERT_TRUE(Build(kOCAValues, false));
    for (const SCase& c : cases)
    {
        const std::string kind = c.pKind ? c.pKind : "(no object)";
        // Null means no object, "none" the bare object above, and the other two kinds come from
        // the model. The cast gives the branches of the conditional a common pointer type.
        IDynamicObject* pObject = !c.pKind                       ? nullptr
                                  : std::string(c.pKind) == "none" ? static_cast<IDynamicObject*>(&none)
                                  : Object(kind == "param" ? "gain" : "curve");
        Vantry::AppEngine::CObjectDataProvider provider("", c.pApplicativeType);
        OCAGUIActions::CObjectDataReceiver receiver(nullptr, c.pApplicativeType);
        // Recomputed when the object is set, and the same on both ends.
        provider.SetSource(&none);
        provider.SetSource(pObject);
        receiver.SetTarget(pObject);
        EXPECT_EQ(provider.GetFormatName(), c.expected) << c.pApplicativeType << " " << kind;
        EXPECT_EQ(receiver.GetFormatName(), c.expected) << c.pApplicativeType << " " << kind;
        // The iterator is created for the caller, who has to delete it. A provider offers exactly
        // one format, the one it names.
        std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> formats(provider.CreateFormatsIterator());
        std::vector<std::string> listed;
        for (formats->Begin(); !formats->IsEnd(); formats->Next())
            listed.emplace_back(formats->GetValue());
        EXPECT_EQ(listed, std::vector<std::string>{c.expected});
    }
}

// The value travels as text: gain's converter prints 7.5, the clipboard holds that string, and the
// other param's parser reads it back. Both params have the range -24 to 24, so nothing is clamped
// on the way.
TEST_F(ObjectClipboardActions, AParamCopiedAsTextPastesBackThroughTheOtherParamsParser)
{
    BuildActions(R"X(<ACTION type="CopyObject" id="copy" object_id="gain" applicative_type="system::text"/>
                     <ACTION type="PasteObject" id="paste" object_id="other" applicative_type="system::text"/>)X");
    Param("gain").SetValue(7.5);
    // Taken from the param's own converter, so the expectation does not fix a number of decimals
    // or a unit.
    const std::string printed = Param("gain").GetInfo().GetValueToText()->ValueToText(7.5).GetString();
    // Another application's data goes: the clipboard is emptied first.
    OCAPutForeign("com.other.app.data", "theirs");
    Run("copy");
    EXPECT_EQ(OCAClipboardText(kOCAText), printed);
    // A count of one proves that the foreign type is gone, since otherwise there would be two.
    EXPECT_EQ(NSPasteboardTestTypeCount(OCAGeneralPasteboard()), 1u);

    // The paste action is enabled once its poll has seen the text.
    EXPECT_EQ(Param("paste.enabled").GetValue(), 0);
    // Time only passes when the test ticks the timer. Until then the enabled param keeps its old
    // value, although the clipboard already holds the text.
    timer.TickAll();
    EXPECT_EQ(Param("paste.enabled").GetValue(), 1);
    // Created after the copy and the poll, so it sees the paste alone.
    COCAWriteWatch watch(Param("other"), &Param("alive"));
    Run("paste");
    EXPECT_DOUBLE_EQ(Param("other").GetValue(), 7.5);
    EXPECT_TRUE(TakeAlerts().empty());
    // One change, inside one gesture, while the model was asleep.
    EXPECT_EQ(watch.seen.alive, std::vector<double>{0});
    EXPECT_EQ(watch.seen.capturing, std::vector<bool>{true});
    EXPECT_EQ(watch.seen.begins, 1);
    EXPECT_EQ(watch.seen.ends, 1);
    // The paste sets "alive" to 0 around the write and puts it back; the 0 seen by the watch and
    // this 1 are the two halves of that.
    EXPECT_EQ(Param("alive").GetValue(), 1);
    EXPECT_TRUE(TakeErrors().empty());
}

// The poll looks only at the format name, so each case enables its action and fails later, when
// the content is read. The cases are text the parser can't read, a file URL for a param, XML that
// breaks off, and complete XML with a different data type.
TEST_F(ObjectClipboardActions, ForeignDataThatDoesNotFitIsRefusedWithPasteError)
{
    BuildActions(R"X(<ACTION type="PasteObject" id="text" object_id="other" applicative_type="system::text"/>
                     <ACTION type="PasteObject" id="file" object_id="other" applicative_type="system::filepath"/>
                     <ACTION type="PasteObject" id="object" object_id="other" applicative_type="skinA"/>)X");
    // Has to equal the name the receiver computes for "other" under "skinA"; otherwise the action
    // would stay disabled and the content would never be looked at.
    const std::string objectFormat = kOCAPrefix + "skinA]-" + kOCADataType + "IConstCaptureParam";
    struct SCase
    {
        const char* pAction;
        std::string type;
        std::string data;
    } cases[] = {
        {"text", kOCAText, "not a number at all"},
        {"file", kOCAFileURL, "file:///tmp/x.xml"},
        {"object", objectFormat, "<ClipboardData><Data content="},
        {"object", objectFormat, "<ClipboardData DataType=\"{00000000-0000-0000-0000-000000000000}\"/>"},
    };
    Param("other").SetValue(-3);
    for (const SCase& c : cases)
    {
        // Drops the type left by the previous case, so that the action under test is enabled by
        // this case's data and by nothing older.
        NSPasteboardTestResetAll();
        OCAPutForeign(c.type.c_str(), c.data);
        timer.TickAll();
        ASSERT_EQ(Param((c.pAction + std::string(".enabled")).c_str()).GetValue(), 1) << c.pAction;
        COCAWriteWatch watch(Param("other"), &Param("alive"));
        Run(c.pAction);
        EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"Paste Error / Could not paste data from clipboard."})
            << c.pAction << " " << c.data;
        EXPECT_EQ(Param("other").GetValue(), -3) << c.pAction << " " << c.data;
        EXPECT_TRUE(watch.seen.alive.empty()) << c.pAction << " " << c.data;
        // Compares the two counts instead of asking for zero: a paste may open its gesture before
        // the content turns out to be unusable, but it must then close it. Refused files are held
        // to a stricter rule, with no gesture at all.
        EXPECT_EQ(watch.seen.begins, watch.seen.ends) << c.pAction;
        EXPECT_FALSE(Param("other").IsCapturing());
        EXPECT_EQ(Param("alive").GetValue(), 1) << c.pAction;
    }
}

// One copy of a param under "skinA" is offered to four paste actions. Only pasteA matches: pasteB
// differs in the applicative type, pasteCurve in the object's kind, and pasteNone has an empty
// applicative type, which gives a format name of its own.
TEST_F(ObjectClipboardActions, ObjectsPasteOnlyUnderTheirOwnApplicativeTypeAndThePollFollowsTheClipboard)
{
    BuildActions(R"X(<ACTION type="CopyObject" id="copy" object_id="gain" applicative_type="skinA"/>
                     <ACTION type="PasteObject" id="pasteA" object_id="other" applicative_type="skinA"/>
                     <ACTION type="PasteObject" id="pasteB" object_id="other" applicative_type="skinB"/>
                     <ACTION type="PasteObject" id="pasteCurve" object_id="curve" applicative_type="skinA"/>
                     <ACTION type="PasteObject" id="pasteNone" object_id="other"/>)X");
    ICaptureParam& enabledA = Param("pasteA.enabled");
    ICaptureParam& enabledB = Param("pasteB.enabled");
    ICaptureParam& enabledCurve = Param("pasteCurve.enabled");
    // Set at link time: nothing to paste.
    EXPECT_EQ(enabledA.GetValue(), 0);
    EXPECT_EQ(timer.GetPeriod(), 500);

    Param("gain").SetValue(12);
    Run("copy");
    timer.TickAll();
    EXPECT_EQ(enabledA.GetValue(), 1);
    EXPECT_EQ(enabledB.GetValue(), 0);
    EXPECT_EQ(enabledCurve.GetValue(), 0);
    // No applicative type is a type of its own, not any.
    EXPECT_EQ(Param("pasteNone.enabled").GetValue(), 0);

    // Nothing to paste: the disabled action does not run.
    Run("pasteB");
    EXPECT_TRUE(TakeAlerts().empty());
    // Still the default. Together with the missing alert this shows that the action stopped before
    // trying, since a failed try would have raised the paste error.
    EXPECT_EQ(Param("other").GetValue(), 0);
    Run("pasteA");
    EXPECT_TRUE(TakeAlerts().empty());
    EXPECT_EQ(Param("other").GetValue(), 12);

    // A change made while the enabled param is held leaves its gesture running.
    int ends = 0;
    // Counts finished gestures on the enabled param. The poll during the held gesture adds none
    // (0), the test's own EndCapture makes it 1, the poll after the second copy makes it 2, and a
    // poll without a change leaves it at 2.
    TestSupport::CFunctionCommand countEnds([&ends] { ++ends; });
    enabledA.GetEndCaptureEvent().AddListener(&countEnds);
    // Holds the param as a user's gesture would. The poll may change the value meanwhile but must
    // not end a gesture it did not begin.
    enabledA.BeginCapture();
    OCAPutForeign(kOCAText, "text only");
    timer.TickAll();
    EXPECT_EQ(enabledA.GetValue(), 0);
    EXPECT_TRUE(enabledA.IsCapturing());
    EXPECT_EQ(ends, 0);
    enabledA.EndCapture();
    // Otherwise each poll after a change is a gesture of its own.
    Run("copy");
    timer.TickAll();
    EXPECT_EQ(enabledA.GetValue(), 1);
    EXPECT_EQ(ends, 2);
    // Without a change the poll leaves the param alone.
    timer.TickAll();
    EXPECT_EQ(ends, 2);
    // The command is a local, while the param lives on in the model until TearDown, so it has to
    // be unregistered here.
    enabledA.GetEndCaptureEvent().RemoveAllListeners(&countEnds);
}

// The enabled param is named after the action's id. Without an id there is no such param to keep
// up to date, so the action has no reason to poll, yet it must still paste when run.
TEST_F(ObjectClipboardActions, APasteActionWithoutIdNeverPollsAndStillRuns)
{
    OCAGUIActions::CPasteObjectActionFactory factory;
    Vantry::Containers::CNamedAttributes attributes;
    attributes.SetValue("object_id", "other");
    attributes.SetValue("applicative_type", "skinA");
    std::unique_ptr<Vantry::AppEngine::ICustomAction> pAction(factory.Create(attributes));
    // Building after the action was created is fine, because the action looks up its objects only
    // when it is linked.
    ASSERT_TRUE(Build(kOCAValues, false));
    // Passes look-ups on to the real model and notes which ids were asked for. The thread invoker
    // is null, so linking must work without one.
    struct SOCAConnect : Vantry::AppEngine::IAppModelConnect
    {
        explicit SOCAConnect(Vantry::AppEngine::CSkinModel& skin) : model(skin) {}
        IDynamicObject* FindObject(const char* pId) override
        {
            // Noted before the look-up, so an id that isn't found would show up too.
            asked.emplace_back(pId);
            return model.GetObjects().Find(pId);
        }
        Vantry::System::IThreadInvoker* GetThreadInvoker() override { return nullptr; }
        Vantry::System::ITimerProvider* GetRefreshTimer() override { return model.GetRefreshTimer(); }
        Vantry::AppEngine::CSkinModel& model;
        std::vector<std::string> asked;
    } connect(model);
    // Empties the timer's log, so that what is read after Link comes from Link alone.
    timer.TakeLog();
    EXPECT_TRUE(pAction->Link(connect));
    // The target is looked up before "alive", and no enabled param is asked for.
    EXPECT_EQ(connect.asked, (std::vector<std::string>{"other", "alive"}));
    EXPECT_EQ(timer.TakeLog(), "");
    // With no poll there is no disabled state, so running against an empty clipboard gets as far
    // as the error alert. A disabled action with an id stays silent instead.
    pAction->Execute();
    EXPECT_EQ(TakeAlerts(), std::vector<std::string>{"Paste Error / Could not paste data from clipboard."});
    pAction->Unlink();
    // Running an unlinked action must not reach into the model. It fails like an empty paste and
    // raises one more alert, counted from zero because the previous ones were taken.
    pAction->Execute();
    EXPECT_EQ(TakeAlerts().size(), 1u);
}

// Whether the object can be provided is decided before the clipboard is emptied. In the other
// order, a failed copy would cost the user what was there. A curve has neither a text nor a file
// path form, and an unlinked action has no object at all.
TEST_F(ObjectClipboardActions, CopyLeavesTheClipboardAloneWhenItCannotProvide)
{
    BuildActions(R"X(<ACTION type="CopyObject" id="curveText" object_id="curve" applicative_type="system::text"/>
                     <ACTION type="CopyObject" id="curveFile" object_id="curve" applicative_type="system::filepath"/>
                     <ACTION type="CopyObject" id="nameFile" object_id="name" applicative_type="system::filepath"/>)X");
    OCAGUIActions::CCopyObjectActionFactory factory;
    // The unlinked action reports here and the model's actions to the skin's logs. TakeErrors
    // reads both, so the loop can treat the three cases alike.
    factory.SetMessageLog(&actionLog);
    Vantry::Containers::CNamedAttributes attributes;
    attributes.SetValue("object_id", "nothing");
    attributes.SetValue("applicative_type", "skinA");
    std::unique_ptr<Vantry::AppEngine::ICustomAction> pUnlinked(factory.Create(attributes));
    for (const char* pId : {"(unlinked)", "curveText", "curveFile"})
    {
        // Put back for each case, so that a loss in one round can't hide or cause a failure in the
        // next.
        OCAPutForeign(kOCAText, "the user's text");
        if (pUnlinked && std::string(pId) == "(unlinked)")
            pUnlinked->Execute();
        else
            Run(pId);
        EXPECT_EQ(OCAClipboardText(kOCAText), "the user's text") << pId;
        EXPECT_EQ(TakeErrors().size(), 1u) << pId;
    }
    // One that can provide still empties the clipboard first.
    String("name").SetValue("/tmp/some file.xml");
    Run("nameFile");
    EXPECT_EQ(OCAClipboardText(kOCAText), "(none)");
    // The path contains a space, which a file URL has to escape, so the check asks whether the
    // type is there and doesn't compare it with the plain path.
    EXPECT_NE(OCAClipboardText(kOCAFileURL), "(none)");
    EXPECT_TRUE(TakeErrors().empty());
}

namespace {

// An object whose value writer and reader note the serialization context they see.
class COCAContextProbe : public Vantry::Runtime::CDynamicObject,
                         public Vantry::Serialization::IValueSerialize,
                         public Vantry::Serialization::IValueDeSerialize
{
public:
    // Deriving from the interfaces is not enough: a dynamic object is queried for what has been
    // added to it, so both are registered by hand.
    COCAContextProbe()
    {
        AddInterfaceOf<Vantry::Serialization::IValueSerialize>(this, 0);
        AddInterfaceOf<Vantry::Serialization::IValueDeSerialize>(this, 0);
    }
    bool Serialize(Vantry::Serialization::IWriteDataHolder& holder) const override
    {
        // The holder has no stream yet. Handing it the nested writer makes it open one, and the
        // writer then reads the context from that stream.
        return holder.WriteObject(m_Writer);
    }
    bool DeSerialize(Vantry::Serialization::IReadDataHolder& holder) override
    {
        // When reading, the context is taken from the holder itself. The content is not looked at,
        // and returning true counts as a successful read.
        seen.push_back(ContextOf(holder.GetContext()));
        return true;
    }

    static std::string ContextOf(const Vantry::Containers::IConstNamedAttributes* pContext)
    {
        // A missing context and a context without the attribute give the same "(none)", as neither
        // tells the value anything.
        const char* pValue = pContext ? pContext->GetValue("ApplicativeContext") : nullptr;
        return pValue ? pValue : "(none)";
    }

    // Mutable because Serialize is const and still has to take its note.
    mutable std::vector<std::string> seen;

private:
    struct SWriter : Vantry::Serialization::ISerialize
    {
        // Keeps a reference to the probe that contains it, so the writer is valid exactly as long
        // as its owner.
        explicit SWriter(const COCAContextProbe& probe) : owner(probe) {}
        bool Serialize(Vantry::Serialization::IWriteDataStream& stream) const override
        {
            owner.seen.push_back(ContextOf(stream.GetContext()));
            return stream.WriteString("x", "1");
        }
        const COCAContextProbe& owner;
    } m_Writer{*this};
};

} // namespace

// Runs once with a context and once with an empty one. The empty context must reach the value as
// no attribute, not as an attribute with an empty text, so "" is expected to read as "(none)".
TEST_F(ObjectClipboardActions, TheContextReachesTheValueAsApplicativeContext)
{
    for (const char* pContext : {"presetA", ""})
    {
        NSPasteboardTestResetAll();
        COCAContextProbe source, target;
        Vantry::AppEngine::CObjectDataProvider provider(pContext, "skinA");
        OCAGUIActions::CObjectDataReceiver receiver(pContext, "skinA");
        provider.SetSource(&source);
        receiver.SetTarget(&target);
        Vantry::System::IClipboard& clipboard = Vantry::System::GetGeneralClipboard();
        // A null format stands for the provider's own one. Any other name is refused, and since
        // the source ends up with a single entry, the refused request didn't serialize it either.
        ASSERT_TRUE(provider.ProvideData(clipboard, nullptr));
        EXPECT_FALSE(provider.ProvideData(clipboard, "some.other.format"));
        // Only asks whether the format is there. The target is read once, by Receive, which the
        // single entry in its list confirms.
        EXPECT_TRUE(receiver.CanReceive(clipboard));
        EXPECT_TRUE(receiver.Receive(clipboard));
        const std::string expected = *pContext ? pContext : "(none)";
        EXPECT_EQ(source.seen, std::vector<std::string>{expected});
        EXPECT_EQ(target.seen, std::vector<std::string>{expected});
    }
}

// The file's two type attributes are checked separately, and one mismatch is enough to refuse. A
// file without them is accepted, and so is one with any root name. The "loadAny" action has no
// applicative type, so it takes a "skinB" file that "load" refuses.
TEST_F(ObjectClipboardActions, ObjectFilesLoadOnlyWhereTheirTypesFit)
{
    BuildActions(R"X(<ACTION type="LoadObject" id="load" object_id="other" applicative_type="skinA"
                             file_path_string_id="name"/>
                     <ACTION type="LoadObject" id="loadAny" object_id="other" file_path_string_id="name"/>)X");
    Param("gain").SetValue(9);
    IDynamicObject* pGain = Object("gain");
    const std::string path = folder.MakeFile("object.xml", "");
    struct SCase
    {
        const char* pAction;
        const char* pApplicativeType;
        const char* pDataType;
        const char* pRoot;
        bool loads;
    } cases[] = {
        {"load", "skinA", "IConstCaptureParam", "Export", true},
        {"load", nullptr, nullptr, "Anything", true},
        {"loadAny", "skinB", "IConstCaptureParam", "Export", true},
        {"load", "skinA", "IConstCaptureCurve", "Export", false},
        {"load", "skinB", "IConstCaptureParam", "Export", false},
    };
    // The action reads its path from this string when it runs, so setting it after the build is
    // enough.
    String("name").SetValue(path.c_str());
    for (const SCase& c : cases)
    {
        const std::string what = std::string(c.pAction) + " " + (c.pApplicativeType ? c.pApplicativeType : "-") +
                                 " " + (c.pDataType ? c.pDataType : "-");
        // A starting value that differs from the 9 in the file: afterwards 9 means loaded and -1
        // means refused. It is set before the watch exists, so it doesn't count as a change.
        Param("other").SetValue(-1);
        WriteObjectFile(path, c.pApplicativeType, c.pDataType, pGain, c.pRoot);
        COCAWriteWatch watch(Param("other"), &Param("alive"));
        Run(c.pAction);
        EXPECT_EQ(Param("other").GetValue(), c.loads ? 9 : -1) << what;
        EXPECT_EQ(TakeAlerts(), c.loads ? std::vector<std::string>{}
                                        : std::vector<std::string>{"Load File Error / Could not load data from file."})
            << what;
        // A refused file leaves the target untouched: no gesture either.
        EXPECT_EQ(watch.seen.begins, c.loads ? 1 : 0) << what;
        EXPECT_EQ(watch.seen.ends, watch.seen.begins) << what;
        EXPECT_EQ(watch.seen.alive, c.loads ? std::vector<double>{0} : std::vector<double>{}) << what;
        EXPECT_EQ(Param("alive").GetValue(), 1) << what;
    }
    // Missing and not XML.
    for (const std::string& bad : {folder / "missing.xml", folder.MakeFile("bad.xml", "not <xml")})
    {
        String("name").SetValue(bad.c_str());
        // Both files fail before anything is written. The target still holds -1, because the last
        // case of the table was refused as well.
        Run("load");
        EXPECT_EQ(TakeAlerts().size(), 1u) << bad;
        EXPECT_EQ(Param("other").GetValue(), -1);
    }
}

// Both folders contain an x.xml with a different value, 4 in A and 8 in B, so the loaded value
// tells which folder was tried first. The empty entry between the folders is skipped, which makes
// B index 1. "sub/../x.xml" is reduced to "x.xml", so no folder "sub" has to exist.
TEST_F(ObjectClipboardActions, RelativePathsTryThePreferredRootFolderFirst)
{
    const std::string rootA = folder.MakeFolder("A"), rootB = folder.MakeFolder("B");
    BuildActions(R"X(<ACTION type="LoadObject" id="load" object_id="other" file_path="sub/../x.xml"
                             root_path=")X" + rootA + ";;" + rootB + R"X(" root_path_index_param_id="index"/>)X");
    for (auto [root, value] : {std::pair{rootA, 4.0}, std::pair{rootB, 8.0}})
    {
        Param("gain").SetValue(value);
        WriteObjectFile(root + "/x.xml", nullptr, nullptr, Object("gain"));
    }
    // Index 1 gives 8 from B and 0 gives 4 from A. The fractional 1.75 still picks B and is not
    // refused.
    for (auto [index, expected] : {std::pair{1.0, 8.0}, std::pair{0.0, 4.0}, std::pair{1.75, 8.0}})
    {
        Param("index").SetValue(index);
        // Neither file holds 0, so a load that did nothing can't pass for the previous round's
        // result.
        Param("other").SetValue(0);
        Run("load");
        EXPECT_EQ(Param("other").GetValue(), expected) << index;
    }
    EXPECT_TRUE(TakeAlerts().empty());

    OCAGUIActions::CLoadObjectActionFactory factory;
    Vantry::Containers::CNamedAttributes attributes;
    attributes.SetValue("root_path", "/A;;/B/;");
    attributes.SetValue("file_path", "a//b/./c.xml");
    // Creates the concrete action, whose parsed settings can be read back without linking or
    // running it. From "/A;;/B/;" the empty entries and the trailing slash are dropped, leaving
    // "/A" and "/B"; "a//b/./c.xml" loses its doubled slash and its "." step.
    std::unique_ptr<OCAGUIActions::CLoadObjectAction> pAction(factory.CreateLoadObjectAction(attributes));
    ASSERT_EQ(pAction->GetRootFolders().GetCount(), 2);
    EXPECT_STREQ(pAction->GetRootFolders()[0].GetString(), "/A");
    EXPECT_STREQ(pAction->GetRootFolders()[1].GetString(), "/B");
    EXPECT_STREQ(pAction->GetFilePath(), "a/b/c.xml");
}

namespace {

// A target that loads files itself.
class COCAFileLoadingObject : public Vantry::Runtime::CDynamicObject, public Vantry::DataModel::IFileLoader
{
public:
    // The loader finds this ability by querying the object, so the interface has to be added to
    // it.
    COCAFileLoadingObject() { AddInterfaceOf<Vantry::DataModel::IFileLoader>(this, 0); }
    bool Load(const char* pPath) override
    {
        // Noted whatever the result is, so the list counts the attempts, not the successes.
        loaded.emplace_back(pPath);
        return succeeds;
    }
    bool succeeds = true;
    std::vector<std::string> loaded;
};

} // namespace

// The file is not XML, so the first success can come only from the target's own Load. When that
// reports failure, the whole load fails too. The target is asked once per call, with the unchanged
// path.
TEST_F(ObjectClipboardActions, AnObjectThatLoadsFilesItselfIsNotParsedWhenItsLoadSucceeds)
{
    const std::string path = folder.MakeFile("data.bin", "not xml at all");
    COCAFileLoadingObject target;
    OCAGUIActions::CObjectFileLoader loader("skinA", nullptr);
    loader.SetTarget(&target);
    EXPECT_TRUE(loader.LoadFile(path.c_str()));
    target.succeeds = false;
    EXPECT_FALSE(loader.LoadFile(path.c_str()));
    EXPECT_EQ(target.loaded, (std::vector<std::string>{path, path}));
    loader.Disconnect();
    // Without a target the loader fails right away, and the count of 2 shows that the old target
    // was not called again.
    EXPECT_FALSE(loader.LoadFile(path.c_str()));
    EXPECT_EQ(target.loaded.size(), 2u);
}

namespace {

// Two light widgets side by side in a window: a drag source on the left one, a drop target on
// the right one.
class ObjectDragBetweenWidgets : public ObjectClipboardActions
{
protected:
    void SetUp() override
    {
        ObjectClipboardActions::SetUp();
        NSDraggingTestReset();
        // The screen is set before the window is made, so the window is placed on a screen of
        // known size.
        NSScreenTestSetScreen(1920, 1080, 1);
        window = AppKitTest::NewWindow(CGRectMake(300, 200, 200, 100));
        ObjcTest::Msg(window, "makeKeyAndOrderFront:", nil);
        root.SetSize(Vantry::Core::C2DSize(200, 100));
        // The left widget covers x 0 to 60 and the right one 140 to 200, with a gap of 80 that
        // belongs to neither. The tests choose their mouse positions by these ranges.
        for (auto [pWidget, x] : {std::pair{&left, 0}, std::pair{&right, 140}})
        {
            pWidget->SetPosition(Vantry::Core::C2DPoint(x, 0));
            pWidget->SetSize(Vantry::Core::C2DSize(60, 100));
            root.AddChild(pWidget, false, nullptr);
        }
        adapter = std::make_unique<Vantry::GUI::CLightWidgetAdapter>(&root, false);
        adapter->SetSize(Vantry::Core::C2DSize(200, 100));
        // The native view is created inside the window's content view, so mouse events sent to the
        // window reach the light widgets.
        ASSERT_TRUE(adapter->CreateNativeNSView(static_cast<NSView*>(ObjcTest::Msg<id>(window, "contentView"))));
    }
    void TearDown() override
    {
        // Undoes the set-up from the outside in: the drag first, then the source and target, which
        // the widgets still refer to, then the adapter, which points at the root. The window
        // closes after its view is gone, and the base class clears the model last.
        NSDraggingTestReset();
        left.RemoveDragSource(&source);
        right.RemoveDropTarget(&target);
        adapter.reset();
        root.RemoveAllChildren();
        ObjcTest::Msg(window, "close");
        NSScreenTestResetScreen();
        ObjectClipboardActions::TearDown();
    }
    bool Mouse(NSEventType type, double x)
    {
        // The height is fixed at 50, halfway up the 100 high window, so only x decides which
        // widget is hit.
        return NSEventTestInjectMouse(static_cast<NSWindow*>(window), type, CGPointMake(x, 50), 1, 0);
    }

    id window = nil;
    Vantry::GUI::LightWidgets::CGraphicsLightWidget root{new Vantry::Graphics::C2DEmptyGraphics(true, true), true};
    Vantry::GUI::LightWidgets::CGraphicsLightWidget left{new Vantry::Graphics::C2DEmptyGraphics(true, true), true};
    Vantry::GUI::LightWidgets::CGraphicsLightWidget right{new Vantry::Graphics::C2DEmptyGraphics(true, true), true};
    std::unique_ptr<Vantry::GUI::CLightWidgetAdapter> adapter;
    // The tests add a provider to this source and a receiver to the target below and attach both
    // to the widgets; TearDown detaches them.
    Vantry::GUI::CDragDropSourceBase source;
    Vantry::GUI::CDragDropTargetBase target;
};

} // namespace

// The same provider and receiver as for the clipboard, now joined by a drag. The press at 30 and
// the move to 40 are on the left widget and start the session; 170 lies in the right one, where
// the drop happens.
TEST_F(ObjectDragBetweenWidgets, AModelObjectArrivesOnceInsideOneGesture)
{
    BuildActions("");
    Param("gain").SetValue(-6);
    Vantry::AppEngine::CObjectDataProvider provider("", "skinA");
    OCAGUIActions::CObjectDataReceiver receiver("", "skinA");
    provider.SetSource(Object("gain"));
    receiver.SetTarget(Object("other"));
    // Handed over by the test, because no paste action is there to look it up. Without it the
    // receiver would have no param to put to sleep during the write.
    receiver.SetAliveParam(&Param("alive"));
    ASSERT_TRUE(source.AddDataProvider(&provider));
    ASSERT_TRUE(target.AddDataReceiver(&receiver, 7));
    ASSERT_TRUE(left.AddDragSource(&source));
    ASSERT_TRUE(right.AddDropTarget(&target));

    COCAWriteWatch watch(Param("other"), &Param("alive"));
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDown, 30));
    ASSERT_TRUE(Mouse(NSEventTypeLeftMouseDragged, 40));
    ASSERT_TRUE(NSDraggingTestSessionRunning());
    EXPECT_EQ(NSDraggingTestMoveTo(static_cast<NSWindow*>(window), CGPointMake(170, 50), 0), NSDragOperationMove);
    // The drop repeats the operation that the move over the target had agreed to.
    EXPECT_EQ(NSDraggingTestDrop(), NSDragOperationMove);
    Mouse(NSEventTypeLeftMouseUp, 170);
    EXPECT_EQ(Param("other").GetValue(), -6);
    // One entry means that hovering wrote nothing: the value arrives with the drop, in a single
    // change.
    EXPECT_EQ(watch.seen.alive, std::vector<double>{0});
    EXPECT_EQ(watch.seen.begins, 1);
    EXPECT_EQ(watch.seen.ends, 1);
    EXPECT_EQ(Param("alive").GetValue(), 1);
}

namespace {

// Uses a whole skin in a root widget. The action factories have to come from the skin's own set-up
// here, as the test registers none.
class ObjectActionsInASkin : public SkinRootWidgetTest::CRootWidgetFixture
{
};

} // namespace

TEST_F(ObjectActionsInASkin, TheHandlerRegistersTheThreeActionsAndThePreParseAsksForWhatTheyNeed)
{
    // This fixture doesn't derive from the clipboard one, so the test resets the pasteboard
    // itself, at its start and its end.
    NSPasteboardTestResetAll();
    const std::string skin = Write(SkinRootWidgetTest::RootSkin(R"X(<MODEL><PARAM id="gain" max="10"/>
        <ACTION type="CopyObject" id="copy" object_id="gain" applicative_type="skinA"/>
        <ACTION type="PasteObject" id="paste" object_id="gain" applicative_type="skinA"/>
        <ACTION type="LoadObject" id="load" object_id="gain"/></MODEL>)X"));
    Vantry::AppEngine::CSkinUIFactory& factory = Widget().GetFactory();
    ASSERT_TRUE(factory.PreParseSkinFile(skin.c_str()));
    for (const char* pId : {"copy", "paste", "load"})
        Model().GetReferencedIds().AddId(pId);
    const bool loaded = factory.LoadSkinFile(skin.c_str(), nullptr);
    // Collected before the assertion, so that a failed load can show its first error.
    const Texts errors = Messages(Vantry::Core::IMessageLog::kError);
    ASSERT_TRUE(loaded) << (errors.empty() ? "" : errors.front());
    for (const char* pId : {"copy", "paste", "load"})
        EXPECT_NE(Vantry::AppEngine::FindActionById(Model().GetObjects(), pId, false), nullptr) << pId;
    // "alive" and the paste action's enabled param were created for it; nothing to paste yet.
    ASSERT_NE(Param("alive"), nullptr);
    // Asserted before use, because in this fixture Param returns a pointer that may be null.
    ASSERT_NE(Param("paste.enabled"), nullptr);
    EXPECT_EQ(Param("paste.enabled")->GetValue(), 0);
    factory.ResetHandlerState();
    Widget().UnloadSkin();
    NSPasteboardTestResetAll();
}

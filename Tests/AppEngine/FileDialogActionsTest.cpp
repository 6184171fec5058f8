// The file dialog actions and the open actions, made by their factories for ACTION elements of
// a model document, with the panels answered by the scripted responder and the system's open
// tool replaced by a script that records its arguments.

#include "ModelElementsTestSupport.h"
#include "SkinUIHandlerTestSupport.h"
#include "Support/AppKitTestSupport.h"
#include "Support/FileSizeLimit.h"

#include "Vantry/AppEngine/GUIActions/CLaunchFileDialogAction.h"
#include "Vantry/AppEngine/GUIActions/CLaunchObjectLoadDialogAction.h"
#include "Vantry/AppEngine/GUIActions/COpenURLAction.h"
#include "Vantry/AppEngine/GUIActions/CSaveObjectAction.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/Math/CConstantFunction.h"

#include <AppKit/AppKitTestHooks.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using FileActionsTexts = std::vector<std::string>;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::ICaptureString;

// Each test passes XML to BuildActions, scripts the panel's answer, executes an action by id with
// Run, and then checks three things: the model's objects, the panel records from LastPanel, and
// the tool runs from TakeOpened. The scripted answer has to be in place before Run, because the
// panel is answered while the action executes. Panel records and the log pile up within a test
// unless they are reset, whereas TakeOpened empties its record at each call. WatchGestures adds a
// further trace, the begin, end and change events of a parameter, collected in gestures.
class FileDialogActionsTest : public TestSupport::CModelElementsTest
{
protected:
    // The script's printf repeats its format for each argument and the echo ends the run with a
    // newline, so arguments -a and TextEdit give the line "[-a][TextEdit]". The record path stands
    // between single quotes in the script, so it must not contain one itself.
    FileDialogActionsTest()
        : m_Record(folder / "opened"),
          m_Tool("VANTRY_OPEN_TOOL",
                 folder.MakeScript("open-tool", "printf '[%s]' \"$@\" >> '" + m_Record + "'\necho >> '" + m_Record +
                                                    "'\n")
                     .c_str())
    {
        // Panel records are global to the process, so whatever an earlier test left would
        // otherwise show up in this one.
        AppKitTestResetModal();
    }
    ~FileDialogActionsTest() override
    {
        // The listeners registered with the model's parameters are members of this class and are
        // destroyed before the base class's model. Clearing the model here, while they still
        // exist, leaves no parameter pointing at a dead listener.
        model.Clear();
        AppKitTestResetModal();
    }

    // Builds the document with every id referenced and the actions' factories registered.
    bool BuildActions(const std::string& body)
    {
        namespace GUIActions = Vantry::AppEngine::GUIActions;
        // The callback registers the factories on the model factory; each name given here is what
        // a type attribute in the test's XML must spell to get that action.
        return Build(body, false, [](Vantry::AppEngine::CSkinModelFactory& factory) {
            factory.RegisterCustomActionFactory("DisplayFileOpenDialog",
                                                new GUIActions::CLaunchFileOpenDialogActionFactory, true);
            factory.RegisterCustomActionFactory("OpenUrl", new GUIActions::COpenURLActionFactory, true);
            factory.RegisterCustomActionFactory("OpenDirectory", new GUIActions::COpenDirectoryActionFactory, true);
            factory.RegisterCustomActionFactory("SaveObject", new GUIActions::CSaveObjectActionFactory, true);
            factory.RegisterCustomActionFactory("DisplayObjectSaveDialog",
                                                new GUIActions::CLaunchObjectSaveDialogActionFactory, true);
            factory.RegisterCustomActionFactory("DisplayObjectLoadDialog",
                                                new GUIActions::CLaunchObjectLoadDialogActionFactory, true);
        });
    }
    // A fatal assertion needs a function returning void, and it leaves just this function: after
    // an unknown id the calling test goes on with its next statement.
    void Run(const char* pId)
    {
        auto* pAction = Vantry::Runtime::QueryInterfaceAs<Vantry::DataModel::Objects::IConstAction>(
            model.GetObjects().Find(pId));
        ASSERT_NE(pAction, nullptr) << pId;
        pAction->Execute();
    }
    ICaptureString& String(const char* pId)
    {
        // The id must name a string object of the current model. The reference belongs to the
        // model, so it must not be kept past Clear.
        return *Vantry::Runtime::QueryInterfaceAs<ICaptureString>(model.GetObjects().Find(pId));
    }
    ICaptureParam& Param(const char* pId)
    {
        return *Vantry::Runtime::QueryInterfaceAs<ICaptureParam>(model.GetObjects().Find(pId));
    }
    // Notes "<id> <value>" at the end of each gesture on the param, and writes outside one.
    void WatchGestures(const char* pId)
    {
        // Values are noted as integers, cut towards zero, so 1.0 becomes "result 1" and -1.0
        // becomes "root -1". The end listener keeps a reference to the parameter and reads the
        // value when the gesture closes, after the write.
        ICaptureParam& param = Param(pId);
        auto& begin = m_Listeners.emplace_back([this] { m_Open = true; });
        auto& end = m_Listeners.emplace_back([this, id = std::string(pId), &param] {
            m_Open = false;
            gestures.push_back(id + " " + std::to_string(static_cast<int>(param.GetValue())));
        });
        // One m_Open flag serves all watched parameters, so the notes are meaningful as long as
        // gestures on different parameters follow one another and do not overlap.
        auto& change = m_Listeners.emplace_back([this, id = std::string(pId)] {
            if (!m_Open)
                gestures.push_back(id + " changed outside a gesture");
        });
        // The events receive addresses of elements of m_Listeners, which must therefore stay where
        // they are while the model can still fire.
        param.GetBeginCaptureEvent().AddListener(&begin);
        param.GetEndCaptureEvent().AddListener(&end);
        param.GetValueChangedEvent().AddListener(&change);
    }
    // Returns a copy because the list is local. Alerts are recorded along with panels, so after a
    // failed load the last record is the error box. With no record at all, a default one comes
    // back.
    static AppKitModalRecord LastPanel()
    {
        const std::vector<AppKitModalRecord> records = AppKitTestModalRecords();
        return records.empty() ? AppKitModalRecord{} : records.back();
    }
    // The argument lists the open tool was run with since the last call, one text per run.
    FileActionsTexts TakeOpened()
    {
        // If the tool has not run, the file does not exist, the loop reads nothing and the result
        // is empty. The inner block closes the stream before the file is removed. Nothing waits
        // for the tool here, so its run must be over when the action returns.
        FileActionsTexts opened;
        {
            std::ifstream file(m_Record);
            for (std::string line; std::getline(file, line);)
                opened.push_back(line);
        }
        std::remove(m_Record.c_str());
        return opened;
    }

    FileActionsTexts gestures;
    AppKitTest::Pool m_Pool;

private:
    // Has to be declared before m_Tool: members are initialised in declaration order, and the
    // script text built for m_Tool contains this path.
    std::string m_Record;
    FileSystemTest::CScopedEnvironment m_Tool;
    // A deque, since emplace_back at its end leaves references to existing elements valid. A
    // vector could move them when it grows and break the addresses held by the events.
    std::deque<TestSupport::CFunctionCommand> m_Listeners;
    // True between a begin and an end event; a value change seen while it is false is noted as
    // made outside a gesture.
    bool m_Open = false;
};

} // namespace

// The initial root index 5 is beyond the two roots, and presets/x.xml exists in neither. B alone
// has a presets folder, so the panel is expected to start there and to suggest x.xml.
TEST_F(FileDialogActionsTest, OpenDialogStartsAtTheFoundFileAndStoresTheChoiceRelativeToItsRoot)
{
    const std::string a = folder.MakeFolder("A");
    const std::string b = folder.MakeFolder("B");
    const std::string chosen = folder.MakeFile("B/presets/y.xml");
    const std::string outside = folder.MakeFile("C/name.txt");
    // The root parameter's minimum is -1 so that it can hold the value stored for a file outside
    // the roots.
    ASSERT_TRUE(BuildActions(R"X(<STRING id="file" default="presets/x.xml"/><STRING id="name"/>
                     <PARAM id="root" min="-1" max="9" default="5"/><PARAM id="result" max="1"/>
                     <ACTION id="open" type="DisplayFileOpenDialog" file_path_string_id="file" root_path=")X" +
                 a + ";" + b + R"X(" root_path_index_param_id="root" file_name_string_id="name"
                     result_param_id="result" title="Load" file_types="*.xml;*.txt"/>)X"));
    WatchGestures("root");
    WatchGestures("result");

    AppKitTestScriptPanelPath(chosen);
    Run("open");
    EXPECT_EQ(LastPanel().directory, b + "/presets/");
    EXPECT_EQ(LastPanel().file, "x.xml");
    EXPECT_EQ(LastPanel().messageText, "Load");
    // The patterns "*.xml;*.txt" reach the panel as bare extensions, split at the semicolon.
    EXPECT_EQ(LastPanel().allowedTypes, (FileActionsTexts{"xml", "txt"}));
    EXPECT_TRUE(LastPanel().openPanel);
    // The chosen B/presets/y.xml is split into root index 1, counted from zero, and the path below
    // that root. The name string gets the file name without folder and extension.
    EXPECT_STREQ(String("file").GetValue(), "presets/y.xml");
    EXPECT_STREQ(String("name").GetValue(), "y");
    EXPECT_EQ(gestures, (FileActionsTexts{"root 1", "result 1"}));

    // Outside every root: the absolute path and -1.
    gestures.clear();
    AppKitTestScriptPanelPath(outside);
    Run("open");
    // The second run starts from what the first one stored: root 1 and presets/y.xml lead back to
    // B/presets with y.xml suggested.
    EXPECT_EQ(LastPanel().directory, b + "/presets/");
    EXPECT_EQ(LastPanel().file, "y.xml");
    EXPECT_EQ(String("file").GetValue(), outside);
    EXPECT_STREQ(String("name").GetValue(), "name");
    EXPECT_EQ(gestures, (FileActionsTexts{"root -1", "result 1"}));

    // A cancel writes only the result.
    gestures.clear();
    AppKitTestScriptPanelCancel();
    Run("open");
    EXPECT_EQ(String("file").GetValue(), outside);
    // There is no "root" entry, so a cancelled dialog does not even open a gesture on the root
    // index.
    EXPECT_EQ(gestures, (FileActionsTexts{"result 0"}));
}

TEST_F(FileDialogActionsTest, WhereTheDialogOpensWhenTheFileIsNotFound)
{
    // The list holds an empty entry between the two semicolons and a trailing slash on the last
    // root, to exercise the splitting of root_path.
    const std::string roots = folder.MakeFolder("R1") + ";;" + folder.MakeFolder("R2") + "/";
    const std::string missing = folder / "made/by/the/action";
    // The default path ends in "/../action", which leads back to the same folder, so the panel
    // directory matches only if the path is normalised before use.
    ASSERT_TRUE(BuildActions(R"X(<STRING id="file" default="gone/x.xml"/><STRING id="empty"/>
        <ACTION id="default" type="DisplayFileOpenDialog" file_path_string_id="file" default_path=")X" + missing +
                 R"X(/../action"/>
        <ACTION id="roots" type="DisplayFileOpenDialog" file_path_string_id="empty" root_path=")X" + roots + R"X("/>
        <ACTION id="nostring" type="DisplayFileOpenDialog" default_path=")X" + missing + R"X(" file_types="*"/>)X"));

    // The open form never suggests a name; a missing default folder is created with its parents.
    AppKitTestScriptPanelCancel();
    Run("default");
    EXPECT_EQ(LastPanel().directory, missing);
    // The string holds gone/x.xml, yet x.xml is not offered, as this file was not found and
    // neither was its folder.
    EXPECT_EQ(LastPanel().file, "");
    EXPECT_TRUE(LastPanel().allTypes);
    struct stat entry = {};
    EXPECT_EQ(stat(missing.c_str(), &entry), 0);

    // Without a default folder the first root (empty entries dropped, trailing '/' removed).
    AppKitTestScriptPanelCancel();
    Run("roots");
    EXPECT_EQ(LastPanel().directory, folder / "R1");

    // Without the path string the default folder plays no part.
    AppKitTestScriptPanelCancel();
    Run("nostring");
    EXPECT_EQ(LastPanel().directory, "");
    EXPECT_EQ(LastPanel().file, "");
}

TEST_F(FileDialogActionsTest, UnresolvedIdsAreReportedAndTheDialogStillRuns)
{
    // A bad link makes the build return false, but the model and the action exist all the same.
    // The messages tell an id with no object from an id whose object has the wrong type.
    EXPECT_FALSE(BuildActions(R"X(<PARAM id="p"/><STRING id="s"/><PARAM id="result" max="1"/>
        <ACTION id="open" type="DisplayFileOpenDialog" file_path_string_id="nothing" file_name_string_id="p"
                result_param_id="result" root_path_index_param_id="s"/>)X"));
    EXPECT_EQ(Messages(), (FileActionsTexts{"nothing: Unknown identifier (object does not exist).",
                                            "p: Unknown writable string identifier (wrong object type).",
                                            "s: Unknown writable parameter identifier (wrong object type)."}));
    const std::string chosen = folder.MakeFile("z.txt");
    AppKitTestScriptPanelPath(chosen);
    Run("open");
    // The one link that did resolve still works: the result parameter receives 1 for the accepted
    // panel.
    EXPECT_EQ(Param("result").GetValue(), 1.0);
}

// manual.pdf exists in B alone and is found although A comes first in the list. both.pdf exists in
// both roots, and index 0 selects the copy in A.
TEST_F(FileDialogActionsTest, OpenUrlResolvesAgainstTheRootsAndHandsTheArgumentsOver)
{
    const std::string a = folder.MakeFolder("A");
    const std::string b = folder.MakeFolder("B");
    folder.MakeFile("B/manual.pdf");
    folder.MakeFile("B/both.pdf");
    folder.MakeFile("A/both.pdf");
    ASSERT_TRUE(BuildActions(R"X(<PARAM id="root" min="-1" max="9" default="0"/><STRING id="u" default="first.txt"/>
        <ACTION id="app" type="OpenUrl" application="TextEdit"/>
        <ACTION id="manual" type="OpenUrl" url="manual.pdf" root_path=")X" + a + ";" + b + R"X("/>
        <ACTION id="both" type="OpenUrl" url="both.pdf" root_path=")X" + a + ";" + b +
                 R"X(" root_path_index_param_id="root"/>
        <ACTION id="reveal" type="OpenUrl" url="manual.pdf" application="Finder" root_path=")X" + b + R"X("/>
        <ACTION id="web" type="OpenUrl" url="https://example.org/a/../b?x=1&amp;y=$HOME"/>
        <ACTION id="string" type="OpenUrl" url="attribute.txt" url_string_id="u" root_path=")X" + b + R"X("/>
        <ACTION id="none" type="OpenUrl"/>)X"));
    // Six actions run but five lines are expected, because the action with neither address nor
    // application does not start the tool.
    for (const char* pId : {"app", "manual", "both", "reveal", "web", "none"})
        Run(pId);
    // Finder as the application turns into -R, which reveals the file, while another application
    // is passed with -a. The web address arrives unchanged: "/../" is not folded, $HOME is not
    // expanded by a shell, and only the XML entity has become a plain ampersand.
    EXPECT_EQ(TakeOpened(), (FileActionsTexts{"[-a][TextEdit]", "[" + b + "/manual.pdf]", "[" + a + "/both.pdf]",
                                              "[-R][" + b + "/manual.pdf]",
                                              "[https://example.org/a/../b?x=1&y=$HOME]"}));

    // The string's value is used, and kept once the string is gone.
    folder.MakeFile("B/first.txt");
    folder.MakeFile("B/second.txt");
    // The action has both a url attribute and a string id; the string wins, so attribute.txt does
    // not appear in the expected runs.
    Run("string");
    String("u").SetValue("second.txt");
    Run("string");
    // After disconnecting, the action can no longer read the string, so the third run depends on
    // the last value it received, second.txt.
    model.DisconnectAll();
    Run("string");
    EXPECT_EQ(TakeOpened(), (FileActionsTexts{"[" + b + "/first.txt]", "[" + b + "/second.txt]",
                                              "[" + b + "/second.txt]"}));
}

// Address and application both come from strings here, and such values are held to stricter rules
// than attributes: an application given alone is refused, whereas the previous test starts
// TextEdit that way from an attribute.
TEST_F(FileDialogActionsTest, OpenUrlOpensOnlyHarmlessValuesOfModelStrings)
{
    const std::string text = folder.MakeFile("notes.txt");
    const std::string program = folder.MakeScript("tool.sh", "exit 0\n");
    const std::string bundle = folder.MakeFolder("Some.app");
    const std::string plain = folder.MakeFolder("Plain");
    ASSERT_TRUE(BuildActions(R"X(<STRING id="u"/><STRING id="app"/>
        <ACTION id="open" type="OpenUrl" url_string_id="u" application_string_id="app"/>)X"));
    // The upper-case HTTP row shows that the scheme is compared without regard to case. A text
    // file with xterm is still opened, but without the application. The script, the .app folder,
    // the file: address, the leading dash and the missing file are all refused.
    struct Case
    {
        std::string url;
        std::string application;
        FileActionsTexts opened; // empty: refused with a warning
    } cases[] = {
        {"https://example.org/manual", "", {"[https://example.org/manual]"}},
        {"HTTP://example.org", "", {"[HTTP://example.org]"}},
        {"mailto:someone@example.org", "", {"[mailto:someone@example.org]"}},
        {text, "", {"[" + text + "]"}},
        {plain, "", {"[" + plain + "]"}},
        {text, "Finder", {"[-R][" + text + "]"}},
        {text, "xterm", {"[" + text + "]"}},
        {program, "", {}},
        {bundle, "", {}},
        {"file:///bin/sh", "", {}},
        {"-x", "", {}},
        {folder / "missing.txt", "", {}},
        {"javascript:alert(1)", "", {}},
        {"", "xterm", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url + " with " + c.application);
        // Warnings are counted per row, so those of the row before have to go first.
        log.Clear();
        String("u").SetValue(c.url.c_str());
        String("app").SetValue(c.application.c_str());
        Run("open");
        EXPECT_EQ(TakeOpened(), c.opened);
        // A warning is due for a refusal and also when xterm is dropped from an otherwise accepted
        // file. That second case brings no alert, as the file does open.
        const bool warned = c.opened.empty() || c.application == "xterm";
        EXPECT_EQ(Messages(Vantry::Core::IMessageLog::kWarning).size(), warned ? 1u : 0u)
            << ::testing::PrintToString(Messages(Vantry::Core::IMessageLog::kWarning));
        // The user sees each refusal once, with what was not opened.
        const std::vector<AppKitModalRecord> alerts = AppKitTestModalRecords();
        // The records are copied first and then reset, ahead of the assertions, so the next row
        // starts with an empty list.
        AppKitTestResetModal();
        ASSERT_EQ(alerts.size(), c.opened.empty() ? 1u : 0u);
        if (!alerts.empty())
        {
            EXPECT_EQ(alerts[0].messageText, "Not opened");
            // With an empty address the alert names the application instead, as in the last row,
            // where it quotes "xterm".
            const std::string named = c.url.empty() ? c.application : c.url;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test; the reason that follows the blank line is left open and printed if the test
            // fails.
            EXPECT_EQ(alerts[0].informativeText.rfind("\"" + named + "\"\n\n", 0), 0u) << alerts[0].informativeText;
            EXPECT_EQ(alerts[0].style, NSAlertStyleWarning);
        }
    }
}

TEST_F(FileDialogActionsTest, ALinkTheSystemCannotOpenIsShownNotOpened)
{
    // Overrides the fixture's recording tool for the length of this test. The exit status 1 is
    // what the actions have to notice, and since this script records nothing, the alert is the
    // evidence.
    const FileSystemTest::CScopedEnvironment failing("VANTRY_OPEN_TOOL",
                                                     folder.MakeScript("failing-tool", "exit 1\n").c_str());
    const std::string plain = folder.MakeFolder("Plain");
    ASSERT_TRUE(BuildActions(R"X(<ACTION id="web" type="OpenUrl" url="https://example.org/x"/>
        <ACTION id="folder" type="OpenDirectory" url=")X" + plain + R"X("/>)X"));
    for (const auto& [pId, target] : {std::pair<const char*, std::string>{"web", "https://example.org/x"},
                                      std::pair<const char*, std::string>{"folder", plain}})
    {
        SCOPED_TRACE(pId);
        Run(pId);
        const std::vector<AppKitModalRecord> alerts = AppKitTestModalRecords();
        // Reset within the loop, or the second action would find the first one's alert still
        // listed and the count would be 2.
        AppKitTestResetModal();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].messageText, "Not opened");
        EXPECT_EQ(alerts[0].informativeText, "\"" + target + "\"\n\nThe system could not open it.");
    }
}

// A path to a file opens the folder that holds it, and a path to a folder opens that folder with
// its trailing slash removed.
TEST_F(FileDialogActionsTest, OpenDirectoryShowsFolders)
{
    const std::string root = folder.MakeFolder("Root");
    folder.MakeFile("Root/Presets/a.preset");
    ASSERT_TRUE(BuildActions(R"X(<STRING id="u" default="Presets/a.preset"/>
        <ACTION id="file" type="OpenDirectory" url=")X" + root + R"X(/Presets/a.preset"/>
        <ACTION id="relative" type="OpenDirectory" url_string_id="u" root_path=")X" + root + R"X("/>
        <ACTION id="folder" type="OpenDirectory" url=")X" + root + R"X(/"/>
        <ACTION id="empty" type="OpenDirectory"/>
        <ACTION id="unknown" type="OpenDirectory" url_string_id="missing"/>)X"));
    // Unlike the file dialog's links, an unknown string id here is logged without making the build
    // fail.
    EXPECT_EQ(Messages(), FileActionsTexts{"missing: Unknown identifier (object does not exist)."});
    for (const char* pId : {"file", "relative", "folder", "empty", "unknown"})
        Run(pId);
    // Five actions give three runs: the one without an address and the one whose string was not
    // found do nothing.
    EXPECT_EQ(TakeOpened(), (FileActionsTexts{"[" + root + "/Presets]", "[" + root + "/Presets]", "[" + root + "]"}));
}

namespace {

// A factory that notes its deletion.
class CFileActionsNotedFactory : public Vantry::AppEngine::GUIActions::COpenDirectoryActionFactory
{
public:
    // The flag is held by reference, so it must outlive the factory.
    explicit CFileActionsNotedFactory(bool& deleted) : m_Deleted(deleted) {}
    ~CFileActionsNotedFactory() override { m_Deleted = true; }

private:
    bool& m_Deleted;
};

// Adds nothing to its base; it gives the handler's test a suite name of its own.
class FileDialogActionsHandler : public SkinUIHandlerTest::CHandlerFixture
{
};

} // namespace

TEST_F(FileDialogActionsHandler, TheHandlerRegistersTheBuiltInActions)
{
    for (const char* pName : {"DisplayFileOpenDialog", "DisplayFileSaveDialog", "DisplayFolderSelectDialog",
                              "DisplayMessageBox", "OpenUrl", "OpenDirectory", "DisplayObjectSaveDialog", "SaveObject",
                              "DisplayObjectLoadDialog"})
    {
        bool deleted = false;
        // The names are already taken by the handler's own factories, so registration returns
        // false. The handler takes ownership even then and deletes the refused factory, so a
        // caller must not use or delete it afterwards.
        EXPECT_FALSE(Handler().RegisterGUIActionFactory(pName, new CFileActionsNotedFactory(deleted))) << pName;
        EXPECT_TRUE(deleted) << pName;
    }
}

namespace {

// The root element's attributes and child names of an XML file: "name=value" and "<child>".
FileActionsTexts ObjectFileParts(const std::string& path)
{
    tinyxml2::XMLDocument document;
    // A missing or malformed file yields a single part, which fails the callers' checks for four
    // parts as well as their comparisons with full lists.
    if (document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS)
        return {"(unreadable)"};
    // The root's name comes first, then the attributes in document order, then the children. An
    // exported parameter thus has four parts: Export, applicative_type, data_type and content.
    FileActionsTexts parts{document.RootElement()->Name()};
    for (const tinyxml2::XMLAttribute* pAttribute = document.RootElement()->FirstAttribute(); pAttribute;
         pAttribute = pAttribute->Next())
        parts.push_back(std::string(pAttribute->Name()) + "=" + pAttribute->Value());
    for (const tinyxml2::XMLElement* pChild = document.RootElement()->FirstChildElement(); pChild;
         pChild = pChild->NextSiblingElement())
        parts.push_back(std::string("<") + pChild->Name() + ">");
    return parts;
}

} // namespace

TEST_F(FileDialogActionsTest, SaveObjectWritesTheObjectFileWhereThePathPoints)
{
    const std::string a = folder.MakeFolder("A");
    const std::string b = folder.MakeFolder("B");
    ASSERT_TRUE(BuildActions(R"X(<PARAM id="gain" max="10" default="2.5"/><STRING id="path" default="p.xml"/>
        <PARAM id="root" min="-1" max="9" default="1"/>
        <ACTION id="save" type="SaveObject" object_id="gain" file_path_string_id="path" root_path=")X" + a + ";" +
                             b + R"X(" root_path_index_param_id="root" applicative_type="Gain"/>
        <ACTION id="plain" type="SaveObject" object_id="gain" file_path=")X" + a + R"X(/../A/plain.xml"/>
        <CURVE id="curve"/><PARAM id="held" locked="true" default="0"/>
        <ACTION id="save_curve" type="SaveObject" object_id="curve" file_path=")X" + a + R"X(/curve.xml"/>
        <ACTION id="save_held" type="SaveObject" object_id="held" file_path=")X" + a + R"X(/held.xml"/>)X"));
    // Index 1 selects the second root, so the relative p.xml lands in B.
    Run("save");
    EXPECT_EQ(ObjectFileParts(b + "/p.xml"),
              (FileActionsTexts{"Export", "applicative_type=Gain", "data_type=IConstCaptureParam", "content=2.5"}));
    // Only two roots exist, so 5 is out of range and the file goes to A. Nothing had been written
    // there before, which makes its presence the proof.
    Param("root").SetValue(5);
    Run("save");
    EXPECT_EQ(ObjectFileParts(a + "/p.xml").size(), 4u) << "an index beyond the roots takes the first";
    // An absolute path is used as it stands; the roots and the index, still 5, have no influence.
    String("path").SetValue((folder / "abs.xml").c_str());
    Run("save");
    EXPECT_EQ(ObjectFileParts(folder / "abs.xml").size(), 4u);
    Run("plain");
    // An action without an applicative type writes the attribute with an empty value and does not
    // leave it out.
    EXPECT_EQ(ObjectFileParts(a + "/plain.xml"),
              (FileActionsTexts{"Export", "applicative_type=", "data_type=IConstCaptureParam", "content=2.5"}));
    // A curve's value is a child; metadata come first, as "content.meta".
    Run("save_curve");
    EXPECT_EQ(ObjectFileParts(a + "/curve.xml"),
              (FileActionsTexts{"Export", "applicative_type=", "data_type=IConstCaptureCurve", "<content>"}));
    Run("save_held");
    const FileActionsTexts held = ObjectFileParts(a + "/held.xml");
    ASSERT_FALSE(held.empty());
    // The locked parameter's value is an attribute, so its metadata element is the sole child
    // expected and ends the list.
    EXPECT_EQ(held.back(), "<content.meta>");
}

TEST_F(FileDialogActionsTest, AFailedObjectSaveKeepsThePreviousFileWhole)
{
    const std::string kept = folder.MakeFolder("kept");
    const std::string path = kept + "/object.xml";
    ASSERT_TRUE(BuildActions(R"X(<STRING id="text" default="before"/>
        <ACTION id="save" type="SaveObject" object_id="text" file_path=")X" + path + R"X("/>)X"));
    // Saves a first, good file whose bytes are the reference for the failed attempt below.
    Run("save");
    const auto readAll = [](const std::string& file) {
        std::ifstream stream(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    };
    const std::string before = readAll(path);
    ASSERT_NE(before.find("before"), std::string::npos);

    // A full disk, as a file-size limit in a child process: the save fails half-way.
    String("text").SetValue(std::string(10000, 'x').c_str());
    // The limit applies to a whole process, so it is set in a child and the parent can save again
    // later. Assertion failures in the child would be lost to the parent; the exit status carries
    // the verdict.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const TestSupport::CFileSizeLimit full(4096);
        Run("save");
        const FileActionsTexts expected{"Could not save the object to \"" + path + "\": File too large."};
        // _exit skips destructors and exit handlers, so the child does not tear down the fixture
        // and its folder while the parent still needs them.
        _exit(Messages() == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure is logged with its reason";
    // The file must match byte for byte, so the failed save may not have touched the target at
    // all.
    EXPECT_EQ(readAll(path), before);
    FileActionsTexts entries;
    for (const auto& entry : std::filesystem::directory_iterator(kept))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, FileActionsTexts{"object.xml"}) << "no temporary is left";

    // The parent has no limit, so the same text now replaces the old file, which shows that the
    // failure came from the limit alone.
    Run("save");
    EXPECT_NE(readAll(path).find(std::string(10000, 'x')), std::string::npos);
}

// The result parameter stands for a file really written: a path accepted in the panel is not
// enough.
TEST_F(FileDialogActionsTest, ObjectSaveDialogReportsOnlyWrittenFiles)
{
    const std::string presets = folder / "made/Presets";
    const std::string blocker = folder.MakeFile("blocker");
    ASSERT_TRUE(BuildActions(R"X(<PARAM id="gain" max="10" default="3"/><PARAM id="result" max="1"/>
        <ACTION id="typed" type="DisplayObjectSaveDialog" object_id="gain" file_types="*.preset;*"
                default_path=")X" + presets + R"X(" result_param_id="result" title="Save"/>
        <ACTION id="any" type="DisplayObjectSaveDialog" object_id="gain" default_path=")X" + presets + R"X("
                result_param_id="result"/>
        <ACTION id="silent" type="DisplayObjectSaveDialog" object_id="gain"/>)X"));
    WatchGestures("result");

    AppKitTestScriptPanelPath("mine");
    Run("typed");
    EXPECT_EQ(LastPanel().directory, presets) << "the missing default folder is made";
    // "mine" was typed without an extension and gets .preset from the first entry of file_types.
    EXPECT_EQ(ObjectFileParts(presets + "/mine.preset").size(), 4u);
    EXPECT_EQ(Param("result").GetValue(), 1.0);

    // The default types add no extension.
    AppKitTestScriptPanelPath("plain");
    Run("any");
    EXPECT_EQ(ObjectFileParts(presets + "/plain").size(), 4u);

    AppKitTestScriptPanelCancel();
    Run("any");
    EXPECT_EQ(Param("result").GetValue(), 0.0);

    // A file that cannot be written is no success, and says so.
    AppKitTestScriptPanelPath(blocker + "/x.preset");
    Run("typed");
    EXPECT_EQ(Param("result").GetValue(), 0.0);
    // The log has not been cleared since the build, so this also shows that the two earlier saves
    // and the cancel logged nothing.
    EXPECT_EQ(Messages(), FileActionsTexts{"Could not save the object to \"" + blocker + "/x.preset\": Not a directory."});

    // This action has no result parameter and no default folder, and still has to save to the
    // absolute path chosen.
    AppKitTestScriptPanelPath(folder / "silent.xml");
    Run("silent");
    EXPECT_EQ(ObjectFileParts(folder / "silent.xml").size(), 4u);
    // The result is written without a gesture.
    EXPECT_FALSE(gestures.empty());
    for (const std::string& note : gestures)
        EXPECT_EQ(note, "result changed outside a gesture");
}

TEST_F(FileDialogActionsTest, ObjectLoadDialogReadsBackWhatSaveObjectWrote)
{
    using Vantry::DataModel::Objects::ICaptureCurve;
    const std::string saved = folder / "curve.xml";
    const std::string objects = folder / "made/Objects";
    // The result starts at -1, a value the dialog does not write in this test, so both 0 for a
    // cancel and 1 for a choice are visible changes.
    ASSERT_TRUE(BuildActions(R"X(<CURVE id="curve"/><CURVE id="copy"/><PARAM id="gain" max="10" default="4"/>
        <PARAM id="result" min="-1" max="1" default="-1"/>
        <ACTION id="save" type="SaveObject" object_id="curve" applicative_type="Shape" file_path=")X" + saved +
                             R"X("/>
        <ACTION id="load" type="DisplayObjectLoadDialog" object_id="copy" applicative_type="Shape" title="Open"
                file_types="*.xml" open_bundles="false" default_path=")X" + objects +
                             R"X(" result_param_id="result"/>
        <ACTION id="load_gain" type="DisplayObjectLoadDialog" object_id="gain" result_param_id="result"/>)X"));
    // Samples the curve at 0.5. The saved curve is the constant 3.5, so one point is enough to
    // recognise it.
    auto curveAt = [this](const char* pId) {
        return Vantry::Runtime::QueryInterfaceAs<ICaptureCurve>(model.GetObjects().Find(pId))->GetValue().GetValue(0.5);
    };
    Vantry::Runtime::QueryInterfaceAs<ICaptureCurve>(model.GetObjects().Find("curve"))
        ->SetValue(Vantry::Math::CConstantFunction(3.5));
    const double before = curveAt("copy");
    // If the copy gave 3.5 from the start, the check after loading would prove nothing.
    ASSERT_NE(before, 3.5);
    Run("save");

    AppKitTestScriptPanelCancel();
    Run("load");
    const AppKitModalRecord panel = LastPanel();
    EXPECT_TRUE(panel.openPanel);
    EXPECT_EQ(panel.directory, objects) << "the missing default folder is made";
    EXPECT_EQ(panel.messageText, "Open");
    EXPECT_EQ(panel.allowedTypes, FileActionsTexts{"xml"});
    EXPECT_FALSE(panel.treatsPackagesAsDirectories);
    EXPECT_EQ(Param("result").GetValue(), 0.0);
    EXPECT_EQ(curveAt("copy"), before);

    AppKitTestScriptPanelPath(saved);
    Run("load");
    EXPECT_EQ(Param("result").GetValue(), 1.0);
    EXPECT_EQ(curveAt("copy"), 3.5);
    // Records are in order of appearance, so a load error would have put an alert behind the
    // panel.
    EXPECT_EQ(LastPanel().kind, AppKitModalKind::Panel) << "no error box";

    // A file of another kind is refused by the load with its box; the choice still counts.
    Param("result").SetValue(-1);
    AppKitTestScriptPanelPath(saved);
    Run("load_gain");
    EXPECT_EQ(LastPanel().messageText + " / " + LastPanel().informativeText,
              "Load File Error / Could not load data from file.");
    EXPECT_EQ(Param("gain").GetValue(), 4.0);
    EXPECT_EQ(Param("result").GetValue(), 1.0);
    // The refusal is told to the user in the box and is not logged as well.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(FileDialogActionsTest, ObjectLoadDialogReportsOnlyItsResultParam)
{
    EXPECT_FALSE(BuildActions(R"X(<STRING id="text"/>
        <ACTION id="load" type="DisplayObjectLoadDialog" object_id="missing" result_param_id="text"/>)X"))
        << "the links failed";
    // The missing object_id is not reported when the model is linked; the wrong result parameter
    // is the one message.
    EXPECT_EQ(Messages(), FileActionsTexts{"text: Unknown writable parameter identifier (wrong object type)."});
    // The dialog still shows; reading the chosen file then fails.
    AppKitTestScriptPanelPath(folder.MakeFile("any.xml"));
    Run("load");
    EXPECT_EQ(LastPanel().messageText, "Load File Error");
}

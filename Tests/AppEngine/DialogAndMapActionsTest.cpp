// The message box, folder chooser and file-save actions, answered by the scripted responder,
// and the actions that move through the plane of a stored principal-component analysis.

#include "ModelElementsTestSupport.h"
#include "SkinRootWidgetTestSupport.h"
#include "Support/AppKitTestSupport.h"

#include "Darwin/DarwinTestHooks.h"
#include "Vantry/AppEngine/GUIActions/CLaunchFileDialogAction.h"
#include "Vantry/AppEngine/GUIActions/CLaunchFolderSelectDialogAction.h"
#include "Vantry/AppEngine/GUIActions/CShowMessageBoxAction.h"
#include "Vantry/AppEngine/ModelActions/CPCADataPropertyValue.h"
#include "Vantry/DataModel/Objects/IAction.h"

#include <AppKit/AppKitTestHooks.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using MapActionsTexts = std::vector<std::string>;
using Vantry::AppEngine::ModelActions::CPCADataPropertyValue;
using Vantry::DataModel::Objects::ICaptureCustomProperty;
using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::ICaptureString;

// Base fixture for both groups of tests. A test builds a document, scripts the answer the next
// dialog will get, executes an action by id, and then compares the recorded modal and the model's
// objects with what it expects.
class DialogAndMapActionsTest : public TestSupport::CModelElementsTest
{
protected:
    // The modal records and scripted answers live outside the fixture, so they are reset before
    // and after each test; an answer left unused would otherwise be met by the next test's dialog.
    DialogAndMapActionsTest() { AppKitTestResetModal(); }
    ~DialogAndMapActionsTest() override
    {
        // The model is inherited and would outlive m_Listeners, whose commands are registered with
        // its params by address. Clearing it in the destructor body comes before any member is
        // destroyed.
        model.Clear();
        AppKitTestResetModal();
    }

    bool BuildDialogs(const std::string& body)
    {
        namespace GUIActions = Vantry::AppEngine::GUIActions;
        return Build(body, false, [](Vantry::AppEngine::CSkinModelFactory& factory) {
            // The registered names have to equal the type attributes of the ACTION elements in the
            // test documents, character for character.
            factory.RegisterCustomActionFactory("DisplayMessageBox", new GUIActions::CShowMessageBoxActionFactory,
                                                true);
            factory.RegisterCustomActionFactory("DisplayFolderSelectDialog",
                                                new GUIActions::CLaunchFolderSelectDialogActionFactory, true);
            factory.RegisterCustomActionFactory("DisplayFileSaveDialog",
                                                new GUIActions::CLaunchFileSaveDialogActionFactory, true);
        });
    }
    void Run(const char* pId)
    {
        auto* pAction = Vantry::Runtime::QueryInterfaceAs<Vantry::DataModel::Objects::IConstAction>(
            model.GetObjects().Find(pId));
        // A fatal assertion in a void helper leaves only the helper: with a wrong id the test
        // records the failure and carries on after Run without the action having been executed.
        ASSERT_NE(pAction, nullptr) << pId;
        pAction->Execute();
    }
    // The id must name an object that supports I. An ASSERT macro can't be used in a function that
    // returns a value, so the expectation is there to put the id into the test output.
    template <class I>
    I& Object(const char* pId)
    {
        auto* pObject = Vantry::Runtime::QueryInterfaceAs<I>(model.GetObjects().Find(pId));
        EXPECT_NE(pObject, nullptr) << pId;
        return *pObject;
    }
    static AppKitModalRecord LastModal()
    {
        const std::vector<AppKitModalRecord> records = AppKitTestModalRecords();
        // With no dialog recorded this gives an empty record, so the caller's comparison fails
        // with readable values instead of back() being called on an empty vector.
        return records.empty() ? AppKitModalRecord{} : records.back();
    }
    // Notes "<id> <value>" when a write ends its gesture, "<id> begin" and "<id> end" as asked.
    void Watch(const char* pId, bool notePairs = false)
    {
        ICaptureParam& param = Object<ICaptureParam>(pId);
        // The id is copied into the command because the command runs long after Watch has
        // returned. Without notePairs the begin command still runs but notes nothing.
        auto& begin = m_Listeners.emplace_back([this, id = std::string(pId), notePairs] {
            if (notePairs)
                notes.push_back(id + " begin");
        });
        // The param is captured by reference and read only when the gesture ends, so the note
        // shows the final value. The cast drops the fraction, which suits button indices: a stored
        // -1 becomes "result -1".
        auto& end = m_Listeners.emplace_back([this, id = std::string(pId), &param, notePairs] {
            notes.push_back(id + (notePairs ? " end" : " " + std::to_string(static_cast<int>(param.GetValue()))));
        });
        param.GetBeginCaptureEvent().AddListener(&begin);
        param.GetEndCaptureEvent().AddListener(&end);
    }

    ICaptureParam& Result() { return Object<ICaptureParam>("result"); }

    MapActionsTexts notes;
    AppKitTest::Pool m_Pool;

private:
    // Events hold the addresses of these commands. A deque leaves existing elements in place when
    // one is added at its end, while a vector could move them and leave the events with stale
    // pointers.
    std::deque<TestSupport::CFunctionCommand> m_Listeners;
};

} // namespace

TEST_F(DialogAndMapActionsTest, MessageBoxButtonsResultAndActions)
{
    AddAction("first");
    // Reads the result while the action runs, which makes the order visible: a dialog that stored
    // its button only after running the linked action would leave the previous value in this note.
    AddAction("second", [this] { runs.push_back("result " + std::to_string(int(Result().GetValue()))); });
    // Button numbering ends at the first gap. "gap" has button0, button1 and button3 but no
    // button2, so "Never" is not shown and its unknown action id "nothing" isn't reported either.
    ASSERT_TRUE(BuildDialogs(R"X(<PARAM id="result" min="-1" max="3"/>
        <ACTION id="plain" type="DisplayMessageBox" title="T" message="M" result_param_id="result"
                button0_action_id="first"/>
        <ACTION id="gap" type="DisplayMessageBox" button0="Yes" button1="No" button3="Never" style="Warning"
                button3_action_id="nothing" button1_action_id="second" timeout="0"/>
        <ACTION id="closing" type="DisplayMessageBox" button0="A" button1="B" close_button="button1" timeout="2"
                result_param_id="result" button0_action_id="first" button1_action_id="second"/>
        <ACTION id="lapsing" type="DisplayMessageBox" button0="A" timeout="2" result_param_id="result"
                button0_action_id="first" close_button="button4"/>)X"));
    EXPECT_EQ(Messages(), MapActionsTexts{}) << "button3 is never linked";
    Watch("result");

    Run("plain");
    // No button text is given, so a single OK button appears. It stores result 0 but does not run
    // "first", although button0_action_id names it: "first" is absent from the runs checked at the
    // end.
    EXPECT_EQ(LastModal().buttons, MapActionsTexts{"OK"});
    EXPECT_EQ(LastModal().messageText, "T");
    EXPECT_EQ(LastModal().informativeText, "M");

    // Button indices count from zero, so 1 answers with "No" and runs "second". This action has no
    // result param, so "second" still sees the 0 that "plain" stored.
    AppKitTestScriptAlertButton(1);
    Run("gap");
    EXPECT_EQ(LastModal().buttons, (MapActionsTexts{"Yes", "No"}));
    EXPECT_EQ(LastModal().style, 1) << "an unknown style keeps info";

    // With the driven clock no real time passes. The scripted step runs while the alert is open
    // and advances by 2000, which is the timeout of 2 given in the document, so the dialog closes
    // by itself.
    DarwinDrivenClockScope clock;
    AppKitTestScriptAction(AppKitModalKind::Alert, [] { TestSupport::Advance(2000); });
    Run("closing");
    AppKitTestScriptAction(AppKitModalKind::Alert, [] { TestSupport::Advance(2000); });
    Run("lapsing");
    // "plain" stores 0 and "gap" stores nothing. "closing" lapses onto its close_button, button1,
    // and stores 1. "lapsing" names button4, which it doesn't have, and stores -1.
    EXPECT_EQ(notes, (MapActionsTexts{"result 0", "result 1", "result -1"}));
    // The second pair comes from the timeout of "closing": the close button's action runs just as
    // if it had been clicked, after result became 1. The lapse without a valid close button runs
    // no action.
    EXPECT_EQ(runs, (MapActionsTexts{"second", "result 0", "second", "result 1"}));
}

TEST_F(DialogAndMapActionsTest, FolderChooserAndFileSaveStoreThePathsRelativeToTheRoots)
{
    const std::string a = folder.MakeFolder("A");
    const std::string b = folder.MakeFolder("B");
    const std::string mine = folder.MakeFolder("B/Presets/Mine");
    const std::string other = folder.MakeFolder("B/Other");
    const std::string outside = folder.MakeFolder("C/X");
    // Both roots are passed as one list, A first and B second, so a root index of 0 means A and 1
    // means B. The root param allows -1, its default, for no root.
    ASSERT_TRUE(BuildDialogs(R"X(<STRING id="dir" default="Presets/Mine"/><STRING id="file"/><STRING id="name"/>
        <PARAM id="root" min="-1" max="5" default="-1"/><PARAM id="result" max="1"/>
        <ACTION id="folder" type="DisplayFolderSelectDialog" file_path_string_id="dir" root_path=")X" + a + ";" + b +
                             R"X("/>
        <ACTION id="nostring" type="DisplayFolderSelectDialog"/>
        <ACTION id="save" type="DisplayFileSaveDialog" file_types="*.preset;*" file_path_string_id="file"
                file_name_string_id="name" root_path_index_param_id="root" result_param_id="result"
                default_path=")X" + mine + R"X(" root_path=")X" + a + ";" + b + R"X("/>
        <ACTION id="any" type="DisplayFileSaveDialog" file_path_string_id="file" root_path=")X" + b + R"X("/>)X"));

    AppKitTestScriptPanelPath(other);
    Run("folder");
    // "Presets/Mine" is relative and exists only below B, so the chooser must try the roots in
    // turn to open there.
    EXPECT_EQ(LastModal().directory, mine);
    // The chosen folder B/Other is stored without its root, as "Other". A folder below neither
    // root, like C/X in the next step, is stored with its full path.
    EXPECT_STREQ(Object<ICaptureString>("dir").GetValue(), "Other");
    AppKitTestScriptPanelPath(outside);
    Run("folder");
    EXPECT_EQ(Object<ICaptureString>("dir").GetValue(), outside);
    AppKitTestScriptPanelPath(other);
    Run("nostring");
    EXPECT_TRUE(LastModal().canChooseDirectories);
    // Without file_path_string_id the chooser still opens but has nowhere to store the answer, so
    // "dir" keeps the path from the previous step.
    EXPECT_EQ(Object<ICaptureString>("dir").GetValue(), outside);

    // The save form suggests the name in the default folder; "mine" gets the first type (the
    // panel allows every type here, so that the name reaches the dialog).
    Object<ICaptureString>("name").SetValue("Start");
    AppKitTestScriptPanelPath("mine");
    Run("save");
    EXPECT_EQ(LastModal().directory, mine + "/");
    EXPECT_EQ(LastModal().file, "Start");
    // The typed "mine" gets the extension of "*.preset" and loses the prefix of root B. The name
    // string gets neither folder nor extension.
    EXPECT_STREQ(Object<ICaptureString>("file").GetValue(), "Presets/Mine/mine.preset");
    EXPECT_STREQ(Object<ICaptureString>("name").GetValue(), "mine");
    // The file lies below B, the second entry of root_path, hence index 1. A confirmed save also
    // sets result to 1.
    EXPECT_EQ(Object<ICaptureParam>("root").GetValue(), 1);
    EXPECT_EQ(Object<ICaptureParam>("result").GetValue(), 1);

    // "*" types give no default extension: the name comes back as typed.
    AppKitTestScriptPanelPath("typed");
    Run("any");
    // This action has no default_path of its own; the folder Presets/Mine carries over from the
    // save before it, and only the file name is replaced.
    EXPECT_STREQ(Object<ICaptureString>("file").GetValue(), "Presets/Mine/typed");
}

TEST(DialogActionsDefaultExtension, TheFirstPatternGivesIt)
{
    // Only the text up to the first ';' counts, and within it what follows "*.", so "*.tar.gz"
    // keeps both parts. An empty first pattern gives nothing even when a usable one follows, as in
    // ";*.xml".
    const std::pair<const char*, const char*> cases[] = {
        {"*.preset;*.xml", "preset"}, {"*", ""}, {"*.*", ""}, {"", ""}, {nullptr, ""}, {"*.tar.gz", "tar.gz"},
        {";*.xml", ""}};
    for (const auto& [pTypes, pExtension] : cases)
        EXPECT_STREQ(Vantry::AppEngine::GUIActions::GetDefaultExtension(pTypes).GetString(), pExtension)
            << (pTypes ? pTypes : "null");
}

namespace {

// Five variables: three constant ones (near 1, near 0, near the default position 0.25 of t2)
// and two that vary over eight samples.
CPCADataPropertyValue MakeMapActionsData()
{
    CPCADataPropertyValue value;
    value.GetModel().SetVariablesCount(5);
    const double varying[8][2] = {{0.1, 0.2}, {0.9, 0.1}, {0.5, 0.5}, {0.2, 0.8},
                                  {0.8, 0.9}, {0.3, 0.4}, {0.7, 0.6}, {0.45, 0.05}};
    for (const auto& v : varying)
    {
        // The first three columns are the same in every row, so only the last two shape the plane.
        // They miss 1, 0 and 0.25 by 5e-11, which lets a test see whether synthesis writes the
        // exact values.
        const double row[5] = {0.99999999995, 5e-11, 0.25 + 5e-11, v[0], v[1]};
        value.GetModel().AddSample(row);
    }
    // The projection is computed from all samples at once, so this has to come after the last
    // AddSample and before anything reads GetProjection.
    value.Rebuild();
    return value;
}

// The point of the unit square at the weights of the triangle's corners.
std::pair<double, double> MapActionsPoint(const Vantry::Math::PCAProjection& projection, const uint64_t* pCorners,
                                          const double* pWeights)
{
    const Eigen::MatrixXd& points = projection.GetPoints();
    const Eigen::Index v = points.cols();
    double px = 0;
    double py = 0;
    for (int k = 0; k < 3; ++k)
    {
        // The last column of the points is the first axis and belongs to x; the column before it
        // is the second axis and belongs to y. Swapping them would mirror every expected position.
        px += pWeights[k] * points(static_cast<Eigen::Index>(pCorners[k]), v - 1);
        py += pWeights[k] * points(static_cast<Eigen::Index>(pCorners[k]), v - 2);
    }
    // Scales each axis from its own minimum and maximum to 0..1, the range of the x and y params:
    // a value halfway between GetMin1 and GetMax1 becomes 0.5.
    return {(px - projection.GetMin1()) / (projection.GetMax1() - projection.GetMin1()),
            (py - projection.GetMin2()) / (projection.GetMax2() - projection.GetMin2())};
}

// The ids "missing" and "files" are left undefined on purpose. "six" lists one id more than the
// data has variables, and "one" differs from "locked" only in writing "1" instead of "true".
const char* const kMapActionsDocument = R"X(
    <PARAM id="t0" max="1"/><PARAM id="t1" max="1"/><PARAM id="t2" max="1" default="0.25"/>
    <PARAM id="t3" max="1" locked="true"/><PARAM id="t4" max="1"/><PARAM id="x" max="1"/><PARAM id="y" max="1"/>
    <PARAM id="closest" min="-1" max="100" default="-1"/><PROPERTY id="pca"/>
    <ACTION id="synth" type="PCSynthesize" property_id="pca" x_param_id="x" y_param_id="y"
            param_ids="t0;t1;t2;t3;t4" closest_item_param_id="closest"/>
    <ACTION id="locked" type="PCSynthesize" property_id="pca" x_param_id="x" y_param_id="y"
            param_ids="t0;t1;t2;t3;t4" ignore_locked_params="true"/>
    <ACTION id="one" type="PCSynthesize" property_id="pca" x_param_id="x" y_param_id="y"
            param_ids="t0;t1;t2;t3;t4" ignore_locked_params="1"/>
    <ACTION id="six" type="PCSynthesize" property_id="pca" x_param_id="x" y_param_id="y"
            param_ids="t0;t1;t2;t3;t4;t0"/>
    <ACTION id="holes" type="PCSynthesize" property_id="pca" x_param_id="x" y_param_id="y"
            param_ids="t0;missing;t2;t3;t4"/>
    <ACTION id="project" type="PCProject" property_id="pca" x_param_id="x" y_param_id="y"
            param_ids="t0;t1;t2;t3;t4"/>
    <ACTION id="analyze" type="PCAnalyze" property_id="pca" param_ids="t3;t4" param_paths="a/v;b/v"/>
    <ACTION id="scan" type="ScanDirectory" files_collection_id="files"/>)X";

// Each test starts with the document built and the analysis stored in "pca". The fixture keeps its
// own copy in data, from which the expected values are computed independently of the actions.
class MapActionsTest : public DialogAndMapActionsTest
{
protected:
    void SetUp() override
    {
        // Build reports failure because of the two unresolved ids, yet the objects that were
        // created stay usable. Checking the exact messages makes sure that nothing else went
        // wrong.
        ASSERT_FALSE(Build(kMapActionsDocument, false)) << "only the unknown ids fail";
        EXPECT_EQ(Messages(), (MapActionsTexts{"missing: Unknown identifier (object does not exist).",
                                               "files: Unknown identifier (object does not exist)."}));
        Object<ICaptureCustomProperty>("pca").SetValue(data);
    }
    // Sets x and y to the point; false when no triangle has the wanted kinds of corners.
    bool PointAt(bool sampleCorners, uint64_t& heaviest)
    {
        const auto& projection = data.GetProjection();
        const auto& triangles = projection.GetTriangles();
        // Point indices below the number of samples, 8 here, are samples. Higher ones are points
        // added around them, which have no row in the sample matrix.
        const uint64_t samples = static_cast<uint64_t>(data.GetModel().GetSamples().rows());
        // The triangles are one flat list with three point indices each, hence the step of 3 and
        // the test that a whole triple is left.
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            // The triangle's second index goes first and gets the largest weight, so code that
            // simply reported the first corner as the closest would be caught.
            const uint64_t corners[3] = {triangles[t + 1], triangles[t], triangles[t + 2]};
            const bool allSamples = corners[0] < samples && corners[1] < samples && corners[2] < samples;
            // With sampleCorners set, all three corners must be samples. Without it, the heaviest
            // corner itself must be an added point; a triangle where only a lighter corner is
            // added fits neither case.
            if (sampleCorners != allSamples || (!sampleCorners && corners[0] < samples))
                continue;
            // Positive weights that sum to 1 put the point inside the triangle, and 0.8 against
            // 0.1 leaves no doubt about the heaviest corner.
            const double weights[3] = {0.8, 0.1, 0.1};
            const auto [x, y] = MapActionsPoint(projection, corners, weights);
            Object<ICaptureParam>("x").SetValue(x);
            Object<ICaptureParam>("y").SetValue(y);
            heaviest = corners[0];
            blend.clear();
            // Columns 3 and 4 are the varying ones, so blend[0] belongs to t3 and blend[1] to t4.
            // For an added corner zeros are stored, since Sample would read past the last row;
            // tests don't compare them.
            for (int j = 3; j < 5; ++j)
                blend.push_back(corners[0] < samples ? 0.8 * Sample(corners[0], j) + 0.1 * Sample(corners[1], j) +
                                                           0.1 * Sample(corners[2], j)
                                                     : 0.0);
            return true;
        }
        return false;
    }
    double Sample(uint64_t row, int column) const
    {
        return data.GetModel().GetSamples()(static_cast<Eigen::Index>(row), column);
    }
    double Value(const char* pId) { return Object<ICaptureParam>(pId).GetValue(); }

    CPCADataPropertyValue data = MakeMapActionsData();
    std::vector<double> blend;
};

} // namespace

TEST_F(MapActionsTest, SynthesizeWritesTheBlendAndTheHeaviestSample)
{
    uint64_t heaviest = 0;
    ASSERT_TRUE(PointAt(true, heaviest));
    Run("synth");
    EXPECT_EQ(Value("closest"), static_cast<double>(heaviest));
    // Exact comparison is intended here: values within 5e-11 of 1, 0 and the default of t2 must be
    // written as exactly these.
    EXPECT_EQ(Value("t0"), 1.0);
    EXPECT_EQ(Value("t1"), 0.0);
    EXPECT_EQ(Value("t2"), 0.25);
    EXPECT_NEAR(Value("t3"), blend[0], 1e-9);
    EXPECT_NEAR(Value("t4"), blend[1], 1e-9);

    // The heaviest corner is one added around the samples: the targets change, the item stays.
    ASSERT_TRUE(PointAt(false, heaviest));
    // The samples have the indices 0 to 7, so 8 is the first added point.
    ASSERT_GE(heaviest, 8u);
    Object<ICaptureParam>("t3").SetValue(0.5);
    // 42 is no sample index, so a write to "closest" would show. The 0.5 in t3 serves the opposite
    // purpose: it has to be overwritten.
    Object<ICaptureParam>("closest").SetValue(42);
    Run("synth");
    EXPECT_EQ(Value("closest"), 42);
    EXPECT_NE(Value("t3"), 0.5);
}

TEST_F(MapActionsTest, LockedParamsMismatchesAndUnresolvedEntries)
{
    uint64_t heaviest = 0;
    ASSERT_TRUE(PointAt(true, heaviest));
    // Only the text "true" switches ignore_locked_params on. With "locked" the locked t3 keeps
    // 0.123, with "one" it is overwritten, and the unlocked t4 gets its blend in both cases.
    for (const auto& [pAction, keeps] : {std::pair{"locked", true}, std::pair{"one", false}})
    {
        Object<ICaptureParam>("t3").SetValue(0.123);
        Object<ICaptureParam>("t4").SetValue(0.123);
        Run(pAction);
        EXPECT_EQ(Value("t3") == 0.123, keeps) << pAction;
        EXPECT_NEAR(Value("t4"), blend[1], 1e-9) << pAction;
    }
    // Six ids for five variables: nothing; an unresolved entry is skipped.
    Object<ICaptureParam>("t4").SetValue(0.123);
    // The number of listed ids must equal the number of variables; otherwise no target at all is
    // written, not even the five that would match.
    Run("six");
    EXPECT_EQ(Value("t4"), 0.123);
    // The unresolved id still holds its place in the list, so t4 stays paired with column 4
    // instead of moving up to column 3.
    Run("holes");
    EXPECT_NEAR(Value("t4"), blend[1], 1e-9);
}

TEST_F(MapActionsTest, ADragIsOneGestureOnTheTargets)
{
    Watch("t4", true);
    ICaptureParam& x = Object<ICaptureParam>("x");
    ICaptureParam& y = Object<ICaptureParam>("y");
    uint64_t heaviest = 0;
    // While x and y are captured, the targets' gesture stays open across runs. Three points and
    // two actions write t4, yet it begins once and ends once, after the captures are released.
    x.BeginCapture();
    y.BeginCapture();
    for (bool samples : {true, false, true})
    {
        ASSERT_TRUE(PointAt(samples, heaviest));
        Run("synth");
        Run("holes");
    }
    y.EndCapture();
    x.EndCapture();
    EXPECT_EQ(notes, (MapActionsTexts{"t4 begin", "t4 end"}));
}

TEST_F(MapActionsTest, ProjectPutsASampleOnItsPoint)
{
    const Eigen::MatrixXd& samples = data.GetModel().GetSamples();
    // All weight on sample 5 makes the helper return the position of that sample itself, which is
    // where projecting its five values has to lead.
    const uint64_t corners[3] = {5, 5, 5};
    const double weights[3] = {1, 0, 0};
    const auto [x, y] = MapActionsPoint(data.GetProjection(), corners, weights);
    const char* ids[] = {"t0", "t1", "t2", "t3", "t4"};
    for (int j = 0; j < 5; ++j)
        Object<ICaptureParam>(ids[j]).SetValue(samples(5, j));
    Run("project");
    EXPECT_NEAR(Value("x"), x, 1e-9);
    EXPECT_NEAR(Value("y"), y, 1e-9);
}

TEST_F(MapActionsTest, TheMapActionsReadWhatTheAnalysisStored)
{
    folder.MakeFile("maps/a.xml", R"X(<R><a v="0.1"/><b v="0.2"/></R>)X");
    folder.MakeFile("maps/b.xml", R"X(<R><a v="0.9"/><b v="0.3"/></R>)X");
    folder.MakeFile("maps/c.xml", R"X(<R><a v="0.5"/><b v="0.9"/></R>)X");
    // SetUp has already built a document with these ids, so it is cleared before the extended one
    // is built.
    ClearAll();
    const std::string body = std::string(kMapActionsDocument) + R"X(
        <ACTION id="analyze2" type="PCAnalyze" property_id="pca" param_ids="t3;t4" param_paths="a/v;b/v"
                root_path=")X" + folder / "maps" + R"X("/>
        <ACTION id="synth2" type="PCSynthesize" property_id="pca" x_param_id="x" y_param_id="y" param_ids="t3;t4"/>
        <ACTION id="project2" type="PCProject" property_id="pca" x_param_id="x" y_param_id="y" param_ids="t3;t4"/>)X";
    // The result isn't checked because the shared document still contains its two unknown ids.
    Build(body, false);
    // The analysis replaces the five-variable data from SetUp with one of two variables over three
    // files. That is why synth2 and project2 list just t3 and t4.
    Run("analyze2");
    Object<ICaptureParam>("t3").SetValue(0.5);
    Object<ICaptureParam>("t4").SetValue(0.9);
    Run("project2");
    const double x = Value("x");
    const double y = Value("y");
    // The values of c.xml have been projected to x and y. Zeroing the targets proves that synth2
    // restores 0.5 and 0.9 from that position alone.
    Object<ICaptureParam>("t3").SetValue(0);
    Object<ICaptureParam>("t4").SetValue(0);
    Run("synth2");
    EXPECT_NEAR(Value("t3"), 0.5, 1e-9) << x << "," << y;
    EXPECT_NEAR(Value("t4"), 0.9, 1e-9);

    // A factory registered under "PCProject" hides the built-in one for that document only.
    ClearAll();
    int made = 0;
    struct CMapActionsCountingFactory : Vantry::AppEngine::ICustomActionFactory
    {
        explicit CMapActionsCountingFactory(int& count) : m_Count(count) {}
        void SetMessageLog(Vantry::Core::IMessageLog*) override {}
        Vantry::AppEngine::ICustomAction* Create(const Vantry::Containers::IConstNamedAttributes&) override
        {
            ++m_Count;
            // Returning null creates no action; the test only needs the number of calls. The
            // counter is a reference, so it must live as long as the factory is in use.
            return nullptr;
        }
        int& m_Count;
    };
    Build(body, false, [&made](Vantry::AppEngine::CSkinModelFactory& factory) {
        factory.RegisterCustomActionFactory("PCProject", new CMapActionsCountingFactory(made), true);
    });
    // The document has two PCProject elements, "project" and "project2", and each one asks the
    // registered factory once.
    EXPECT_EQ(made, 2);
    ClearAll();
    // Built again without the registration, the same text yields a "project2" object, so the
    // override didn't outlast its document.
    Build(body, false);
    EXPECT_NE(model.GetObjects().Find("project2"), nullptr);
}

namespace {

// The skin loader of the skin root widget, with no factory registered by the test.
class MapActionsSkinLoad : public SkinRootWidgetTest::CRootWidgetFixture
{
};

} // namespace

TEST_F(MapActionsSkinLoad, ASkinHasThePrincipalComponentActionsBuiltIn)
{
    const std::string skin = SkinRootWidgetTest::RootSkin(R"X(<MODEL><PROPERTY id="pca"/><PARAM id="a" max="1"/>
        <PARAM id="b" max="1"/><PARAM id="x" max="1"/><PARAM id="y" max="1"/>
        <REQUIRED_OBJECTS object_ids="analyze;synth;project"/>
        <ACTION id="analyze" type="PCAnalyze" property_id="pca" param_ids="a;b" param_paths="a/v;b/v"/>
        <ACTION id="synth" type="PCSynthesize" property_id="pca" x_param_id="x" y_param_id="y" param_ids="a;b"/>
        <ACTION id="project" type="PCProject" property_id="pca" x_param_id="x" y_param_id="y" param_ids="a;b"/>
        </MODEL>)X");
    // A load whose links all succeed: no type is unknown.
    ASSERT_TRUE(Widget().LoadSkin(Write(skin).c_str(), 1.0));
    // Finding each id as an action, and not just as some object, confirms that the loader knew all
    // three types.
    for (const char* pId : {"analyze", "synth", "project"})
        EXPECT_NE(Vantry::AppEngine::FindActionById(Model().GetObjects(), pId, false), nullptr) << pId;
}

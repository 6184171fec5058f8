// Drag and drop of model objects between skin widgets and files dropped onto them: widgets set
// up by ExposeWidgetProperties, bound when the model is built, and driven through the drag
// session of the application kit.

#include "SkinWidgetTestSupport.h"
#include "Support/AppKitTestSupport.h"
#include "Support/CommandTestSupport.h"

#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/AppEngine/ModelDragDrop.h"
#include "Vantry/AppEngine/ModelObjectData.h"
#include "Vantry/AppEngine/SkinUI/WidgetPublishedProperties.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/System/CClipboard.h"
#include "Vantry/System/ClipboardText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using Vantry::DataModel::Objects::ICaptureParam;
using Vantry::DataModel::Objects::ICaptureString;

// The operations are bits that add up: copy is 1, move 2 and link 4. Words are separated by
// semicolons and matched without regard to case, so "Move;LINK" gives 2 + 4 = 6. An unknown word
// or an empty list adds nothing.
TEST(ModelDragOperations, TheWordsOfTheListAddTheirOperations)
{
    const struct
    {
        const char* pText;
        int operations;
    } cases[] = {{"Move;LINK", 6}, {"copy;bogus", 1}, {"", 0}, {"bogus", 0}, {"copy;move;link", 7}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseDragOperations(c.pText), c.operations) << c.pText;
}

namespace {

// The call goes through the Objective-C runtime because this is plain C++ code. The name selects
// the pasteboard used for drags, which is separate from the general clipboard.
NSPasteboard* MDDDragPasteboard()
{
    return static_cast<NSPasteboard*>(
        ObjcTest::Msg<id>(reinterpret_cast<id>(objc_getClass("NSPasteboard")), "pasteboardWithName:",
                          reinterpret_cast<id>(NSDragPboard)));
}

// Gives the pasteboard type that the clipboard code derives from a format name, so that expected
// types can be compared as strings with those on the drag pasteboard.
std::string MDDPasteboardType(const std::string& format)
{
    CFStringRef type = Vantry::System::ClipboardFormatToPasteboardType(format.c_str());
    Vantry::Core::CCharString converted;
    Vantry::System::CFStringToCharString(type, converted);
    // The conversion hands over a reference that must be released here. The text has to be copied
    // into the string first.
    CFRelease(type);
    return converted.GetString();
}

// Two hit-testable light widgets side by side in a window, A at the left and B at the right,
// over a skin handler whose model the test builds.
class ModelDragDrop : public SkinWidgetTest::CSkinWidgetFixture
{
protected:
    // The simulated screen, drag session and pasteboards are reset before the window exists, so
    // nothing from an earlier test carries over.
    void SetUp() override
    {
        NSScreenTestSetScreen(1920, 1080, 1);
        NSDraggingTestReset();
        NSPasteboardTestResetAll();
        window = AppKitTest::NewWindow(CGRectMake(300, 200, 200, 100));
        ObjcTest::Msg(window, "makeKeyAndOrderFront:", nil);
        root.SetSize(Vantry::Core::C2DSize(200, 100));
        // Widget A covers x from 0 to 60 and widget B from 140 to 200, with a gap between them.
        // The tests press at 30 to hit A and move to 170 to hit B.
        for (auto [pWidget, x] : {std::pair{&widgetA, 0}, std::pair{&widgetB, 140}})
        {
            pWidget->SetPosition(Vantry::Core::C2DPoint(x, 0));
            pWidget->SetSize(Vantry::Core::C2DSize(60, 100));
            root.AddChild(pWidget, false, nullptr);
        }
        adapter = std::make_unique<Vantry::GUI::CLightWidgetAdapter>(&root, false);
        adapter->SetSize(Vantry::Core::C2DSize(200, 100));
        ASSERT_TRUE(adapter->CreateNativeNSView(static_cast<NSView*>(ObjcTest::Msg<id>(window, "contentView"))));
        // The two commands do nothing but count their runs. Equal counts at the end of a test mean
        // that each gesture begun was also ended.
        skinData.GetBeginCaptureEvent().AddListener(&gestureBegins);
        skinData.GetEndCaptureEvent().AddListener(&gestureEnds);
    }
    // The order matters. The drag session goes first, while its widgets still exist. The listeners
    // are taken off before the commands are destroyed, because the skin data belongs to the base
    // class and outlives them. The children leave the root because the widgets are members
    // destroyed before it.
    void TearDown() override
    {
        NSDraggingTestReset();
        skinData.GetBeginCaptureEvent().RemoveAllListeners(&gestureBegins);
        skinData.GetEndCaptureEvent().RemoveAllListeners(&gestureEnds);
        skinData.Reset();
        adapter.reset();
        root.RemoveAllChildren();
        ObjcTest::Msg(window, "close");
        NSPasteboardTestResetAll();
        NSScreenTestResetScreen();
    }

    // Only sets the widget up from its attributes. The ids named in them are resolved later, when
    // BuildModel runs, so this has to be called before it.
    bool Expose(Vantry::GUI::IWidgetBase& widget, const std::vector<std::pair<std::string, std::string>>& attributes)
    {
        Vantry::Containers::CNamedAttributes set;
        for (const auto& [name, value] : attributes)
            set.SetValue(name.c_str(), value.c_str());
        return Vantry::AppEngine::ExposeWidgetProperties(Handler(), widget, set, nullptr);
    }
    // Reads "<MODEL>" + body + "</MODEL>" with every id referenced; the queued connect commands
    // run in its build.
    bool BuildModel(const std::string& body)
    {
        const std::string path = folder + "/model.xml";
        // The stream is a temporary that closes at the end of the statement, so the document is
        // completely written before it is parsed.
        std::ofstream(path) << "<MODEL>" << body << "</MODEL>";
        return Handler().GetModelFactory().ParseModel(path.c_str(), false);
    }
    // The id must name a parameter of the built model. The expectation reports a wrong id but does
    // not stop the call before the reference is taken.
    ICaptureParam& Param(const char* pId)
    {
        auto* pParam = FindAs<ICaptureParam>(pId);
        EXPECT_NE(pParam, nullptr) << pId;
        return *pParam;
    }
    ICaptureString& String(const char* pId)
    {
        auto* pString = FindAs<ICaptureString>(pId);
        EXPECT_NE(pString, nullptr) << pId;
        return *pString;
    }
    // Reads parameters of the document as well as published states such as "a.dragging". When the
    // typed lookup finds nothing, the object is asked for its const interface instead. A missing
    // id fails the test and gives -1, a value no test expects.
    double Value(const char* pId)
    {
        auto* pParam = FindAs<const Vantry::DataModel::Objects::IConstCaptureParam>(pId);
        if (!pParam)
            pParam = Vantry::Runtime::QueryConstInterfaceAs<Vantry::DataModel::Objects::IConstCaptureParam>(Find(pId));
        EXPECT_NE(pParam, nullptr) << pId;
        return pParam ? pParam->GetValue() : -1;
    }
    // The height is fixed at 50, the middle of the window, so x alone decides which widget is hit.
    bool Mouse(NSEventType type, double x)
    {
        return NSEventTestInjectMouse(static_cast<NSWindow*>(window), type, CGPointMake(x, 50), 1, 0);
    }
    // Moves the running drag and answers the operation that the place under the pointer accepts.
    // Modifier keys can change that answer.
    NSDragOperation MoveTo(double x, NSEventModifierFlags modifiers = 0)
    {
        return NSDraggingTestMoveTo(static_cast<NSWindow*>(window), CGPointMake(x, 50), modifiers);
    }
    // Presses at 30 and drags to 40. Both points lie in widget A, so the 10 points of movement
    // start the drag before the pointer leaves its source.
    bool StartDrag()
    {
        Mouse(NSEventTypeLeftMouseDown, 30);
        Mouse(NSEventTypeLeftMouseDragged, 40);
        return NSDraggingTestSessionRunning();
    }
    // Writes the parameter "source" as an object file that can be dropped on another parameter. It
    // needs a built model and leaves "source" at the given value. A failed assertion returns from
    // this helper only, so the calling test goes on.
    void WriteObjectFile(const std::string& path, double value)
    {
        Param("source").SetValue(value);
        Vantry::Serialization::CXmlDataObject file("Export", Vantry::Serialization::eXmlLayoutAttributes);
        ASSERT_TRUE(Vantry::AppEngine::CModelObjectContentWriter(*Find("source")).Serialize(file));
        ASSERT_TRUE(file.SaveFile(path.c_str()));
    }
    std::vector<std::string> Errors() const { return Messages(Vantry::Core::IMessageLog::kError); }

    // Declared first among these members and so destroyed last, after the adapter and the widgets.
    AppKitTest::Pool pool;
    id window = nil;
    Vantry::GUI::LightWidgets::CGraphicsLightWidget root{new Vantry::Graphics::C2DEmptyGraphics(true, true), true};
    Vantry::GUI::LightWidgets::CGraphicsLightWidget widgetA{new Vantry::Graphics::C2DEmptyGraphics(true, true), true};
    Vantry::GUI::LightWidgets::CGraphicsLightWidget widgetB{new Vantry::Graphics::C2DEmptyGraphics(true, true), true};
    std::unique_ptr<Vantry::GUI::CLightWidgetAdapter> adapter;
    TestSupport::CFunctionCommand gestureBegins;
    TestSupport::CFunctionCommand gestureEnds;
};

// The default of gainA is 1, so a reset can be told apart from both a cleared value of 0 and the
// values the tests set.
const char* const kMDDModel = R"X(<PARAM id="gainA" max="10" default="1"/><PARAM id="gainB" max="10"/>
<PARAM id="source" max="10"/><STRING id="path" default="-"/><STRING id="name" default="-"/>)X";

} // namespace

TEST_F(ModelDragDrop, AMoveGivesTheTargetTheValueAndResetsTheSourceWithTheModelDisabled)
{
    // The states are published only for referenced ids, so the references have to be made before
    // the widgets are exposed.
    for (const char* pId : {"a.dragging", "a.drag_operation", "b.dropping", "b.drop_operation"})
        Reference(pId);
    ASSERT_TRUE(Expose(widgetA, {{"id", "a"}, {"drag_source_ids", "gainA"}, {"drag_applicative_types", "skin"}}));
    ASSERT_TRUE(Expose(widgetB, {{"id", "b"}, {"drop_target_ids", "gainB"}, {"drop_applicative_types", "skin"}}));
    ASSERT_TRUE(BuildModel(kMDDModel)) << (Errors().empty() ? "" : Errors().front());

    // The first pass is a plain move. The second holds the Option key before the drop, which turns
    // the same drag into a copy.
    for (const bool option : {false, true})
    {
        Param("gainA").SetValue(7);
        Param("gainB").SetValue(0);
        std::vector<bool> enabledAtChange;
        // Attached after gainA was set to 7, so it notes only changes made by the drag, each with
        // whether the model was enabled at that moment.
        TestSupport::CFunctionCommand watch([&] { enabledAtChange.push_back(Model().IsEnabled()); });
        Param("gainA").GetValueChangedEvent().AddListener(&watch);
        const int begins = gestureBegins.GetRuns();
        std::vector<double> operations;
        auto* pOperation = FindAs<const Vantry::DataModel::Objects::IConstCaptureParam>("a.drag_operation");
        // The same two-step lookup as in Value, repeated because the object itself is needed to
        // listen to its event.
        if (!pOperation)
            pOperation = Vantry::Runtime::QueryConstInterfaceAs<Vantry::DataModel::Objects::IConstCaptureParam>(
                Find("a.drag_operation"));
        ASSERT_NE(pOperation, nullptr);
        TestSupport::CFunctionCommand noteOperation([&] { operations.push_back(pOperation->GetValue()); });
        pOperation->GetValueChangedEvent().AddListener(&noteOperation);

        ASSERT_TRUE(StartDrag());
        EXPECT_EQ(Value("a.dragging"), 1);
        EXPECT_EQ(MoveTo(170), NSDragOperationMove);
        EXPECT_EQ(Value("b.dropping"), 1);
        EXPECT_EQ(Value("b.drop_operation"), 2);
        const NSDragOperation expected = option ? NSDragOperationCopy : NSDragOperationMove;
        // The key is pressed only now, after B has already answered with a move, so the operation
        // has to change in the middle of the drag.
        EXPECT_EQ(MoveTo(171, option ? NSEventModifierFlags(NSEventModifierFlagOption) : 0), expected);
        EXPECT_EQ(NSDraggingTestDrop(), expected);
        Mouse(NSEventTypeLeftMouseUp, 171);
        // Both commands are local to this pass and must be detached before they go out of scope.
        Param("gainA").GetValueChangedEvent().RemoveAllListeners(&watch);
        pOperation->GetValueChangedEvent().RemoveAllListeners(&noteOperation);
        // The drag's operation was published when it ended, then cleared.
        EXPECT_EQ(operations, (std::vector<double>{option ? 1.0 : 2.0, 0.0}));

        // In both passes gainB receives 7. The move then puts gainA back to its default of 1,
        // while the copy leaves it at 7.
        EXPECT_EQ(Value("gainB"), 7) << option;
        EXPECT_EQ(Value("gainA"), option ? 7 : 1) << option;
        // The move changes gainA exactly once, with the model disabled. The copy does not change
        // it, so the list stays empty.
        EXPECT_EQ(enabledAtChange, option ? std::vector<bool>{} : std::vector<bool>{false}) << option;
        EXPECT_TRUE(Model().IsEnabled());
        for (const char* pId : {"a.dragging", "a.drag_operation", "b.dropping", "b.drop_operation"})
            EXPECT_EQ(Value(pId), 0) << pId;
        // The drag and the drop were gestures of the skin, all ended.
        EXPECT_GT(gestureBegins.GetRuns(), begins);
        EXPECT_EQ(gestureBegins.GetRuns(), gestureEnds.GetRuns());
        EXPECT_FALSE(skinData.IsCapturing());
    }
}

TEST_F(ModelDragDrop, ProvidersOfferTheirFormatsAndOnlyAMatchingTypeIsAccepted)
{
    // Two of the three sources are parameters, yet their shared format is expected on the
    // pasteboard only once.
    ASSERT_TRUE(Expose(widgetA, {{"drag_source_ids", "gainA;name;gainB"},
                                 {"drag_applicative_types", "system::text;system::filepath"}}));
    ASSERT_TRUE(Expose(widgetB, {{"drop_target_ids", "source"}, {"drop_applicative_types", "other"}}));
    ASSERT_TRUE(BuildModel(kMDDModel));
    ASSERT_TRUE(StartDrag());
    std::vector<std::string> types;
    for (size_t i = 0; i < NSPasteboardTestTypeCount(MDDDragPasteboard()); ++i)
        types.emplace_back(NSPasteboardTestTypeAt(MDDDragPasteboard(), i));
    // Both lists are sorted because the order of the types is not part of what is checked.
    std::sort(types.begin(), types.end());
    std::vector<std::string> expected{
        MDDPasteboardType("public.utf8-plain-text"), MDDPasteboardType("public.file-url"),
        MDDPasteboardType("_QuillonAudio_-[]-{A94BDC9F-2AAA-4E3B-B357-9653AF2678CC}IConstCaptureParam")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(types, expected);
    // The target takes only the type "other", which the source does not offer, so it refuses the
    // drag.
    EXPECT_EQ(MoveTo(170), NSDragOperationNone);
    NSDraggingTestEndOutside();
    Mouse(NSEventTypeLeftMouseUp, 170);
    EXPECT_EQ(gestureBegins.GetRuns(), gestureEnds.GetRuns());
}

TEST_F(ModelDragDrop, AFileFromOutsideLoadsAndWritesItsPathAndName)
{
    // Two root folders separated by a comma. The dropped preset lies under the second, so the
    // search must go past the first.
    const std::string roots = folder + "/other," + folder + "/roots";
    ASSERT_TRUE(Expose(widgetB, {{"drop_target_ids", "gainB"},
                                 {"drop_file_types", "*.xml"},
                                 {"dropped_file_path_string_ids", "path"},
                                 {"dropped_file_name_string_ids", "name"},
                                 {"dropped_file_root_paths", roots}}));
    ASSERT_TRUE(BuildModel(kMDDModel));
    std::filesystem::create_directories(folder + "/roots/sub");
    std::filesystem::create_directories(folder + "/elsewhere");
    WriteObjectFile(folder + "/roots/sub/preset.xml", 3);
    WriteObjectFile(folder + "/elsewhere/far.xml", 4);
    // The extension fits "*.xml" but the content cannot be parsed, so the drop is accepted and
    // then fails to load.
    std::ofstream(folder + "/roots/broken.xml") << "not <xml";
    std::ofstream(folder + "/roots/sound.wav") << "RIFF";
    // The rows run in order on one model, so expectations carry over. Once far.xml has set 4, the
    // two rows after it must leave that value and both strings alone.
    const struct
    {
        std::string file;
        NSDragOperation operation;
        double value;
        // Relative to the root that contains the file, so roots/sub/preset.xml becomes
        // "sub/preset.xml". A file outside the roots keeps its full path.
        std::string path;
        // The file name without folder and extension.
        std::string name;
    } cases[] = {
        {folder + "/roots/sub/preset.xml", NSDragOperationCopy, 3, "sub/preset.xml", "preset"},
        {folder + "/elsewhere/far.xml", NSDragOperationCopy, 4, folder + "/elsewhere/far.xml", "far"},
        // A file that does not load leaves the strings; one of another type is refused.
        {folder + "/roots/broken.xml", NSDragOperationCopy, 4, folder + "/elsewhere/far.xml", "far"},
        {folder + "/roots/sound.wav", NSDragOperationNone, 4, folder + "/elsewhere/far.xml", "far"},
    };
    for (const auto& c : cases)
    {
        NSPasteboardTestResetAll();
        Vantry::System::CClipboard drag(reinterpret_cast<id>(MDDDragPasteboard()));
        ASSERT_TRUE(Vantry::System::WriteFileURLToClipboard(drag, c.file.c_str()));
        // The session comes from outside the skin and allows only a copy, so no model object acts
        // as its source.
        ASSERT_TRUE(NSDraggingTestBeginForeign(MDDDragPasteboard(), NSDragOperationCopy));
        EXPECT_EQ(MoveTo(170), c.operation) << c.file;
        // Dropped even when the move was refused, to show that a refused file changes nothing.
        NSDraggingTestDrop();
        EXPECT_EQ(Value("gainB"), c.value) << c.file;
        EXPECT_EQ(std::string(String("path").GetValue()), c.path) << c.file;
        EXPECT_EQ(std::string(String("name").GetValue()), c.name) << c.file;
    }
    EXPECT_EQ(gestureBegins.GetRuns(), gestureEnds.GetRuns());
}

// Case counts, so "x.WAV" does not fit "*.wav". A file merely named "wav" has no extension and
// does not fit either. Both "*.*" and an empty list accept the files tried here.
TEST_F(ModelDragDrop, FileTypesAreMatchedExactlyByExtension)
{
    const struct
    {
        const char* pTypes;
        const char* pFile;
        bool accepted;
    } cases[] = {{"*.wav,*.aiff", "/x/y.aiff", true}, {"*.wav,*.aiff", "/x/x.WAV", false},
                 {"*.*", "/x/x.WAV", true},           {"", "/x/anything", true},
                 {"*.wav", "/x/wav", false}};
    Vantry::System::IClipboard& clipboard = Vantry::System::GetGeneralClipboard();
    for (const auto& c : cases)
    {
        clipboard.Clear();
        // No target object is needed, because only the acceptance check is called and nothing is
        // loaded.
        CObjectFileDataReceiver receiver(nullptr, c.pTypes);
        EXPECT_FALSE(receiver.Accepts(clipboard)) << "no file URL";
        Vantry::System::WriteFileURLToClipboard(clipboard, c.pFile);
        EXPECT_EQ(receiver.Accepts(clipboard), c.accepted) << c.pTypes << " " << c.pFile;
    }
}

TEST_F(ModelDragDrop, IdsThatCannotBeUsedAreLoggedAndTheOthersStillWork)
{
    // The unusable id comes first in both lists, so the usable one works only if binding goes on
    // after an error.
    ASSERT_TRUE(Expose(widgetA, {{"drag_source_ids", "missing;gainA"}}));
    // The first id names an event of gainA. It exists but cannot take a value, which gives a
    // different message from an unknown id.
    ASSERT_TRUE(Expose(widgetB, {{"drop_target_ids", "gainA.value_changed;gainB"}}));
    Vantry::GUI::LightWidgets::CGraphicsLightWidget empty{new Vantry::Graphics::C2DEmptyGraphics(true, true), true};
    empty.SetSize(Vantry::Core::C2DSize(10, 10));
    ASSERT_TRUE(Expose(empty, {{"drop_target_ids", ""}}));
    // The logged errors make the build report failure, although the usable ids are bound.
    EXPECT_FALSE(BuildModel(kMDDModel));
    const std::vector<std::string> errors = Errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "missing: Unknown identifier (object does not exist)."),
              errors.end());
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "gainA.value_changed: cannot use as drop target, object is not deserializable."),
              errors.end())
        << ::testing::PrintToString(errors);
    // The empty lists still made a drop target; the usable ids still work.
    EXPECT_NE(widgetB.GetDropTargetAt(Vantry::Core::C2DPoint(5, 5)), nullptr);
    EXPECT_NE(empty.GetDropTargetAt(Vantry::Core::C2DPoint(5, 5)), nullptr);
    Param("gainA").SetValue(5);
    ASSERT_TRUE(StartDrag());
    EXPECT_EQ(MoveTo(170), NSDragOperationMove);
    EXPECT_EQ(NSDraggingTestDrop(), NSDragOperationMove);
    Mouse(NSEventTypeLeftMouseUp, 170);
    EXPECT_EQ(Value("gainB"), 5);
    // The extra widget is local and is destroyed before TearDown runs, so the skin has to let go
    // of it here.
    skinData.Reset();
}

TEST_F(ModelDragDrop, NoOperationOrADisabledSourceStartsNoDragAndLeavesNoCapture)
{
    for (const char* pId : {"a.dragging", "b.dragging"})
        Reference(pId);
    // The two widgets block a drag in different ways: A allows no operation at all, while B is
    // switched off.
    ASSERT_TRUE(Expose(widgetA, {{"id", "a"}, {"drag_source_ids", "gainA"}, {"drag_operations", ""}}));
    ASSERT_TRUE(Expose(widgetB, {{"id", "b"}, {"drag_source_ids", "gainB"}, {"drag_enabled", "false"}}));
    ASSERT_TRUE(BuildModel(kMDDModel));
    // Presses on A at 30 and on B at 170, then moves 10 points, the same distance that starts a
    // drag in StartDrag.
    for (double x : {30.0, 170.0})
    {
        Mouse(NSEventTypeLeftMouseDown, x);
        Mouse(NSEventTypeLeftMouseDragged, x + 10);
        EXPECT_FALSE(NSDraggingTestSessionRunning()) << x;
        Mouse(NSEventTypeLeftMouseUp, x + 10);
    }
    EXPECT_EQ(gestureBegins.GetRuns(), gestureEnds.GetRuns());
    EXPECT_FALSE(skinData.IsCapturing());
    // Published only when referenced.
    EXPECT_EQ(Find("a.drag_operation"), nullptr);
    // This state was referenced above, so it exists even though its widget's dragging is disabled.
    EXPECT_NE(Find("b.dragging"), nullptr);
}

TEST_F(ModelDragDrop, ClosingTheSkinDuringADragReleasesEverything)
{
    ASSERT_TRUE(Expose(widgetA, {{"drag_source_ids", "gainA"}}));
    ASSERT_TRUE(Expose(widgetB, {{"drop_target_ids", "gainB"}, {"drop_file_types", "*.xml"}}));
    ASSERT_TRUE(BuildModel(kMDDModel));
    ASSERT_TRUE(StartDrag());
    MoveTo(170);
    // The skin is closed while the session still runs with the pointer over B. Source and target
    // must both be gone from the widgets afterwards.
    skinData.Reset();
    EXPECT_EQ(widgetA.GetDragSourceAt(Vantry::Core::C2DPoint(5, 5)), nullptr);
    EXPECT_EQ(widgetB.GetDropTargetAt(Vantry::Core::C2DPoint(5, 5)), nullptr);
    // The session goes on delivering events after the skin is closed, so a move, a drop and a
    // button release must all pass without the released objects. TearDown then resets the skin
    // data a second time.
    MoveTo(171);
    NSDraggingTestDrop();
    Mouse(NSEventTypeLeftMouseUp, 171);
}

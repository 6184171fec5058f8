// The fine-edit dialogs: the panel they make, the one gesture of their life, and their one
// owner, through the application kit's injected keys and key-window changes.

#include "DataModel/GUIWidgets/SysWidgetsTestSupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vantry/DataModel/Controls/CParamControl.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysFineEditDialogHolder.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysParamFineEditDialog.h"
#include "Vantry/DataModel/GUIWidgets/CGUISysStringFineEditDialog.h"

namespace {

using namespace Vantry::DataModel::GUIWidgets;
using SysWidgetsTest::CRecordingParam;
using SysWidgetsTest::CRecordingString;
using Vantry::Core::C2DPoint;
using Strings = std::vector<std::string>;

// Opens small panels that edit one param or one string, closes them in different ways, and reads
// what the edited object recorded. An opened dialog logs "begin", writes log "set", and closing
// logs "end", so comparing whole logs catches a missing, doubled or late entry. Some tests keep
// the dialog on the stack and create it directly; others pass it to a holder, which owns it from
// then on. Closing and deleting are separate steps: a dialog that lost the key is dropped by its
// holder only when the loop runs, so checks stand on both sides of RunUntilIdle.
constexpr unsigned short kFineEditReturnKeyCode = 36;
constexpr unsigned short kFineEditEscapeKeyCode = 53;

// A dialog whose window has no content view when it opens.
class CContentlessParamDialog : public CGUISysParamFineEditDialog
{
public:
    using CGUISysParamFineEditDialog::CGUISysParamFineEditDialog;
    bool OnOpen(const Vantry::GUI::IWindowCreateEvent& event) override
    {
        // Taken away before the base class runs, so that the base's own opening is what meets the
        // empty window.
        WidgetTest::Msg(GetOwnNativeWindow(), "setContentView:", static_cast<id>(nullptr));
        return CGUISysParamFineEditDialog::OnOpen(event);
    }
};

// The same for the string dialog: the content view is gone by the time the base's OnOpen looks at
// the window.
class CContentlessStringDialog : public CGUISysStringFineEditDialog
{
public:
    using CGUISysStringFineEditDialog::CGUISysStringFineEditDialog;
    bool OnOpen(const Vantry::GUI::IWindowCreateEvent& event) override
    {
        WidgetTest::Msg(GetOwnNativeWindow(), "setContentView:", static_cast<id>(nullptr));
        return CGUISysStringFineEditDialog::OnOpen(event);
    }
};

// A dialog whose window is given a content widget of the test's before it opens.
class CFocusableContentDialog : public CGUISysParamFineEditDialog
{
public:
    // The content is kept by reference and stays the caller's, so it has to outlive the dialog.
    CFocusableContentDialog(Vantry::DataModel::Controls::IParamControl& control, WidgetTest::CTestWidget& content)
        : CGUISysParamFineEditDialog(control), m_Content(content)
    {
    }
    bool OnOpen(const Vantry::GUI::IWindowCreateEvent& event) override
    {
        // The widget needs its native view inside the window before it can serve as content. If
        // that fails, the opening is given up before the base class has begun anything.
        if (!m_Content.CreateNativeNSView(WidgetTest::Msg<NSView*>(GetOwnNativeWindow(), "contentView")))
            return false;
        // Set before the base's OnOpen, so the dialog opens on this widget; the test later checks
        // that it is still the content.
        SetContentWidget(&m_Content, 0);
        return CGUISysParamFineEditDialog::OnOpen(event);
    }

private:
    WidgetTest::CTestWidget& m_Content;
};

// Holds one recording param with a control connected to it, as the starting point of each test.
// The dialogs are built from the control, and their gestures show up in the param's log.
class FineEditDialogTest : public SysWidgetsTest::SysWidgetsWindowTest
{
protected:
    void SetUp() override
    {
        SysWidgetsWindowTest::SetUp();
        VantryTest::SetUpParam(param.object, 2, 0.0, 10.0, 2.0);
        param.object.GetDescription().SetName("Cut-off");
        control.Connect(param.object);
        // Setting up may itself write to the log, so it is emptied last; the tests compare whole
        // logs and count on starting from nothing.
        param.log.clear();
    }

public:
    // These are public because the lambdas in the case tables reach them through a
    // FineEditDialogTest reference, which protected access from the derived test class would not
    // allow.
    NSWindow* Parent() const { return static_cast<NSWindow*>(window); }
    // Opens a param dialog through the holder, as the knob does.
    CGUISysParamFineEditDialog* OpenParamDialog(CGUISysFineEditDialogHolder& holder)
    {
        // The holder takes ownership. The pointer returned is good only as long as the holder
        // keeps the dialog, so tests that run the loop after a key loss must not use it
        // afterwards.
        return holder.Open(std::make_unique<CGUISysParamFineEditDialog>(control), Parent(), C2DPoint(300, 200));
    }
    static id Field(Vantry::GUI::IWidget& box) { return reinterpret_cast<id>(box.GetNativeHandle()); }
    // Serves two ends: with a dialog open it takes the key away and so closes the dialog, and at
    // the end of a test it gives the key back to the fixture's window.
    void MakeParentKey() { WidgetTest::Msg(window, "makeKeyWindow"); }

    // Declared before the control, which is connected to it, so that it is destroyed after it.
    CRecordingParam param;
    Vantry::DataModel::Controls::CParamControl control;
};

TEST_F(FineEditDialogTest, TheParamDialogIsAHiddenUtilityPanelTitledWithTheParamsName)
{
    CGUISysParamFineEditDialog dialog(control);
    // Has to come before Create, so that the panel is made without being shown.
    dialog.SetVisible(false);
    ASSERT_TRUE(dialog.Create(Parent()));
    NSWindow* panel = dialog.GetOwnNativeWindow();
    EXPECT_TRUE(WidgetTest::Msg<BOOL>(panel, "isKindOfClass:", WidgetTest::ClassObject("NSPanel")));
    // 17 is 1 + 16, the AppKit style bits for a titled window and a utility window. No bit for
    // closing, miniaturizing or resizing is set.
    EXPECT_EQ(WidgetTest::Msg<NSUInteger>(panel, "styleMask"), 17u);
    for (NSUInteger button : {NSUInteger(NSWindowZoomButton), NSUInteger(NSWindowMiniaturizeButton)})
        EXPECT_TRUE(WidgetTest::Msg<BOOL>(WidgetTest::Msg<id>(panel, "standardWindowButton:", button), "isHidden"));
    EXPECT_FALSE(WidgetTest::Msg<BOOL>(panel, "isVisible"));
    EXPECT_STREQ(dialog.GetTitle(), "Cut-off");
    EXPECT_EQ(dialog.GetOwner(), Parent());
    EXPECT_EQ(dialog.GetContentSize().GetWidth(), 110);
    EXPECT_EQ(dialog.GetTextBox().GetSize().GetWidth(), 110);
    EXPECT_EQ(dialog.GetContentSize().GetHeight(), dialog.GetTextBox().GetSize().GetHeight());
    // The field is already being edited although the hidden panel doesn't have the focus.
    EXPECT_NE(WidgetTest::Msg<id>(Field(dialog.GetTextBox()), "currentEditor"), nullptr);
    EXPECT_FALSE(dialog.HasFocus());
    EXPECT_EQ(dialog.GetTextBox().GetControl().GetParam(), &param.object);
    // The gesture starts with the creation of the dialog, not with its being shown or with the
    // first key typed.
    EXPECT_EQ(param.log, (Strings{"begin"}));
    dialog.Close();
    EXPECT_EQ(param.log, (Strings{"begin", "end"}));
    // Closing also lets go of the param, so nothing typed later could reach it through the box.
    EXPECT_EQ(dialog.GetTextBox().GetControl().GetParam(), nullptr);
}

// Runs the same dialog through three endings. Return writes the typed 5; Escape and the loss of
// the key drop it and leave the 2. In each case the log has to be right at once and still be right
// after the loop has run.
TEST_F(FineEditDialogTest, ReturnEscapeTheContentsFocusAndKeyLossCloseItEndingTheGestureOnce)
{
    struct SCase
    {
        const char* what;
        const char* typed;
        std::function<void(FineEditDialogTest&)> close;
        Strings log;
        double value;
        // Whether the holder has let go of the dialog once the loop has run. That happens after
        // the key loss; after Return or Escape the closed dialog stays in the holder until the
        // holder itself goes.
        bool ownerTold;
    };
    const SCase cases[] = {
        {"Return", "5", [](FineEditDialogTest&) { EventTest::Key("\r", kFineEditReturnKeyCode); },
         {"begin", "set 5", "end"}, 5.0, false},
        // The window closes on the key down.
        {"Escape", "5",
         [](FineEditDialogTest&) {
             NSEventTestInjectKey(NSEventTypeKeyDown, "\x1b", nullptr, kFineEditEscapeKeyCode, 0);
         },
         {"begin", "end"}, 2.0, false},
        {"another key window", "5", [](FineEditDialogTest& test) { test.MakeParentKey(); }, {"begin", "end"}, 2.0,
         true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The Return case leaves 5 behind, so each pass starts from 2 again. The log is cleared
        // after this write, not before it.
        param.object.SetValue(2.0);
        param.log.clear();
        CGUISysFineEditDialogHolder holder;
        CGUISysParamFineEditDialog* pDialog = OpenParamDialog(holder);
        ASSERT_NE(pDialog, nullptr);
        EXPECT_TRUE(pDialog->HasFocus());
        EXPECT_TRUE(pDialog->GetTextBox().HasFocus());
        EXPECT_EQ(pDialog->GetPosition(), C2DPoint(300, 200));
        EXPECT_EQ(WidgetTest::Msg<NSInteger>(pDialog->GetOwnNativeWindow(), "level"), 1000);
        // Empties the field, so that the typed text stands alone instead of joining the value
        // shown at opening.
        WidgetTest::Msg(Field(pDialog->GetTextBox()), "setStringValue:", static_cast<id>(nullptr));
        ASSERT_TRUE(NSTextFieldTestType(reinterpret_cast<NSTextField*>(Field(pDialog->GetTextBox())), c.typed));
        c.close(*this);
        // The pointer may still be read here: the dialog is closed, but the holder deletes it in
        // the loop run below at the earliest.
        EXPECT_FALSE(pDialog->IsCreated());
        EXPECT_EQ(param.log, c.log);
        EXPECT_DOUBLE_EQ(param.object.GetValue(), c.value);
        RunUntilIdle();
        EXPECT_EQ(holder.Get() == nullptr, c.ownerTold);
        // Checked a second time because deleting a dialog that is already closed must not add
        // another "end".
        EXPECT_EQ(param.log, c.log);
        MakeParentKey();
    }
}

TEST_F(FineEditDialogTest, TheContentTakingTheFocusClosesIt)
{
    // A content widget that takes the focus, given to the window before the dialog opens.
    Vantry::GUI::CKeyboardTarget keys(nullptr);
    // Stands outside the block of the dialog, which keeps a reference to it.
    WidgetTest::CTestWidget focusable;
    focusable.pKeyboardTarget = &keys;
    focusable.SetSize(Vantry::Core::C2DSize(110, 23));
    {
        CFocusableContentDialog dialog(control, focusable);
        ASSERT_TRUE(dialog.Create(Parent()));
        dialog.ShowTopMost();
        ASSERT_EQ(dialog.GetContentWidget(), static_cast<Vantry::GUI::IWidget*>(&focusable));
        EXPECT_EQ(param.log, (Strings{"begin"}));
        WidgetTest::Msg<BOOL>(dialog.GetOwnNativeWindow(), "makeFirstResponder:", Field(focusable));
        // The change of focus only asks for the closing. The dialog is still there when
        // makeFirstResponder: returns, and is closed by the loop run that follows.
        EXPECT_TRUE(dialog.IsCreated());
        RunUntilIdle();
        EXPECT_FALSE(dialog.IsCreated());
        EXPECT_EQ(param.log, (Strings{"begin", "end"}));
    }
    MakeParentKey();
}

TEST_F(FineEditDialogTest, AControlConnectedToAnotherParamReconnectsTheBox)
{
    CRecordingParam other;
    VantryTest::SetUpParam(other.object, 2, 0.0, 100.0, 42.0);
    CGUISysParamFineEditDialog dialog(control);
    ASSERT_TRUE(dialog.Create(Parent()));
    // The dialog is open at this point, so the box has to follow the control to the new param by
    // itself.
    control.Connect(other.object);
    EXPECT_EQ(dialog.GetTextBox().GetControl().GetParam(), &other.object);
    // The text ends in a space because a unit would follow the number, and this param has none.
    EXPECT_STREQ(dialog.GetTextBox().GetControl().GetValue(), "42.00 ");
    dialog.Close();
    // The control belongs to the fixture and outlives the local param, so it is put back before
    // that param goes.
    control.Connect(param.object);
}

TEST_F(FineEditDialogTest, AWindowWithoutAContentWidgetDisconnectsTheBoxAndFails)
{
    CContentlessParamDialog paramDialog(control);
    // Connected by hand first. Otherwise the null param below would prove nothing, as the box
    // might never have been connected.
    paramDialog.GetTextBox().GetControl().Connect(param.object);
    EXPECT_FALSE(paramDialog.Create(Parent()));
    EXPECT_FALSE(paramDialog.IsCreated());
    EXPECT_EQ(paramDialog.GetTextBox().GetControl().GetParam(), nullptr);
    CRecordingString text;
    CContentlessStringDialog stringDialog(&text.object);
    EXPECT_FALSE(stringDialog.Create(Parent()));
    EXPECT_FALSE(stringDialog.IsCreated());
    // An opening that fails must not leave a gesture behind, so not even a "begin" is allowed.
    EXPECT_TRUE(param.log.empty());
    EXPECT_TRUE(text.log.empty());
}

TEST_F(FineEditDialogTest, TheStringDialogEditsTheStringAsOneGestureTitledWithItsName)
{
    CRecordingString text;
    text.object.GetDescription().SetName("Preset name");
    text.object.SetValue("old");
    text.log.clear();
    CGUISysFineEditDialogHolder holder;
    auto pOwned = std::make_unique<CGUISysStringFineEditDialog>(&text.object);
    // The width is set while the test still owns the dialog, before it is handed over and opened.
    pOwned->SetEditWidth(150);
    CGUISysStringFineEditDialog* pDialog = holder.Open(std::move(pOwned), Parent(), C2DPoint(300, 200));
    ASSERT_NE(pDialog, nullptr);
    EXPECT_STREQ(pDialog->GetTitle(), "Preset name");
    EXPECT_EQ(pDialog->GetContentSize().GetWidth(), 150);
    EXPECT_EQ(text.log, (Strings{"begin"}));
    WidgetTest::Msg(Field(pDialog->GetTextBox()), "setStringValue:", static_cast<id>(nullptr));
    ASSERT_TRUE(NSTextFieldTestType(reinterpret_cast<NSTextField*>(Field(pDialog->GetTextBox())), "ab"));
    EventTest::Key("\r", kFineEditReturnKeyCode);
    EXPECT_FALSE(pDialog->IsCreated());
    // Unlike the param dialog, this one writes while typing: "a", then "ab". Return writes the
    // final text once more, and all three writes lie inside a single gesture.
    EXPECT_EQ(text.log, (Strings{"begin", "set a", "set ab", "set ab", "end"}));
    EXPECT_STREQ(text.object.GetValue(), "ab");
    MakeParentKey();
}

// Leaves two dialogs closed by key loss but not yet deleted, one of each kind, so that a single
// loop run has to clear both. The string keeps what was written while typing; the 7 typed for the
// param is never written.
TEST_F(FineEditDialogTest, TypingThenLosingTheKeyEndsEveryGestureOnceAndWritesNothingAfter)
{
    CRecordingString text;
    text.object.SetValue("old");
    text.log.clear();
    {
        CGUISysFineEditDialogHolder holder;
        CGUISysFineEditDialogHolder paramHolder;
        CGUISysStringFineEditDialog* pDialog =
            holder.Open(std::make_unique<CGUISysStringFineEditDialog>(&text.object), Parent(), C2DPoint(300, 200));
        ASSERT_NE(pDialog, nullptr);
        WidgetTest::Msg(Field(pDialog->GetTextBox()), "setStringValue:", static_cast<id>(nullptr));
        ASSERT_TRUE(NSTextFieldTestType(reinterpret_cast<NSTextField*>(Field(pDialog->GetTextBox())), "ab"));
        MakeParentKey();
        CGUISysParamFineEditDialog* pParamDialog = OpenParamDialog(paramHolder);
        ASSERT_TRUE(NSTextFieldTestType(reinterpret_cast<NSTextField*>(Field(pParamDialog->GetTextBox())), "7"));
        MakeParentKey();
        RunUntilIdle();
        EXPECT_EQ(holder.Get(), nullptr);
        EXPECT_EQ(paramHolder.Get(), nullptr);
    }
    // Compared after the block, so the end of both holders is covered too.
    EXPECT_EQ(text.log, (Strings{"begin", "set a", "set ab", "end"}));
    EXPECT_EQ(param.log, (Strings{"begin", "end"}));
}

// Each road a dialog can go by, with the gesture counted on the param: no double delete and no
// use after free (AddressSanitizer), one begin and one end per dialog.
TEST_F(FineEditDialogTest, ADialogHasOneOwnerOnEveryRoad)
{
    struct SCase
    {
        const char* what;
        // Gets the holder's unique_ptr by reference, so that a road can destroy the holder at a
        // moment of its choosing.
        std::function<void(FineEditDialogTest&, std::unique_ptr<CGUISysFineEditDialogHolder>&)> road;
        // How many dialogs the road opens, and so how many "begin" and how many "end" entries it
        // must leave.
        int dialogs;
    };
    const SCase cases[] = {
        {"key lost, then the owner goes",
         [](FineEditDialogTest& test, std::unique_ptr<CGUISysFineEditDialogHolder>& pHolder) {
             test.OpenParamDialog(*pHolder);
             test.MakeParentKey();
             // The holder goes before the loop has run, so the deletion still waiting finds
             // neither holder nor dialog. The loop run afterwards is what would bring a late
             // access to light.
             pHolder.reset();
             test.RunUntilIdle();
         },
         1},
        {"key lost, then the post deletes it",
         [](FineEditDialogTest& test, std::unique_ptr<CGUISysFineEditDialogHolder>& pHolder) {
             test.OpenParamDialog(*pHolder);
             test.MakeParentKey();
             test.RunUntilIdle();
             EXPECT_EQ(pHolder->Get(), nullptr);
         },
         1},
        {"the owner goes while it is open",
         [](FineEditDialogTest& test, std::unique_ptr<CGUISysFineEditDialogHolder>& pHolder) {
             test.OpenParamDialog(*pHolder);
             // The dialog was never closed by hand; destroying its holder has to end the gesture.
             pHolder.reset();
             test.RunUntilIdle();
         },
         1},
        {"a second opens while the first is open",
         [](FineEditDialogTest& test, std::unique_ptr<CGUISysFineEditDialogHolder>& pHolder) {
             test.OpenParamDialog(*pHolder);
             CGUISysParamFineEditDialog* pSecond = test.OpenParamDialog(*pHolder);
             EXPECT_TRUE(pSecond->IsCreated());
             test.RunUntilIdle();
             // Work left over from the first dialog must not remove the second, which is now in
             // the same holder.
             EXPECT_EQ(pHolder->Get(), pSecond);
             pHolder.reset();
         },
         2},
        {"a second opens after the first lost the key",
         [](FineEditDialogTest& test, std::unique_ptr<CGUISysFineEditDialogHolder>& pHolder) {
             test.OpenParamDialog(*pHolder);
             test.MakeParentKey();
             // The first dialog is closed but its deletion is still waiting when the second takes
             // its place. The loop run that follows must not delete the second by mistake.
             CGUISysParamFineEditDialog* pSecond = test.OpenParamDialog(*pHolder);
             test.RunUntilIdle();
             EXPECT_EQ(pHolder->Get(), pSecond);
             EXPECT_TRUE(pSecond->IsCreated());
             pHolder.reset();
         },
         2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        param.log.clear();
        auto pHolder = std::make_unique<CGUISysFineEditDialogHolder>();
        c.road(*this, pHolder);
        // Does nothing on the roads that have already destroyed the holder. On the others it ends
        // the holder before the counts are taken.
        pHolder.reset();
        EXPECT_EQ(param.Count("begin"), c.dialogs);
        EXPECT_EQ(param.Count("end"), c.dialogs);
        EXPECT_EQ(param.log.back(), "end");
        MakeParentKey();
    }
}

TEST_F(FineEditDialogTest, TheSkinsWindowClosingWithADialogOpenEndsTheGesture)
{
    // A window of the test's own, since closing it would take the fixture's window from the checks
    // that follow.
    id skinWindow = AppKitTest::NewWindow(CGRectMake(0, 0, 200, 100));
    WidgetTest::Msg(skinWindow, "makeKeyAndOrderFront:", static_cast<id>(nullptr));
    CRecordingString text;
    {
        CGUISysFineEditDialogHolder holder;
        // A holder keeps one dialog at a time, so having both open needs two.
        CGUISysFineEditDialogHolder stringHolder;
        CGUISysParamFineEditDialog* pParamDialog = holder.Open(std::make_unique<CGUISysParamFineEditDialog>(control),
                                                               static_cast<NSWindow*>(skinWindow), C2DPoint(300, 200));
        CGUISysStringFineEditDialog* pStringDialog = stringHolder.Open(
            std::make_unique<CGUISysStringFineEditDialog>(&text.object), static_cast<NSWindow*>(skinWindow),
            C2DPoint(300, 260));
        ASSERT_NE(pParamDialog, nullptr);
        ASSERT_NE(pStringDialog, nullptr);
        WidgetTest::Msg(skinWindow, "close");
        // Checked before the loop runs: closing the owner window has to close both dialogs at
        // once, not by a later post.
        EXPECT_FALSE(pParamDialog->IsCreated());
        EXPECT_FALSE(pStringDialog->IsCreated());
        EXPECT_EQ(param.log, (Strings{"begin", "end"}));
        EXPECT_EQ(text.log, (Strings{"begin", "end"}));
        RunUntilIdle();
    }
    // The same logs again, now that the loop has run and both holders are gone.
    EXPECT_EQ(param.log, (Strings{"begin", "end"}));
    EXPECT_EQ(text.log, (Strings{"begin", "end"}));
    MakeParentKey();
}

} // namespace

// The drop-down list and the list dialog through the scripted responder: what the dialog
// answers for Ok, Cancel, Escape and the close box, and where its layout puts the widgets.

#include "WidgetTestSupport.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "Support/EventTestSupport.h"
#include "Support/PictureCompare.h"
#include "Support/SceneChecks.h"
#include "Vantry/GUI/Dialogs/CDropDownDialog.h"

using namespace Vantry;
using namespace Vantry::GUI;
using namespace Vantry::GUI::Dialogs;
using namespace WidgetTest;
using Core::C2DPoint;
using Core::C2DSize;

namespace {

// PressEscape sends this code together with the character 0x1b, so the injected event looks like
// Escape by key code and by text.
constexpr unsigned short kEscapeKeyCode = 53;

// A dialog whose window gets a content widget before the dialog builds its content.
class CTestDropDownDialog : public CDropDownDialog
{
public:
    using CDropDownDialog::GetCancelButton;
    using CDropDownDialog::GetLabelHost;
    using CDropDownDialog::GetList;
    using CDropDownDialog::GetOkButton;

    // Runs while the dialog opens, when the native window already exists. The content widget has
    // to be in place before the base OnOpen, because that call puts the label, list and buttons
    // into it.
    bool OnOpen(const IWindowCreateEvent& event) override
    {
        if (giveContent)
        {
            auto* pContent = new CTestWidget;
            // Only a starting size: the layout test expects the opened content to be at least 40
            // wider than its widest widget, so the dialog has to replace these 10 x 10.
            pContent->SetSize(C2DSize(10, 10));
            pContent->CreateNativeNSView(Msg<NSView*>(GetOwnNativeWindow(), "contentView"));
            SetContentWidget(pContent, 1);
        }
        return CDropDownDialog::OnOpen(event);
    }

    // Read once per opening, so a test that wants no content must clear it before calling Create.
    bool giveContent = true;
};

class DropDownDialogTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        NSEventTestReset();
        // A modal action scripted by an earlier test must not answer this test's dialog.
        AppKitTestResetModal();
    }
    void TearDown() override
    {
        AppKitTestResetModal();
        AppKitTestBase::TearDown();
    }
    // Call it before Create, as the list takes its choices while opening. The names repeat after
    // four, so a count of 5 would add "First" twice; a count of 0 sets the prompt alone.
    static void Fill(CTestDropDownDialog& dialog, int count)
    {
        const char* names[] = {"First", "Second", "Third", "Fourth"};
        dialog.SetText("Please select the plug-in to insert:");
        for (int i = 0; i < count; ++i)
            dialog.AddItem(names[i % 4]);
    }
    // The click goes to the widget's native view at (5, 5), so the dialog must have been created
    // first.
    static void ClickOn(IWidget& widget) { EventTest::Click(widget.GetNativeHandle(), CGPointMake(5, 5)); }
    // The key is injected without naming a target, which is why callers first bring the dialog to
    // the front.
    static void PressEscape()
    {
        EXPECT_TRUE(NSEventTestInjectKey(NSEventTypeKeyDown, "\x1b", nullptr, kEscapeKeyCode, 0));
    }
    // Runs the dialog with the scripted action; answers the result and sets the index.
    static bool Run(CTestDropDownDialog& dialog, int& index, std::function<void()> action)
    {
        // The action must be scripted before ShowModal, which returns only when the dialog has
        // been answered; the clicks have to happen inside that call.
        AppKitTestScriptAction(AppKitModalKind::Window, std::move(action));
        // No test expects 12345, so a ShowModal that leaves the index unwritten fails the caller's
        // check.
        index = 12345;
        return dialog.ShowModal(&index);
    }
};

} // namespace

TEST_F(DropDownDialogTest, AUserPickNotifiesTheSelectionEvent)
{
    CTestDropDownDialog dialog;
    Fill(dialog, 3);
    ASSERT_TRUE(dialog.Create(static_cast<NSWindow*>(nullptr)));
    // Attached after Create, so the initial selection of item 0 is not counted and the pick below
    // must bring the count to exactly 1.
    CCounter changed(dialog.GetList().GetSelectionChangedEvent());
    // The choice is scripted before the click because the click opens the menu, which then takes
    // index 2, the third item.
    AppKitTestScriptMenuChoice({2});
    ClickOn(dialog.GetList());
    EXPECT_EQ(changed.Count(), 1);
    EXPECT_EQ(dialog.GetList().GetSelectedItem(), 2);
    // A begin and end with no new pick between them: the selection stays at 2 and the count must
    // stay at 1.
    dialog.GetList().GetEventsHandler().OnSelectionBegin();
    dialog.GetList().GetEventsHandler().OnSelectionEnd();
    EXPECT_EQ(changed.Count(), 1) << "only the change notifies";
    dialog.Close();
}

TEST_F(DropDownDialogTest, OpeningBuildsTheContent)
{
    CTestDropDownDialog dialog;
    Fill(dialog, 3);
    ASSERT_TRUE(dialog.Create(static_cast<NSWindow*>(nullptr)));
    EXPECT_EQ(dialog.GetList().GetItemCount(), 3);
    // Nobody has picked yet, so a filled list starts on its first item; an Ok without a pick
    // therefore answers 0.
    EXPECT_EQ(dialog.GetList().GetSelectedItem(), 0);
    EXPECT_STREQ(Msg<const char*>(Msg<id>(dialog.GetOkButton().GetNativeHandle(), "title"), "UTF8String"), "Ok");
    EXPECT_STREQ(Msg<const char*>(Msg<id>(dialog.GetCancelButton().GetNativeHandle(), "title"), "UTF8String"),
        "Cancel");
    // The cast converts the button to the interface pointer the manager returns, so both sides
    // compare as the same type.
    EXPECT_EQ(dialog.GetDefaultButtonManager().GetDefaultButton(), static_cast<IButton*>(&dialog.GetOkButton()));
    EXPECT_TRUE(dialog.GetLabelHost().IsCreated());
    dialog.AddItem("late");
    EXPECT_EQ(dialog.GetList().GetItemCount(), 3) << "choices after opening are not shown";
    dialog.Close();
}

TEST_F(DropDownDialogTest, WithoutAContentWidgetTheWindowDoesNotOpen)
{
    CTestDropDownDialog dialog;
    dialog.giveContent = false;
    // A refused opening must show in both places: Create answers false and the dialog does not
    // count as created, so there is nothing to close.
    EXPECT_FALSE(dialog.Create(static_cast<NSWindow*>(nullptr)));
    EXPECT_FALSE(dialog.IsCreated());
}

TEST_F(DropDownDialogTest, OkAndCancelAnswerTheListsSelection)
{
    struct Case
    {
        bool ok;
        int choices;
        int pick; // -1: no pick
        bool result;
        int index;
    };
    // Ok and Cancel differ in the result, not in the index: picking 2 and then Cancel gives false
    // with index 2. With no choices Ok still gives true, but with index -1, so a true result alone
    // does not promise a valid index.
    const Case cases[] = {
        {true, 3, 1, true, 1},
        {true, 3, -1, true, 0},
        {false, 3, 2, false, 2},
        {true, 0, -1, true, -1},
        {false, 0, -1, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "ok " << c.ok << " choices " << c.choices << " pick " << c.pick);
        CTestDropDownDialog dialog;
        Fill(dialog, c.choices);
        ASSERT_TRUE(dialog.Create(static_cast<NSWindow*>(nullptr)));
        int index = 0;
        const bool result = Run(dialog, index, [&] {
            // Without a pick the menu stays closed, and the index must be the initial selection: 0
            // with choices, -1 with none.
            if (c.pick >= 0)
            {
                AppKitTestScriptMenuChoice({c.pick});
                ClickOn(dialog.GetList());
            }
            ClickOn(c.ok ? dialog.GetOkButton() : dialog.GetCancelButton());
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(index, c.index);
        // ShowModal has closed the dialog by the time it returns, so these tests need no Close of
        // their own.
        EXPECT_FALSE(dialog.IsCreated());
    }
}

TEST_F(DropDownDialogTest, EscapeAndTheCloseBoxAnswerFalseAndMinusOne)
{
    for (const bool escape : {true, false})
    {
        SCOPED_TRACE(escape ? "Escape" : "close box");
        CTestDropDownDialog dialog;
        Fill(dialog, 3);
        ASSERT_TRUE(dialog.Create(static_cast<NSWindow*>(nullptr)));
        int index = 0;
        const bool result = Run(dialog, index, [&] {
            // Item 2 is picked first so that -1 proves the selection was dropped; Cancel after the
            // same pick would answer 2.
            AppKitTestScriptMenuChoice({2});
            ClickOn(dialog.GetList());
            if (escape)
            {
                dialog.BringToFront();
                PressEscape();
            }
            else
            {
                EXPECT_TRUE(NSWindowTestPressCloseButton(dialog.GetOwnNativeWindow()));
            }
        });
        EXPECT_FALSE(result);
        EXPECT_EQ(index, -1);
        EXPECT_FALSE(dialog.IsCreated());
    }
}

TEST_F(DropDownDialogTest, ADialogConfirmedOnceThenClosedWithEscapeAnswersFalse)
{
    CTestDropDownDialog dialog;
    Fill(dialog, 3);
    ASSERT_TRUE(dialog.Create(static_cast<NSWindow*>(nullptr)));
    int index = 0;
    EXPECT_TRUE(Run(dialog, index, [&] { ClickOn(dialog.GetOkButton()); }));
    EXPECT_EQ(index, 0);
    // The same object is opened again after its first modal run. The earlier Ok must not linger:
    // Run resets the index to 12345, so the 0 of the first run cannot survive, and the second
    // answer has to be false and -1.
    ASSERT_TRUE(dialog.Create(static_cast<NSWindow*>(nullptr)));
    EXPECT_FALSE(Run(dialog, index, [&] {
        dialog.BringToFront();
        PressEscape();
    }));
    EXPECT_EQ(index, -1);
}

TEST_F(DropDownDialogTest, TheLayoutPlacesTheWidgets)
{
    CTestDropDownDialog dialog;
    Fill(dialog, 4);
    ASSERT_TRUE(dialog.Create(static_cast<NSWindow*>(nullptr)));
    IWidget* pContent = dialog.GetContentWidget();
    ASSERT_NE(pContent, nullptr);
    // Taken after Create, when the layout has already sized the content to its widgets.
    const C2DSize content = pContent->GetSize();
    IWidget& label = dialog.GetLabelHost();
    IWidget& list = dialog.GetList();
    IWidget& ok = dialog.GetOkButton();
    IWidget& cancel = dialog.GetCancelButton();

    EXPECT_EQ(label.GetPosition(), C2DPoint(20, 10));
    // Stacked from the top with a gap of 5 under the label: a label 16 high puts the list at y =
    // 10 + 16 + 5 = 31.
    EXPECT_EQ(list.GetPosition(), C2DPoint(20, 10 + label.GetSize().GetHeight() + 5));
    EXPECT_EQ(list.GetSize().GetWidth(), content.GetWidth() - 40) << "the list spans the content";
    const int buttonsTop = list.GetPosition().GetY() + list.GetSize().GetHeight() + 10;
    EXPECT_EQ(ok.GetPosition().GetY(), buttonsTop);
    EXPECT_EQ(cancel.GetPosition().GetY(), buttonsTop);
    // The buttons are aligned to the right. With content 300 wide and both buttons 80 wide, Cancel
    // starts at 200 and ends at 280, and Ok starts at 110 and ends at 190.
    EXPECT_EQ(cancel.GetPosition().GetX() + cancel.GetSize().GetWidth(), content.GetWidth() - 20);
    EXPECT_EQ(ok.GetPosition().GetX() + ok.GetSize().GetWidth() + 10, cancel.GetPosition().GetX());
    // The two buttons may differ in height, so the taller one decides where the bottom margin of
    // 10 begins.
    const int tallest = std::max(ok.GetSize().GetHeight(), cancel.GetSize().GetHeight());
    EXPECT_EQ(content.GetHeight(), buttonsTop + tallest + 10);
    const int buttonsWidth = ok.GetSize().GetWidth() + 10 + cancel.GetSize().GetWidth();
    // The list is already known to be the content width minus 40, so this holds exactly when
    // neither the label nor the button row is wider than the list.
    EXPECT_EQ(content.GetWidth(), std::max({label.GetSize().GetWidth(), list.GetSize().GetWidth(), buttonsWidth}) + 40);
    EXPECT_TRUE(PictureCompare::MatchesReference(dialog.GetOwnNativeWindow(), "GUI", "drop-down-dialog"));
    dialog.Close();
}

TEST_F(DropDownDialogTest, DuplicatedAndManyChoicesAreAllShown)
{
    for (const int count : {2, 10000})
    {
        SCOPED_TRACE(count);
        CTestDropDownDialog dialog;
        for (int i = 0; i < count; ++i)
            dialog.AddItem("same");
        ASSERT_TRUE(dialog.Create(static_cast<NSWindow*>(nullptr)));
        EXPECT_EQ(dialog.GetList().GetItemCount(), count);
        int index = 0;
        EXPECT_TRUE(Run(dialog, index, [&] {
            // Selects directly instead of through the menu. As the texts are all equal, only the
            // index can tell the items apart: the last is 1 of 2, or 9999 of 10000.
            dialog.GetList().SelectItem(count - 1);
            ClickOn(dialog.GetOkButton());
        }));
        EXPECT_EQ(index, count - 1);
    }
}

// Without a prompt the label's place shows the window's background, as the rest of the content
// does: no box is drawn for the empty text.
TEST_F(DropDownDialogTest, AnEmptyPromptDrawsNothing)
{
    for (const double scale : {1.0, 2.0})
    {
        SCOPED_TRACE(scale);
        // The screen is set before the dialog exists, so that its window is created at this scale.
        ASSERT_TRUE(NSScreenTestSetScreen(1920, 1080, scale));
        CTestDropDownDialog dialog;
        dialog.AddItem("First");
        ASSERT_TRUE(dialog.Create(static_cast<NSWindow*>(nullptr)));
        const C2DPoint at = dialog.GetLabelHost().GetPosition();
        const C2DSize size = dialog.GetLabelHost().GetSize();
        // An empty label area would leave the loops below without a single point to compare, and
        // the test would pass without checking anything.
        ASSERT_GT(size.GetWidth() * size.GetHeight(), 0) << "the label keeps its place";
        cairo_surface_t* picture = NSWindowTestCopyContent(dialog.GetOwnNativeWindow());
        ASSERT_NE(picture, nullptr);
        // The point (2, 2) lies in the margin, left of and above the label, so it gives the plain
        // window background to compare with.
        const uint32_t background = SceneChecks::PointColor(picture, scale, 2, 2);
        int others = 0;
        for (int y = at.GetY(); y < at.GetY() + size.GetHeight(); ++y)
            for (int x = at.GetX(); x < at.GetX() + size.GetWidth(); ++x)
                others += SceneChecks::PointColor(picture, scale, x, y) != background;
        EXPECT_EQ(others, 0);
        // The picture is a copy that belongs to the test, so it is released here for each scale.
        cairo_surface_destroy(picture);
        dialog.Close();
    }
    // Otherwise the scale of 2.0 from the last round would stay set for later tests.
    NSScreenTestResetScreen();
}

// The list dialog's scenes against their reference pictures.
TEST_F(DropDownDialogTest, ListDialogScenesMatchTheirReferences)
{
    const int seen = SceneChecks::CheckScenes("dialog-list", [](const SnapshotScenes::Scene& scene, NSWindow* window) {
        EXPECT_TRUE(PictureCompare::MatchesReference(window, "GUI", scene.name, {8, 0}));
    });
    // The count guards against a scene name that matches nothing, in which case the callback would
    // never run and no picture would be compared.
    EXPECT_EQ(seen, 2);
    NSScreenTestResetScreen();
}

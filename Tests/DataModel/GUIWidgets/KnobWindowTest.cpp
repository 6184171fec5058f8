// A knob hosted in a window through the application kit: drags, the wheel and the fine-edit
// dialogs of the double click and the "e" key.

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/GUIWidgets/KnobTestSupport.h"
#include "DataModel/GUIWidgets/SysWidgetsTestSupport.h"
#include "GUI/LightWidgetTestSupport.h"
#include "GUI/WidgetTestSupport.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageParamKnob.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"

#include <gtest/gtest.h>

#include <memory>

namespace KnobWindowTest {

namespace Widgets = Vantry::DataModel::GUIWidgets;
using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;

// The knob (40 x 40 at (10, 30)) in a light root hosted by the window's content.
class KnobWindow : public WidgetTest::WidgetWindowTest
{
protected:
    // The base class comes first because it provides the content view that hosts the adapter. The
    // knob joins the root before the native view is created.
    void SetUp() override
    {
        WidgetWindowTest::SetUp();
        AppKitTestResetModal();
        VantryTest::SetUpParam(param.object, Vantry::DataModel::Objects::eParamTypeReal, 0, 1, 0.2, 0.5);
        pKnob = std::make_unique<Widgets::CGUIInvisibleParamKnob>(&param.object);
        pKnob->SetSize(C2DSize(40, 40));
        pKnob->SetPosition(C2DPoint(10, 30));
        root.AddChild(pKnob.get(), false, nullptr);
        adapter = std::make_unique<Vantry::GUI::CLightWidgetAdapter>(&root, false);
        ASSERT_TRUE(adapter->CreateNativeNSView(static_cast<NSView*>(content)));
        // Cleared as the last step, so the begin and end counts in the tests start from zero
        // whatever the setup logged.
        param.log.clear();
    }
    // Takes things down from the inside out: the knob leaves the root before it is deleted, and
    // the adapter goes before the base class closes the window. The knob may already be null,
    // since one test destroys it itself.
    void TearDown() override
    {
        if (pKnob)
            root.RemoveChild(pKnob.get());
        pKnob.reset();
        adapter.reset();
        AppKitTestResetModal();
        WidgetWindowTest::TearDown();
    }
    id Host() { return reinterpret_cast<id>(adapter->GetNativeHandle()); }
    // A point given top-left in the root, in the host view's coordinates (which run up).
    static CGPoint At(int x, int y) { return CGPointMake(x, 100 - y); }

    SysWidgetsTest::CRecordingParam param;
    LightWidgets::CTestLightWidget root{C2DSize(200, 100)};
    std::unique_ptr<Widgets::CGUIInvisibleParamKnob> pKnob;
    std::unique_ptr<Vantry::GUI::CLightWidgetAdapter> adapter;
};

TEST_F(KnobWindow, AnInjectedDragIsOneGesture)
{
    // Moves up by 30 pixels in two steps and raises the value from 0.2 to 0.7, so 60 pixels stand
    // for the whole range. Both steps must fall within a single begin and end.
    EventTest::Mouse(Host(), NSEventTypeLeftMouseDown, At(30, 60));
    EventTest::Mouse(Host(), NSEventTypeLeftMouseDragged, At(30, 45));
    EventTest::Mouse(Host(), NSEventTypeLeftMouseDragged, At(30, 30));
    EventTest::Mouse(Host(), NSEventTypeLeftMouseUp, At(30, 30));
    EXPECT_NEAR(param.object.GetValue(), 0.7, 1e-9);
    EXPECT_EQ(param.Count("begin"), 1);
    EXPECT_EQ(param.Count("end"), 1);

    // Drops the entries of the drag, so that front and back below describe the wheel's gesture
    // only.
    param.log.clear();
    // One wheel step adds 1/60 of the range, as much as one pixel of the drag.
    EventTest::Scroll(Host(), At(30, 50), 0, 1);
    EXPECT_NEAR(param.object.GetValue(), 0.7 + 1.0 / 60, 1e-9);
    EXPECT_EQ(param.log.front(), "begin");
    EXPECT_EQ(param.log.back(), "end");
}

TEST_F(KnobWindow, ADoubleClickOrEOpensTheDialogAndTheNextReplacesIt)
{
    // The click count is the last argument; a double click needs the single one sent before it, as
    // the system does.
    EventTest::Click(Host(), At(20, 40), 1);
    EventTest::Click(Host(), At(20, 40), 2);
    Vantry::GUI::CWindow* pFirst = pKnob->GetMouseControl().GetFineEditDialog();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_NE(pFirst->GetNativeWindow(), nullptr);
    const int begins = param.Count("begin");
    // Compares the counts with each other because the clicks before the dialog may have logged
    // complete gestures of their own. One begin more than ends means exactly one is open.
    EXPECT_EQ(begins, param.Count("end") + 1) << "the dialog's gesture is open";

    // Another point on the same knob, while the first dialog is still up. Had its gesture stayed
    // open, the difference below would be 2.
    EventTest::Click(Host(), At(25, 45), 1);
    EventTest::Click(Host(), At(25, 45), 2);
    ASSERT_NE(pKnob->GetMouseControl().GetFineEditDialog(), nullptr);
    EXPECT_EQ(param.Count("begin"), param.Count("end") + 1) << "the first dialog's gesture ended";

    // Sent straight to the keyboard target. The dialog is then looked up in the keyboard control,
    // which keeps its own apart from the mouse control's.
    pKnob->GetKeyboardTarget().OnKeyDown(KnobTest::CKnobKeyEvent(Vantry::GUI::Keys::kCharacter, 'e'));
    EXPECT_NE(pKnob->GetKeyboardControl().GetFineEditDialog(), nullptr);
}

TEST_F(KnobWindow, DestroyingTheKnobWithADialogOpenEndsTheGesture)
{
    EventTest::Click(Host(), At(20, 40), 1);
    EventTest::Click(Host(), At(20, 40), 2);
    ASSERT_NE(pKnob->GetMouseControl().GetFineEditDialog(), nullptr);
    // The knob is removed from the root first, which would otherwise still refer to a deleted
    // child. The param belongs to the fixture and outlives the knob, so it can record the closing
    // end.
    root.RemoveChild(pKnob.get());
    pKnob.reset();
    // Lets pending work of the run loop finish before the counts are compared.
    RunUntilIdle();
    EXPECT_EQ(param.Count("begin"), param.Count("end"));
    // Without this the equality above would also hold if no gesture had ever begun, 0 against 0.
    EXPECT_GE(param.Count("end"), 1);
}

} // namespace KnobWindowTest

// An action button hosted in a window whose action deletes the button: the clicks and keys
// injected into the window reach it through the whole input path, which then leaves it alone.

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/GUIWidgets/KnobTestSupport.h"
#include "DataModel/GUIWidgets/SysWidgetsTestSupport.h"
#include "GUI/LightWidgetTestSupport.h"
#include "GUI/WidgetTestSupport.h"
#include "Vantry/DataModel/GUIWidgets/CGUIImageActionButton.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ActionButtonWindowTest {

using Vantry::Core::C2DPoint;
using Vantry::Core::C2DSize;

constexpr unsigned short kActionWindowReturnKeyCode = 36;

// A light root hosted by the window's content, for invisible action buttons (40 x 20 at
// (10, 30)) whose two actions delete them.
class ActionButtonWindow : public WidgetTest::WidgetWindowTest
{
protected:
    void SetUp() override
    {
        WidgetWindowTest::SetUp();
        adapter = std::make_unique<Vantry::GUI::CLightWidgetAdapter>(&root, false);
        ASSERT_TRUE(adapter->CreateNativeNSView(static_cast<NSView*>(content)));
    }
    void TearDown() override
    {
        root.RemoveAllChildren();
        adapter.reset();
        WidgetWindowTest::TearDown();
    }
    void AddButton()
    {
        pButton = new Vantry::DataModel::GUIWidgets::CGUIInvisibleActionButton(&action, &rightAction);
        pButton->SetSize(C2DSize(40, 20));
        pButton->SetPosition(C2DPoint(10, 30));
        root.AddChild(pButton, true, nullptr);
    }
    void DeleteButton()
    {
        ++runs;
        root.RemoveChild(pButton);
        delete pButton;
        pButton = nullptr;
    }
    id Host() { return reinterpret_cast<id>(adapter->GetNativeHandle()); }
    // A point given top-left in the root, in the host view's coordinates (which run up).
    static CGPoint At(int x, int y) { return CGPointMake(x, 100 - y); }

    int runs = 0;
    Vantry::DataModel::Objects::CAction action{new TestSupport::CFunctionCommand([this] { DeleteButton(); }), true};
    Vantry::DataModel::Objects::CAction rightAction{new TestSupport::CFunctionCommand([this] { DeleteButton(); }),
                                                    true};
    LightWidgets::CTestLightWidget root{C2DSize(200, 100)};
    Vantry::DataModel::GUIWidgets::CGUIInvisibleActionButton* pButton = nullptr;
    std::unique_ptr<Vantry::GUI::CLightWidgetAdapter> adapter;
};

TEST_F(ActionButtonWindow, AnActionThatDeletesTheButtonLeavesItUntouched)
{
    for (const std::string way : {"click", "press", "right click", "enter"})
    {
        SCOPED_TRACE(way);
        AddButton();
        EventTest::Mouse(Host(), NSEventTypeMouseMoved, At(20, 40));
        if (way == "click")
            EventTest::Click(Host(), At(20, 40));
        else if (way == "press")
        {
            pButton->GetUserControl().SetExecuteOnMouseDown(true);
            EventTest::Click(Host(), At(20, 40));
        }
        else if (way == "right click")
            EventTest::Click(Host(), At(20, 40), 1, 0, NSEventTypeRightMouseDown);
        else
        {
            pButton->SetFocus(true);
            EventTest::Key("\r", kActionWindowReturnKeyCode);
        }
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(pButton, nullptr);
        // Later input reaches nothing of it.
        EventTest::Click(Host(), At(25, 40));
        EventTest::Scroll(Host(), At(25, 40), 0, 1);
        EventTest::Key("\r", kActionWindowReturnKeyCode);
        EXPECT_EQ(runs, 1);
        runs = 0;
        if (pButton)
            DeleteButton();
    }
}

} // namespace ActionButtonWindowTest

// Skin context menus: items added after the model is built (sub-menus, action items, missing
// actions, separators, plain items), check marks bound to params, and the pop-up gesture.

#include "SkinWidgetTestSupport.h"

#include "Platform/AppKitTestFixture.h"
#include "Platform/ObjcTestSupport.h"
#include "Vantry/AppEngine/SkinUI/SkinPopupMenus.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/GUI/CWindow.h"
#include "Support/CommandTestSupport.h"

#include <AppKit/AppKitTestHooks.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vantry::AppEngine::CMenuItemConnect;
using Vantry::AppEngine::CPopupMenuWidget;
namespace PopupMenusDO = Vantry::DataModel::Objects;

// An action that counts its runs.
class CPopupMenusTestAction : public PopupMenusDO::CAction
{
public:
    // The name given here becomes the title of a menu item bound to the action, in place of the
    // item's own name, unless the item holds a sub-menu.
    explicit CPopupMenusTestAction(const char* pName) { GetDescription().SetName(pName); }
    void Execute() override
    {
        ++runs;
        PopupMenusDO::CAction::Execute();
    }
    int runs = 0;
};

// A param that stores every value as given (a NaN included).
class CPopupMenusTestParam : public PopupMenusDO::CCaptureParamBase
{
public:
    void StoreValue(double value) override { GetValueHolder().SetValue(value); }
};

class SkinPopupMenus : public SkinWidgetTest::CSkinWidgetFixture
{
protected:
    // The popup was given the address of the base fixture's skinData, so it goes while that still
    // exists.
    ~SkinPopupMenus() override { pPopup.reset(); }

    // A command over the fixture's model factory and the popup's menu (none when nested).
    std::unique_ptr<CMenuItemConnect> Item(const char* pName, const char* pAction, const char* pChecked,
                                           CMenuItemConnect* pParent = nullptr, bool separator = false)
    {
        // A nested item gets no menu, only its parent, and lands in the parent's sub-menu.
        // Creating the command adds nothing yet; the item appears when the test calls Execute, so
        // the order of those calls sets the indexes.
        return std::make_unique<CMenuItemConnect>(pName, pAction, pChecked, separator,
                                                  pParent ? nullptr : &pPopup->GetMenu(), pParent,
                                                  &Handler().GetModelFactory());
    }
    static std::string Title(Vantry::GUI::IMenu& menu, int index)
    {
        // The title is read from the native menu, so the tests see what AppKit would show and not
        // what the wrapper remembers. A missing title reads as an empty string.
        const id item = ObjcTest::Msg<id>(menu.GetNativeMenu(), "itemAtIndex:", static_cast<NSInteger>(index));
        const id title = ObjcTest::Msg<id>(item, "title");
        const char* pText = title ? ObjcTest::Msg<const char*>(title, "UTF8String") : nullptr;
        return pText ? pText : "";
    }
    static bool Checked(Vantry::GUI::IMenu& menu, int index)
    {
        const id item = ObjcTest::Msg<id>(menu.GetNativeMenu(), "itemAtIndex:", static_cast<NSInteger>(index));
        // Any state other than off counts as checked, the mixed state included.
        return ObjcTest::Msg<NSInteger>(item, "state") != 0;
    }

    std::unique_ptr<CPopupMenuWidget> pPopup = std::make_unique<CPopupMenuWidget>(&skinData);
};

} // namespace

TEST_F(SkinPopupMenus, AnItemHoldingItemsBecomesASubMenuNamedByItsName)
{
    auto* pAction = new CPopupMenusTestAction("Run");
    ASSERT_TRUE(Model().AddAction("run", pAction, nullptr, 1));
    auto parent = Item("More", "run", nullptr);
    // Marked before Execute, so the item opens a sub-menu and keeps its name "More" although it
    // also names an action. The parent is executed before its children, which need its sub-menu to
    // be added to. The second child has an empty name and shows "Run" from the action.
    parent->SetHasSubMenu();
    auto first = Item("One", nullptr, nullptr, parent.get());
    auto second = Item("", "run", nullptr, parent.get());
    EXPECT_TRUE(parent->Execute());
    EXPECT_TRUE(first->Execute());
    EXPECT_TRUE(second->Execute());

    Vantry::GUI::CPopupMenu& menu = pPopup->GetMenu();
    ASSERT_EQ(menu.GetItemCount(), 1);
    EXPECT_EQ(Title(menu, 0), "More");
    ASSERT_NE(parent->GetSubMenu(), nullptr);
    EXPECT_STREQ(parent->GetSubMenu()->GetTitle(), "More");
    ASSERT_EQ(parent->GetSubMenu()->GetItemCount(), 2);
    EXPECT_EQ(Title(*parent->GetSubMenu(), 0), "One");
    EXPECT_EQ(Title(*parent->GetSubMenu(), 1), "Run");
    parent->GetSubMenu()->ExecuteItem(1);
    EXPECT_EQ(pAction->runs, 1);
}

TEST_F(SkinPopupMenus, ActionSeparatorAndPlainItemsAndAMissingAction)
{
    auto* pAction = new CPopupMenusTestAction("Run");
    ASSERT_TRUE(Model().AddAction("run", pAction, nullptr, 1));
    auto action = Item("ignored", "run", nullptr);
    // An unknown action makes Execute fail and logs an error, but an item titled "Action Not
    // Found" is still added. That is why the menu counts four items and "Plain" sits at index 3,
    // after the separator.
    auto missing = Item("x", "nothing", nullptr);
    auto separator = Item("", nullptr, nullptr, nullptr, true);
    auto plain = Item("Plain", nullptr, nullptr);
    EXPECT_TRUE(action->Execute());
    EXPECT_FALSE(missing->Execute());
    EXPECT_TRUE(separator->Execute());
    EXPECT_TRUE(plain->Execute());

    Vantry::GUI::CPopupMenu& menu = pPopup->GetMenu();
    ASSERT_EQ(menu.GetItemCount(), 4);
    EXPECT_EQ(Title(menu, 0), "Run");
    EXPECT_EQ(Title(menu, 1), "Action Not Found");
    EXPECT_EQ(Title(menu, 3), "Plain");
    EXPECT_EQ(Messages(0), (SkinWidgetTest::Texts{"nothing: Unknown identifier (object does not exist)."}));
    menu.ExecuteItem(0);
    EXPECT_EQ(pAction->runs, 1);
    // Disabling the action after the item was added must reach the native item, so the two stay
    // connected beyond Execute.
    pAction->SetEnabled(false);
    EXPECT_FALSE(ObjcTest::Msg<BOOL>(ObjcTest::Msg<id>(menu.GetNativeMenu(), "itemAtIndex:", NSInteger{0}),
                                     "isEnabled"));
}

TEST_F(SkinPopupMenus, ACheckMarkShowsForNonZeroValuesAndFollowsItsParamUntilTheModelCloses)
{
    // NaN is the case to watch: in C++ it compares unequal to zero, so a bare test against 0 would
    // check the item, yet it has to stay unchecked.
    const std::vector<std::pair<double, bool>> initial = {
        {0.5, true}, {0.0, false}, {std::numeric_limits<double>::quiet_NaN(), false}};
    std::vector<std::unique_ptr<CPopupMenusTestParam>> params;
    std::vector<std::unique_ptr<CMenuItemConnect>> items;
    for (const auto& [value, checked] : initial)
    {
        // Taken before the push, the size gives on0, on1 and on2, so a param's position in the
        // vector is also the index of its menu item.
        const std::string paramId = "on" + std::to_string(params.size());
        params.push_back(std::make_unique<CPopupMenusTestParam>());
        params.back()->SetValue(value);
        ASSERT_TRUE(Model().AddParam(paramId.c_str(), params.back().get(), nullptr, 0));
        items.push_back(Item("Checked", nullptr, paramId.c_str()));
        EXPECT_TRUE(items.back()->Execute());
    }
    Vantry::GUI::CPopupMenu& menu = pPopup->GetMenu();
    ASSERT_EQ(menu.GetItemCount(), 3);
    for (std::size_t i = 0; i < initial.size(); ++i)
        EXPECT_EQ(Checked(menu, static_cast<int>(i)), initial[i].second) << i;

    // This param began at 0.0, so its item starts unchecked. The values then switch it on, off and
    // on again, and the -2.0 shows that negative values count as checked too.
    CPopupMenusTestParam& param = *params[1];
    for (const auto& [value, checked] : std::vector<std::pair<double, bool>>{{1.0, true}, {0.0, false}, {-2.0, true}})
    {
        param.SetValue(value);
        EXPECT_EQ(Checked(menu, 1), checked) << value;
    }

    auto unknown = Item("Lost", nullptr, "nothing");
    // As with a missing action, the failure is returned and logged, while the item is added
    // without a check mark.
    EXPECT_FALSE(unknown->Execute());
    EXPECT_EQ(menu.GetItemCount(), 4);
    EXPECT_FALSE(Checked(menu, 3));
    EXPECT_EQ(Messages(0), (SkinWidgetTest::Texts{"nothing: Unknown identifier (object does not exist)."}));

    // Closing the model disconnects the bindings: the param no longer reaches the menu.
    skinData.GetSkinModel().Clear();
    // The last value was -2.0, so the item is checked. A binding still alive would clear the mark
    // on this 0.0; the mark staying on proves that it was cut.
    param.SetValue(0.0);
    EXPECT_TRUE(Checked(menu, 1));
}

TEST_F(SkinPopupMenus, APopupWithoutANativeWidgetShowsNothingWithinOneGesture)
{
    int begins = 0;
    int ends = 0;
    TestSupport::CFunctionCommand onBegin([&] { ++begins; });
    TestSupport::CFunctionCommand onEnd([&] { ++ends; });
    skinData.GetBeginCaptureEvent().AddListener(&onBegin);
    skinData.GetEndCaptureEvent().AddListener(&onEnd);
    AppKitTestResetModal();

    pPopup->Popup();
    // This widget has no native view, so the second call still has nowhere to open a menu. Both
    // calls, without a widget and with this one, must send one begin and one end, or listeners
    // would be left inside a gesture that never closes.
    SkinWidgetTest::CRecordingNativeWidget unopened;
    pPopup->AttachToWidget(&unopened);
    pPopup->Popup();
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(AppKitTestModalRecords().empty());
    // The listeners are locals and skinData belongs to the fixture, so they are removed before
    // they go out of scope.
    skinData.GetBeginCaptureEvent().RemoveAllListeners(&onBegin);
    skinData.GetEndCaptureEvent().RemoveAllListeners(&onEnd);
}

TEST_F(SkinPopupMenus, AChosenItemRunsItsActionInsideOneGestureOfTheSkin)
{
    SkinWidgetTest::Texts events;
    TestSupport::CFunctionCommand onBegin([&] { events.push_back("begin"); });
    TestSupport::CFunctionCommand onEnd([&] { events.push_back("end"); });
    skinData.GetBeginCaptureEvent().AddListener(&onBegin);
    skinData.GetEndCaptureEvent().AddListener(&onEnd);
    class CNotingAction : public CPopupMenusTestAction
    {
    public:
        explicit CNotingAction(SkinWidgetTest::Texts& events) : CPopupMenusTestAction("Run"), m_Events(events) {}
        void Execute() override
        {
            // Noted before the base class runs, so the list shows where the action falls between
            // begin and end.
            m_Events.push_back("run");
            CPopupMenusTestAction::Execute();
        }

    private:
        SkinWidgetTest::Texts& m_Events;
    };
    ASSERT_TRUE(Model().AddAction("run", new CNotingAction(events), nullptr, 1));
    auto plain = Item("Plain", nullptr, nullptr);
    auto action = Item("", "run", nullptr);
    EXPECT_TRUE(plain->Execute());
    EXPECT_TRUE(action->Execute());
    int selected = 0;
    TestSupport::CFunctionCommand onSelected([&] { ++selected; });
    pPopup->GetMenu().GetItemSelectedEvent().AddListener(&onSelected);

    id window = AppKitTest::NewWindow(CGRectMake(0, 0, 200, 100));
    // Unlike in the test before, the widget gets a real view inside a window, which the menu needs
    // to open.
    ASSERT_TRUE(native.CreateNativeNSView(AppKitTest::Msg<NSView*>(window, "contentView")));
    pPopup->AttachToWidget(&native);
    AppKitTestResetModal();
    // The choice is scripted before Popup. Index 1 is the action item, since the plain item was
    // executed first and sits at index 0.
    AppKitTestScriptMenuChoice({1});
    pPopup->Popup();
    EXPECT_EQ(events, (SkinWidgetTest::Texts{"begin", "run", "end"}));
    // The plain item has no action, but choosing it still raises the selected event, which brings
    // the count to 2. The gesture list is compared before this second popup because that one adds
    // its own begin and end.
    AppKitTestScriptMenuChoice({0});
    pPopup->Popup();
    EXPECT_EQ(selected, 2);
    AppKitTestResetModal();

    // The light widget goes before the native one, then the window's content.
    SkinWidgetTest::CRecordingNativeWidget other;
    // Attaching to no window also drops the widget attached earlier: native is still open, but the
    // popup no longer has an anchor.
    pPopup->AttachToWindow(nullptr);
    EXPECT_EQ(pPopup->FindNativeAnchor(), nullptr);
    pPopup->AttachToWidget(&other);
    EXPECT_EQ(pPopup->FindNativeAnchor(), &other);
    SkinWidgetTest::CRecordingNativeWidget content;
    ASSERT_TRUE(content.CreateNativeNSView(AppKitTest::Msg<NSView*>(window, "contentView")));
    Vantry::GUI::CGenericWindow anchorWindow;
    ASSERT_TRUE(anchorWindow.Create(static_cast<NSWindow*>(nullptr)));
    anchorWindow.SetContentWidget(&content, 0);
    // The window takes the place of the widget attached before, so the anchor changes from other
    // to the window's content.
    pPopup->AttachToWindow(&anchorWindow);
    EXPECT_EQ(pPopup->FindNativeAnchor(), &content);
    // The popup is a fixture member and outlives the local window and widgets, so it is detached
    // before they are closed and destroyed.
    pPopup->AttachToWindow(nullptr);
    anchorWindow.Close();
    content.Close();

    pPopup->GetMenu().GetItemSelectedEvent().RemoveAllListeners(&onSelected);
    skinData.GetBeginCaptureEvent().RemoveAllListeners(&onBegin);
    skinData.GetEndCaptureEvent().RemoveAllListeners(&onEnd);
    native.Close();
    AppKitTest::Msg(window, "close");
}

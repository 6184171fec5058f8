// The per-skin data: gestures of several controls as one, the open state followed by nested
// skins, the order of close and reset, and the widget-open list.

#include "Platform/AppKitTestFixture.h"
#include "Support/CommandTestSupport.h"
#include "Support/FontTestSupport.h"

#include <CoreText/CoreText.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/CWidgetOpenList.h"
#include "Vantry/Core/CCapture.h"
#include "Vantry/Core/IDestroy.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/GUI/LightWidgets/CGraphicsLightWidget.h"
#include "Vantry/Graphics/Fonts.h"
#include "Vantry/Layout/CGroupLayoutCell.h"
#include "Vantry/Layout/CLayoutOptions.h"
#include "Vantry/Layout/CTableLayoutCell.h"

namespace {

using Vantry::AppEngine::CGUISkinData;
using Vantry::AppEngine::CWidgetOpenList;
using Vantry::AppEngine::ISkinWidgetOpenList;
using SkinDataLog = std::vector<std::string>;

// Used by the reset test, which registers this file itself and then expects the reset to have
// unregistered it.
constexpr const char* kSkinDataTestFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Notes its runs and its deletion.
class CSkinDataTestCommand : public Vantry::Core::ICommand
{
public:
    // Keeps a reference to the log, so the log must outlive the command. Tests declare it before
    // the skin data that deletes the command.
    CSkinDataTestCommand(SkinDataLog& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    ~CSkinDataTestCommand() override { m_Log.push_back("~" + m_Name); }
    void Execute() override { m_Log.push_back(m_Name); }

private:
    SkinDataLog& m_Log;
    std::string m_Name;
};

// An open command answering as told; notes its runs (with runs) and its deletion (with deaths).
class CSkinDataTestOpenCommand : public Vantry::Core::TIReturnCommand<bool>
{
public:
    // Either log may be null, which leaves that kind of event out, so a test about deletion order
    // is not mixed up with runs.
    CSkinDataTestOpenCommand(SkinDataLog* pRuns, SkinDataLog* pDeaths, std::string name, bool initialAnswer = true)
        : answer(initialAnswer), m_pRuns(pRuns), m_pDeaths(pDeaths), m_Name(std::move(name))
    {
    }
    ~CSkinDataTestOpenCommand() override
    {
        if (m_pDeaths)
            m_pDeaths->push_back("~" + m_Name);
    }
    bool Execute() override
    {
        if (m_pRuns)
            m_pRuns->push_back(m_Name);
        return answer;
    }
    // Public so that a test can change the answer between two runs of the same entry.
    bool answer;

private:
    SkinDataLog* m_pRuns;
    SkinDataLog* m_pDeaths;
    std::string m_Name;
};

// A widget-open list that notes its runs and the lists removed from it.
class CSkinDataTestOpenList : public CWidgetOpenList
{
public:
    CSkinDataTestOpenList(SkinDataLog& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    bool Execute() override
    {
        // Noted before the base call, so the list's name comes ahead of the entries it runs, as in
        // "nested,n".
        m_Log.push_back(m_Name);
        return CWidgetOpenList::Execute();
    }
    void RemoveList(ISkinWidgetOpenList* pList) override
    {
        m_Log.push_back(m_Name + " remove list");
        CWidgetOpenList::RemoveList(pList);
    }

private:
    SkinDataLog& m_Log;
    std::string m_Name;
};

// A native widget that notes its closing and its deletion separately, since the skin data closes
// widgets well before it deletes them.
class CSkinDataTestNativeWidget : public Vantry::GUI::CWidget
{
public:
    CSkinDataTestNativeWidget(SkinDataLog& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    ~CSkinDataTestNativeWidget() override { m_Log.push_back("~" + m_Name); }
    bool CreateNativeView(Vantry::GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
    void Close() override
    {
        m_Log.push_back(m_Name + " close");
        CWidget::Close();
    }

private:
    SkinDataLog& m_Log;
    std::string m_Name;
};

// A light widget that notes when it leaves its parent and when it is deleted.
class CSkinDataTestLightWidget : public Vantry::GUI::LightWidgets::CGraphicsLightWidget
{
public:
    CSkinDataTestLightWidget(SkinDataLog& log, std::string name)
        : CGraphicsLightWidget(nullptr, true), m_Log(log), m_Name(std::move(name))
    {
    }
    ~CSkinDataTestLightWidget() override { m_Log.push_back("~" + m_Name); }
    void SetParent(Vantry::GUI::ILightWidget* pParent, bool owned, Vantry::GUI::ILightWidget* pAfter) override
    {
        // Only the outer call of a detach is noted; the old parent calls back while it lets go.
        if (!pParent && GetParent() && !m_bDetaching)
            m_Log.push_back(m_Name + " detach");
        // Remembers whether this call set the flag. A call that comes back in from the base
        // SetParent finds it set, writes no second "detach" line and leaves the flag for the outer
        // call to clear.
        const bool outer = !m_bDetaching;
        m_bDetaching = true;
        CGraphicsLightWidget::SetParent(pParent, owned, pAfter);
        if (outer)
            m_bDetaching = false;
    }

private:
    SkinDataLog& m_Log;
    std::string m_Name;
    // True during any SetParent call, attaching as well as detaching.
    bool m_bDetaching = false;
};

// A layout cell that notes its automatic-layout switches, detaches and deletion; its switches
// do not reach its children.
class CSkinDataTestCell : public Vantry::Layout::CGroupLayoutCell
{
public:
    CSkinDataTestCell(SkinDataLog& log, std::string name)
        : CGroupLayoutCell(10, 10, 0, 0, 0, Vantry::Layout::kLayoutHorizontal), m_Log(log), m_Name(std::move(name))
    {
    }
    ~CSkinDataTestCell() override { m_Log.push_back("~" + m_Name); }
    void EnableLayout(bool enable, bool layoutNow) override
    {
        m_Log.push_back(m_Name + (enable ? " layout on" : " layout off") + (layoutNow ? " now" : ""));
        // Calls the version of CLayoutCell and not that of the direct base CGroupLayoutCell. A
        // switch on the root therefore adds no lines for its cells, and the log shows just the
        // calls made on each cell itself.
        CLayoutCell::EnableLayout(enable, layoutNow);
    }
    void Detach() override
    {
        m_Log.push_back(m_Name + " detach");
        CGroupLayoutCell::Detach();
    }

private:
    SkinDataLog& m_Log;
    std::string m_Name;
};

// A table row that only notes its removal. Tests keep rows on their own stack, so nothing may
// delete them.
class CSkinDataTestRow : public Vantry::Layout::ITableLayoutRow
{
public:
    CSkinDataTestRow(SkinDataLog& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    void Remove() override { m_Log.push_back(m_Name + " remove"); }

private:
    SkinDataLog& m_Log;
    std::string m_Name;
};

// Notes when the skin model disconnects. The text is fixed because a test uses one at a time.
class CSkinDataTestDisconnect : public Vantry::Core::IDisconnect
{
public:
    explicit CSkinDataTestDisconnect(SkinDataLog& log) : m_Log(log) {}
    void Disconnect() override { m_Log.push_back("model disconnect"); }

private:
    SkinDataLog& m_Log;
};

// Handed to the skin model with TakeOwnership. Its destructor marks the moment at which the model
// lets go of what it owns.
class CSkinDataTestOwned : public Vantry::Core::IDestroy
{
public:
    explicit CSkinDataTestOwned(SkinDataLog& log) : m_Log(log) {}
    ~CSkinDataTestOwned() override { m_Log.push_back("model clear"); }

private:
    SkinDataLog& m_Log;
};

// Counts the notifications of an event while it lives.
class CSkinDataTestCounter
{
public:
    explicit CSkinDataTestCounter(Vantry::Core::IEventProvider& provider) : m_Provider(provider)
    {
        // Registered by address and removed in the destructor, so a counter has to die before its
        // provider. Declaring it after the skin data ensures that.
        provider.AddListener(&m_Command);
    }
    ~CSkinDataTestCounter() { m_Provider.RemoveAllListeners(&m_Command); }
    // A copy would hold a command that was never registered, and would count nothing.
    CSkinDataTestCounter(const CSkinDataTestCounter&) = delete;
    CSkinDataTestCounter& operator=(const CSkinDataTestCounter&) = delete;
    int Count() const { return m_Command.GetRuns(); }

private:
    Vantry::Core::IEventProvider& m_Provider;
    TestSupport::CFunctionCommand m_Command;
};

bool SkinDataTestFontRegistered(const char* pPath)
{
    // Unregistering succeeds only for a registered file; it is registered again afterwards.
    const std::string path(pPath);
    // The final false says that the path is a file and not a directory. The URL comes from a
    // Create function, so it is released below.
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                           static_cast<CFIndex>(path.size()), false);
    // The scope has to match the one used for registration; a font registered in another scope
    // would count as not registered here.
    const bool registered = CTFontManagerUnregisterFontsForURL(url, kCTFontManagerScopeProcess, nullptr);
    if (registered)
        CTFontManagerRegisterFontsForURL(url, kCTFontManagerScopeProcess, nullptr);
    CFRelease(url);
    return registered;
}

// Gives each test a window whose content view can hold real native views. The log is a member, so
// it outlives the locals of the test body, whose destructors still write to it.
class GUISkinDataWindowTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        window = AppKitTest::NewWindow(CGRectMake(0, 0, 200, 100));
        content = ObjcTest::Msg<id>(window, "contentView");
    }
    void TearDown() override
    {
        // The window closes before the base class takes down what SetUp prepared first.
        ObjcTest::Msg(window, "close");
        AppKitTestBase::TearDown();
    }
    // Returns a widget that already has its native view inside the window. The pointer is raw
    // because the caller passes it to the skin data, which deletes it. A failed creation is
    // recorded with EXPECT, since ASSERT cannot be used in a function that returns a value.
    CSkinDataTestNativeWidget* NewNativeWidget(const char* pName)
    {
        auto* pWidget = new CSkinDataTestNativeWidget(log, pName);
        EXPECT_TRUE(pWidget->CreateNativeNSView(static_cast<NSView*>(content)));
        return pWidget;
    }

    id window = nil;
    id content = nil;
    SkinDataLog log;
};

} // namespace

TEST(GUISkinDataTest, OverlappingGesturesOfTwoControlsAreOneGestureOfTheSkin)
{
    // Sources outlive the data, which lets go of them when it closes.
    Vantry::Core::CCapture knob;
    Vantry::Core::CCapture button;
    CGUISkinData data(nullptr, nullptr, nullptr, nullptr, nullptr);
    CSkinDataTestCounter begins(data.GetBeginCaptureEvent());
    CSkinDataTestCounter ends(data.GetEndCaptureEvent());
    data.AddCaptureSource(&knob);
    data.AddCaptureSource(&button);

    // The skin counts open gestures: 1 after the knob begins, 2 after the button, 1 when the knob
    // ends and 0 when the button ends. The begin event fires on the step from 0 to 1, and the end
    // event on the step back to 0.
    knob.BeginCapture();
    button.BeginCapture();
    EXPECT_EQ(begins.Count(), 1);
    EXPECT_TRUE(data.IsCapturing());
    knob.EndCapture();
    EXPECT_EQ(ends.Count(), 0);
    button.EndCapture();
    EXPECT_EQ(ends.Count(), 1);
    EXPECT_FALSE(data.IsCapturing());
}

TEST(GUISkinDataTest, AnEndWithoutBeginDoesNothingAndARemovedSourceNoLongerCounts)
{
    Vantry::Core::CCapture source;
    CGUISkinData data(nullptr, nullptr, nullptr, nullptr, nullptr);
    CSkinDataTestCounter begins(data.GetBeginCaptureEvent());
    CSkinDataTestCounter ends(data.GetEndCaptureEvent());
    // An end at count 0 must neither notify nor take the count below 0, or the next begin would
    // not be seen as the first.
    data.EndCapture();
    EXPECT_EQ(ends.Count(), 0);
    // The count stayed at 0: the next begin is the first one.
    data.BeginCapture();
    EXPECT_EQ(begins.Count(), 1);
    data.EndCapture();
    EXPECT_EQ(ends.Count(), 1);

    // Adding the same source twice and removing it once leaves no source behind, so a duplicate
    // add needs no matching second removal.
    data.AddCaptureSource(&source);
    data.AddCaptureSource(&source);
    data.RemoveCaptureSource(&source);
    EXPECT_EQ(data.GetCaptureSourcesCount(), 0);
    // The totals stay at 1 from the direct calls above, which shows that the removed source no
    // longer reaches the skin.
    source.BeginCapture();
    source.EndCapture();
    EXPECT_EQ(begins.Count(), 1);
    EXPECT_EQ(ends.Count(), 1);
    // Null is ignored by both calls and is not counted as a source.
    data.AddCaptureSource(nullptr);
    data.RemoveCaptureSource(nullptr);
    EXPECT_EQ(data.GetCaptureSourcesCount(), 0);
}

TEST(GUISkinDataTest, ANestedSkinFollowsItsParentsOpenState)
{
    // The parent is declared first, so the child is destroyed before it.
    CGUISkinData parent(nullptr, nullptr, nullptr, nullptr, nullptr);
    CGUISkinData child(nullptr, nullptr, &parent, nullptr, nullptr);
    CSkinDataTestCounter changes(child.GetOpenChangedEvent());

    // A nested skin counts as open when its own flag and its parent are both open. Here the flag
    // is set but the effective state stays closed, so no change is notified.
    child.SetOpen(true);
    EXPECT_EQ(changes.Count(), 0) << "the parent is closed";
    EXPECT_FALSE(child.IsOpen());
    parent.SetOpen(true);
    EXPECT_EQ(changes.Count(), 1);
    EXPECT_TRUE(child.IsOpen());
    parent.SetOpen(false);
    EXPECT_EQ(changes.Count(), 2);
    EXPECT_FALSE(child.IsOpen());
    // The child's own flag stayed set: setting it again changes nothing.
    child.SetOpen(true);
    EXPECT_EQ(changes.Count(), 2);
    parent.SetOpen(true);
    EXPECT_EQ(changes.Count(), 3);
    EXPECT_TRUE(child.IsOpen());

    // A closed child does not follow.
    child.SetOpen(false);
    // Closing the child itself is the fourth change. With its flag off, the parent's close that
    // follows leaves the effective state alone and the count at 4.
    EXPECT_EQ(changes.Count(), 4);
    parent.SetOpen(false);
    EXPECT_EQ(changes.Count(), 4);
}

TEST(GUISkinDataTest, ANestedSkinTakesItsParentsInvokerAndIsClosedWithIt)
{
    struct SInvoker : Vantry::System::IThreadInvoker
    {
        bool Invoke(Vantry::Core::ICommand*, bool) override { return false; }
        bool InvokeAsync(Vantry::Core::ICommand*, bool) override { return false; }
        bool IsInvokerThread() const override { return true; }
    } invoker;
    SkinDataLog log;
    CGUISkinData parent(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(parent.GetThreadInvoker(), nullptr);
    parent.SetThreadInvoker(&invoker);
    {
        // The inner scope ends the child's life while the parent is still there, so the parent can
        // be closed once more without it.
        CGUISkinData child(nullptr, nullptr, &parent, nullptr, nullptr);
        EXPECT_EQ(child.GetThreadInvoker(), &invoker);
        EXPECT_EQ(child.GetParent(), &parent);
        child.AddOnCloseCommand(new CSkinDataTestCommand(log, "child on-close"));
        parent.RunCloseCommands();
        // The command has run but is not deleted: on-close commands stay with the skin and can run
        // again.
        EXPECT_EQ(log, SkinDataLog{"child on-close"});
        // Cleared so that the next check sees just what the child's destruction writes, which is
        // one more run of the on-close command followed by its deletion.
        log.clear();
    }
    // The child took its relay away: the parent's close runs nothing of it.
    EXPECT_EQ(log, (SkinDataLog{"child on-close", "~child on-close"}));
    log.clear();
    parent.RunCloseCommands();
    EXPECT_TRUE(log.empty());
}

TEST(GUISkinDataTest, ClosingTwiceFiresNothingTheSecondTime)
{
    SkinDataLog log;
    CGUISkinData data(nullptr, nullptr, nullptr, nullptr, nullptr);
    CSkinDataTestDisconnect disconnect(log);
    data.GetSkinModel().AddDisconnectable(&disconnect, 0);
    data.AddCloseCommand(new CSkinDataTestCommand(log, "close command"));
    data.SetOpen(true);
    // Attached after opening, so the count of 1 below comes from the close alone.
    CSkinDataTestCounter changes(data.GetOpenChangedEvent());

    data.Close();
    EXPECT_EQ(changes.Count(), 1);
    // A close command is deleted right after its run, unlike an on-close command. That is why a
    // second close has none left to run.
    EXPECT_EQ(log, (SkinDataLog{"model disconnect", "close command", "~close command"}));
    log.clear();
    data.Disconnect();
    EXPECT_EQ(changes.Count(), 1);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(data.IsOpen());
}

// Fills a skin with two of most kinds of item, because a pair shows whether a step goes forwards
// or backwards, then compares the whole log of one reset with the expected order. A change to the
// order of teardown in the skin data has to be matched in that list.
TEST_F(GUISkinDataWindowTest, ResetClosesAndTearsDownInOrder)
{
    ASSERT_TRUE(FontTest::s_testFontsUsed);
    CSkinDataTestCell root(log, "root");
    root.EnableLayout(true, false);
    CSkinDataTestLightWidget lightRoot(log, "light root");
    CSkinDataTestRow row1(log, "r1");
    CSkinDataTestRow row2(log, "r2");
    CSkinDataTestOpenList target(log, "target");
    CSkinDataTestDisconnect disconnect(log);
    Vantry::Core::CCapture source;
    // Declared after the rows, lists and roots it refers to, so it is destroyed before them. The
    // child comes later still and goes before its parent.
    auto pData = std::make_unique<CGUISkinData>(nullptr, nullptr, nullptr, nullptr, nullptr);
    CGUISkinData& data = *pData;
    CGUISkinData child(nullptr, nullptr, &data, nullptr, nullptr);
    child.AddOnCloseCommand(new CSkinDataTestCommand(log, "child on-close"));

    data.AddOnCloseCommand(new CSkinDataTestCommand(log, "o1"));
    data.AddOnCloseCommand(new CSkinDataTestCommand(log, "o2"));
    data.AddNativeWidget(NewNativeWidget("w1"));
    data.AddNativeWidget(NewNativeWidget("w2"));
    for (const char* pName : {"l1", "l2"})
    {
        auto* pLight = new CSkinDataTestLightWidget(log, pName);
        lightRoot.AddChild(pLight, false, nullptr);
        data.AddLightWidget(pLight);
    }
    for (const char* pName : {"c1", "c2"})
    {
        auto* pCell = new CSkinDataTestCell(log, pName);
        // The cell is placed in the root and also handed to the skin, which must detach it from
        // the root before deleting it.
        root.AddCell(pCell, Vantry::Layout::CLayoutOptions(), 0);
        data.AddLayoutCell(pCell);
    }
    data.AddTableRow(&row1);
    data.AddTableRow(&row2);
    // Registered before the skin is given the path, so the check after the reset proves that the
    // reset took the registration away.
    ASSERT_TRUE(Vantry::Graphics::RegisterFontFile(kSkinDataTestFont));
    data.AddFontFile(kSkinDataTestFont);
    data.AddCloseCommand(new CSkinDataTestCommand(log, "k1"));
    data.AddCloseCommand(new CSkinDataTestCommand(log, "k2"));
    data.GetSkinModel().AddDisconnectable(&disconnect, 0);
    data.GetSkinModel().TakeOwnership(new CSkinDataTestOwned(log));
    data.SetOpenListTarget(&target);
    // The run log is null because this test follows the deletion of the entry and not its runs.
    data.GetWidgetOpenList().Add(new CSkinDataTestOpenCommand(nullptr, &log, "e1"));
    data.AddCaptureSource(&source);
    // Opened so that the reset has an open state to end; otherwise "open changed" would not appear
    // in the log.
    data.SetOpen(true);
    TestSupport::CFunctionCommand noteOpenChanged([this] { log.push_back("open changed"); });
    data.GetOpenChangedEvent().AddListener(&noteOpenChanged);
    // Drops the lines written during setup, such as the root's first layout switch.
    log.clear();

    data.Reset();
    // Native widgets close and light widgets detach in the order they were added, while cells are
    // switched off, detached and deleted from last to first. The root's layout goes off before the
    // cells leave and comes back with an immediate layout once both are gone. On-close commands
    // run forwards but are deleted backwards during teardown; each close command is deleted
    // straight after its run.
    const SkinDataLog expected = {
        // The close commands.
        "o1", "o2", "w1 close", "w2 close", "child on-close",
        // Close.
        "target remove list", "~e1", "model disconnect", "open changed",
        "c2 layout off", "c1 layout off", "root layout off", "c2 detach", "c1 detach", "root layout on now",
        "l1 detach", "l2 detach", "k1", "~k1", "k2", "~k2",
        // The teardown.
        "model clear", "~c2", "~c1", "r2 remove", "r1 remove", "~o2", "~o1", "~w2", "~w1", "~l2", "~l1"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(SkinDataTestFontRegistered(kSkinDataTestFont));
    EXPECT_EQ(target.GetCount(), 0);
    // The source is still alive but the reset let go of it, so a new gesture must not reach the
    // skin.
    source.BeginCapture();
    EXPECT_FALSE(data.IsCapturing());
    source.EndCapture();

    // Everything was handed back: a second reset finds nothing.
    log.clear();
    data.Reset();
    // Even the child's on-close command is not run again, although the child still exists.
    EXPECT_EQ(log, SkinDataLog{});
    // The listener is declared after the skin data and dies first, so it must be taken off the
    // event here.
    data.GetOpenChangedEvent().RemoveAllListeners(&noteOpenChanged);
    log.clear();
}

TEST_F(GUISkinDataWindowTest, TheCloseCommandsDestroyTheNativeViewsAndKeepTheWidgets)
{
    CGUISkinData data(nullptr, nullptr, nullptr, nullptr, nullptr);
    CSkinDataTestNativeWidget* pWidget = NewNativeWidget("w");
    data.AddNativeWidget(pWidget);
    // Makes sure that a view exists, so the null handle after the close commands means it was
    // destroyed.
    ASSERT_NE(pWidget->GetNativeHandle(), nullptr);
    data.RunCloseCommands();
    // Reading through the pointer is valid because the skin still owns the widget; only its view
    // is gone.
    EXPECT_EQ(pWidget->GetNativeHandle(), nullptr);
    EXPECT_EQ(log, SkinDataLog{"w close"});
    // The widget stays on the skin's list, so a second run closes it again and the log holds two
    // lines.
    data.RunCloseCommands();
    EXPECT_EQ(log, (SkinDataLog{"w close", "w close"}));
}

TEST(GUISkinDataTest, SettingAnotherOpenListTargetTakesTheListFromTheOldOne)
{
    // Without this, the old target kept the list after the skin data was gone.
    CWidgetOpenList first;
    CWidgetOpenList second;
    {
        // The skin data lives in an inner scope, so both targets outlast it and can be run
        // afterwards.
        CGUISkinData data(nullptr, nullptr, nullptr, nullptr, nullptr);
        data.SetOpenListTarget(&first);
        EXPECT_EQ(first.GetCount(), 1);
        data.SetOpenListTarget(&second);
        EXPECT_EQ(first.GetCount(), 0);
        EXPECT_EQ(second.GetCount(), 1);
        // A null target takes the list from the current one without putting it anywhere else.
        data.SetOpenListTarget(nullptr);
        EXPECT_EQ(second.GetCount(), 0);
    }
    // An empty list answers true. An entry left behind would refer to the list of a skin that no
    // longer exists.
    EXPECT_TRUE(first.Execute());
    EXPECT_TRUE(second.Execute());
}

// Each case drives a list and answers what its calls returned and which entries ran:
// "<result>:<runs>" per call, separated by "|".
TEST(WidgetOpenListTest, WaitingEntriesRunOnceTheListIsOpen)
{
    // One case's list with the log its entries write to. The log is declared before the list, so
    // it is still there while the list destroys its entries.
    struct SScene
    {
        SkinDataLog runs;
        CWidgetOpenList list;
        std::string results;

        // The list owns the command; the returned pointer lets a case change its answer later, and
        // is valid only while the entry stays in the list.
        CSkinDataTestOpenCommand* Add(const char* pName, bool answer = true)
        {
            auto* pCommand = new CSkinDataTestOpenCommand(&runs, nullptr, pName, answer);
            list.Add(pCommand);
            return pCommand;
        }
        // Notes the result of a call with the runs it made.
        void Note(bool result)
        {
            std::string names;
            for (const std::string& run : runs)
                names += (names.empty() ? "" : ",") + run;
            // Emptied after each note, so a part shows just the runs since the previous one. With
            // a and b run and a true result the text becomes "1:a,b"; a further true call without
            // runs makes it "1:a,b|1:".
            runs.clear();
            results += (results.empty() ? "" : "|") + std::string(result ? "1:" : "0:") + names;
        }
    };
    const struct
    {
        const char* name;
        std::function<void(SScene&)> drive;
        const char* expected;
    } cases[] = {
        {"a closed list opens nothing",
         [](SScene& s)
         {
             // While the list is closed both calls answer false and leave the entry waiting.
             s.list.SetOpen(false);
             s.Add("a");
             s.Note(s.list.Execute());
             s.Note(s.list.OpenNext());
         },
         "0:|0:"},
        {"once open, every waiting entry runs once",
         [](SScene& s)
         {
             s.list.SetOpen(false);
             s.Add("a");
             s.Add("b");
             s.list.SetOpen(true);
             s.Note(s.list.Execute());
             // Nothing is waiting any more, so the second call runs no entry and still answers
             // true.
             s.Note(s.list.Execute());
         },
         "1:a,b|1:"},
        {"an entry answering false waits for the next run",
         [](SScene& s)
         {
             s.Add("a");
             // The list was never opened explicitly here: a new list starts open. Both entries run
             // first, and b's false makes the whole result false. The next call runs b alone,
             // since a is done; once b answers true it is done as well, and the last call has
             // nothing to run.
             CSkinDataTestOpenCommand* pB = s.Add("b", false);
             s.Note(s.list.Execute());
             s.Note(s.list.Execute());
             pB->answer = true;
             s.Note(s.list.Execute());
             s.Note(s.list.Execute());
         },
         "0:a,b|0:b|1:b|1:"},
        {"OpenNext runs the first waiting entry only",
         [](SScene& s)
         {
             s.Add("a");
             s.Add("b", false);
             // The first call opens a. The entry b then answers false and so remains the first one
             // waiting, which is why the two later calls both run it.
             s.Note(s.list.OpenNext());
             s.Note(s.list.OpenNext());
             s.Note(s.list.OpenNext());
         },
         "1:a|0:b|0:b"},
        {"OpenNext with nothing waiting",
         [](SScene& s)
         {
             s.Add("a");
             s.Note(s.list.Execute());
             s.Note(s.list.OpenNext());
         },
         "1:a|1:"},
        {"a list added to an open list runs at once",
         [](SScene& s)
         {
             CSkinDataTestOpenList nested(s.runs, "nested");
             nested.Add(new CSkinDataTestOpenCommand(&s.runs, nullptr, "n"));
             s.list.AddList(&nested);
             // The result is a fixed true, because AddList is noted just for its runs. They appear
             // before Execute is called, and Execute then finds nothing waiting.
             s.Note(true);
             s.Note(s.list.Execute());
             // The nested list is local to the case and dies before the scene's list, which must
             // not keep a pointer to it.
             s.list.RemoveList(&nested);
         },
         "1:nested,n|1:"},
        {"a list added to a closed list follows its open state",
         [](SScene& s)
         {
             CSkinDataTestOpenList nested(s.runs, "nested");
             nested.Add(new CSkinDataTestOpenCommand(&s.runs, nullptr, "n"));
             nested.SetOpen(false);
             s.list.SetOpen(false);
             s.list.AddList(&nested);
             // Records the nested list's state instead of a call's result: closed at first, then
             // open once the outer list opens, without being set directly.
             s.Note(nested.IsOpen());
             s.list.SetOpen(true);
             s.Note(nested.IsOpen());
             s.Note(s.list.Execute());
             s.list.RemoveList(&nested);
         },
         "0:|1:|1:nested,n"},
        {"RemoveList takes the first entry of the list only",
         [](SScene& s)
         {
             CSkinDataTestOpenList nested(s.runs, "nested");
             s.list.SetOpen(false);
             s.list.AddList(&nested);
             s.list.AddList(&nested);
             // The list was added twice, so one entry is left and runs once. The second removal
             // takes that one too, and the final call has nothing to run.
             s.list.RemoveList(&nested);
             s.list.SetOpen(true);
             s.Note(s.list.Execute());
             s.list.RemoveList(&nested);
             s.Note(s.list.Execute());
         },
         "1:nested|1:"},
        {"ResetOpened makes every entry wait again, nested ones too",
         [](SScene& s)
         {
             CSkinDataTestOpenList nested(s.runs, "nested");
             nested.Add(new CSkinDataTestOpenCommand(&s.runs, nullptr, "n"));
             s.Add("a");
             s.list.AddList(&nested);
             // The nested list ran as soon as it was added to the open list, so it comes ahead of
             // a. After ResetOpened the entries run in the order they were added: a, then the
             // nested list with n.
             s.Note(s.list.Execute());
             s.list.ResetOpened();
             s.Note(s.list.Execute());
             s.list.RemoveList(&nested);
         },
         "1:nested,n,a|1:a,nested,n"},
        {"a skin's list takes its target's state and hands it on",
         [](SScene& s)
         {
             CGUISkinData data(nullptr, nullptr, nullptr, nullptr, nullptr);
             CSkinDataTestOpenList nested(s.runs, "nested");
             data.GetWidgetOpenList().Add(new CSkinDataTestOpenCommand(&s.runs, nullptr, "d"));
             data.GetWidgetOpenList().AddList(&nested);
             // The skin's own list starts open, so AddList has already run the nested list. Its
             // line is dropped here, and the last result therefore names d alone.
             s.runs.clear();
             s.list.SetOpen(false);
             data.SetOpenListTarget(&s.list);
             // False means that neither list is open: the closed target has closed the skin's list
             // and, through it, the nested one.
             s.Note(data.GetWidgetOpenList().IsOpen() || nested.IsOpen());
             s.list.SetOpen(true);
             s.Note(nested.IsOpen());
             s.Note(s.list.Execute());
             // The nested list is declared after the skin data and dies first, so it has to be
             // taken out of the skin's list.
             data.GetWidgetOpenList().RemoveList(&nested);
         },
         "0:|1:|1:d"},
        {"without a target an open skin list runs its waiting entries",
         [](SScene& s)
         {
             CGUISkinData data(nullptr, nullptr, nullptr, nullptr, nullptr);
             data.SetOpenListTarget(&s.list);
             s.list.SetOpen(false);
             data.GetWidgetOpenList().Add(new CSkinDataTestOpenCommand(&s.runs, nullptr, "d"));
             // With the target gone the skin's list keeps the closed state it took over, so d does
             // not run and the first part is "1:".
             data.SetOpenListTarget(nullptr);
             s.Note(true);
             data.GetWidgetOpenList().SetOpen(true);
             // The same null target is set again, now with the list open. By the next note d has
             // run without Execute being called on a list.
             data.SetOpenListTarget(nullptr);
             s.Note(true);
         },
         "1:|1:d"},
    };
    for (const auto& c : cases)
    {
        // A fresh scene for each case, so entries, open states and results do not carry over.
        SScene scene;
        c.drive(scene);
        EXPECT_EQ(scene.results, c.expected) << c.name;
    }
}

TEST(WidgetOpenListTest, ClearAndDestructionDeleteTheCommands)
{
    SkinDataLog deaths;
    {
        CWidgetOpenList list;
        list.Add(new CSkinDataTestOpenCommand(nullptr, &deaths, "a"));
        // Null is not stored, as the count of 1 shows.
        list.Add(nullptr);
        EXPECT_EQ(list.GetCount(), 1);
        list.Clear();
        EXPECT_EQ(deaths, SkinDataLog{"~a"});
        EXPECT_EQ(list.GetCount(), 0);
        // Left in the list on purpose, so that the destructor has an entry to delete.
        list.Add(new CSkinDataTestOpenCommand(nullptr, &deaths, "b"));
    }
    // Each command is deleted exactly once: "~a" comes from Clear and is not repeated when the
    // list is destroyed.
    EXPECT_EQ(deaths, (SkinDataLog{"~a", "~b"}));
}

// The nested skin widget inside a containing skin loaded by a root widget: source changes and
// when they reload, the fallback to the default source and the load reports, the import from
// the containing model, reloads that keep state, the persistent data, and the chain that stops
// skins including themselves.

#include "SkinRootWidgetTestSupport.h"

#include "Support/CommandTestSupport.h"
#include "Support/PictureCompare.h"
#include "Vantry/AppEngine/SkinUI/CGUISubSkinLightWidget.h"
#include "Vantry/AppEngine/SkinUI/CSubSkinPersistentData.h"
#include "Vantry/AppEngine/SkinUI/NestedSkinChain.h"
#include "Vantry/AppEngineAngelScript/CASAppScriptEngine.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Objects/CEmptyDynamicPropertyValue.h"
#include "Vantry/GUI/CResourcesManager.h"
#include "Vantry/Layout/CGroupLayoutCell.h"
#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Serialization/CMemDataObject.h"

#include <AppKit/AppKitTestHooks.h>
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Vantry::AppEngine::CGUISubSkinLightWidget;
using Vantry::AppEngine::CSubSkinPersistentData;
using Vantry::AppEngine::CSubSkinPersistentWrapper;

// A nested skin with a persistent param "p" that refers to the containing "gain", "alive" and
// "window.loaded".
std::string NestedSkinText(const char* pId = "p", const char* pDefault = "0.25")
{
    // The id and the default go into the XML as they are, so a quote or an ampersand in either
    // would break the attribute. With "q" and "0.5" the param reads id="q" and default="0.5".
    return SkinRootWidgetTest::RootSkin(std::string(R"X(<PARAM id=")X") + pId + R"X(" min="0" max="1" default=")X" +
                                        pDefault +
                                        R"X(" persistent="true"/><REQUIRED_OBJECTS object_ids="gain;alive;window.loaded"/>)X");
}

// The root widget holds a loaded containing skin with the objects the nested skins refer to, while
// the nested widgets are built by hand against that skin's data. The two files differ in their
// param, "p" at 0.25 in child and "q" at 0.5 in other, so looking up "p" or "q" tells which one is
// loaded.
class SkinNestedWidget : public SkinRootWidgetTest::CRootWidgetFixture
{
protected:
    void SetUp() override
    {
        CRootWidgetFixture::SetUp();
        AppKitTestResetModal();
        // A failure here ends SetUp before child and other are written, and GoogleTest then skips
        // the test body. The "gain" param must exist in this skin, as it is what the nested skins
        // import.
        ASSERT_TRUE(Widget().LoadSkin(
            Write(SkinRootWidgetTest::RootSkin(
                      R"X(<PARAM id="gain" min="0" max="1" default="0.25" persistent="true"/>)X"
                      R"X(<REQUIRED_OBJECTS object_ids="alive;window.loaded"/>)X"))
                .c_str(),
            1.0));
        child = Write(NestedSkinText());
        other = Write(NestedSkinText("q", "0.5"));
    }
    void TearDown() override
    {
        // The nested widgets were built on the root widget's skin data, so they go before the base
        // fixture takes that widget down. Posts still queued then run while the root widget
        // exists.
        nested.clear();
        RunUntilIdle();
        AppKitTestResetModal();
        CRootWidgetFixture::TearDown();
    }

    // The widget belongs to the nested vector. The reference stays good when more are added,
    // because growth moves only the unique_ptrs. Nothing is loaded yet: the test has to call
    // Reload or LoadOnOpen, or change the source.
    CGUISubSkinLightWidget& MakeNested(const char* pSrc = nullptr, const char* pInnerText = nullptr)
    {
        Vantry::AppEngine::CSkinUIElementsHandler::CHandlerState state;
        state.pRootContainer = &hostCell;
        nested.push_back(std::make_unique<CGUISubSkinLightWidget>(
            &Widget().GetSkinData(), &Vantry::GUI::GetResourcesManager(), state, nullptr));
        // This gives the widget what its element would have carried. With both arguments null it
        // starts without a source. A given "src" matters beyond the first load, since later tests
        // fall back to it.
        nested.back()->SetElementSource(pSrc, pInnerText);
        return *nested.back();
    }
    // Null means that the nested model has no such param, which the tests read as "not loaded" or
    // "another skin is loaded". A reload can replace the object, so it is looked up again after
    // each one.
    static Vantry::DataModel::Objects::ICaptureParam* NestedParam(CGUISubSkinLightWidget& widget, const char* pId)
    {
        return Vantry::AppEngine::FindParamById(widget.GetNestedModel().GetObjects(), pId, false);
    }
    static std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        for (const AppKitModalRecord& record : AppKitTestModalRecords())
            texts.push_back(record.informativeText);
        return texts;
    }

    std::string child;
    std::string other;
    // It must stay declared before the nested vector: members are destroyed in reverse order, and
    // the widgets are constructed with a pointer to this cell.
    Vantry::Layout::CGroupLayoutCell hostCell{200, 100, 0, 0, 0, Vantry::Layout::kLayoutHorizontal};
    std::vector<std::unique_ptr<CGUISubSkinLightWidget>> nested;
};

} // namespace

TEST_F(SkinNestedWidget, ASourceChangesOnlyWhenItsNormalisedPathTextOrTypeDiffers)
{
    CGUISubSkinLightWidget& widget = MakeNested(child.c_str());
    ASSERT_TRUE(widget.Reload(nullptr));
    int fileEvents = 0;
    int stringEvents = 0;
    TestSupport::CFunctionCommand onFile([&] { ++fileEvents; });
    TestSupport::CFunctionCommand onString([&] { ++stringEvents; });
    widget.GetFileSourceChangedEvent().AddListener(&onFile);
    widget.GetStringSourceChangedEvent().AddListener(&onString);
    const std::string folder = child.substr(0, child.rfind('/'));
    const std::string name = child.substr(child.rfind('/') + 1);
    // The counters are running totals and each row starts from the source the row before left. The
    // first two spell the loaded path differently and raise nothing, the third keeps the text but
    // changes the type and gives 0 and 1, the fourth repeats it and adds nothing, and the return
    // to a file gives 1 and 1. Reordering the rows would change the expected numbers.
    const struct
    {
        std::string text;
        std::int32_t type;
        int fileEvents;
        int stringEvents;
    } cases[] = {
        {child + "/", CGUISubSkinLightWidget::kFileSource, 0, 0},
        {folder + "/./" + name, CGUISubSkinLightWidget::kFileSource, 0, 0},
        {child, CGUISubSkinLightWidget::kStringSource, 0, 1},
        {child, CGUISubSkinLightWidget::kStringSource, 0, 1},
        {child, CGUISubSkinLightWidget::kFileSource, 1, 1},
    };
    for (const auto& c : cases)
    {
        widget.SetSource(c.text.c_str(), c.type, nullptr);
        EXPECT_EQ(fileEvents, c.fileEvents) << c.text << " " << c.type;
        EXPECT_EQ(stringEvents, c.stringEvents) << c.text << " " << c.type;
        EXPECT_EQ(widget.GetSourceType(), c.type);
    }
    // Reloads queued by the changes run now, while the listeners are still alive.
    RunUntilIdle();
    // The listeners are locals, but the widget lives on in the nested vector until TearDown, so
    // they have to be taken off before the test returns.
    widget.GetFileSourceChangedEvent().RemoveAllListeners(&onFile);
    widget.GetStringSourceChangedEvent().RemoveAllListeners(&onString);
}

TEST_F(SkinNestedWidget, AChangeReloadsAtOnceWhileClosedAndLaterOnTheInvokerWhileOpen)
{
    CGUISubSkinLightWidget& widget = MakeNested();
    bool loadedAtEvent = false;
    // Sampling IsLoaded inside the event shows the order of the two steps: true means the reload
    // was finished before the event, false that it was still to come.
    TestSupport::CFunctionCommand onFile([&] { loadedAtEvent = widget.IsLoaded(); });
    widget.GetFileSourceChangedEvent().AddListener(&onFile);
    // Closed, nested model disabled: the reload runs before the event.
    widget.SetFileSource(child.c_str());
    EXPECT_TRUE(loadedAtEvent);
    ASSERT_NE(NestedParam(widget, "p"), nullptr);

    // Opening the window opens the nested widget too, and from here a source change queues its
    // reload instead of running it inside the setter.
    ShowInWindow();
    ASSERT_TRUE(widget.IsOpen());
    widget.SetFileSource(other.c_str());
    // The event came while the reload was still waiting, and by then the widget no longer counted
    // as loaded, although child had been loaded before the change.
    EXPECT_FALSE(loadedAtEvent);
    EXPECT_EQ(widget.GetQueuedReloadsCount(), 1);
    RunUntilIdle();
    EXPECT_EQ(widget.GetQueuedReloadsCount(), 0);
    EXPECT_TRUE(widget.IsLoaded());
    ASSERT_NE(NestedParam(widget, "q"), nullptr);
    EXPECT_EQ(NestedParam(widget, "q")->GetValue(), 0.5);

    // While loading is disabled only the last request stays parked; enabling posts that one.
    widget.SetLoadEnabled(false);
    // The current source is other, so each of these three calls is a real change. Only the last
    // request survives, which is why "p" at 0.25 is expected below. A parked request is not
    // counted among the queued ones.
    widget.SetFileSource(child.c_str());
    widget.SetFileSource(other.c_str());
    widget.SetFileSource(child.c_str());
    EXPECT_TRUE(widget.HasParkedReload());
    EXPECT_EQ(widget.GetQueuedReloadsCount(), 0);
    widget.SetLoadEnabled(true);
    EXPECT_FALSE(widget.HasParkedReload());
    EXPECT_EQ(widget.GetQueuedReloadsCount(), 1);
    RunUntilIdle();
    EXPECT_TRUE(widget.IsLoaded());
    ASSERT_NE(NestedParam(widget, "p"), nullptr);
    EXPECT_EQ(NestedParam(widget, "p")->GetValue(), 0.25);

    // A disconnected widget's queued reload runs and does nothing.
    widget.SetFileSource(other.c_str());
    // The reload is already queued at this point, so its post must still run for the count to
    // return from 1 to 0.
    widget.Disconnect();
    RunUntilIdle();
    EXPECT_EQ(widget.GetQueuedReloadsCount(), 0);
    EXPECT_FALSE(widget.IsLoaded());
    // "p" was loaded before the last change, so its absence shows that the nested model was
    // emptied and not merely left as it was.
    EXPECT_EQ(NestedParam(widget, "p"), nullptr);
    widget.GetFileSourceChangedEvent().RemoveAllListeners(&onFile);
}

TEST_F(SkinNestedWidget, LoadOnOpenWithLoadingDisabledParksAnEmptyRequest)
{
    CGUISubSkinLightWidget& widget = MakeNested(child.c_str());
    widget.SetLoadEnabled(false);
    // The call reports success although nothing has been loaded: the request is kept for later,
    // and the empty model below confirms it.
    EXPECT_TRUE(widget.LoadOnOpen());
    EXPECT_TRUE(widget.HasParkedReload());
    EXPECT_EQ(NestedParam(widget, "p"), nullptr);
    // No RunUntilIdle follows, because the containing skin is not open in a window here and
    // enabling runs the parked request before it returns. In the open case of the test above,
    // enabling only posted it.
    widget.SetLoadEnabled(true);
    EXPECT_FALSE(widget.HasParkedReload());
    EXPECT_TRUE(widget.IsLoaded());
    ASSERT_NE(NestedParam(widget, "p"), nullptr);
    EXPECT_EQ(NestedParam(widget, "p")->GetValue(), 0.25);
}

TEST_F(SkinNestedWidget, AMissingFileFallsBackSilentlyAndBrokenSourcesAreReportedOnce)
{
    const std::string broken = Write("<SKIN><MODEL>");
    // The missing file loads child instead and shows no box. The broken file also ends up loaded
    // through the fallback, but its error is shown. The broken text stays unloaded, and its box
    // names the attribute, as there is no file to name.
    const struct
    {
        std::string source;
        std::int32_t type;
        bool loaded;
        const char* pReported;
    } cases[] = {
        {child + ".missing", CGUISubSkinLightWidget::kFileSource, true, nullptr},
        {broken, CGUISubSkinLightWidget::kFileSource, true, "model"},
        {"<SKIN><MODEL>", CGUISubSkinLightWidget::kStringSource, false, "innerORBIX"},
    };
    for (const auto& c : cases)
    {
        // The boxes are cleared and a new widget is made for each row, so the count of boxes
        // belongs to that row alone.
        AppKitTestResetModal();
        CGUISubSkinLightWidget& widget = MakeNested(child.c_str());
        // The widget is closed and has loaded nothing, so the load, with its fallback, is over
        // when this returns.
        widget.SetSource(c.source.c_str(), c.type, nullptr);
        EXPECT_EQ(widget.IsLoaded(), c.loaded) << c.source;
        // The source stays the one asked for, even where the fallback is what got loaded.
        EXPECT_STREQ(widget.GetSource(), c.source.c_str());
        const std::vector<std::string> boxes = BoxTexts();
        if (!c.pReported)
        {
            EXPECT_TRUE(boxes.empty()) << c.source;
            continue;
        }
        // Exactly one box: the successful fallback adds no second report. The assertion also
        // guards the access to the first element below.
        ASSERT_EQ(boxes.size(), 1u) << c.source;
        EXPECT_NE(boxes[0].find(c.pReported), std::string::npos) << boxes[0];
    }
}

TEST_F(SkinNestedWidget, TheNestedSkinImportsWhatItRefersToButNotAliveNorWindowLoaded)
{
    auto& rootObjects = Model().GetObjects();
    // Both objects must exist in the containing model, or their absence from the import would
    // prove nothing.
    ASSERT_NE(rootObjects.Find("alive"), nullptr);
    ASSERT_NE(rootObjects.Find("window.loaded"), nullptr);
    CGUISubSkinLightWidget& widget = MakeNested(child.c_str());
    ASSERT_TRUE(widget.Reload(nullptr));
    auto& objects = widget.GetNestedModel().GetObjects();
    // The same pointer on both sides means that "gain" is shared and not copied, so a change on
    // either side is a change of one object.
    EXPECT_EQ(objects.Find("gain"), rootObjects.Find("gain"));
    ASSERT_NE(objects.Find("alive"), nullptr);
    // The nested model has an "alive" object of its own under the same id.
    EXPECT_NE(objects.Find("alive"), rootObjects.Find("alive"));
    EXPECT_EQ(objects.Find("window.loaded"), nullptr);

    // A gesture in the nested skin is one of the containing skin.
    int begins = 0;
    TestSupport::CFunctionCommand onBegin([&] { ++begins; });
    Widget().GetSkinData().GetBeginCaptureEvent().AddListener(&onBegin);
    // The begin has to reach the containing skin's event exactly once. The end that follows closes
    // the gesture, so that none is left open.
    widget.GetSkinData().BeginCapture();
    widget.GetSkinData().EndCapture();
    EXPECT_EQ(begins, 1);
    Widget().GetSkinData().GetBeginCaptureEvent().RemoveAllListeners(&onBegin);
}

TEST_F(SkinNestedWidget, AReloadOfAnOpenNestedSkinKeepsItsPersistentValues)
{
    ShowInWindow();
    CGUISubSkinLightWidget& widget = MakeNested(child.c_str());
    ASSERT_TRUE(widget.Reload(nullptr));
    // 0.75 differs from the default of 0.25, so a reload that lost the value would be noticed.
    NestedParam(widget, "p")->SetValue(0.75);
    ASSERT_TRUE(widget.Reload(nullptr));
    ASSERT_NE(NestedParam(widget, "p"), nullptr);
    EXPECT_EQ(NestedParam(widget, "p")->GetValue(), 0.75);
}

TEST_F(SkinNestedWidget, PersistentDataRestoresTheSourceAndTheState)
{
    ShowInWindow();
    CGUISubSkinLightWidget& widget = MakeNested(child.c_str());
    ASSERT_TRUE(widget.Reload(nullptr));
    // The wrapper presents the widget's source and the state of its nested model as one property
    // value, which can be read, cloned and set back.
    CSubSkinPersistentWrapper wrapper(&widget);
    int changes = 0;
    TestSupport::CFunctionCommand onChange([&] { ++changes; });
    wrapper.GetValueChangedEvent().AddListener(&onChange);
    NestedParam(widget, "p")->SetValue(0.75);
    // The bound is loose on purpose: what counts is that a change inside the nested skin reaches
    // the wrapper's listeners, not how often.
    EXPECT_GE(changes, 1);
    // The clone belongs to the test and holds child as the source with "p" at 0.75. It is used
    // twice below, once as it is and once with its path respelled.
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> saved(wrapper.GetValue().Clone());

    // Another source, then the saved value: the stored source with the stored state.
    widget.SetFileSource(other.c_str());
    RunUntilIdle();
    EXPECT_EQ(NestedParam(widget, "p"), nullptr);
    wrapper.SetValue(*saved);
    // The widget is open, so setting a value with a different source only queues the reload. The
    // stored state has to survive until that reload has built the params.
    RunUntilIdle();
    EXPECT_STREQ(widget.GetSource(), child.c_str());
    ASSERT_NE(NestedParam(widget, "p"), nullptr);
    EXPECT_EQ(NestedParam(widget, "p")->GetValue(), 0.75);

    // The same source (after normalisation) with the skin loaded: only the state, no source event.
    NestedParam(widget, "p")->SetValue(0.125);
    // The concrete class is needed for SetSource. This pointer only borrows the clone, which the
    // unique_ptr below owns.
    auto* pSame = dynamic_cast<CSubSkinPersistentData*>(saved->Clone());
    ASSERT_NE(pSame, nullptr);
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> same(pSame);
    pSame->SetSource((child + "/").c_str());
    int sourceEvents = 0;
    TestSupport::CFunctionCommand onSource([&] { ++sourceEvents; });
    widget.GetFileSourceChangedEvent().AddListener(&onSource);
    // Finding the same param object afterwards proves that the skin was not rebuilt. No
    // RunUntilIdle is needed, since the state is applied within SetValue.
    auto* pBefore = NestedParam(widget, "p");
    wrapper.SetValue(*same);
    EXPECT_EQ(sourceEvents, 0);
    EXPECT_EQ(NestedParam(widget, "p"), pBefore);
    EXPECT_EQ(pBefore->GetValue(), 0.75);
    widget.GetFileSourceChangedEvent().RemoveAllListeners(&onSource);

    // A stored string source loads though the element was written with "src".
    CSubSkinPersistentData text;
    text.SetSourceType(CGUISubSkinLightWidget::kStringSource);
    // No state is put into this value, so "q" must come up with its default of 0.5.
    text.SetSource(NestedSkinText("q", "0.5").c_str());
    wrapper.SetValue(text);
    RunUntilIdle();
    EXPECT_EQ(widget.GetSourceType(), CGUISubSkinLightWidget::kStringSource);
    // The type is string, but the text did not come from the element itself, and the widget keeps
    // the two apart.
    EXPECT_FALSE(widget.IsInlineStringSource());
    ASSERT_NE(NestedParam(widget, "q"), nullptr);
    EXPECT_EQ(NestedParam(widget, "q")->GetValue(), 0.5);

    // A value of another class: the element's "src" with an empty state.
    wrapper.SetValue(Vantry::DataModel::Objects::CEmptyDynamicPropertyValue());
    RunUntilIdle();
    EXPECT_EQ(widget.GetSourceType(), CGUISubSkinLightWidget::kFileSource);
    EXPECT_STREQ(widget.GetSource(), child.c_str());
    ASSERT_NE(NestedParam(widget, "p"), nullptr);
    // The default is back: neither the 0.75 saved earlier nor any other state was carried over.
    EXPECT_EQ(NestedParam(widget, "p")->GetValue(), 0.25);
    // The listener is declared after the wrapper and so is destroyed before it, which is why it
    // has to be removed here.
    wrapper.GetValueChangedEvent().RemoveAllListeners(&onChange);
}

TEST_F(SkinNestedWidget, TheStoredFormReadsItsTypeOnlyFromExactWords)
{
    // Creating the object by its class id alone shows that the class is registered with the
    // factory, which needs no more than the id.
    std::unique_ptr<Vantry::DataModel::Objects::IDynamicPropertyValue> created(
        Vantry::Runtime::CreateObjectByClassId<Vantry::DataModel::Objects::IDynamicPropertyValue>(
            Vantry::AppEngine::kTypeCSubSkinPersistentData.pId));
    ASSERT_NE(created, nullptr);
    EXPECT_STREQ(created->GetTypeId(), Vantry::AppEngine::kTypeCSubSkinPersistentData.pId);
    // "string" gives 1. "File" with a capital is not an exact word and gives 0, as a missing type
    // does. In the last two rows the source or the state is absent: reading fails, yet the type
    // has already been taken over as 1.
    const struct
    {
        const char* pType;
        bool withSource;
        bool withState;
        bool result;
        std::int32_t type;
    } cases[] = {
        {"string", true, true, true, 1},  {"File", true, true, true, 0},     {nullptr, true, true, true, 0},
        {"string", false, true, false, 1}, {"string", true, false, false, 1},
    };
    for (const auto& c : cases)
    {
        Vantry::Serialization::CMemDataObject stream;
        if (c.pType)
            stream.WriteString("srcType", c.pType);
        if (c.withSource)
            stream.WriteString("src", "a.xml");
        if (c.withState)
            stream.WriteObject("state", Vantry::AppEngine::CModelState());
        CSubSkinPersistentData value;
        EXPECT_EQ(value.DeSerialize(stream), c.result) << (c.pType ? c.pType : "none");
        EXPECT_EQ(value.GetSourceType(), c.type) << (c.pType ? c.pType : "none");
        // A value does not equal even itself, so code that compares before it sets will see a
        // difference.
        EXPECT_FALSE(value.Equals(value));
    }
}

TEST_F(SkinNestedWidget, ASkinIncludingItselfOrNestedTooDeepStopsWithAnError)
{
    using Vantry::AppEngine::CNestedSkinScope;
    Vantry::CoreUtilities::CMemMessageLog log;
    // The scopes are given the canonical path for the comparison and the path as written for the
    // message, which is why the logged text begins with child.
    const std::string containing = Vantry::AppEngine::CanonicalSkinPath(child.c_str(), nullptr);
    {
        // Built inside the containing file's load, the widget keeps that file as its ancestor.
        const CNestedSkinScope whole(containing.c_str(), false, child.c_str(), &log);
        ASSERT_TRUE(whole.IsEntered());
        MakeNested(other.c_str());
        // The first scope is still open, so the containing file is on the chain and entering it
        // again is refused with one log entry. Both scopes end with the block.
        const CNestedSkinScope again(containing.c_str(), true, child.c_str(), &log);
        EXPECT_FALSE(again.IsEntered());
    }
    ASSERT_EQ(log.GetEntriesCount(), 1);
    EXPECT_EQ(std::string(log.GetEntry(0).text.GetString()), child + ": nested skin includes itself");

    // At run time its source set to the containing file: the load stops with the error.
    ShowInWindow();
    // This is the widget built inside the block above. The scopes have ended since, so a refusal
    // now can come only from the ancestor it remembered when it was built.
    CGUISubSkinLightWidget& widget = *nested.back();
    ASSERT_TRUE(widget.Reload(nullptr));
    widget.SetDefaultFileSource("");
    AppKitTestResetModal();
    widget.SetFileSource(child.c_str());
    // The widget is open, so the load and its refusal happen here and not in SetFileSource. The
    // error is shown in a box, as for a broken source.
    RunUntilIdle();
    EXPECT_FALSE(widget.IsLoaded());
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("nested skin includes itself"), std::string::npos) << boxes[0];

    // Sixteen nested levels are allowed, a seventeenth is not.
    std::vector<std::unique_ptr<CNestedSkinScope>> levels;
    // The paths all differ, from level0 to level15, so only the depth limit could refuse one. The
    // scopes are held in the vector because each must stay open while the next is entered.
    for (int i = 0; i < Vantry::AppEngine::kMaxNestedSkinDepth; ++i)
    {
        const std::string path = "/nested/level" + std::to_string(i) + ".xml";
        levels.push_back(std::make_unique<CNestedSkinScope>(path.c_str(), true, path.c_str(), &log));
        ASSERT_TRUE(levels.back()->IsEntered()) << i;
    }
    // This level has no path that could match an ancestor, as with inline text, so only its depth
    // can stop it.
    const CNestedSkinScope deepest(nullptr, true, "innerORBIX", &log);
    EXPECT_FALSE(deepest.IsEntered());
    EXPECT_STREQ(log.GetEntry(log.GetEntriesCount() - 1).text.GetString(),
                 "innerORBIX: nested skins deeper than 16");
    levels.clear();
    // The refused scope still exists at this point, so an empty chain also shows that it left
    // nothing there.
    EXPECT_TRUE(Vantry::AppEngine::GetNestedSkinChain().empty());
}

TEST_F(SkinNestedWidget, AReloadTheInvokerDropsUnrunIsForgotten)
{
    // The containing skin is closed: its invoker holds the post until it drops it at unload.
    CGUISubSkinLightWidget& widget = MakeNested(child.c_str());
    ASSERT_TRUE(widget.Reload(nullptr));
    widget.SetFileSource(other.c_str());
    // A nested skin is already loaded here, so the change is queued although the window is closed.
    // In the earlier test the closed widget had loaded nothing and reloaded at once.
    ASSERT_EQ(widget.GetQueuedReloadsCount(), 1);
    Widget().UnloadSkin();
    // Nothing has been run in between: dropping the post is enough to take it off the count, which
    // would otherwise stay at 1.
    EXPECT_EQ(widget.GetQueuedReloadsCount(), 0);
    // The widget is destroyed here, after its post was dropped and while the root widget still
    // exists.
    nested.clear();
}

namespace {

// A coloured widget holding another, a nested skin from inline text and one from a file.
const char* const kNestedPictureSkin =
    R"X(<SKIN><ROW><WIDGET background_color="#3060c0" width="60" height="40"><WIDGET background_color="#f0f0f0" width="20" height="10"/></WIDGET>)X"
    R"X(<ORBIX_WIDGET innerORBIX="&lt;SKIN&gt;&lt;WIDGET background_color=&quot;#c03030&quot; width=&quot;30&quot; height=&quot;30&quot;/&gt;&lt;/SKIN&gt;"/>)X"
    R"X(<ORBIX_WIDGET src="NESTED"/></ROW></SKIN>)X";

} // namespace

TEST_F(SkinNestedWidget, ContainersAndNestedSkinsMatchTheirPictures)
{
    const std::string nestedFile =
        Write(R"X(<SKIN><WIDGET background_color="#30c030" width="30" height="20"/></SKIN>)X");
    std::string document = kNestedPictureSkin;
    // The path of the nested file is known only at run time, so it takes the place of the marker,
    // whose length is 6.
    document.replace(document.find("NESTED"), 6, nestedFile);
    const std::string path = Write(document);
    ShowInWindow(260, 100);
    // The zoom is given to LoadSkin, so each scale needs a fresh load, and each has a reference
    // picture of its own. The window stays the same.
    for (const double zoom : {1.0, 2.0})
    {
        Widget().UnloadSkin();
        ASSERT_TRUE(Widget().LoadSkin(path.c_str(), zoom)) << zoom;
        // Work posted by the load has to finish before the window is compared, or the picture
        // could miss it.
        RunUntilIdle();
        EXPECT_TRUE(PictureCompare::MatchesReference(static_cast<NSWindow*>(window), "AppEngine",
                                                     zoom == 1.0 ? "container-widgets" : "container-widgets-scale-2"));
    }
}

namespace {

// Depth first: each child is tested before its own children, and the first match ends the search.
// The parent itself is not tested. Null means that there is no nested skin below it. The caller
// owns the iterator from GetChildren, hence the unique_ptr.
CGUISubSkinLightWidget* FindNestedSkinWidget(Vantry::GUI::ILightWidget& parent)
{
    std::unique_ptr<Vantry::Containers::I2WaysIterator<Vantry::GUI::ILightWidget>> pChildren(parent.GetChildren());
    for (pChildren->Begin(); !pChildren->IsEnd(); pChildren->Next())
    {
        if (auto* pNested = dynamic_cast<CGUISubSkinLightWidget*>(pChildren->GetValue()))
            return pNested;
        if (auto* pFound = FindNestedSkinWidget(*pChildren->GetValue()))
            return pFound;
    }
    return nullptr;
}

} // namespace

TEST_F(SkinNestedWidget, RestoringTheContainingStateReloadsTheStoredSourceWithItsState)
{
    // Here the skin itself creates the nested widget, and its persistent attribute puts the
    // widget's value into the containing model's state. The path taken is thus SaveState and
    // LoadState of the whole model, not a wrapper made by the test.
    const std::string path = Write(SkinRootWidgetTest::RootSkin(
        R"X(<ORBIX_WIDGET id="n" src=")X" + child + R"X(" persistent="true"/>)X"));
    ShowInWindow();
    Widget().UnloadSkin();
    ASSERT_TRUE(Widget().LoadSkin(path.c_str(), 1.0));
    RunUntilIdle();
    CGUISubSkinLightWidget* pNested = FindNestedSkinWidget(*Widget().GetLightWidget());
    ASSERT_NE(pNested, nullptr);
    ASSERT_NE(NestedParam(*pNested, "p"), nullptr);
    NestedParam(*pNested, "p")->SetValue(0.75);
    Vantry::AppEngine::CModelState saved(Model().GetValueSerializerContext());
    ASSERT_TRUE(Model().SaveState(saved, nullptr, false));

    // Moving to the other file first removes "p", so finding it later at 0.75 needs both the
    // stored source and the stored state.
    pNested->SetFileSource(other.c_str());
    RunUntilIdle();
    ASSERT_EQ(NestedParam(*pNested, "p"), nullptr);
    ASSERT_TRUE(Model().LoadState(saved));
    // The restored source differs from the current one and the widget is open, so the reload is
    // queued and runs here. The widget is kept, and only its content changes.
    RunUntilIdle();
    EXPECT_STREQ(pNested->GetSource(), child.c_str());
    ASSERT_NE(NestedParam(*pNested, "p"), nullptr);
    EXPECT_EQ(NestedParam(*pNested, "p")->GetValue(), 0.75);
}

TEST_F(SkinNestedWidget, ImageGroupBoxesMatchTheirPicturesTiledAndStretched)
{
    // One 6 x 6 picture for every part: a red left half with a blue dot, so that tiling and
    // stretching differ.
    const std::string folder = child.substr(0, child.rfind('/'));
    cairo_surface_t* pPart = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 6, 6);
    cairo_t* pContext = cairo_create(pPart);
    cairo_set_source_rgb(pContext, 1, 1, 1);
    cairo_paint(pContext);
    cairo_set_source_rgb(pContext, 0.8, 0.1, 0.1);
    cairo_rectangle(pContext, 0, 0, 3, 6);
    cairo_fill(pContext);
    cairo_set_source_rgb(pContext, 0.1, 0.1, 0.8);
    cairo_rectangle(pContext, 4, 2, 1, 2);
    cairo_fill(pContext);
    // The context holds its own reference to the surface, so both have to be released.
    cairo_destroy(pContext);
    ASSERT_EQ(cairo_surface_write_to_png(pPart, (folder + "/part.png").c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(pPart);
    const std::string path = Write(
        R"X(<SKIN><ROW><IMAGE_GROUP_BOX image="part.png" width="40" height="30"/>)X"
        R"X(<IMAGE_GROUP_BOX image="part.png" stretch="1" width="40" height="30"/></ROW></SKIN>)X");
    ShowInWindow(180, 80);
    for (const double zoom : {1.0, 2.0})
    {
        Widget().UnloadSkin();
        ASSERT_TRUE(Widget().LoadSkin(path.c_str(), zoom)) << zoom;
        RunUntilIdle();
        EXPECT_TRUE(PictureCompare::MatchesReference(static_cast<NSWindow*>(window), "AppEngine",
                                                     zoom == 1.0 ? "image-group-boxes" : "image-group-boxes-scale-2"));
    }
}

namespace {

// Whether the model makes full script engines (its factory read without changing it).
bool SkinNestedRunsFullEngines(Vantry::AppEngine::ISkinModel& model)
{
    // The setter returns the factory it replaces, which makes it usable for reading. The model is
    // without a factory only until the next line puts it back.
    Vantry::AppEngine::IAppScriptEngineFactory* pEngines = model.SetScriptEngineFactory(nullptr);
    model.SetScriptEngineFactory(pEngines);
    // A missing factory and one of another class both give null here, and so count as not full.
    const auto* pFactory = dynamic_cast<const Vantry::AppEngineAngelScript::CASAppScriptEngineFactory*>(pEngines);
    return pFactory != nullptr &&
           pFactory->GetProfile() == Vantry::AngelScriptEngine::CASEngine::EProfile::kFull;
}

} // namespace

// The element's own text is as trusted as the skin that holds it; text set later never is.
TEST_F(SkinNestedWidget, InlineTextIsTrustedOnlyAsTheElementsOwnTextOfATrustedSkin)
{
    const std::string inner = NestedSkinText();
    const std::string container = Write(SkinRootWidgetTest::RootSkin(
        R"X(<PARAM id="gain" min="0" max="1" default="0.25" persistent="true"/>)X"
        R"X(<REQUIRED_OBJECTS object_ids="alive;window.loaded"/>)X"));
    // Only the third row ends with full engines: the container's folder was added as a root and
    // the text is the element's own. The fourth has the same container, but its text was set
    // afterwards, and that alone is enough to lose them.
    const struct
    {
        bool trustedContainer;
        bool setLater;
        bool full;
    } cases[] = {// The trusted root stays once added: the untrusted cases come first.
                 {false, false, false},
                 {false, true, false},
                 {true, false, true},
                 {true, true, false}};
    for (const auto& c : cases)
    {
        // The skin is unloaded before the root is added, so the load below is the one that takes
        // the new root into account.
        Widget().UnloadSkin();
        if (c.trustedContainer)
            Widget().GetSkinData().AddTrustedRoot(container.substr(0, container.rfind('/')).c_str());
        ASSERT_TRUE(Widget().LoadSkin(container.c_str(), 1.0));
        // The container is checked first, so that a wrong result for the nested skin cannot come
        // from the skin around it.
        EXPECT_EQ(SkinNestedRunsFullEngines(Widget().GetSkinData().GetSkinModel()), c.trustedContainer);
        CGUISubSkinLightWidget& widget = MakeNested(nullptr, inner.c_str());
        if (c.setLater)
        {
            // The id "q" makes this text differ from the element's own, which has "p". The same
            // text would not count as a change of source.
            widget.SetSource(NestedSkinText("q").c_str(), CGUISubSkinLightWidget::kStringSource, nullptr);
            EXPECT_FALSE(widget.IsInlineStringSource());
        }
        ASSERT_TRUE(widget.Reload(nullptr));
        EXPECT_EQ(SkinNestedRunsFullEngines(widget.GetNestedModel()), c.full)
            << c.trustedContainer << " " << c.setLater;
        // The widget has to go before the next row unloads the skin whose data it was built on.
        nested.clear();
        RunUntilIdle();
    }
}

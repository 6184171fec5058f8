// The item factories of collections: model items built from a model document's COLLECTION and
// FOREACH bodies, and user-interface items built from a skin's, which continue the layout where
// the element stands.

#include "Support/MessageLogTestSupport.h"
#include "Support/TimerTestSupport.h"

#include "ModelDocumentsTestSupport.h"
#include "SkinRootWidgetTestSupport.h"
#include "SkinWidgetTestSupport.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/CSkinModelCollectionItemFactory.h"
#include "Vantry/AppEngine/CSkinModelFactory.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/FindObjectById.h"
#include "Vantry/AppEngine/SkinUI/CSkinUICollectionItemFactory.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIFactory.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/DataModel/Controls/CParamViewerConfig.h"
#include "Vantry/DataModel/GUIWidgets/CGUIRuler.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/ICollection.h"
#include "Vantry/DataModel/Objects/ICollectionItem.h"
#include "Vantry/Layout/CGroupLayoutCell.h"

#include <AppKit/AppKitTestHooks.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using ItemFactoriesTexts = std::vector<std::string>;
namespace ItemFactoriesObjects = Vantry::DataModel::Objects;

// The number of ids of the registry that begin with the prefix.
int CountIdsWithPrefix(const Vantry::AppEngine::IAppObjectsDictionary& objects, const std::string& prefix)
{
    int count = 0;
    // The caller owns the iterator, so it is held in a smart pointer.
    std::unique_ptr<Vantry::Containers::IConstValueIterator<const char*>> names(objects.CreateNameIterator());
    for (names->Begin(); !names->IsEnd(); names->Next())
        if (std::string(names->GetValue()).rfind(prefix, 0) == 0)
            ++count;
    return count;
}

// Builds models from documents written to disk, without a user interface. The tests then look at
// the model's registry by id.
class ModelCollectionItems : public ::testing::Test
{
protected:
    // The model is emptied while the log, the timer and the invoker are still alive, as members
    // are destroyed only after this body.
    ~ModelCollectionItems() override { model.Clear(); }

    // Every id counts as referenced.
    bool Build(const std::string& elements)
    {
        return factory.ParseModel(m_Documents.Write("<MODEL>" + elements + "</MODEL>").c_str(), false);
    }
    template <class I>
    I* Find(const char* pId)
    {
        return Vantry::Runtime::QueryInterfaceAs<I>(model.GetObjects().Find(pId));
    }
    ItemFactoriesObjects::ICaptureParam* Param(const char* pId) { return Find<ItemFactoriesObjects::ICaptureParam>(pId); }

    // The order of these members matters: the model is given pointers to the timer and the
    // invoker, and the factory to the log, the parser and the model, so each has to be declared
    // before its users and is destroyed after them.
    TestSupport::CHeldInvoker invoker;
    TestSupport::CHandTimerSource timer;
    Vantry::CoreUtilities::CMemMessageLog log;
    Vantry::AppEngine::CSkinParser parser{&log};
    Vantry::AppEngine::CSkinModel model{&timer, &invoker, nullptr, nullptr};
    Vantry::AppEngine::CSkinModelFactory factory{&log, &parser, &model, nullptr};

private:
    TestSupport::CModelDocuments m_Documents{"collectionitems"};
};

} // namespace

TEST_F(ModelCollectionItems, ItemsReadTheirParametersAndLeaveTheParentWhenDisconnected)
{
    // For each item, $item_id$ stands for an id such as coll[2] and $item_index$ for its number,
    // so the default of coll[2].gain is 2. In the FOREACH, item_name="m" forms the names: $m_id$
    // is the item's own id, such as each[1], and $coll_m_id$ is that of the matching item of the
    // collection, coll[1].
    ASSERT_TRUE(Build(R"(<COLLECTION id="coll" count="3">
                           <PARAM id="$item_id$.gain" min="-1" max="9" default="$item_index$"/>
                         </COLLECTION>
                         <FOREACH id="each" collection_id="coll" item_name="m">
                           <PARAM id="$m_id$.x" name="$coll_m_id$"/>
                         </FOREACH>)"))
        << TestSupport::Messages(log, Vantry::Core::IMessageLog::kError).size();
    auto* pCollection = Find<ItemFactoriesObjects::ICollection>("coll");
    ASSERT_NE(pCollection, nullptr);
    ASSERT_EQ(pCollection->GetCount(), 3);
    ASSERT_NE(Param("coll[2].gain"), nullptr);
    EXPECT_EQ(Param("coll[2].gain")->GetInfo().GetDefault(), 2.0);
    EXPECT_EQ(model.GetObjects().Find("coll[].gain"), nullptr) << "the prototype is gone after the build";
    ASSERT_NE(Param("each[1].x"), nullptr);
    EXPECT_STREQ(Param("each[1].x")->GetInfo().GetName(), "coll[1]");

    ItemFactoriesObjects::ICollectionItem* pItem = pCollection->GetItem(2);
    ASSERT_NE(pItem, nullptr);
    // An item looks up its objects by the part of the id behind its own, so "gain" leads to
    // coll[2].gain.
    EXPECT_EQ(pItem->FindObject("gain"), model.GetObjects().Find("coll[2].gain"));
    EXPECT_EQ(pItem->FindObject("none"), nullptr);
    // Disconnecting an item takes its objects out of the registry, while those of its neighbours
    // stay.
    pItem->Disconnect();
    EXPECT_EQ(model.GetObjects().Find("coll[2].gain"), nullptr);
    EXPECT_NE(Param("coll[1].gain"), nullptr);
}

TEST_F(ModelCollectionItems, GrowingAndShrinkingLeavesNothingBehind)
{
    ASSERT_TRUE(Build(R"(<COLLECTION id="coll" count="0"><PARAM id="$item_id$.gain"/><STRING id="$item_id$.s"/>
                         </COLLECTION>)"));
    // The collection's size is a parameter of its own, coll.count; setting it creates or removes
    // items.
    auto* pCount = Param("coll.count");
    ASSERT_NE(pCount, nullptr);
    pCount->SetValue(50.0);
    EXPECT_NE(Param("coll[49].gain"), nullptr);
    pCount->SetValue(0.0);
    // The prefix ends with the bracket, so it matches the objects of items but not coll or
    // coll.count.
    EXPECT_EQ(CountIdsWithPrefix(model.GetObjects(), "coll["), 0);
}

namespace {

// A horizontal root container that notes every EnableLayout call as "enable/now".
class CItemFactoriesRoot : public Vantry::Layout::CGroupLayoutCell
{
public:
    CItemFactoriesRoot() : CGroupLayoutCell(0, 0, 0, 0, 0, Vantry::Layout::kLayoutHorizontal) {}

    void EnableLayout(bool enable, bool layoutNow) override
    {
        // Noted before the call goes on, so the list keeps the order of the requests. "1/0" means
        // enabled without an immediate layout.
        calls.push_back(std::to_string(enable) + "/" + std::to_string(layoutNow));
        CGroupLayoutCell::EnableLayout(enable, layoutNow);
    }
    Vantry::Layout::ILayoutOptions* AddCell(Vantry::Layout::ILayoutCell* pCell,
                                            const Vantry::Layout::CLayoutOptions& options, int ownership) override
    {
        // Keeps the order in which cells arrive, which the tests compare with their positions.
        added.push_back(pCell);
        return CGroupLayoutCell::AddCell(pCell, options, ownership);
    }
    void RemoveCell(Vantry::Layout::ILayoutCell* pCell, bool destroy) override
    {
        // Taken off the list before the base class may destroy the cell, so the list does not keep
        // a dangling pointer.
        std::erase(added, pCell);
        CGroupLayoutCell::RemoveCell(pCell, destroy);
    }

    ItemFactoriesTexts calls;
    std::vector<Vantry::Layout::ILayoutCell*> added;
};

// Notes the full path of every cursor asked for.
class CItemFactoriesResources : public SkinWidgetTest::CRecordingResources
{
public:
    Vantry::GUI::ICursor* GetCursor(const char* pName) override
    {
        // A null name is noted as an empty path, as a string cannot be made from null.
        paths.emplace_back(pName ? pName : "");
        return nullptr;
    }
    ItemFactoriesTexts paths;
};

// Skins of a SKIN root (model root at its start, post-open step at its end) whose HOST elements
// put windowless widgets into the fixture's light widget, laid out in a horizontal root.
class SkinCollectionItems : public SkinWidgetTest::CSkinWidgetFixture
{
protected:
    SkinCollectionItems()
    {
        // The handler is given this class's resources, so that the cursor paths asked for while
        // building are recorded.
        pHandler = std::make_unique<Vantry::AppEngine::CSkinUIElementsHandler>(&log, &parser, &skinData,
                                                                               &cursorResources, nullptr);
        Element(
            "SKIN",
            [this](const Vantry::Containers::IConstNamedAttributes& attributes) {
                return Handler().BeginModelRoot(attributes, false);
            },
            [this] { return Handler().ExecutePostOpenCommands(); });
        // The end step undoes the begin step in reverse order: first the widget context, then the
        // text state. A missing pop would let one HOST's text attributes reach the next.
        Element(
            "HOST",
            [this](const Vantry::Containers::IConstNamedAttributes& attributes) {
                Handler().ApplyTextAttributes(attributes, false);
                Handler().PushWidgetContext({nullptr, nullptr, &light, 0}, {});
                return true;
            },
            [this] {
                Handler().PopWidgetContext();
                Handler().PopTextState();
                return true;
            });
        SkinUIHandlerTest::CHandlerState state;
        // With the recording container as the root, cells made for the skin's widgets show up in
        // root.added and root.calls.
        state.pRootContainer = &root;
        Handler().SetState(state);
        // The record of modal boxes is shared by the whole process, so it is cleared before and
        // after each test to keep the box counts independent.
        AppKitTestResetModal();
    }
    // The widgets let go of the model's objects before the model is emptied.
    ~SkinCollectionItems() override
    {
        skinData.Reset();
        AppKitTestResetModal();
    }

    // "<SKIN><MODEL><PARAM id="p"/></MODEL>" + body + "</SKIN>", with "p" and "p.info" and the
    // extra ids referenced as the pre-parse would.
    bool Build(const std::string& body, const ItemFactoriesTexts& ids = {})
    {
        // References have to be noted before the parse, since these tests run no pre-parse that
        // would collect them; kItemRuler needs p.info.
        for (const char* pId : {"p", "p.info"})
            Reference(pId);
        for (const std::string& id : ids)
            Reference(id.c_str());
        const std::string document = "<SKIN><MODEL><PARAM id=\"p\"/></MODEL>" + body + "</SKIN>";
        return parser.ParseString(document.c_str());
    }
    std::vector<Vantry::DataModel::GUIWidgets::CGUIRuler*> Rulers()
    {
        std::vector<Vantry::DataModel::GUIWidgets::CGUIRuler*> rulers;
        std::unique_ptr<Vantry::Containers::I2WaysIterator<Vantry::GUI::ILightWidget>> pChildren(light.GetChildren());
        // Other kinds of children are passed over, so the result holds the rulers in the order of
        // the child list.
        for (pChildren->Begin(); !pChildren->IsEnd(); pChildren->Next())
            if (auto* pRuler = dynamic_cast<Vantry::DataModel::GUIWidgets::CGUIRuler*>(pChildren->GetValue()))
                rulers.push_back(pRuler);
        return rulers;
    }
    ItemFactoriesObjects::ICollection* Collection(const char* pId)
    {
        return FindAs<ItemFactoriesObjects::ICollection>(pId);
    }
    ItemFactoriesObjects::ICaptureParam* Param(const char* pId)
    {
        return FindAs<ItemFactoriesObjects::ICaptureParam>(pId);
    }
    // The number of boxes shown since the record was last cleared.
    static std::size_t Boxes() { return AppKitTestModalRecords().size(); }

    CItemFactoriesRoot root;
    CItemFactoriesResources cursorResources;
};

// The width of 30 leads to the positions 0, 30 and 60 that the tests expect for three items in the
// horizontal root.
constexpr const char* kItemRuler = R"(<RULER param_info_id="p.info" width="30"/>)";

} // namespace

TEST_F(SkinCollectionItems, ItemsFollowOneAnotherInTheEnclosingCell)
{
    ASSERT_TRUE(Build(std::string("<HOST><COLLECTION id=\"c\" count=\"3\">") + kItemRuler + "</COLLECTION></HOST>"))
        << SkinWidgetTest::Texts(Messages(0)).size();
    ASSERT_EQ(Rulers().size(), 3u);
    std::vector<int> positions;
    // The cells are read in the order they were added, so this checks both the order of the items
    // and that none overlaps another.
    for (Vantry::Layout::ILayoutCell* pCell : root.added)
        positions.push_back(pCell->GetPosition().GetX());
    EXPECT_EQ(positions, (std::vector<int>{0, 30, 60}));
    EXPECT_EQ(Boxes(), 0u);

    auto* pCollection = Collection("c");
    ASSERT_NE(pCollection, nullptr);
    EXPECT_NE(dynamic_cast<Vantry::AppEngine::CSkinUICollectionItem*>(pCollection->GetItem(0)), nullptr)
        << "the user-interface part replaces the model's end";
}

TEST_F(SkinCollectionItems, ItemsKeepTheTextStateOfTheirPlace)
{
    // The items are built when the skin ends, after the second HOST has set and dropped its own
    // color and size. They still have to show the first HOST's state, so that state has to be kept
    // from the place where the COLLECTION stood.
    ASSERT_TRUE(Build(std::string("<HOST text_color=\"#102030\" font_escapement=\"90\" font_size=\"13\">"
                                  "<COLLECTION id=\"c\" count=\"2\">") +
                      kItemRuler +
                      "</COLLECTION></HOST><HOST text_color=\"#FF0000\" font_size=\"20\">" + kItemRuler + "</HOST>"));
    const auto rulers = Rulers();
    ASSERT_EQ(rulers.size(), 3u);
    // The document's own ruler first: the items were built when the skin ended.
    const auto& own = rulers[0]->GetRulerGraphics().GetTextDrawer();
    for (std::size_t i = 1; i < rulers.size(); ++i)
    {
        const auto& labels = rulers[i]->GetRulerGraphics().GetTextDrawer();
        // The color bits hold red in the lowest byte, so "#102030" with red 0x10, green 0x20 and
        // blue 0x30 reads 0x302010.
        EXPECT_EQ(labels.GetTextColorBits(), 0x302010) << i;
        EXPECT_EQ(labels.GetTextOptions().escapement, 90.0) << i;
        EXPECT_NE(labels.GetTextColorBits(), own.GetTextColorBits());
    }
}

TEST_F(SkinCollectionItems, EmptyElementsMakeNothingAndFailNothing)
{
    // The FOREACH names a collection that only follows it, and neither element has a body. Both
    // have to pass without a message or a box.
    ASSERT_TRUE(Build("<HOST><FOREACH id=\"f\" collection_id=\"c\"/><COLLECTION id=\"c\" count=\"2\"></COLLECTION>"
                      "</HOST>"));
    EXPECT_TRUE(Rulers().empty());
    EXPECT_EQ(Messages(0), SkinWidgetTest::Texts{});
    EXPECT_EQ(Boxes(), 0u);
}

TEST_F(SkinCollectionItems, ARemovedLastItemIsRebuiltFromTheSameStateAndPathsStay)
{
    ASSERT_TRUE(Build(R"(<HOST><COLLECTION id="c" count="3">
                           <RULER param_info_id="p.info" width="30" cursor="hand.png"/>
                         </COLLECTION></HOST>)",
                      {"c.count"}));
    auto* pCollection = Collection("c");
    ASSERT_NE(pCollection, nullptr);
    // Drops the calls made by the build, so that the list shows only the change of the count.
    root.calls.clear();
    Param("c.count")->SetValue(2.0);
    // The last call turns the layout on again and runs it at once, after the item is gone.
    EXPECT_EQ(root.calls.back(), "1/1") << "one layout after the change";
    // Written as i + 1 so that an empty list does not wrap the unsigned size; the last call is
    // left out because it is the one that lays out.
    for (std::size_t i = 0; i + 1 < root.calls.size(); ++i)
        EXPECT_EQ(root.calls[i].front(), '0') << "no layout during the change: " << root.calls[i];
    root.calls.clear();
    // Cleared after the build, so that only the cursor asked for by the rebuilt third item is
    // compared.
    cursorResources.paths.clear();
    Param("c.count")->SetValue(3.0);
    // The change begins by turning the layout off without running it, so the cells are not laid
    // out while they are being added.
    EXPECT_EQ(root.calls.front(), "0/0");
    EXPECT_EQ(root.calls.back(), "1/1");
    std::vector<int> positions;
    for (Vantry::Layout::ILayoutCell* pCell : root.added)
        positions.push_back(pCell->GetPosition().GetX());
    EXPECT_EQ(positions, (std::vector<int>{0, 30, 60})) << "the last item starts where the second ended";
    // A relative path of the body resolves against the containing document's folder, also for
    // items built after the document was read.
    EXPECT_EQ(cursorResources.paths, ItemFactoriesTexts{folder + "/hand.png"});

    // Without automatic update before the change the cell does not lay itself out after it.
    root.EnableLayout(false, false);
    root.calls.clear();
    Param("c.count")->SetValue(1.0);
    // The container's earlier state is restored and not simply turned on: it was off before the
    // change, so the closing call keeps it off, where the earlier changes ended with "1/1".
    EXPECT_EQ(root.calls.back(), "0/1");
}

TEST_F(SkinCollectionItems, APrototypeWarningShowsOneBox)
{
    // A GRID without param information warns.
    ASSERT_TRUE(Build("<HOST><COLLECTION id=\"c\" count=\"2\"><GRID/></COLLECTION></HOST>"));
    // The prototype and the two items all come from the same GRID, but the warning is shown once
    // and not three times.
    EXPECT_EQ(Boxes(), 1u);
}

TEST_F(SkinCollectionItems, ErrorsShowOneBoxPerItem)
{
    // The prototype's error fails the skin's model build, which then sets no count.
    EXPECT_FALSE(Build("<HOST><COLLECTION id=\"e\" count=\"2\"><RULER param_info_id=\"nothing\"/></COLLECTION></HOST>",
                       {"e.count"}));
    // This box comes from the prototype. The parameter e.count exists nonetheless, so the count
    // can be set by hand below.
    EXPECT_EQ(Boxes(), 1u);
    Param("e.count")->SetValue(2.0);
    const std::vector<AppKitModalRecord> records = AppKitTestModalRecords();
    // One box from the build and one for each of the two items made by setting the count.
    ASSERT_EQ(records.size(), 3u) << "the prototype and the two items";
    for (const AppKitModalRecord& record : records)
        EXPECT_EQ(record.messageText, "ORBIX Loading Error");
    // The last box lists a single error, so messages of the items before it are not repeated.
    EXPECT_EQ(records.back().informativeText,
              "There were errors while loading the skin:\n- error: nothing: Unknown identifier (object does not exist).");
    EXPECT_EQ(Rulers().size(), 2u) << "the items still take their places";
}

TEST_F(SkinCollectionItems, AWidgetOverAnItemObjectIsDisconnectedWhenTheItemGoes)
{
    // The last ruler stands outside the collection but refers to an object of item 1, so it
    // outlives the object it shows. The extra ids name the prototype's objects with empty
    // brackets, which stand for those of each item.
    ASSERT_TRUE(Build(R"(<HOST><COLLECTION id="coll" count="2"><PARAM id="$item_id$.gain"/>
                           <RULER param_info_id="$item_id$.gain.info" width="30"/></COLLECTION>
                         <RULER param_info_id="coll[1].gain.info"/></HOST>)",
                      {"coll.count", "coll[].gain", "coll[].gain.info"}));
    auto* pCollection = Collection("coll");
    ASSERT_NE(pCollection, nullptr);
    ItemFactoriesObjects::ICollectionItem* pItem = pCollection->GetItem(1);
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->FindObject("gain"), Find("coll[1].gain"));
    const auto rulers = Rulers();
    ASSERT_EQ(rulers.size(), 3u);
    // The document's own ruler comes first because it is built while the skin is read, and the
    // items at its end.
    Vantry::DataModel::GUIWidgets::CGUIRuler* pMain = rulers[0];
    EXPECT_NE(pMain->GetConfig().GetParamInfo(), nullptr);

    // Shrinking to one item removes item 1. The outer ruler stays, but its parameter information
    // has to become null and not keep pointing at the removed object.
    Param("coll.count")->SetValue(1.0);
    EXPECT_EQ(Find("coll[1].gain"), nullptr);
    EXPECT_EQ(pMain->GetConfig().GetParamInfo(), nullptr);
    // The collection can still grow after an outer widget has lost its object.
    Param("coll.count")->SetValue(3.0);
    EXPECT_NE(Find("coll[2].gain"), nullptr);
    skinData.Close();
}

TEST_F(SkinCollectionItems, FiftyItemsAndBackLeaveNothingBehind)
{
    ASSERT_TRUE(Build(std::string("<HOST><COLLECTION id=\"c\" count=\"0\"><PARAM id=\"$item_id$.gain\"/>") +
                          kItemRuler + "</COLLECTION></HOST>",
                      {"c.count", "c[].gain"}));
    // Taken with the collection already built but empty, so it includes the collection's own
    // objects and none of an item.
    const int before = CountObjects();
    Param("c.count")->SetValue(50.0);
    EXPECT_EQ(Rulers().size(), 50u);
    // Each item adds one close relay to the skin model, and it has to go away with the item, as
    // the count of 0 below checks.
    EXPECT_EQ(skinData.GetChildCloseRelaysCount(), 50);
    EXPECT_NE(Find("c[49].gain"), nullptr);
    Param("c.count")->SetValue(0.0);
    EXPECT_TRUE(Rulers().empty());
    EXPECT_TRUE(root.added.empty());
    EXPECT_EQ(skinData.GetChildCloseRelaysCount(), 0);
    // Growing to 50 and back to 0 has to return to the number of objects taken before.
    EXPECT_EQ(CountObjects(), before);
}

TEST_F(SkinCollectionItems, AFailedModelStartStillEndsAndDropsItsFactory)
{
    // The COLLECTION has no id, so its start fails. Its body must still be consumed up to its end
    // tag, or the ruler in it would be built as part of the HOST; the one ruler counted below is
    // the one after the collection.
    EXPECT_FALSE(Build(std::string("<HOST><COLLECTION count=\"2\">") + kItemRuler + "</COLLECTION>" + kItemRuler +
                       "</HOST>"));
    EXPECT_EQ(Messages(0), SkinWidgetTest::Texts{"Cannot create collection, id field is empty."});
    EXPECT_EQ(Rulers().size(), 1u) << "the content is recorded, not built, and the element after it is built";
}

namespace {

// Loads whole skins through the widget's own factory, where the tests above call the parser
// directly and name the referenced ids by hand.
class SkinCollectionLoad : public SkinRootWidgetTest::CRootWidgetFixture
{
};

} // namespace

// Both passes of a real load: the pre-parse notes the items' ids through the prototype's.
TEST_F(SkinCollectionLoad, ItemsOfAWholeSkinAreMadeFromThePreParsedIds)
{
    // The ids c[0].gain and c[1].gain do not stand in the skin's text, which holds only
    // $item_id$.gain, so the load itself has to arrive at them.
    ASSERT_TRUE(Widget().GetFactory().LoadSkinString(
        SkinRootWidgetTest::RootSkin("<COLLECTION id=\"c\" count=\"2\"><PARAM id=\"$item_id$.gain\" persistent=\"true\"/>"
                                     "</COLLECTION>")
            .c_str(),
        nullptr))
        << (Messages(0).empty() ? "" : Messages(0).front());
    EXPECT_NE(Param("c[0].gain"), nullptr);
    EXPECT_NE(Param("c[1].gain"), nullptr);
    // The prototype's object, with empty brackets in its id, is not left in the loaded model.
    EXPECT_EQ(Param("c[].gain"), nullptr);
}

// Folder menus: what a tree lists and in which order, the cache key, choosing entries and
// following the connected path and index, link loops and a builder destroyed while connected.

#include "AttributesTestSupport.h"
#include "Platform/AppKitTestFixture.h"
#include "Support/CommandTestSupport.h"
#include "System/FileSystemTestSupport.h"

#include <unistd.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Vantry/AppEngine/CDirectoryMenuBuilder.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/CCaptureString.h"
#include "Vantry/GUI/CMenuBase.h"

using Vantry::AppEngine::CDirectoryMenuBuilder;
using Vantry::DataModel::Objects::CCaptureParam;
using Vantry::DataModel::Objects::CCaptureString;
using Vantry::GUI::CMenu;
using AppKitTest::Msg;
using FileSystemTest::CTempFolder;
using TestSupport::Attributes;
using TestSupport::CFunctionCommand;
using Lines = std::vector<std::string>;

namespace {

// The menu as lines: sub-menus as "[title]" followed by their items indented, checked items
// marked with '*'.
void ListMenu(id menu, int depth, Lines& lines)
{
    const NSInteger count = Msg<NSInteger>(menu, "numberOfItems");
    for (NSInteger i = 0; i < count; ++i)
    {
        id item = Msg<id>(menu, "itemAtIndex:", i);
        const std::string title = Msg<const char*>(Msg<id>(item, "title"), "UTF8String");
        id sub = Msg<id>(item, "submenu");
        // Two spaces per level; the check mark follows the indentation, so a checked item one
        // level down reads "  *x".
        std::string line(static_cast<std::size_t>(depth) * 2, ' ');
        if (Msg<NSInteger>(item, "state") != 0)
            line += "*";
        line += sub ? "[" + title + "]" : title;
        lines.push_back(line);
        // Descending right after the title keeps a sub-menu's items directly below it. One flat
        // list can then check nesting, order and check marks together.
        if (sub)
            ListMenu(sub, depth + 1, lines);
    }
}

// The fixture owns the menu, the objects a builder can be connected to and a temporary folder.
// Tests call Build and usually Connect, then act through Choose or by writing the objects, and
// compare Menu() with the expected lines.
class DirectoryMenuBuilderTest : public AppKitTestBase
{
protected:
    void SetUp() override
    {
        AppKitTestBase::SetUp();
        // The range has to admit -1, the index for no root, before that value is written.
        m_root.GetDescription().SetMin(-1);
        m_root.GetDescription().SetMax(100);
        m_root.SetValue(-1);
        m_selected.AddListener(m_menu.GetItemSelectedEvent());
    }

    // Configures a new builder over the test's folder ("directories" relative to it).
    CDirectoryMenuBuilder& Build(const char* directories, const char* fileTypes = nullptr,
                                 const char* roots = nullptr)
    {
        // The new builder is constructed on the same menu before the assignment destroys the old
        // one, so for a moment both exist. Configure runs only once the old one is gone.
        m_builder = std::make_unique<CDirectoryMenuBuilder>(&m_menu);
        // The strings are locals because the attributes are given pointers into them, which have
        // to stay valid through Configure.
        const std::string folders = Under(directories);
        const std::string rootPaths = roots ? Under(roots) : "";
        // A null value stands for an attribute that is not given, which differs from an empty one;
        // the file type test covers both.
        m_builder->Configure(Attributes(
            {{"directories", folders.c_str()}, {"file_types", fileTypes}, {"root_path", roots ? rootPaths.c_str() : nullptr}}));
        return *m_builder;
    }
    // Every ';'-separated token made a path under the test's folder.
    std::string Under(const std::string& list) const
    {
        std::string out;
        std::size_t start = 0;
        // The test is <= so that an empty token after a final ';' gets its turn too. The list
        // ";missing;;" has four tokens, of which three are empty, and keeps its three separators.
        while (start <= list.size())
        {
            std::size_t end = list.find(';', start);
            if (end == std::string::npos)
                end = list.size();
            const std::string token = list.substr(start, end - start);
            // Empty tokens stay empty rather than becoming the test folder itself, since the
            // builder's handling of them is under test.
            out += (token.empty() ? "" : m_folder / token) + (end < list.size() ? ";" : "");
            start = end + 1;
        }
        return out;
    }
    void Connect()
    {
        m_builder->SetRootIndexParam(&m_root);
        m_builder->ConnectPathString(&m_path);
        m_builder->SetNameString(&m_name);
        m_builder->ConnectIndexParam(&m_index);
    }
    Lines Menu()
    {
        Lines lines;
        ListMenu(reinterpret_cast<id>(m_menu.GetNativeMenu()), 0, lines);
        return lines;
    }
    // Chooses the item at the path (indices into the menu, then its sub-menus) as Cocoa would.
    void Choose(std::vector<NSInteger> path)
    {
        id menu = reinterpret_cast<id>(m_menu.GetNativeMenu());
        id item = nullptr;
        // Each index but the last opens a sub-menu: {0, 1} means the second item of the first
        // sub-menu. The sub-menu looked up for the last item isn't used.
        for (NSInteger index : path)
        {
            item = Msg<id>(menu, "itemAtIndex:", index);
            menu = Msg<id>(item, "submenu");
        }
        // Sends the item's action straight to its target, so no menu has to open and no event loop
        // has to run.
        Msg(Msg<id>(item, "target"), "menuItemSelected:", item);
    }
    // Logs the capture gestures and writes of the connected objects.
    template <class TObject>
    void Watch(const std::string& name, TObject& object)
    {
        auto watch = [&](Vantry::Core::IEventProvider& event, const std::string& what) {
            m_recorders.emplace_back([this, what] { m_log.push_back(what); });
            event.AddListener(&m_recorders.back());
            // The event is kept with its recorder so that TearDown can undo exactly these
            // registrations.
            m_watched.emplace_back(&event, &m_recorders.back());
        };
        watch(object.GetBeginCaptureEvent(), name + " begin");
        watch(object.GetValueSetEvent(), name + " set");
        watch(object.GetEndCaptureEvent(), name + " end");
    }
    void TearDown() override
    {
        // The recorders are destroyed before the objects they listen to, so they are taken off the
        // events first. The builder goes next, while everything it is connected to still exists.
        for (auto& [pEvent, pCommand] : m_watched)
            pEvent->RemoveAllListeners(pCommand);
        m_builder.reset();
        AppKitTestBase::TearDown();
    }

    // Counts the item-selected events of the menu. The destructor uses pEvent without a check, so
    // AddListener must have been called, which SetUp does.
    struct CSelectedCounter
    {
        CFunctionCommand command;
        Vantry::Core::IEventProvider* pEvent = nullptr;
        void AddListener(Vantry::Core::IEventProvider& event)
        {
            pEvent = &event;
            event.AddListener(&command);
        }
        ~CSelectedCounter() { pEvent->RemoveAllListeners(&command); }
    };

    CTempFolder m_folder;
    CMenu m_menu{"Files"};
    // Declared after m_menu and so destroyed before it: the destructor still finds the event it
    // has to leave.
    CSelectedCounter m_selected;
    CCaptureString m_path;
    CCaptureString m_name;
    CCaptureParam m_index;
    CCaptureParam m_root;
    Lines m_log;
    std::deque<CFunctionCommand> m_recorders;
    std::vector<std::pair<Vantry::Core::IEventProvider*, Vantry::Core::ICommand*>> m_watched;
    // Declared last so that it is destroyed first, even if TearDown didn't reset it; it holds
    // pointers to the menu and to the connected objects above.
    std::unique_ptr<CDirectoryMenuBuilder> m_builder;
};

} // namespace

TEST_F(DirectoryMenuBuilderTest, FileTypesChooseTheFilesListed)
{
    for (const char* name : {"x.wav", "y.aif", "z.WAV", "readme", "n.txt"})
        m_folder.MakeFile(std::string("t/") + name);
    // Matching respects case, so "*.wav" leaves out z.WAV. One "*.*" anywhere in the list lifts
    // the filter, empty tokens count for nothing, and a repeated pattern doesn't list a file
    // twice.
    struct Case
    {
        const char* fileTypes;
        Lines listed;
    } cases[] = {
        {"*.wav;*.aif", {"x", "y"}},
        {"*.*", {"n", "readme", "x", "y", "z"}},
        {nullptr, {"n", "readme", "x", "y", "z"}},
        {"", {"n", "readme", "x", "y", "z"}},
        {"*", {"n", "readme", "x", "y", "z"}},
        {"*.wav;*.*;*.aif", {"n", "readme", "x", "y", "z"}},
        {"*.wav;", {"x"}},
        {";;*.aif;", {"y"}},
        {"*.WAV;*.wav;*.wav", {"x", "z"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fileTypes ? c.fileTypes : "null");
        Build("t", c.fileTypes).Rebuild();
        EXPECT_EQ(Menu(), c.listed);
    }
}

TEST_F(DirectoryMenuBuilderTest, SubMenusComeFirstThenFilesEachSorted)
{
    // The literal is split before "e.wav" because a hex escape takes in every hex digit that
    // follows, and 'e' is one.
    for (const char* name : {"b/2.wav", "a/1.wav", "y.wav", "x.wav", ".DS_Store", ".hidden.wav", "x2.wav",
                             "Grand Piano.wav", "Gr\xC3\xBC\xC3\x9F" "e.wav", "bad\xFF.wav"})
        m_folder.MakeFile(std::string("t/") + name);
    m_folder.MakeFolder("t/.svn");
    Build("t", "*.wav");
    Connect();
    m_builder->Rebuild();
    // Names sort by their bytes: '.' before capitals, capitals before small letters, and "Grand"
    // before the name whose third letter starts with 0xC3. The byte 0xFF isn't valid UTF-8 and
    // shows as the replacement character.
    EXPECT_EQ(Menu(), (Lines{"[.svn]", "[a]", "  1", "[b]", "  2", ".hidden", "Grand Piano",
                             "Gr\xC3\xBC\xC3\x9F" "e", "bad\xEF\xBF\xBD", "x", "x2", "y"}));
    // Item 6 of the top menu is entry 5: the three sub-menus aren't entries, but the files 1 and 2
    // inside them are. The nine files give indices 0 to 8. Name and path keep the raw byte that
    // the title can't show.
    Choose({6}); // entries follow the walk: 1, 2, then the files
    EXPECT_STREQ(m_name.GetValue(), "bad\xFF");
    EXPECT_EQ(m_path.GetValue(), m_folder / "t/bad\xFF.wav");
    EXPECT_EQ(m_index.GetValue(), 5);
    EXPECT_EQ(m_index.GetInfo().GetMax(), 8);
}

TEST_F(DirectoryMenuBuilderTest, MissingFoldersAndEmptyTokensListNothing)
{
    m_folder.MakeFile("t/x.wav");
    Build(";missing;;", "*.wav").Rebuild();
    EXPECT_TRUE(Menu().empty());
    Build("missing;t;", "*.wav").Rebuild();
    EXPECT_EQ(Menu(), Lines{"x"});
}

TEST_F(DirectoryMenuBuilderTest, ManyFilesAreListedAndIndexed)
{
    for (int i = 0; i < 5000; ++i)
        m_folder.MakeFile("many/f" + std::to_string(10000 + i) + ".preset");
    // Numbering from 10000 gives all names five digits, so sorting by name equals sorting by
    // number and entry 4999 is f14999.
    Build("many", "*.preset");
    Connect();
    m_builder->Rebuild();
    EXPECT_EQ(m_menu.GetItemCount(), 5000);
    EXPECT_EQ(m_index.GetInfo().GetMax(), 4999);
    m_index.SetValue(4999);
    EXPECT_EQ(m_path.GetValue(), m_folder / "many/f14999.preset");
}

TEST_F(DirectoryMenuBuilderTest, TheCacheKeyWritesTheConfiguration)
{
    struct Case
    {
        const char* directories;
        const char* fileTypes;
        const char* roots;
        const char* key;
    } cases[] = {
        {"/a/b/../c/;;/d", "*.wav;*.aif;", "/r/;/s", "directories=[/a/c/d]-filetypes=[.wav.aif]-root_path=[/r/s]"},
        {"/a", "*.wav;*.*;*.aif", nullptr, "directories=[/a]-filetypes=[]-root_path=[]"},
        {nullptr, nullptr, nullptr, "directories=[]-filetypes=[]-root_path=[]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(CDirectoryMenuBuilder::GetCacheKey(Attributes(
                                  {{"directories", c.directories}, {"file_types", c.fileTypes}, {"root_path", c.roots}}))
                                  .GetString()),
                  c.key);
}

TEST_F(DirectoryMenuBuilderTest, ChoosingAnItemWritesEveryValueAndMovesTheCheckMark)
{
    for (const char* name : {"x.wav", "y.wav", "z.wav"})
        m_folder.MakeFile(std::string("t/") + name);
    Build("t", "*.wav", "t");
    Connect();
    m_builder->Rebuild();
    Watch("root", m_root);
    Watch("path", m_path);
    Watch("name", m_name);
    Watch("index", m_index);
    Choose({1});
    // Each object gets a complete gesture of its own, and the index comes last, when root, path
    // and name already hold the new values.
    EXPECT_EQ(m_log, (Lines{"root begin", "root set", "root end", "path begin", "path set", "path end", "name begin",
                            "name set", "name end", "index begin", "index set", "index end"}));
    // The folder itself is the only root, hence index 0. The path is still stored in full, not
    // relative to that root.
    EXPECT_EQ(m_root.GetValue(), 0);
    EXPECT_EQ(m_path.GetValue(), m_folder / "t/y.wav");
    EXPECT_STREQ(m_name.GetValue(), "y");
    EXPECT_EQ(m_index.GetValue(), 1);
    EXPECT_EQ(m_selected.command.GetRuns(), 1); // the index write did not echo
    EXPECT_EQ(Menu(), (Lines{"x", "*y", "z"}));
    Choose({2});
    EXPECT_EQ(Menu(), (Lines{"x", "y", "*z"}));
}

TEST_F(DirectoryMenuBuilderTest, TheIndexParamSelectsAsAChoiceWould)
{
    for (const char* name : {"x.wav", "y.wav"})
        m_folder.MakeFile(std::string("t/") + name);
    Build("t", "*.wav");
    Connect();
    m_builder->Rebuild();
    // Writing the index does all that a click does, including one item-selected event. No
    // root_path is configured here, so the root index stays -1.
    m_index.SetValue(1);
    EXPECT_EQ(m_path.GetValue(), m_folder / "t/y.wav");
    EXPECT_STREQ(m_name.GetValue(), "y");
    EXPECT_EQ(m_root.GetValue(), -1);
    EXPECT_EQ(Menu(), (Lines{"x", "*y"}));
    EXPECT_EQ(m_selected.command.GetRuns(), 1);
}

TEST_F(DirectoryMenuBuilderTest, ThePathStringMovesTheCheckMarkOnly)
{
    for (const char* name : {"x.wav", "y.wav"})
        m_folder.MakeFile(std::string("t/") + name);
    m_path.SetValue((m_folder / "t/./x.wav").c_str());
    Build("t", "*.wav").Rebuild();
    // Connecting takes up the value the path string already has: x is checked without a further
    // write. The "./" in that path doesn't prevent the match.
    Connect();
    EXPECT_EQ(Menu(), (Lines{"*x", "y"}));
    Watch("name", m_name);
    Watch("index", m_index);
    m_path.SetValue((m_folder / "t/y.wav").c_str());
    EXPECT_EQ(Menu(), (Lines{"x", "*y"}));
    m_path.SetValue((m_folder / "t/other.wav").c_str());
    EXPECT_EQ(Menu(), (Lines{"x", "y"}));
    // One round of writes for two path changes: y.wav updates name and index, while the unlisted
    // other.wav only removes the check mark. Neither counts as a selection by the user, so the
    // event doesn't fire.
    EXPECT_EQ(m_log, (Lines{"name begin", "name set", "name end", "index begin", "index set", "index end"}));
    EXPECT_EQ(m_selected.command.GetRuns(), 0);
}

TEST_F(DirectoryMenuBuilderTest, APathListedTwiceIsFoundUnderTheRootIndexOrAnyRoot)
{
    m_folder.MakeFile("t/x.wav");
    // The same folder listed twice: two entries with one path, both under root 0.
    Build("t;t", "*.wav", "t").Rebuild();
    Connect();
    // Root 0 matches both entries. No entry belongs to root 1 and -1 names none, so the search
    // falls back to any root. Each time the first of the two equal paths is checked.
    for (double root : {0.0, 1.0, -1.0})
    {
        m_root.SetValue(root);
        // Emptying the path first makes the next write a real change in each pass and removes the
        // mark left by the pass before.
        m_path.SetValue("");
        m_path.SetValue((m_folder / "t/x.wav").c_str());
        EXPECT_EQ(Menu(), (Lines{"*x", "x"}));
    }
}

TEST_F(DirectoryMenuBuilderTest, RebuildKeepsTheCheckMarkOnTheSamePath)
{
    for (const char* name : {"x.wav", "y.wav"})
        m_folder.MakeFile(std::string("t/") + name);
    Build("t", "*.wav").Rebuild();
    Choose({1});
    m_folder.MakeFile("t/w.wav");
    m_builder->Rebuild();
    // The new w.wav sorts first and moves y from position 1 to 2. The mark follows the path, not
    // the position.
    EXPECT_EQ(Menu(), (Lines{"w", "x", "*y"}));
    Connect();
    m_path.SetValue((m_folder / "t/w.wav").c_str());
    m_folder.MakeFile("t/a.wav");
    m_builder->Rebuild();
    EXPECT_EQ(Menu(), (Lines{"a", "*w", "x", "y"}));
    // With the objects connected, a rebuild corrects the index as well: a.wav pushes w from 0 to
    // 1.
    EXPECT_EQ(m_index.GetValue(), 1);
}

TEST_F(DirectoryMenuBuilderTest, WithoutCheckMarksNothingIsChecked)
{
    for (const char* name : {"x.wav", "y.wav"})
        m_folder.MakeFile(std::string("t/") + name);
    // Switching the marks off affects only the display. The name checked at the end shows that the
    // last path write still found its entry.
    Build("t", "*.wav").SetCheckMarks(false);
    m_builder->Rebuild();
    Connect();
    Choose({0});
    m_index.SetValue(1);
    m_path.SetValue((m_folder / "t/x.wav").c_str());
    m_builder->Rebuild();
    EXPECT_EQ(Menu(), (Lines{"x", "y"}));
    EXPECT_STREQ(m_name.GetValue(), "x");
}

TEST_F(DirectoryMenuBuilderTest, LinksAreFollowedUnlessTheyLeadBackUp)
{
    m_folder.MakeFile("t/a/in.wav");
    m_folder.MakeFile("t/b/z.wav");
    // A link's target is resolved from the folder that holds it, so "loop" leads to t, a parent of
    // t/a, and is left out. "self" leads to its own folder and is left out too.
    ASSERT_EQ(symlink("..", (m_folder / "t/a/loop").c_str()), 0);
    ASSERT_EQ(symlink("../b", (m_folder / "t/a/other").c_str()), 0);
    ASSERT_EQ(symlink(".", (m_folder / "t/b/self").c_str()), 0);
    ASSERT_EQ(symlink("missing", (m_folder / "t/b/broken.wav").c_str()), 0);
    Build("t", "").Rebuild();
    // "other" leads sideways to b and is listed like a folder, so the files of b appear twice. The
    // link without a target appears as a plain file.
    EXPECT_EQ(Menu(), (Lines{"[a]", "  [other]", "    broken", "    z", "  in", "[b]", "  broken", "  z"}));
}

TEST_F(DirectoryMenuBuilderTest, DeepTreesStopAtTheDepthCap)
{
    std::string deep = "t";
    for (int i = 0; i < 70; ++i)
        deep += "/d";
    m_folder.MakeFile(deep + "/x.wav");
    Build("t", "*.wav").Rebuild();
    int depth = 0;
    // Follows the first item down and counts the menus that have one. It ends at an empty menu, or
    // at an item without a sub-menu, because a message to nil returns 0.
    for (id menu = reinterpret_cast<id>(m_menu.GetNativeMenu()); Msg<NSInteger>(menu, "numberOfItems") > 0;
         menu = Msg<id>(Msg<id>(menu, "itemAtIndex:", NSInteger(0)), "submenu"))
        ++depth;
    // The tree is 70 folders deep, so the file at the bottom lies beyond the cap and never
    // appears; the 64th menu is left empty.
    EXPECT_EQ(depth, 63);
}

TEST_F(DirectoryMenuBuilderTest, ABuilderDestroyedWhileConnectedNoLongerListens)
{
    m_folder.MakeFile("t/x.wav");
    Build("t", "*.wav").Rebuild();
    Connect();
    m_builder.reset();
    m_path.SetValue((m_folder / "t/x.wav").c_str());
    // Two different values, so at least one write is a change whatever the param held before. A
    // registration left behind would call into the destroyed builder here.
    m_index.SetValue(0);
    m_index.SetValue(1);
    // The cast reaches the listener count, which the event interface returned by the string isn't
    // used for here. Zero shows that the builder's destructor removed its own registration.
    EXPECT_EQ(dynamic_cast<Vantry::Core::CEventProvider&>(m_path.GetValueChangedEvent()).GetListenersCount(), 0);
}

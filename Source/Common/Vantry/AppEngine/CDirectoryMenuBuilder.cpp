/*
 * Turns folder trees into menu items and keeps the check mark and the connected model objects in
 * step with the selected file. Configure only collects settings; Rebuild then walks the folders
 * through AddFolder and fills m_Entries. A position in that list is the index shared by the menu
 * commands, the index param and m_CurrentIndex, and it holds only until the next Rebuild. Menu
 * choices, path changes and index changes meet in SelectEntry, whose own writes to the path and
 * the index are kept from coming back by two flags.
 */
#include "Vantry/AppEngine/CDirectoryMenuBuilder.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Vantry/Core/CCharStringTokenizer.h"
#include "Vantry/Core/INotify.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TArgCommandWrapper.h"
#include "Vantry/DataModel/Objects/CAction.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/GUI/CMenuBase.h"
#include "Vantry/System/CSortedDirectoryWalker.h"
#include "Vantry/System/PathUtilities.h"

namespace Vantry::AppEngine {

using Core::CCharString;
using DataModel::Objects::CAction;
using DataModel::Objects::CCaptureParam;
using DataModel::Objects::ICaptureParam;
using DataModel::Objects::ICaptureString;

namespace {

constexpr const char* kDirectoriesAttribute = "directories";
constexpr const char* kFileTypesAttribute = "file_types";
constexpr const char* kRootPathAttribute = "root_path";
// Folders deeper than this below a listed folder are not listed.
constexpr std::size_t kMaxFolderDepth = 64;

using CSelectCommand = Core::TArgCommand<CDirectoryMenuBuilder, int>;
using CSelectEntryCommand = Core::TArgCommandWrapper<CSelectCommand>;

// Calls visit with every token of the ';'-separated list.
template <class TVisit>
void ForEachToken(const char* list, TVisit visit)
{
    const CCharString source(list);
    Core::CCharStringTokenizer tokens(source, ';');
    for (tokens.First(); !tokens.IsEnd(); tokens.Next())
        visit(tokens.GetToken());
}

// Calls add with every allowed extension of the "file_types" list ("*.wav" gives ".wav");
// answers true when a "*.*" or "*" token allows every file, which ends the list.
template <class TAdd>
bool ForEachFileType(const char* list, TAdd add)
{
    // The walk over the tokens can't be stopped from inside the callback, so this flag makes the
    // remaining tokens pass without effect.
    bool all = false;
    ForEachToken(list, [&all, &add](const CCharString& token) {
        if (all)
            return;
        CCharString type(token);
        type.ReplaceAll("*.", ".");
        // The replacement above has already turned "*.*" into ".*", while a lone "*" is unchanged,
        // hence the two comparisons.
        all = type == ".*" || type == "*";
        if (!all && !type.IsEmpty())
            add(type);
    });
    // Types that stood before the wildcard have already gone to add, so a caller that gets true
    // must drop what it collected.
    return all;
}

// Entry paths grow from folders normalised here and FindEntry compares exact strings, so a path
// from outside must pass through here before it is looked up.
CCharString Normalized(const CCharString& path)
{
    CCharString normalized(path);
    System::NormalizePath(normalized);
    return normalized;
}

// The value truncated to an int; -1 for NaN and values outside the int range.
int TruncatedIndex(double value)
{
    // The test is written as a negated range because NaN fails both comparisons and so ends up in
    // the -1 branch. The bounds lie one beyond the largest int, so 2147483647.5 still passes and
    // truncates to 2147483647. Truncation goes towards zero: 0.9 and -0.9 both give 0.
    if (!(value > -1.0 - std::numeric_limits<int>::max() && value < 1.0 + std::numeric_limits<int>::max()))
        return -1;
    return static_cast<int>(value);
}

template <class TObject, class TValue>
void WriteCaptured(TObject& object, TValue value)
{
    object.BeginCapture();
    object.SetValue(value);
    object.EndCapture();
}

// Following these two would lead the walk back into the same folder or up to its parent.
bool IsDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

} // namespace

CDirectoryMenuBuilder::CDirectoryMenuBuilder(GUI::IMenu* pMenu)
    : m_pMenu(pMenu), m_IndexCommand(this, &CDirectoryMenuBuilder::OnIndexChanged),
      m_PathCommand(this, &CDirectoryMenuBuilder::OnPathChanged)
{
}

// The events hold pointers to the two command members, so they must let go before the members are
// destroyed. Objects still connected at this point must still exist.
CDirectoryMenuBuilder::~CDirectoryMenuBuilder()
{
    Disconnect();
}

// Settings take effect at the next Rebuild. An empty m_FileTypes means that every file is allowed,
// which is why a wildcard clears the set. The types are gathered in a local set first, so in
// "*.wav;*.*" the ".wav" never reaches the member.
void CDirectoryMenuBuilder::Configure(const Containers::IConstNamedAttributes& attributes)
{
    ForEachToken(attributes.GetValue(kDirectoriesAttribute), [this](const CCharString& token) {
        CCharString folder = Normalized(token);
        if (!folder.IsEmpty())
            m_Folders.push_back(folder);
    });
    std::set<CCharString> types;
    if (ForEachFileType(attributes.GetValue(kFileTypesAttribute), [&types](const CCharString& type) {
            types.insert(type);
        }))
        m_FileTypes.clear();
    else
        m_FileTypes.insert(types.begin(), types.end());
    System::ParseRootPaths(m_RootPaths, attributes.GetValue(kRootPathAttribute), ';');
}

CCharString CDirectoryMenuBuilder::GetCacheKey(const Containers::IConstNamedAttributes& attributes)
{
    CCharString key("directories=[");
    ForEachToken(attributes.GetValue(kDirectoriesAttribute),
                 [&key](const CCharString& token) { key.AppendString(Normalized(token)); });
    // A wildcard anywhere empties the type part: "*.wav;*.aif" gives "filetypes=[.wav.aif]" and
    // "*.wav;*" gives "filetypes=[]", the same as a list without types.
    CCharString types;
    if (ForEachFileType(attributes.GetValue(kFileTypesAttribute),
                        [&types](const CCharString& type) { types.AppendString(type); }))
        types.Clear();
    key.Append("]-filetypes=[");
    key.AppendString(types);
    key.Append("]-root_path=[");
    ForEachToken(attributes.GetValue(kRootPathAttribute),
                 [&key](const CCharString& token) { key.AppendString(Normalized(token)); });
    key.Append("]");
    return key;
}

void CDirectoryMenuBuilder::Rebuild()
{
    if (!m_pMenu)
        return;
    // The selection is remembered by path because the scan numbers the entries anew. A connected
    // path string overrides the checked entry, so the model decides which file is selected.
    CCharString keep;
    if (IsEntry(m_CurrentIndex))
        keep = m_Entries[static_cast<std::size_t>(m_CurrentIndex)].path;
    else
        m_CurrentIndex = -1;
    if (m_pPathString)
        keep = Normalized(m_pPathString->GetValue());
    // The entries point to menus that are filled by the scan, so the list is emptied together with
    // the menu.
    m_pMenu->RemoveAllItems(true);
    m_Entries.clear();
    for (const CCharString& folder : m_Folders)
    {
        // Each configured folder starts with its own walked path, so a file reachable from two of
        // them is listed twice; FindEntry tells such entries apart by root index.
        std::vector<FolderId> walked;
        AddFolder(folder, *m_pMenu, walked);
    }
    // The maximum is the last valid index: 3 entries give 2, and an empty list gives -1.
    if (m_pIndexParam)
        m_pIndexParam->GetDescription().SetMax(static_cast<double>(m_Entries.size()) - 1.0);
    // The old check mark went with the old items, so m_CurrentIndex is reset before anything is
    // checked again. If a new file moves the selected one from 4 to 5, SelectEntry writes the new
    // index to the model. If the index is unchanged, only the check mark is restored and nothing
    // is written. A file that has disappeared gives -1, which leaves the connected objects as they
    // are.
    const int found = FindEntry(keep);
    const int current = m_CurrentIndex;
    m_CurrentIndex = -1;
    if (found != current)
        SelectEntry(found);
    else if (found != -1 && m_bCheckMarks)
    {
        SetEntryChecked(found, true);
        m_CurrentIndex = found;
    }
}

// Lists one folder into the given menu and calls itself for subfolders. The walked list holds the
// folders from the starting one down to this one: it grows after the first stat succeeds and
// shrinks at the very end, so the code in between must not return early.
void CDirectoryMenuBuilder::AddFolder(const CCharString& folderPath, GUI::IMenu& menu, std::vector<FolderId>& walked)
{
    struct stat info{};
    if (stat(folderPath.GetString(), &info) != 0)
        return;
    walked.push_back(FolderId{info.st_dev, info.st_ino});

    struct SListed
    {
        CCharString name;
        CCharString path;
        bool folder;
        FolderId id;
    };
    // The whole folder is read before any item is made, because it is then passed over twice:
    // folders first, files second. Files in subfolders therefore get lower indices than the files
    // beside those subfolders.
    std::vector<SListed> listed;
    System::CSortedDirectoryWalker walker(folderPath.GetString(), System::CSortedDirectoryWalker::kSortByStem);
    for (walker.Begin(); !walker.IsEnd(); walker.Next())
    {
        const char* name = walker.GetValue();
        if (IsDotEntry(name))
            continue;
        SListed entry{name, folderPath, walker.IsFolder(), FolderId{}};
        System::AppendPathComponent(entry.path, name);
        // Links to folders are folders too (stat follows them).
        struct stat entryInfo{};
        // If stat fails, the walker's own answer about the entry being a folder stands.
        if (stat(entry.path.GetString(), &entryInfo) == 0)
        {
            entry.folder = entry.folder || S_ISDIR(entryInfo.st_mode);
            entry.id = FolderId{entryInfo.st_dev, entryInfo.st_ino};
        }
        listed.push_back(std::move(entry));
    }

    for (const SListed& entry : listed)
    {
        if (!entry.folder)
            continue;
        // A folder already on the walked path (a link back to an ancestor) would never end.
        bool onPath = walked.size() >= kMaxFolderDepth;
        // Only ancestors are compared, not every folder seen so far, so two links to one folder
        // outside the path are both listed.
        for (const FolderId& id : walked)
            onPath = onPath || (id.device == entry.id.device && id.inode == entry.id.inode);
        if (onPath)
            continue;
        // The sub-menu is added before its folder is scanned, so a folder without matching files
        // still shows up, as an empty sub-menu.
        auto* pSubMenu = new GUI::CMenu(entry.name.GetString());
        menu.AddSubMenu(pSubMenu, 1);
        AddFolder(entry.path, *pSubMenu, walked);
    }

    for (const SListed& entry : listed)
    {
        if (entry.folder)
            continue;
        if (!m_FileTypes.empty())
        {
            const CCharString extension(System::GetFileExtension(entry.path.GetString()), true);
            if (m_FileTypes.find(extension) == m_FileTypes.end())
                continue;
        }
        CCharString name(System::GetFileNameWithoutExtension(entry.path.GetString()), true);
        // A skipped file takes no index, so the numbering of the entries has no gaps.
        if (name.IsEmpty())
            continue;
        // Taken before the push_back below, so it equals the position the entry is about to get.
        // The action carries this number into SelectEntry.
        const int index = static_cast<int>(m_Entries.size());
        CCharString relative(entry.path);
        // The call gets a copy, so the full path is what the entry stores.
        const int rootIndex = System::FindContainingRootPath(m_RootPaths, relative);
        auto* pAction = new CAction(
            new CSelectEntryCommand(CSelectCommand(this, &CDirectoryMenuBuilder::SelectEntry), index, false), true);
        pAction->GetDescription().SetName(name.GetString());
        const int itemIndex = menu.AddActionItem(pAction, 1, nullptr);
        // The item index counts within the menu that directly holds the item, so that menu is
        // stored beside it; both are needed to set the check mark.
        m_Entries.push_back(Entry{entry.path, name, itemIndex, &menu, rootIndex});
    }
    walked.pop_back();
}

// Finds the entry of a path, preferring the one under the root that the root index param names. If
// a file is listed under roots 0 and 1, a param of 1 picks the second entry, while a param of 2
// matches neither and falls back to the first. Without a param, or with -1, the first match wins.
int CDirectoryMenuBuilder::FindEntry(const CCharString& path) const
{
    const int root = m_pRootIndexParam ? TruncatedIndex(m_pRootIndexParam->GetValue()) : -1;
    if (m_Entries.empty())
        return -1;
    int any = -1;
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
    {
        const Entry& entry = m_Entries[i];
        if (std::strcmp(entry.path.GetString(), path.GetString()) != 0)
            continue;
        if (root == -1 || entry.rootIndex == root)
            return static_cast<int>(i);
        if (any == -1)
            any = static_cast<int>(i);
    }
    return any;
}

void CDirectoryMenuBuilder::SetEntryChecked(int index, bool checked)
{
    // Accepting an index outside the list lets SelectEntry pass -1 for "no entry" on either side
    // of a move.
    if (!IsEntry(index))
        return;
    const Entry& entry = m_Entries[static_cast<std::size_t>(index)];
    if (entry.pMenu && entry.itemIndex >= 0)
        entry.pMenu->SetItemChecked(entry.itemIndex, checked);
}

void CDirectoryMenuBuilder::SelectEntry(int index)
{
    if (IsEntry(index))
    {
        // Copies: a listener of the writes may rebuild the entries.
        const Entry entry = m_Entries[static_cast<std::size_t>(index)];
        // The root index is written before the path, so a listener of the path already finds the
        // root that belongs to it.
        if (m_pRootIndexParam)
            WriteCaptured(*m_pRootIndexParam, static_cast<double>(entry.rootIndex));
        if (m_pPathString)
        {
            // The flag is up only during the write, so it stops just the notifications that arrive
            // before the write returns.
            m_bWritingPath = true;
            WriteCaptured(*m_pPathString, entry.path.GetString());
            m_bWritingPath = false;
        }
        if (m_pNameString)
            WriteCaptured(*m_pNameString, entry.name.GetString());
        if (m_pIndexParam)
        {
            m_bWritingIndex = true;
            WriteCaptured(*m_pIndexParam, static_cast<double>(index));
            m_bWritingIndex = false;
        }
    }
    // The values above are written even when the entry is already checked, so choosing the same
    // item again sends them once more.
    if (!m_bCheckMarks || index == m_CurrentIndex)
        return;
    SetEntryChecked(m_CurrentIndex, false);
    SetEntryChecked(index, true);
    m_CurrentIndex = index;
}

void CDirectoryMenuBuilder::OnPathChanged()
{
    if (!m_pPathString || m_bWritingPath)
        return;
    const CCharString path = Normalized(m_pPathString->GetValue());
    // When the checked entry already has this path there is nothing to look up, which also keeps
    // the selection on the chosen one of two entries with the same path.
    if (IsEntry(m_CurrentIndex) && m_Entries[static_cast<std::size_t>(m_CurrentIndex)].path == path)
        return;
    // A path that isn't listed gives -1 and so removes the check mark. A listed one is written
    // back in its normalised form, along with the other connected values.
    SelectEntry(FindEntry(path));
}

void CDirectoryMenuBuilder::OnIndexChanged()
{
    if (!m_pIndexParam || m_bWritingIndex)
        return;
    const int index = TruncatedIndex(m_pIndexParam->GetValue());
    // An index outside the list is ignored and leaves the check mark alone, unlike an unknown
    // path.
    if (!IsEntry(index))
        return;
    SelectEntry(index);
    // This selection didn't come through the menu, so the menu's event is raised here for its
    // listeners. The event gives access to its notifying side only through the cast; if it doesn't
    // offer one, nothing is raised.
    if (m_pMenu)
        if (auto* pNotify = dynamic_cast<Core::INotify*>(&m_pMenu->GetItemSelectedEvent()))
            pNotify->Notify();
}

void CDirectoryMenuBuilder::ConnectPathString(ICaptureString* pPathString)
{
    if (m_pPathString)
        m_pPathString->GetValueChangedEvent().RemoveAllListeners(&m_PathCommand);
    m_pPathString = pPathString;
    // The string's present value is applied once before listening starts. With entries present, a
    // match also writes the name, root index and index, so objects meant to receive them must be
    // set earlier. Before the first Rebuild there is nothing to match, and Rebuild reads the
    // string itself.
    OnPathChanged();
    if (m_pPathString)
        m_pPathString->GetValueChangedEvent().AddListener(&m_PathCommand);
}

void CDirectoryMenuBuilder::SetNameString(ICaptureString* pNameString)
{
    m_pNameString = pNameString;
}

// The param is written by SelectEntry and read by FindEntry, but its changes aren't listened to; a
// new value counts at the next lookup.
void CDirectoryMenuBuilder::SetRootIndexParam(ICaptureParam* pRootIndexParam)
{
    m_pRootIndexParam = pRootIndexParam;
}

// Unlike the path string, the param's present value isn't applied here; only later changes select
// an entry. Its maximum is set by Rebuild, so a param connected afterwards keeps its own until the
// next one.
void CDirectoryMenuBuilder::ConnectIndexParam(CCaptureParam* pIndexParam)
{
    if (m_pIndexParam)
        m_pIndexParam->GetValueChangedEvent().RemoveAllListeners(&m_IndexCommand);
    m_pIndexParam = pIndexParam;
    if (m_pIndexParam)
        m_pIndexParam->GetValueChangedEvent().AddListener(&m_IndexCommand);
}

// Can be repeated, since the pointers are null afterwards. The menu and the entries stay, so
// choosing an item still moves the check mark but writes to no object.
void CDirectoryMenuBuilder::Disconnect()
{
    if (m_pPathString)
        m_pPathString->GetValueChangedEvent().RemoveAllListeners(&m_PathCommand);
    m_pPathString = nullptr;
    m_pNameString = nullptr;
    if (m_pIndexParam)
        m_pIndexParam->GetValueChangedEvent().RemoveAllListeners(&m_IndexCommand);
    m_pRootIndexParam = nullptr;
    m_pIndexParam = nullptr;
}

} // namespace Vantry::AppEngine

// The preset banks of the plug-in internals: the factory and user folders' scans, the
// current preset, program changes into the banks, preset files and the default preset.

#include "Vantry/Audio/Plugin/CAudioPluginInternals.h"

#include "Vantry/Audio/Plugin/AudioPluginFilePaths.h"
#include "Vantry/Audio/Plugin/CAudioPluginInternalsParts.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CAutoLock.h"
#include "Vantry/Serialization/ApplicativeContext.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/Serialization/SaveXmlFileReplacing.h"
#include "Vantry/System/CSortedDirectoryWalker.h"
#include "Vantry/System/PathUtilities.h"
#include "Vantry/System/RootPaths.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vantry::Audio::Plugin {

using InternalsParts::IsContext;
using InternalsParts::kStateRoot;

namespace {

// ScanPresetFolder compares this with the text from the last dot on, case included: "Pad.preset"
// is taken, "Pad.PRESET" and "Pad.preset.bak" are not.
constexpr const char* kPresetExtension = ".preset";
constexpr const char* kDefaultPresetName = "Default";
// 67,108,864 bytes; LoadPresetFile still accepts a file of exactly this size.
constexpr std::uintmax_t kMaxPresetFileSize = 64u * 1024u * 1024u;

// A new copy the caller frees with delete[].
char* CopyText(const char* pText)
{
    // The text must not be null; the extra byte below carries the terminator along.
    const size_t length = std::strlen(pText);
    char* pCopy = new char[length + 1];
    std::memcpy(pCopy, pText, length + 1);
    return pCopy;
}

// Compares two scanned trees recursively: names, item positions and subfolders, each in order. The
// counts are compared first, so the loops can index both sides by the count of one.
bool SameFolders(const Containers::IFolder<int>& a, const Containers::IFolder<int>& b)
{
    if (std::strcmp(a.GetName(), b.GetName()) != 0 || a.GetItems().GetCount() != b.GetItems().GetCount() ||
        a.GetSubFolders().GetCount() != b.GetSubFolders().GetCount())
        return false;
    for (int i = 0; i < a.GetItems().GetCount(); ++i)
    {
        if (a.GetItems().GetAt(i) != b.GetItems().GetAt(i))
            return false;
    }
    for (int i = 0; i < a.GetSubFolders().GetCount(); ++i)
    {
        if (!SameFolders(a.GetSubFolders().GetAt(i), b.GetSubFolders().GetAt(i)))
            return false;
    }
    return true;
}

// Order counts as well as content, because a preset's index comes from its position in the list.
template <class CList>
bool SamePaths(const CList& a, const CList& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); ++i)
    {
        if (std::strcmp(a.GetVector()[i].GetPath(), b.GetVector()[i].GetPath()) != 0)
            return false;
    }
    return true;
}

// A preset file's document, root "Preset" in mode 0, read or written under the context name
// ("Preset" when null).
class CPresetDocument
{
public:
    explicit CPresetDocument(const char* pContextName) : m_Document(kStateRoot, 0)
    {
        m_Context.SetValue(Serialization::kApplicativeContextKey,
            pContextName != nullptr ? pContextName : Serialization::kApplicativeContextPreset);
        // The document is handed the address of the member context, so the context has to live as
        // long as the document does. Members are destroyed in reverse order, so declaring
        // m_Context first keeps it alive until the document is gone.
        m_Document.SetContext(&m_Context);
    }
    Serialization::CXmlDataObject& Get() { return m_Document; }
    bool IsInit() const { return IsContext(&m_Context, Serialization::kApplicativeContextInit); }

private:
    Containers::CNamedAttributes m_Context;
    Serialization::CXmlDataObject m_Document;
};

} // namespace

// The order is a contract with UpdateCurrentPresetIndex, which takes root 0 for the factory folder
// and root 1 for the user folder.
System::CRootPathList CAudioPluginInternalsBase::PresetRoots() const
{
    System::CRootPathList roots;
    const IAudioPluginDataPath& paths = m_StaticSettings.GetFilePaths();
    roots.SetSize(2, true);
    roots[0] = paths.GetFactoryPresetsPath();
    roots[1] = paths.GetUserPresetsPath();
    for (int i = 0; i < roots.GetCount(); ++i)
        System::NormalizePath(roots[i]);
    return roots;
}

// Settles mode 2 into 0 or 1 and leaves other modes alone. The factory list must have been scanned
// before, since an empty list gives 0.
void CAudioPluginInternalsBase::DecideDefaultPresetMode()
{
    if (m_Options.defaultPresetMode != 2)
        return;
    m_Options.defaultPresetMode = 0;
    // The search runs from the end, and the last preset named "Default" decides alone, whatever
    // its folder. At "Factory/Default.preset" below the factory root it gives mode 1, at
    // "Bass/Default.preset" mode 0.
    for (int i = m_FactoryPresets.GetCount() - 1; i >= 0; --i)
    {
        const CXMLPresetFile& preset = m_FactoryPresets.GetVector()[i];
        if (std::strcmp(preset.GetName(), "Default") != 0)
            continue;
        Core::CCharString path(preset.GetPath());
        if (System::MakeRelativePath(path, m_StaticSettings.GetFilePaths().GetFactoryPresetsPath()) &&
            std::strncmp(path.GetString(), "Factory", 7) == 0)
            m_Options.defaultPresetMode = 1;
        break;
    }
}

// Turns a bank and program into an index over the factory presets followed by the user presets.
// Bank 0 is the whole factory list; bank n from 1 on begins at starts[n - 1]. With 10 factory
// presets, 6 user presets and starts {10, 14}, bank 2 covers indices 14 and 15: program 1 loads
// index 15 and program 2 loads nothing.
void CAudioPluginInternalsBase::LoadProgram(int bank, int program)
{
    if (bank < 0 || program < 0)
        return;
    int index = 0;
    {
        Core::CAutoLock lock(m_PresetLock);
        int first = 0;
        int limit = 0;
        if (bank == 0)
            limit = m_FactoryPresets.GetCount();
        else
        {
            // Rescans first, so that the starts and counts read below match the files now in the
            // user folder.
            UpdateUserPresets();
            const SUserBank& user = CurrentUserBank();
            const int banks = static_cast<int>(user.starts.size());
            // For a bank past the last one, first and limit both stay 0, so the check below turns
            // down any program.
            if (banks >= bank)
            {
                first = user.starts[static_cast<size_t>(bank - 1)];
                // The last bank has no following start, so it ends where the combined list ends.
                limit = bank < banks ? user.starts[static_cast<size_t>(bank)]
                                     : m_FactoryPresets.GetCount() + user.list.GetCount();
            }
        }
        // A program beyond the bank selects nothing; the sum cannot overflow a bank start.
        if (program >= limit - first)
            return;
        index = first + program;
    }
    LoadPresetAt(index);
}

// Applies the preset at an index of the combined list, wrapping at both ends: an index past the
// end becomes 0 and a negative one becomes the last. The result is that of the preset's Apply.
bool CAudioPluginInternalsBase::LoadPresetAt(int index)
{
    {
        Core::CAutoLock lock(m_PresetLock);
        SUserBank& user = CurrentUserBank();
        const int factoryCount = m_FactoryPresets.GetCount();
        const int total = factoryCount + user.list.GetCount();
        if (index >= total)
            index = 0;
        else if (index < 0)
            index = total > 0 ? total - 1 : 0;
        if (index < factoryCount)
            return m_FactoryPresets.GetAt(index).Apply();
        if (index < total)
            return user.list.GetAt(index - factoryCount).Apply();
    }
    // Reached only when there are no presets at all, as the wrapped index is otherwise inside one
    // of the two lists.
    SetCurrentPresetIndex(index);
    return false;
}

// Records the index and derives the name and bank from it, without loading anything. An index of
// -1 stands for a preset found in neither list. Some callers, such as UpdateCurrentPresetIndex,
// already hold the preset lock, so the lock must stay re-entrant, and the notification at the end
// can run while they hold it.
void CAudioPluginInternalsBase::SetCurrentPresetIndex(int index)
{
    {
        Core::CAutoLock lock(m_PresetLock);
        const SUserBank& user = CurrentUserBank();
        const int factoryCount = m_FactoryPresets.GetCount();
        m_CurrentPresetIndex = index;
        m_CurrentPresetBank = 0;
        if (index < 0)
        {
            if (!m_CurrentPresetPath.IsEmpty())
            {
                // A preset outside the lists still gets a name: a temporary preset file object
                // derives it from the path. With an empty path the former name stays.
                CXMLPresetFile named;
                named.SetPath(-1, m_CurrentPresetPath.GetString());
                m_CurrentPresetName = named.GetName();
            }
        }
        else if (index < factoryCount)
            m_CurrentPresetName = m_FactoryPresets.GetVector()[index].GetName();
        else if (index - factoryCount < user.list.GetCount())
        {
            m_CurrentPresetName = user.list.GetVector()[index - factoryCount].GetName();
            // The bank is the number of starts at or below the index. With starts {10, 13, 13,
            // 15}, where the second bank is an empty folder, index 13 counts three and so lands in
            // bank 3, the one that holds it. Factory presets and unlisted ones keep bank 0.
            for (int start : user.starts)
            {
                if (start > index)
                    break;
                ++m_CurrentPresetBank;
            }
        }
        m_MIDIControl.SetBank(m_CurrentPresetBank);
    }
    m_PresetChangedEvent.Notify();
}

// Finds the index again from the current path, which is needed after the path changes or a rescan
// shifts positions. Paths are compared byte for byte, so a file in neither folder, or one spelt
// differently from the scan's path, gives -1.
void CAudioPluginInternalsBase::UpdateCurrentPresetIndex()
{
    int index = -1;
    {
        Core::CAutoLock lock(m_PresetLock);
        if (!m_CurrentPresetPath.IsEmpty())
        {
            // The root search gets a copy, so that m_CurrentPresetPath stays as it is for the
            // comparison below.
            Core::CCharString relative(m_CurrentPresetPath.GetString());
            const int root = System::FindContainingRootPath(PresetRoots(), relative);
            if (root == 0 || root == 1)
            {
                const CPresetList& list = root == 0 ? m_FactoryPresets : CurrentUserBank().list;
                const int base = root == 0 ? 0 : m_FactoryPresets.GetCount();
                for (int i = 0; i < list.GetCount() && index < 0; ++i)
                {
                    if (std::strcmp(list.GetVector()[i].GetPath(), m_CurrentPresetPath.GetString()) == 0)
                        index = base + i;
                }
            }
        }
        // Called inside the lock, so that no rescan can come between finding the index and storing
        // it.
        SetCurrentPresetIndex(index);
    }
}

int CAudioPluginInternalsBase::GetCurrentPresetBank() const
{
    Core::CAutoLock lock(const_cast<System::CCriticalSection&>(m_PresetLock));
    return m_CurrentPresetBank;
}

// Scans a folder depth first, subfolders before its own files, and returns the number of presets
// found. It appends to the list, so scanning twice into the same list would enter the presets
// twice. Folder items hold positions in that list, while each preset gets indexBase plus its
// position. With 10 factory presets, the first user preset has position 0 and index 10.
int CAudioPluginInternalsBase::ScanPresetFolder(const char* pFolderPath, CPresetFolder& folder, CPresetList& list,
    IPresetFileLoader* pLoader, int indexBase, std::vector<int>* pBankStarts)
{
    std::vector<std::string> subFolders;
    std::vector<std::string> files;
    System::CSortedDirectoryWalker walker(pFolderPath, System::CSortedDirectoryWalker::kSortByStem);
    for (walker.Begin(); !walker.IsEnd(); walker.Next())
    {
        const char* pName = walker.GetValue();
        if (walker.IsFolder())
        {
            if (std::strcmp(pName, ".") != 0 && std::strcmp(pName, "..") != 0)
                subFolders.emplace_back(pName);
            continue;
        }
        const char* pDot = std::strrchr(pName, '.');
        if (pDot != nullptr && std::strcmp(pDot, kPresetExtension) == 0)
            files.emplace_back(pName);
    }
    // Names are gathered and the walker closed before the recursion, so nested scans don't keep
    // the parent directories open.
    walker.Close();

    int count = 0;
    folder.GetSubFolderVector().SetSize(static_cast<int>(subFolders.size()), true);
    for (size_t i = 0; i < subFolders.size(); ++i)
    {
        CPresetFolder& child = folder.GetSubFolderVector()[static_cast<int>(i)];
        child.SetName(subFolders[i].c_str());
        Core::CCharString path(pFolderPath);
        System::AppendPathComponent(path, subFolders[i].c_str());
        // Nested scans get no start vector: only the top-level subfolders become banks, each
        // including all presets below it.
        const int found = ScanPresetFolder(path.GetString(), child, list, pLoader, indexBase, nullptr);
        // An empty subfolder gets a start too, equal to the next one, so bank numbers follow the
        // sorted folders whether they hold presets or not.
        if (pBankStarts != nullptr)
            pBankStarts->push_back(indexBase + count);
        count += found;
    }
    if (files.empty())
        return count;
    // Files lying directly in the scanned folder form one last bank, after those of the
    // subfolders.
    if (pBankStarts != nullptr)
        pBankStarts->push_back(indexBase + count);
    // The vectors grow by one element at a time: size them once for the folder's files.
    const int firstPosition = list.GetCount();
    const int fileCount = static_cast<int>(files.size());
    list.GetVector().SetSize(firstPosition + fileCount, false);
    auto& items = folder.GetItemVector();
    const int firstItem = items.GetCount();
    items.SetSize(firstItem + fileCount, false);
    for (int i = 0; i < fileCount; ++i)
    {
        Core::CCharString path(pFolderPath);
        System::AppendPathComponent(path, files[static_cast<size_t>(i)].c_str());
        const int position = firstPosition + i;
        CXMLPresetFile& preset = list.GetVector()[position];
        preset.SetInternals(pLoader);
        preset.SetPath(indexBase + position, path.GetString());
        items[firstItem + i] = position;
    }
    return count + fileCount;
}

// With base 0, a factory preset's index equals its position. This has to run before
// UpdateUserPresets, which takes the factory count as the base of the user indices.
void CAudioPluginInternalsBase::ScanFactoryPresets()
{
    ScanPresetFolder(m_StaticSettings.GetFilePaths().GetFactoryPresetsPath(), m_FactoryPresetsFolder,
        m_FactoryPresets, this, 0, nullptr);
}

// Returns -1 when there is none. Searching from the end prefers a "Default" directly in the
// factory folder, as its files are listed after those of its subfolders.
int CAudioPluginInternalsBase::FactoryDefaultPosition() const
{
    for (int i = m_FactoryPresets.GetCount() - 1; i >= 0; --i)
    {
        if (std::strcmp(m_FactoryPresets.GetVector()[i].GetName(), kDefaultPresetName) == 0)
            return i;
    }
    return -1;
}

// The reference belongs to the bank current at the call. A later rescan may put another bank in
// its place but leaves this one in m_UserBanks.
Containers::IVector<IPreset>& CAudioPluginInternalsBase::GetUserPresets()
{
    return CurrentUserBank().list;
}

const Containers::IFolder<int>& CAudioPluginInternalsBase::GetUserPresetsFolder() const
{
    return CurrentUserBank().folder;
}

// Counts the scan results kept in m_UserBanks, not the banks a program change can address;
// UpdateUserPresets adds one when a scan differs from the current one.
int CAudioPluginInternalsBase::GetUserBankCount() const
{
    Core::CAutoLock lock(const_cast<System::CCriticalSection&>(m_PresetLock));
    return static_cast<int>(m_UserBanks.size());
}

// Rescans the user folder, then sets the default preset and the current index anew, even when
// nothing changed. The directory is read before this method takes the lock, though callers such as
// SavePresetFile already hold it.
void CAudioPluginInternalsBase::UpdateUserPresets()
{
    // The new bank is built aside; holders of the current one keep it.
    auto pBank = std::make_unique<SUserBank>();
    ScanPresetFolder(m_StaticSettings.GetFilePaths().GetUserPresetsPath(), pBank->folder, pBank->list, this,
        m_FactoryPresets.GetCount(), &pBank->starts);
    // Only files directly in the user folder can be the user's default; a "Default" in a subfolder
    // is not considered.
    for (int i = 0; i < pBank->folder.GetItems().GetCount() && pBank->defaultPosition < 0; ++i)
    {
        const int position = pBank->folder.GetItems().GetAt(i);
        if (std::strcmp(pBank->list.GetVector()[position].GetName(), kDefaultPresetName) == 0)
            pBank->defaultPosition = position;
    }
    {
        Core::CAutoLock lock(m_PresetLock);
        SUserBank* pCurrent = m_pUserBank.load(std::memory_order_relaxed);
        // An equal scan is dropped and the current bank stays, so pointers into it remain current.
        // Paths alone would not do: adding an empty subfolder changes the starts and the tree but
        // no path.
        if (pCurrent == nullptr || pCurrent->starts != pBank->starts || !SamePaths(pCurrent->list, pBank->list) ||
            !SameFolders(pCurrent->folder, pBank->folder))
        {
            m_UserBanks.push_back(std::move(pBank));
            pCurrent = m_UserBanks.back().get();
            // The release store comes after the bank is complete, so a thread that loads the
            // pointer with acquire sees its contents whole. The pointer stays good as m_UserBanks
            // grows, because the vector holds owning pointers and not the banks themselves.
            m_pUserBank.store(pCurrent, std::memory_order_release);
        }
        // A user default goes before the factory one; with neither, the pointer is null and
        // LoadDefaultPreset resets instead.
        if (pCurrent->defaultPosition >= 0)
            m_pDefaultPreset = &pCurrent->list.GetVector()[pCurrent->defaultPosition];
        else
        {
            const int position = FactoryDefaultPosition();
            m_pDefaultPreset = position >= 0 ? &m_FactoryPresets.GetVector()[position] : nullptr;
        }
        UpdateCurrentPresetIndex();
    }
}

// Returns a copy the caller frees with delete[]. It is made under the lock, as another thread may
// replace the string right after.
char* CAudioPluginInternalsBase::GetCurrentPresetName() const
{
    Core::CAutoLock lock(const_cast<System::CCriticalSection&>(m_PresetLock));
    return CopyText(m_CurrentPresetName.GetString());
}

char* CAudioPluginInternalsBase::GetCurrentPresetFilePath() const
{
    Core::CAutoLock lock(const_cast<System::CCriticalSection&>(m_PresetLock));
    return CopyText(m_CurrentPresetPath.GetString());
}

int CAudioPluginInternalsBase::GetCurrentPresetIndex() const
{
    Core::CAutoLock lock(const_cast<System::CCriticalSection&>(m_PresetLock));
    return m_CurrentPresetIndex;
}

// From index 0 this passes -1, which wraps to the last preset; from -1, no listed preset, it
// passes -2 with the same result.
void CAudioPluginInternalsBase::SelectPreviousPreset()
{
    LoadPresetAt(GetCurrentPresetIndex() - 1);
}

// From -1, no listed preset, this starts at index 0; from the last preset it wraps to 0.
void CAudioPluginInternalsBase::SelectNextPreset()
{
    LoadPresetAt(GetCurrentPresetIndex() + 1);
}

// Changes what counts as current without loading the file. Null is taken as an empty path, which
// gives index -1 and keeps the former name.
void CAudioPluginInternalsBase::SetCurrentPresetFilePath(const char* pPath)
{
    Core::CAutoLock lock(m_PresetLock);
    m_CurrentPresetPath = pPath != nullptr ? pPath : "";
    UpdateCurrentPresetIndex();
}

bool CAudioPluginInternalsBase::LoadPresetFile(const char* pPath, const char* pContextName)
{
    return LoadPresetFile(pPath, pContextName, -1);
}

// An index of -1 has the position looked up by path; any other value is stored as given, so it
// must be an index into the combined list.
bool CAudioPluginInternalsBase::LoadPresetFile(const char* pPath, const char* pContextName, int index)
{
    if (pPath == nullptr)
        return false;
    std::error_code error;
    // The error_code form reports a missing or unreadable file without throwing, and the size is
    // checked before the document is parsed.
    const auto size = std::filesystem::file_size(pPath, error);
    if (error || size > kMaxPresetFileSize)
        return false;
    CPresetDocument document(pContextName);
    if (!document.Get().LoadFile(pPath))
        return false;

    // The path becomes current only once the reader has taken the document.
    if (!ReadState(document.Get()))
        return false;
    Core::CAutoLock lock(m_PresetLock);
    // An "Init" read leaves the current preset alone.
    if (!document.IsInit())
    {
        // The path has to be set before the index: the lookup compares against it, and a negative
        // index takes the name from it.
        m_CurrentPresetPath = pPath;
        if (index == -1)
            UpdateCurrentPresetIndex();
        else
            SetCurrentPresetIndex(index);
    }
    // An "Init" read skips SetCurrentPresetIndex and its notification, so this one tells the
    // listeners of it.
    m_PresetChangedEvent.Notify();
    return true;
}

bool CAudioPluginInternalsBase::SavePresetFile(const char* pPath, const char* pContextName)
{
    if (pPath == nullptr)
        return false;
    CPresetDocument document(pContextName);
    // A save that fails half-way leaves the previous preset whole.
    const bool saved = WriteState(document.Get()) && Serialization::SaveXmlFileReplacing(document.Get(), pPath);
    {
        Core::CAutoLock lock(m_PresetLock);
        if (saved)
        {
            CXMLPresetFile named;
            named.SetPath(-1, pPath);
            m_CurrentPresetName = named.GetName();
            m_CurrentPresetPath = pPath;
        }
        // Must follow the new path, because the rescan looks that path up and so gives a newly
        // saved file its index. It also runs after a failed save.
        UpdateUserPresets();
    }
    m_PresetChangedEvent.Notify();
    return saved;
}

// Folder and name must match the search in UpdateUserPresets, which looks for kDefaultPresetName
// among the files directly in the user folder.
Core::CCharString CAudioPluginInternalsBase::DefaultPresetPath() const
{
    Core::CCharString path(m_StaticSettings.GetFilePaths().GetUserPresetsPath());
    System::AppendPathComponent(path, "Default.preset");
    return path;
}

bool CAudioPluginInternalsBase::SaveDefaultPreset()
{
    return SavePresetFile(DefaultPresetPath().GetString(), Serialization::kApplicativeContextInit);
}

// Removing a file that doesn't exist is no error, so the result is then true as well. The rescan
// moves m_pDefaultPreset on to the factory default, or to null.
bool CAudioPluginInternalsBase::DeleteDefaultPreset()
{
    std::error_code error;
    std::filesystem::remove(DefaultPresetPath().GetString(), error);
    UpdateUserPresets();
    return !error;
}

// Returns true in every case: without a default preset, or when its load fails, the state is
// reset. The lock is held throughout, so a rescan on another thread cannot change m_pDefaultPreset
// between the test and the load.
bool CAudioPluginInternalsBase::LoadDefaultPreset()
{
    Core::CAutoLock lock(m_PresetLock);
    if (m_pDefaultPreset == nullptr || !m_pDefaultPreset->Load(Serialization::kApplicativeContextInit))
        ResetToDefaults();
    return true;
}

} // namespace Vantry::Audio::Plugin

/*
 * Decides whether a plug-in path read from stored data may be loaded, and helps find plug-ins that
 * have moved. Approvals and root checks both work on the text NormalizedText makes, so two
 * spellings of one path meet as far as normalising unites them. MayLoadStoredPluginPath asks the
 * approvals first and only then looks at roots, extension and disk. The relocation cache and the
 * name check stand apart from that decision: a path they give has not passed it.
 */
#include "Vantry/Audio/PluginHost/StoredPluginPaths.h"

#include "Vantry/Core/StringUtilities.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/PathUtilities.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace Vantry::Audio::PluginHost {

namespace {

struct SApprovals
{
    std::mutex mutex;
    std::set<std::string> paths;
};

// Built on first use, which C++ makes thread-safe; the mutex inside guards just the set.
SApprovals& Approvals()
{
    static SApprovals s_approvals;
    return s_approvals;
}

// Null gives empty text, which Approve ignores and IsApproved refuses. Both must go through here,
// or an approved path would not be found again.
std::string NormalizedText(const char* pPath)
{
    Core::CCharString path(pPath != nullptr ? pPath : "");
    System::NormalizePath(path);
    return std::string(path.GetString());
}

// The suffix must follow at least one character of the last component: for ".vst3", "/a/x.vst3"
// passes while "/a/.vst3" does not. A null or empty suffix matches nothing.
bool EndsWith(const std::string& text, const char* pSuffix)
{
    const std::size_t length = pSuffix != nullptr ? std::strlen(pSuffix) : 0;
    return length > 0 && text.size() > length && text.compare(text.size() - length, length, pSuffix) == 0 &&
           text[text.size() - length - 1] != '/';
}

bool IsInsideRoot(const System::CRootPathList& roots, const std::string& path)
{
    for (int i = 0; i < roots.GetCount(); ++i)
    {
        std::string root(roots[i].GetString());
        if (root.empty())
            continue;
        // The slash makes the comparison end at a folder border: root "/Lib/VST3" must not take in
        // "/Lib/VST3Old/x". The size test below also keeps out the root itself.
        if (root.back() != '/')
            root += '/';
        if (path.size() > root.size() && path.compare(0, root.size(), root) == 0)
            return true;
    }
    return false;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

void CApprovedPluginPaths::Approve(const char* pPath)
{
    const std::string path = NormalizedText(pPath);
    if (path.empty())
        return;
    SApprovals& approvals = Approvals();
    std::lock_guard<std::mutex> lock(approvals.mutex);
    approvals.paths.insert(path);
}

bool CApprovedPluginPaths::IsApproved(const char* pPath)
{
    const std::string path = NormalizedText(pPath);
    if (path.empty())
        return false;
    SApprovals& approvals = Approvals();
    std::lock_guard<std::mutex> lock(approvals.mutex);
    return approvals.paths.count(path) != 0;
}

bool MayLoadStoredPluginPath(const System::CRootPathList& roots, const char* pPath, const char* pBundleExtension,
    const char* pFileExtension)
{
    if (pPath == nullptr || *pPath == '\0')
        return false;
    if (CApprovedPluginPaths::IsApproved(pPath))
        return true;
    const std::string path = NormalizedText(pPath);
    if (path.empty() || path[0] != '/' || !IsInsideRoot(roots, path))
        return false;
    // The bundle extension settles the answer: a plain file with that ending is refused here even
    // if the file extension would match too.
    if (EndsWith(path, pBundleExtension))
        return System::IsPackage(path.c_str());
    if (EndsWith(path, pFileExtension))
        return IsRegularFile(path);
    return false;
}

// Takes ownership: the text must come from new[] and is gone on return, so the caller may not use
// the pointer again.
Core::CCharString TakePathText(char* pText)
{
    Core::CCharString text(pText != nullptr ? pText : "");
    delete[] pText;
    return text;
}

Core::CCharString MakeStoredPluginPath(const Core::CCharString& path, const System::CRootPathList& roots)
{
    Core::CCharString relative(path);
    // Stops at the first root that succeeds, so the order of the roots decides when they nest.
    for (int i = 0; i < roots.GetCount(); ++i)
    {
        if (System::MakeRelativePath(relative, roots[i].GetString()))
            break;
    }
    Core::CCharString stored = TakePathText(System::GetFolderPath(relative.GetString()));
    const Core::CCharString name = TakePathText(System::GetFileNameWithoutExtension(relative.GetString()));
    // The slash goes in only between two non-empty parts, so a bare name does not turn into
    // "/name".
    if (!stored.IsEmpty() && !name.IsEmpty())
        System::EnsureTrailingSlash(stored);
    stored.Append(name.GetString());
    System::ReplaceBackslashes(stored);
    return stored;
}

// ---- CPluginRelocationCache --------------------------------------------------------------

bool CPluginRelocationCache::Lookup(const Core::CCharString& key, Core::CCharString& value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Cache.Lookup(key, value);
}

void CPluginRelocationCache::Insert(const Core::CCharString& key, const Core::CCharString& value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Cache.Insert(key, value);
}

bool CPluginRelocationCache::LookupExisting(const Core::CCharString& missingPath, Core::CCharString& found)
{
    Core::CCharString cached;
    // A remembered path that has since vanished counts as a miss, and found stays untouched.
    if (!Lookup(missingPath, cached) || !System::PathExists(cached.GetString()))
        return false;
    found = cached;
    return true;
}

void CPluginRelocationCache::InsertFound(const Core::CCharString& missingPath, const Core::CCharString& found)
{
    if (!(found == missingPath))
        Insert(missingPath, found);
}

// ---- CMovedPluginNameCheck ---------------------------------------------------------------

CMovedPluginNameCheck::CMovedPluginNameCheck(const char* pMissingPath)
    : m_Name(TakePathText(System::GetLastPathComponent(pMissingPath))),
      m_Extension(TakePathText(System::GetFileExtension(m_Name.GetString())))
{
    // An 11-character name with a 5-character extension gives (11 - 5) / 2 = 3, so at least four
    // leading characters must agree.
    m_Threshold = std::max(2, (m_Name.GetLength() - m_Extension.GetLength()) / 2);
}

bool CMovedPluginNameCheck::MatchesName(const char* pFolderPath, const char* pName, Core::CCharString& candidate,
    Core::CCharString& extension) const
{
    if (pFolderPath == nullptr || pName == nullptr)
        return false;
    if (Core::CommonPrefixLength(pName, m_Name.GetString()) <= m_Threshold)
        return false;
    candidate = pFolderPath;
    System::AppendPathComponent(candidate, pName);
    extension = TakePathText(System::GetFileExtension(pName));
    return true;
}

} // namespace Vantry::Audio::PluginHost

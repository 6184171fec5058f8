/*
 * Resolves paths against an ordered list of root folders. The three searches share VisitRoots,
 * which picks the order and stops at the first root accepted, while each search supplies its own
 * test. The test leaves its result in a captured variable, and because no root is tried after a
 * success, that variable still belongs to the answered index when it is moved into the path.
 */
#include "Vantry/System/RootPaths.h"

#include "Vantry/Core/CCharStringTokenizer.h"
#include "Vantry/System/FileSystemUtilities.h"
#include "Vantry/System/PathUtilities.h"

#include <memory>

namespace Vantry::System {

using Core::CCharString;

namespace {

bool IsValidIndex(const CRootPathList& roots, int index)
{
    return index >= 0 && index < roots.GetCount();
}

// Tries the preferred root first (when valid), then the others in order, until accept, given a
// root's index, succeeds; answers that index or -1.
template <class TAccept>
int VisitRoots(const CRootPathList& roots, int preferredIndex, TAccept accept)
{
    const bool preferred = IsValidIndex(roots, preferredIndex);
    if (preferred && accept(preferredIndex))
        return preferredIndex;
    for (int i = 0; i < roots.GetCount(); ++i)
    {
        // The preferred root has already failed above, so it is not tried a second time.
        if ((!preferred || i != preferredIndex) && accept(i))
            return i;
    }
    return -1;
}

} // namespace

bool IsPathListEmpty(const CRootPathList& roots)
{
    return roots.GetCount() <= 0;
}

const char* GetRootPath(const CRootPathList& roots, int index)
{
    if (IsPathListEmpty(roots))
        return nullptr;
    return roots[IsValidIndex(roots, index) ? index : 0].GetString();
}

void ParseRootPaths(CRootPathList& roots, const char* text, char separator)
{
    const CCharString source(text);
    Core::CCharStringTokenizer pieces(source, separator);
    for (pieces.First(); !pieces.IsEnd(); pieces.Next())
    {
        CCharString root(pieces.GetToken());
        NormalizePath(root);
        if (root.IsEmpty())
            continue;
        // New roots go after those already in the list, which is not cleared; with ';' the text
        // "/a/;;b" adds "/a" and "b".
        const int count = roots.GetCount();
        roots.SetSize(count + 1, false);
        roots[count] = std::move(root);
    }
}

int FindRootPathIndex(const CRootPathList& roots, CCharString& path, bool mustExist, int preferredIndex)
{
    if (IsAbsolutePath(path.GetString()))
        return -1;
    CCharString candidate;
    const int index = VisitRoots(roots, preferredIndex, [&](int i) {
        // Each try starts from the caller's path again, because MakeAbsolutePath rewrites the
        // candidate even when it answers false, as for "\a", which becomes absolute only once
        // normalised.
        candidate = path;
        return MakeAbsolutePath(candidate, roots[i].GetString()) && (!mustExist || PathExists(candidate.GetString()));
    });
    if (index >= 0)
        path = std::move(candidate);
    return index;
}

int FindContainingRootPath(const CRootPathList& roots, CCharString& path)
{
    CCharString candidate;
    // List order decides, not the longest match: with roots "/a" and "/a/b", the path "/a/b/c"
    // gives index 0 and "b/c".
    const int index = VisitRoots(roots, -1, [&](int i) {
        candidate = path;
        return MakeRelativePath(candidate, roots[i].GetString());
    });
    if (index >= 0)
        path = std::move(candidate);
    return index;
}

int FindPackageInRootPaths(const CRootPathList& roots, CCharString& path, int preferredIndex,
    bool descendIntoPackages, IFindFileCheck* check)
{
    const std::unique_ptr<char[]> name(GetLastPathComponent(path.GetString()));
    // A path such as "/" has no name to search for.
    if (!*name.get())
        return -1;
    char* found = nullptr;
    const int index = VisitRoots(roots, preferredIndex, [&](int i) {
        return FindPackageInFolder(roots[i].GetString(), name.get(), found, descendIntoPackages, check);
    });
    if (index >= 0)
        path = CCharString(found, true);
    return index;
}

} // namespace Vantry::System

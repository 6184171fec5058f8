/*
 * Begin copies the folder's listing into a vector and sorts it, and the other calls only move or
 * read a cursor over that copy. Changes in the folder therefore show only after another Begin.
 */
#include "Vantry/System/CSortedDirectoryWalker.h"

#include "Vantry/System/CDirectoryWalker.h"

#include <algorithm>
#include <cstring>

namespace Vantry::System {

namespace {

// "a.tar.gz" gives 5, and a name whose only dot comes first gives 0.
std::size_t StemLength(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot ? static_cast<std::size_t>(dot - name) : std::strlen(name);
}

} // namespace

CSortedDirectoryWalker::CSortedDirectoryWalker(const char* folderPath, int sortMode)
    : m_FolderPath(folderPath), m_SortMode(sortMode)
{
}

CSortedDirectoryWalker::~CSortedDirectoryWalker() = default;

bool CSortedDirectoryWalker::IsEnd() const
{
    return m_Cursor >= m_Entries.size();
}

void CSortedDirectoryWalker::Close()
{
    // The entries stay in memory; only the cursor moves to the end.
    m_Cursor = m_Entries.size();
}

void CSortedDirectoryWalker::Begin()
{
    m_Entries.clear();
    CDirectoryWalker walker(m_FolderPath.GetString());
    for (walker.Begin(); !walker.IsEnd(); walker.Next())
        m_Entries.push_back(CEntry{walker.GetValue(), walker.IsFolder()});
    const int mode = m_SortMode;
    std::stable_sort(m_Entries.begin(), m_Entries.end(), [mode](const CEntry& a, const CEntry& b) {
        return IsBefore(a.m_Name.GetString(), b.m_Name.GetString(), mode);
    });
    m_Cursor = 0;
}

void CSortedDirectoryWalker::Next()
{
    if (!IsEnd())
        ++m_Cursor;
}

const char* CSortedDirectoryWalker::GetValue() const
{
    // Null past the last entry, and also before Begin, when the list is empty.
    return IsEnd() ? nullptr : m_Entries[m_Cursor].m_Name.GetString();
}

bool CSortedDirectoryWalker::IsFolder() const
{
    return !IsEnd() && m_Entries[m_Cursor].m_bFolder;
}

bool CSortedDirectoryWalker::IsBefore(const char* a, const char* b, int sortMode)
{
    if (sortMode != kSortByStem)
        return std::strcmp(a, b) < 0;
    const std::size_t stemA = StemLength(a);
    const std::size_t stemB = StemLength(b);
    // Only the common length is compared, then the shorter stem wins. "a.txt" sorts before
    // "a-b.txt" here, though by whole name '-' comes before '.'. "a.txt" and "a.png" compare
    // equal.
    const int order = std::memcmp(a, b, std::min(stemA, stemB));
    return order < 0 || (order == 0 && stemA < stemB);
}

} // namespace Vantry::System

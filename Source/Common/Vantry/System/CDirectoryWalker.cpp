/*
 * Walks one folder through a single directory stream: Begin opens it and loads the first entry,
 * Next loads one more, and the accessors read the entry loaded last. The open stream is also the
 * state of the walk, so running out of entries and a failed open end alike, with no stream and no
 * entry.
 */
#include "Vantry/System/CDirectoryWalker.h"

#include "Vantry/System/PathUtilities.h"

#include <sys/stat.h>

namespace Vantry::System {

CDirectoryWalker::CDirectoryWalker(const char* folderPath) : m_FolderPath(folderPath)
{
}

CDirectoryWalker::~CDirectoryWalker()
{
    Close();
}

bool CDirectoryWalker::IsEnd() const
{
    return m_pDirectory == nullptr;
}

void CDirectoryWalker::Close()
{
    if (m_pDirectory)
        closedir(m_pDirectory);
    m_pDirectory = nullptr;
    // The entry belongs to the stream, so the pointer must not outlive closedir.
    m_pEntry = nullptr;
}

void CDirectoryWalker::Begin()
{
    Close();
    if (m_FolderPath.IsEmpty())
        return;
    m_pDirectory = opendir(m_FolderPath.GetString());
    if (m_pDirectory)
        Next();
}

void CDirectoryWalker::Next()
{
    if (IsEnd())
        return;
    m_pEntry = readdir(m_pDirectory);
    if (!m_pEntry)
        Close();
}

const char* CDirectoryWalker::GetValue() const
{
    // The name lives in the stream's storage; copy it before calling Next or Close.
    return m_pEntry ? m_pEntry->d_name : nullptr;
}

bool CDirectoryWalker::IsFolder() const
{
    return m_pEntry && IsFolderEntry(m_FolderPath.GetString(), m_pEntry->d_name, m_pEntry->d_type);
}

bool CDirectoryWalker::IsFolderEntry(const char* folderPath, const char* name, unsigned char type)
{
    // A known type decides without a system call: DT_DIR gives true, DT_LNK false.
    if (type != DT_UNKNOWN)
        return type == DT_DIR;
    Core::CCharString entryPath(folderPath);
    AppendPathComponent(entryPath, name);
    struct stat info{};
    return lstat(entryPath.GetString(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace Vantry::System

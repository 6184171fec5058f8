/*
 * Decides for a recursive walk whether a folder may be entered; call Leave only after an Enter
 * that returned true, since it drops the last folder.
 */
#include "Vantry/AppEngine/ModelActions/FolderPathGuard.h"

#include "Vantry/AppEngine/ModelActions/ModelActionHelpers.h"

#include <sys/stat.h>

#include <algorithm>

namespace Vantry::AppEngine::ModelActions {

bool CFolderPathGuard::Enter(const char* pFolder)
{
    struct stat entry = {};
    if (m_Path.size() >= kMaxDepth || !pFolder || stat(pFolder, &entry) != 0 || !S_ISDIR(entry.st_mode))
        return false;
    // stat follows links, so a link back to a folder on the path yields that folder's own id.
    const std::pair<dev_t, ino_t> id(entry.st_dev, entry.st_ino);
    if (std::find(m_Path.begin(), m_Path.end(), id) != m_Path.end())
        return false;
    if (m_pConfined && !IsWithinFolders(pFolder, *m_pConfined))
        return false;
    m_Path.push_back(id);
    return true;
}

void CFolderPathGuard::Leave()
{
    if (!m_Path.empty())
        m_Path.pop_back();
}

} // namespace Vantry::AppEngine::ModelActions

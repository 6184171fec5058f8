#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace Vantry::AppEngine::ModelActions {

// The folders on the path of a recursive walk, by device and inode, so that a link back to one
// of them is not entered again; the walk also stops at kMaxDepth folders. A walk confined to
// canonical folders (not owned) enters no folder outside them.
class CFolderPathGuard
{
public:
    static constexpr std::size_t kMaxDepth = 64;

    explicit CFolderPathGuard(const std::vector<std::string>* pConfined = nullptr) : m_pConfined(pConfined) {}

    // True when the folder may be walked; it then stays on the path until Leave.
    bool Enter(const char* pFolder);
    void Leave();

private:
    const std::vector<std::string>* m_pConfined;
    std::vector<std::pair<dev_t, ino_t>> m_Path;
};

} // namespace Vantry::AppEngine::ModelActions

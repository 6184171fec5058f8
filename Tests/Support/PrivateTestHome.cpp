// Under ctest, every test runs in a process of its own and many run at once; with
// VANTRY_TEST_PRIVATE_HOME set, each process moves VANTRY_HOME to a new folder inside the
// given one, so tests that write settings or presets never see each other's files. It runs
// before every static initializer, since some of those compute folders from the home.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{

char s_PrivateHome[PATH_MAX] = {};

__attribute__((constructor(101))) void MovePrivateTestHome()
{
    const char* pBase = std::getenv("VANTRY_HOME");
    if (pBase == nullptr || *pBase == 0 || std::getenv("VANTRY_TEST_PRIVATE_HOME") == nullptr)
        return;
    static const char kTemplate[] = "/process-XXXXXX";
    if (std::strlen(pBase) + sizeof(kTemplate) > sizeof(s_PrivateHome))
        return;
    std::error_code error;
    std::filesystem::create_directories(pBase, error);
    char folder[PATH_MAX];
    std::strcpy(folder, pBase);
    std::strcat(folder, kTemplate);
    if (mkdtemp(folder) == nullptr)
        return;
    std::strcpy(s_PrivateHome, folder);
    setenv("VANTRY_HOME", s_PrivateHome, 1);
}

__attribute__((destructor(101))) void RemovePrivateTestHome()
{
    if (s_PrivateHome[0] == 0)
        return;
    std::error_code error;
    std::filesystem::remove_all(s_PrivateHome, error);
}

} // namespace

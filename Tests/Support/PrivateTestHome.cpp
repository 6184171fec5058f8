// Under ctest, a test program runs as a few processes at once, each running a share of its
// tests; with VANTRY_TEST_PRIVATE_HOME set, each process moves VANTRY_HOME to a new folder
// inside the given one, and empties it before every test, so tests that write settings or
// presets never see each other's files. The move runs before every static initializer, since
// some of those compute folders from the home; emptying keeps the folder itself, so folders
// computed once stay valid.
#include <gtest/gtest.h>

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

class CEmptyHomeBeforeEachTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        std::error_code error;
        for (std::filesystem::directory_iterator it(s_PrivateHome, error), end; !error && it != end;
             it.increment(error))
        {
            std::error_code ignored;
            std::filesystem::remove_all(it->path(), ignored);
        }
    }
};

const bool s_bEmptiesHome = []
{
    if (s_PrivateHome[0] == 0)
        return false;
    ::testing::UnitTest::GetInstance()->listeners().Append(new CEmptyHomeBeforeEachTest);
    return true;
}();

} // namespace

// Under ctest, every test runs in a process of its own and many run at once; with
// VANTRY_TEST_PRIVATE_HOME set, each process moves VANTRY_HOME to a new folder inside the
// given one, so tests that write settings or presets never see each other's files.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

class CPrivateTestHome
{
public:
    CPrivateTestHome()
    {
        const char* pBase = std::getenv("VANTRY_HOME");
        if (pBase == nullptr || *pBase == 0 || std::getenv("VANTRY_TEST_PRIVATE_HOME") == nullptr)
            return;
        std::error_code error;
        std::filesystem::create_directories(pBase, error);
        std::string folder = std::string(pBase) + "/process-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
            return;
        m_Folder = folder;
        setenv("VANTRY_HOME", m_Folder.c_str(), 1);
    }
    ~CPrivateTestHome()
    {
        if (m_Folder.empty())
            return;
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
    }
    CPrivateTestHome(const CPrivateTestHome&) = delete;
    CPrivateTestHome& operator=(const CPrivateTestHome&) = delete;

private:
    std::string m_Folder;
};

const CPrivateTestHome s_PrivateTestHome;

} // namespace

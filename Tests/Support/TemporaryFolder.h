#pragma once

// A temporary folder of a test that removes itself, with everything in it, when it goes:
// every test that needs a folder of its own makes one of these (as a fixture member or a
// local), so that runs leave nothing behind. scripts/test gives the test programs a
// temporary folder of their own (TMPDIR, TEST_TMPDIR) and fails when anything is left in it.
//
//   TestSupport::CTemporaryFolder folder("presets");   // <temp>/presets-XXXXXX
//   const std::string file = folder / "a.xml";

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <unistd.h>

namespace TestSupport {

// Where temporary folders go: TEST_TMPDIR, else TMPDIR, else /tmp; without a trailing slash.
inline std::string TemporaryFolderBase()
{
    for (const char* pName : {"TEST_TMPDIR", "TMPDIR"})
    {
        const char* pValue = std::getenv(pName);
        if (pValue != nullptr && *pValue != 0)
        {
            std::string base(pValue);
            while (base.size() > 1 && base.back() == '/')
                base.pop_back();
            return base;
        }
    }
    return "/tmp";
}

class CTemporaryFolder
{
public:
    // A new, empty folder named stem-XXXXXX (six random characters) under
    // TemporaryFolderBase(); throws std::runtime_error when it cannot be made.
    explicit CTemporaryFolder(const std::string& stem = "vantry")
    {
        std::string pattern = TemporaryFolderBase() + "/" + stem + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder " + pattern);
        m_Path = pattern;
    }
    ~CTemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    CTemporaryFolder(const CTemporaryFolder&) = delete;
    CTemporaryFolder& operator=(const CTemporaryFolder&) = delete;

    // The folder's full path, without a trailing slash.
    const std::string& Path() const { return m_Path; }
    const char* CPath() const { return m_Path.c_str(); }
    // The path joined with a relative one.
    std::string operator/(const std::string& relative) const { return m_Path + "/" + relative; }

private:
    std::string m_Path;
};

} // namespace TestSupport

#pragma once

#include "Support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace TestSupport {

// A locale built from the system's locale sources (localedef) into a temp folder of its
// own, removed when the object goes; for tests that need a locale this machine may not
// have installed. Hold one in a function-local static: it is built once per process.
class CBuiltLocale
{
public:
    // E.g. ("de_DE", "UTF-8", "de_DE.UTF-8").
    CBuiltLocale(const char* source, const char* charmap, const std::string& name)
    {
        const std::filesystem::path path = m_TemporaryFolder.Path();
        m_folder = path.string();
        const std::string command = std::string("localedef -i ") + source + " -f " + charmap + " '" +
                                    (path / name).string() + "' >/dev/null 2>&1";
        m_built = std::system(command.c_str()) == 0;
    }

    CBuiltLocale(const CBuiltLocale&) = delete;
    CBuiltLocale& operator=(const CBuiltLocale&) = delete;

    // Points LOCPATH at the folder, so that the locale can be set by its name; false when
    // it could not be built.
    bool UseLocPath() const
    {
        if (!m_built)
            return false;
        setenv("LOCPATH", m_folder.c_str(), 1);
        return true;
    }

private:
    TestSupport::CTemporaryFolder m_TemporaryFolder{"vantry-locale"};
    std::string m_folder;
    bool m_built = false;
};

} // namespace TestSupport

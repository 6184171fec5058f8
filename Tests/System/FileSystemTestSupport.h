#pragma once

// Temporary folders, files and environment settings for the file-system tests.

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace FileSystemTest {

// A fresh temporary folder, removed with its content, with helpers that fill it.
class CTempFolder
{
public:
    const std::string& Root() const { return m_Root; }
    // The root joined with a relative path.
    std::string operator/(const std::string& relative) const { return m_Root + "/" + relative; }

    // Makes the folder with its parents; answers its full path.
    std::string MakeFolder(const std::string& relative) const
    {
        const std::string path = *this / relative;
        std::filesystem::create_directories(path);
        return path;
    }
    // Writes a file (parents made as needed); answers its full path.
    std::string MakeFile(const std::string& relative, const std::string& content = "") const
    {
        const std::string path = *this / relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Writes an executable shell script; answers its full path.
    std::string MakeScript(const std::string& relative, const std::string& body) const
    {
        const std::string path = MakeFile(relative, "#!/bin/sh\n" + body);
        chmod(path.c_str(), 0700);
        return path;
    }

private:
    TestSupport::CTemporaryFolder m_Folder{"vantry"};
    const std::string& m_Root = m_Folder.Path();
};

// Sets (or, with null, removes) an environment variable for one scope.
class CScopedEnvironment
{
public:
    CScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        if (const char* old = std::getenv(name))
            m_Old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~CScopedEnvironment()
    {
        if (m_Old)
            setenv(m_Name.c_str(), m_Old->c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
    std::string m_Name;
    std::optional<std::string> m_Old;
};

// Takes a text made with array new.
inline std::string TakeText(char* text)
{
    const std::unique_ptr<char[]> owned(text);
    return owned ? std::string(owned.get()) : std::string("(null)");
}

} // namespace FileSystemTest

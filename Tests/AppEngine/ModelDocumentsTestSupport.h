#pragma once

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace TestSupport {

// Model documents written to files of a test's own temporary folder.
class CModelDocuments
{
public:
    explicit CModelDocuments(const char* pStem)
        : m_TemporaryFolder(pStem), m_Folder(m_TemporaryFolder.Path())
    {
    }

    // Writes the text to a new file and answers its path.
    std::string Write(const std::string& text)
    {
        const std::string path = m_Folder + "/model" + std::to_string(m_nFiles++) + ".xml";
        std::ofstream(path) << text;
        return path;
    }

private:
    CTemporaryFolder m_TemporaryFolder;
    std::string m_Folder;
    int m_nFiles = 0;
};

} // namespace TestSupport

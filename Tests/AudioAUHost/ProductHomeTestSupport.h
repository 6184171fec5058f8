#pragma once

// The product's plug-ins compute their user folders once per process, from the home of their
// first instance, and create them again when a later instance needs them: every test that may
// load the product's bundle uses one home for the program's life, so that no test's folder is
// made again after the test removed it. That home is the program's own VANTRY_HOME (under
// ctest a private one per process), or a temporary folder when none is set.

#include "Support/TemporaryFolder.h"

#include <cstdlib>
#include <string>

namespace AUHostTest {

inline const std::string& ProductHome()
{
    static const std::string s_Home = []
    {
        const char* pHome = std::getenv("VANTRY_HOME");
        if (pHome != nullptr && *pHome != 0)
            return std::string(pHome);
        static const TestSupport::CTemporaryFolder s_Folder("vantry-product-home");
        return s_Folder.Path();
    }();
    return s_Home;
}

} // namespace AUHostTest

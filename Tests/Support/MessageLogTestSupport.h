#pragma once

// What a memory message log received, for comparing with the expected texts.

#include "Vantry/CoreUtilities/CMemMessageLog.h"

#include <string>
#include <vector>

namespace TestSupport {

// The texts of the log's messages of one type, in order.
inline std::vector<std::string> Messages(const Vantry::CoreUtilities::CMemMessageLog& log, int type)
{
    std::vector<std::string> texts;
    for (int i = 0; i < log.GetEntriesCount(); ++i)
        if (log.GetEntry(i).type == type)
            texts.emplace_back(log.GetEntry(i).text.GetString());
    return texts;
}

} // namespace TestSupport

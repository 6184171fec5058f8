/*
 * Collects messages in a vector, filtering by the threshold both when a message is logged and when
 * messages are counted.
 */
#include "Vantry/CoreUtilities/CMemMessageLog.h"

#include <algorithm>

namespace Vantry::CoreUtilities {

CMemMessageLog::CMemMessageLog() = default;

CMemMessageLog::~CMemMessageLog() = default;

void CMemMessageLog::Log(int type, const char* text, unsigned level)
{
    // The threshold itself passes: at threshold 2, level 2 is kept and level 3 is dropped for
    // good, even if the threshold is raised later.
    if (level > m_nThreshold)
        return;
    m_Entries.push_back(SMessage{type, Core::CCharString(text ? text : ""), level});
}

void CMemMessageLog::Clear()
{
    m_Entries.clear();
}

void CMemMessageLog::RemoveType(int type)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [type](const SMessage& entry) { return entry.type == type; }),
                    m_Entries.end());
}

int CMemMessageLog::GetCount() const
{
    // Levels are tested again because the threshold may have been lowered since logging; such
    // entries stay stored but are not counted.
    return static_cast<int>(std::count_if(m_Entries.begin(), m_Entries.end(),
                                          [this](const SMessage& entry) { return entry.level <= m_nThreshold; }));
}

int CMemMessageLog::GetCountOfType(int type) const
{
    return static_cast<int>(std::count_if(m_Entries.begin(), m_Entries.end(), [this, type](const SMessage& entry) {
        return entry.type == type && entry.level <= m_nThreshold;
    }));
}

} // namespace Vantry::CoreUtilities

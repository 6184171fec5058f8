#pragma once

#include <vector>

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/IMessageLog.h"

namespace Vantry::CoreUtilities {

// Keeps the messages of one operation in memory, in logging order. Messages whose level
// is above the threshold are dropped; counts take only levels at most the threshold.
class CMemMessageLog : public virtual Core::IMessageLog
{
public:
    struct SMessage
    {
        int type;
        Core::CCharString text;
        unsigned level;
    };

    static constexpr unsigned kKeepAllLevels = ~0u;

    CMemMessageLog();
    ~CMemMessageLog() override;

    // A null text counts as empty.
    void Log(int type, const char* text, unsigned level) override;
    void Clear() override;
    // Removes every entry of the type; the others keep their order.
    void RemoveType(int type) override;
    int GetCount() const override;
    int GetCountOfType(int type) const override;

    unsigned GetThreshold() const { return m_nThreshold; }
    void SetThreshold(unsigned threshold) { m_nThreshold = threshold; }

    // The entries, in logging order.
    int GetEntriesCount() const { return static_cast<int>(m_Entries.size()); }
    const SMessage& GetEntry(int index) const { return m_Entries[static_cast<size_t>(index)]; }
    const std::vector<SMessage>& GetEntries() const { return m_Entries; }

private:
    unsigned m_nThreshold = kKeepAllLevels;
    std::vector<SMessage> m_Entries;
};

} // namespace Vantry::CoreUtilities

#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::System {

// The refusals of a rule, reported once per rule and path: the first is logged, the repeats
// are counted, and their count is logged at most once a second (at the next repeat after it)
// and by Flush. A holder lives for one skin load and flushes when the skin unloads.
class CRepeatedRefusals
{
public:
    static constexpr std::uint64_t kCountIntervalNs = 1000000000;

    CRepeatedRefusals() = default;
    CRepeatedRefusals(const CRepeatedRefusals&) = delete;
    CRepeatedRefusals& operator=(const CRepeatedRefusals&) = delete;

    // Logs the text (of the message type, as the count later) the first time the rule refuses
    // the path; counts it afterwards. A null log counts only.
    void Report(Core::IMessageLog* pLog, int type, const char* pRule, const std::string& path,
                const std::string& text);
    // Logs the counts not yet logged and forgets every refusal.
    void Flush(Core::IMessageLog* pLog);
    // The repeats of the rule and path not yet logged.
    std::uint64_t GetUnloggedCount(const char* pRule, const std::string& path) const;

private:
    struct SEntry
    {
        std::string rule;
        std::string path;
        int type = 0;
        std::uint64_t unlogged = 0;
        std::uint64_t lastLogNs = 0;
    };
    static void LogCount(Core::IMessageLog* pLog, SEntry& entry, std::uint64_t nowNs);
    static std::string KeyOf(const char* pRule, const std::string& path);

    std::unordered_map<std::string, SEntry> m_Entries;
};

} // namespace Vantry::System

/*
 * Keeps a log readable when the same refusal recurs: Report logs a first refusal in full and
 * counts the repeats in a map entry, and LogCount turns that count into one summary line. No timer
 * is involved, so a count waits for a later Report or for Flush. The map has no lock, so calls on
 * one object must not overlap.
 */
#include "Vantry/System/CRepeatedRefusals.h"

#include "Vantry/Core/IMessageLog.h"
#include "Vantry/System/CPreciseCPUWatch.h"

namespace Vantry::System {

namespace {

// The host's monotonic clock (driven in tests), in nanoseconds.
std::uint64_t RefusalClockNs()
{
    const CPreciseCPUWatch scale;
    return static_cast<std::uint64_t>(scale.TicksToNanoseconds(CPreciseCPUWatch::GetTicks()));
}

} // namespace

std::string CRepeatedRefusals::KeyOf(const char* pRule, const std::string& path)
{
    std::string key(pRule != nullptr ? pRule : "");
    // The zero byte ends the rule, so rule "ab" with path "c" and rule "a" with path "bc" get
    // different keys.
    key += '\0';
    key += path;
    return key;
}

void CRepeatedRefusals::Report(Core::IMessageLog* pLog, int type, const char* pRule, const std::string& path,
                               const std::string& text)
{
    const std::uint64_t now = RefusalClockNs();
    auto [found, added] = m_Entries.try_emplace(KeyOf(pRule, path));
    SEntry& entry = found->second;
    if (added)
    {
        entry.rule = pRule != nullptr ? pRule : "";
        entry.path = path;
        entry.type = type;
        entry.lastLogNs = now;
        if (pLog != nullptr)
            pLog->Log(type, text.c_str(), 0);
        return;
    }
    // Counted before the interval check, so the summary includes this repeat: after a first
    // refusal at 0 s, repeats at 0.2 s and 0.5 s are only counted, and one at 1.1 s logs "refused
    // 3 more times".
    ++entry.unlogged;
    if (now - entry.lastLogNs >= kCountIntervalNs)
        LogCount(pLog, entry, now);
}

void CRepeatedRefusals::Flush(Core::IMessageLog* pLog)
{
    const std::uint64_t now = RefusalClockNs();
    for (auto& [key, entry] : m_Entries)
        LogCount(pLog, entry, now);
    // The next refusal of any path is a first one again and logs its full text.
    m_Entries.clear();
}

std::uint64_t CRepeatedRefusals::GetUnloggedCount(const char* pRule, const std::string& path) const
{
    const auto found = m_Entries.find(KeyOf(pRule, path));
    return found != m_Entries.end() ? found->second.unlogged : 0;
}

void CRepeatedRefusals::LogCount(Core::IMessageLog* pLog, SEntry& entry, std::uint64_t nowNs)
{
    // With a null log the count and time stay as they are, so a later call with a log can still
    // report them.
    if (entry.unlogged == 0 || pLog == nullptr)
        return;
    const std::string text = entry.rule + ": \"" + entry.path + "\" refused " + std::to_string(entry.unlogged) +
                             " more time" + (entry.unlogged == 1 ? "" : "s") + ".";
    pLog->Log(entry.type, text.c_str(), 0);
    entry.unlogged = 0;
    entry.lastLogNs = nowNs;
}

} // namespace Vantry::System

/*
 * Stores the input params' values as one float entry per param and reads them back by the same
 * index. The mode given at construction decides whether a read sets the params or only tests the
 * entries.
 */
#include "Vantry/Audio/Plugin/PluginStateSerializers.h"

#include <algorithm>
#include <cmath>

namespace Vantry::Audio::Plugin {

CInputParamsSerializer::CInputParamsSerializer(IPluginParams& params, EStateReadMode mode)
    : m_Params(params), m_Mode(mode)
{
}

bool CInputParamsSerializer::Serialize(Serialization::IWriteDataStream& stream) const
{
    return WriteEntries(stream, m_Params.GetCount(), "p", [this](int i) -> auto& { return m_Params.GetAt(i).GetInfo(); },
        [&](const char* pName, int i) { return stream.WriteFloat64(pName, m_Params.GetAt(i).GetValue()); });
}

bool CInputParamsSerializer::DeSerialize(Serialization::IReadDataStream& stream)
{
    // The lambda runs only for entries that are present, so a missing param passes the check.
    if (m_Mode == EStateReadMode::eCheck)
        return CheckEntries(stream, m_Params.GetCount(), "p", [&](const char* pName, int, Serialization::EStoredEntry) {
            double value = 0.0;
            return Serialization::ReadStrictFloat64(stream, pName, value) && std::isfinite(value);
        });
    return ReadEntries(stream, m_Params.GetCount(), "p", [this](int i) -> auto& { return m_Params.GetAt(i).GetInfo(); },
        [&](const char* pName, int i) {
            auto& param = m_Params.GetAt(i);
            const DataModel::Objects::IConstParamInfo& info = param.GetInfo();
            double value = 0.0;
            // NaN must be stopped here because std::clamp would return it unchanged. The bounds
            // are ordered first since std::clamp needs low <= high: with min 10 and max 0, a
            // stored 12 becomes 10. An unreadable or non-finite value resets the param to its
            // default, but in an incremental stream the param keeps its current value.
            if (stream.ReadFloat64(pName, value) && std::isfinite(value))
                param.SetValue(std::clamp(value, std::min(info.GetMin(), info.GetMax()),
                    std::max(info.GetMin(), info.GetMax())));
            else if (!stream.IsIncremental())
                param.SetValue(info.GetDefault());
        });
}

} // namespace Vantry::Audio::Plugin

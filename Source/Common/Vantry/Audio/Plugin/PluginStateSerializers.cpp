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
    const int count = m_Params.GetCount();
    if (count < 1)
        return true;
    bool result = stream.WriteInt32("count", count);
    for (int i = 0; i < count; ++i)
    {
        const auto& param = m_Params.GetAt(i);
        const Core::CCharString name = Serialization::MakeContainerItemName("p", i);
        if (!DataModel::SerializeModelObjectMetaData(stream, name.GetString(), &param.GetInfo(),
                &DataModel::CDataModelPersistencyPolicy::GetInstance()))
            continue;
        result = stream.WriteFloat64(name.GetString(), param.GetValue()) && result;
    }
    return result;
}

bool CInputParamsSerializer::DeSerialize(Serialization::IReadDataStream& stream)
{
    int32_t count = 0;
    if (m_Mode == EStateReadMode::eCheck)
    {
        if (Serialization::ProbeStoredEntry(stream, "count") != Serialization::EStoredEntry::eAbsent &&
            !Serialization::ReadStrictInt32(stream, "count", count))
            return false;
        for (int i = 0; i < m_Params.GetCount(); ++i)
        {
            const Core::CCharString name = Serialization::MakeContainerItemName("p", i);
            if (Serialization::ProbeStoredEntry(stream, name.GetString()) == Serialization::EStoredEntry::eAbsent)
                continue;
            double value = 0.0;
            if (!Serialization::ReadStrictFloat64(stream, name.GetString(), value) || !std::isfinite(value))
                return false;
        }
        return true;
    }
    const bool counted = stream.ReadInt32("count", count);
    for (int i = 0; i < m_Params.GetCount(); ++i)
    {
        auto& param = m_Params.GetAt(i);
        const Core::CCharString name = Serialization::MakeContainerItemName("p", i);
        if (!DataModel::DeSerializeModelObjectMetaData(stream, name.GetString(), &param.GetInfo(),
                &DataModel::CDataModelPersistencyPolicy::GetInstance()))
            continue;
        double value = 0.0;
        const DataModel::Objects::IConstParamInfo& info = param.GetInfo();
        if (stream.ReadFloat64(name.GetString(), value) && std::isfinite(value))
            param.SetValue(std::clamp(value, std::min(info.GetMin(), info.GetMax()), std::max(info.GetMin(), info.GetMax())));
        else if (!stream.IsIncremental())
            param.SetValue(info.GetDefault());
    }
    return counted || stream.IsIncremental();
}

} // namespace Vantry::Audio::Plugin

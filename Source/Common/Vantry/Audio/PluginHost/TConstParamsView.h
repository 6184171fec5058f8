#pragma once

#include "Vantry/Containers/IConstVector.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::Audio::PluginHost {

// A hosted processor's params (a collection of ICaptureParam) seen as read-only params.
template <class TParams>
class TConstParamsView : public virtual Containers::IConstVector<DataModel::Objects::IConstCaptureParam>
{
public:
    explicit TConstParamsView(const TParams& params) : m_Params(params) {}
    int GetCount() const override { return m_Params.GetCount(); }
    const DataModel::Objects::IConstCaptureParam& GetAt(int index) const override { return m_Params.GetAt(index); }

private:
    const TParams& m_Params;
};

} // namespace Vantry::Audio::PluginHost

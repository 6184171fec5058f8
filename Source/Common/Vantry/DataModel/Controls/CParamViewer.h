#pragma once

#include "Vantry/Core/TIConnect.h"
#include "Vantry/DataModel/Controls/CBaseParamViewer.h"

namespace Vantry::DataModel::Controls {

// The read-only param viewer of meters and other widgets that only show a param.
class CParamViewer : public CBaseParamViewer, public virtual Core::TIConnect<const Objects::IConstCaptureParam>
{
public:
    explicit CParamViewer(const Objects::IConstCaptureParam* pParam = nullptr);
    ~CParamViewer() override;

    // ConnectParam.
    void Connect(const Objects::IConstCaptureParam& param) override;
};

} // namespace Vantry::DataModel::Controls

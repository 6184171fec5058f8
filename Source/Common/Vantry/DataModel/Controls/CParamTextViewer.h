#pragma once

#include "Vantry/Core/TIConnect.h"
#include "Vantry/DataModel/Controls/CBaseParamTextViewer.h"

namespace Vantry::DataModel::Controls {

// The read-only param text viewer of text widgets, tooltips and drop-down lists.
class CParamTextViewer : public CBaseParamTextViewer, public virtual Core::TIConnect<const Objects::IConstCaptureParam>
{
public:
    explicit CParamTextViewer(const Objects::IConstCaptureParam* pParam = nullptr);
    ~CParamTextViewer() override;

    // ConnectParam.
    void Connect(const Objects::IConstCaptureParam& param) override;
};

} // namespace Vantry::DataModel::Controls

/*
 * Adds a Connect that takes a reference to the text viewer and forwards it to ConnectParam;
 * following and rendering stay in the base.
 */
#include "Vantry/DataModel/Controls/CParamTextViewer.h"

namespace Vantry::DataModel::Controls {

CParamTextViewer::CParamTextViewer(const Objects::IConstCaptureParam* pParam) : CBaseParamTextViewer(pParam)
{
}

CParamTextViewer::~CParamTextViewer() = default;

void CParamTextViewer::Connect(const Objects::IConstCaptureParam& param)
{
    ConnectParam(&param);
}

} // namespace Vantry::DataModel::Controls

/*
 * Adds a Connect that takes a reference to the position viewer and forwards it to ConnectParam;
 * the base does the following.
 */
#include "Vantry/DataModel/Controls/CParamViewer.h"

namespace Vantry::DataModel::Controls {

CParamViewer::CParamViewer(const Objects::IConstCaptureParam* pParam)
    : CBaseParamViewer(pParam)
{
}

CParamViewer::~CParamViewer() = default;

void CParamViewer::Connect(const Objects::IConstCaptureParam& param)
{
    ConnectParam(&param);
}

} // namespace Vantry::DataModel::Controls

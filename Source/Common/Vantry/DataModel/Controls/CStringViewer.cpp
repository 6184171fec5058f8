/*
 * Hands the string to the base viewer's ConnectString, with null to stop following, and keeps no
 * pointer of its own.
 */
#include "Vantry/DataModel/Controls/CStringViewer.h"

namespace Vantry::DataModel::Controls {

CStringViewer::CStringViewer(const Objects::IConstCaptureString* pString) : CBaseStringViewer(pString)
{
}

CStringViewer::~CStringViewer() = default;

void CStringViewer::Connect(const Objects::IConstCaptureString& string)
{
    ConnectString(&string);
}

void CStringViewer::Disconnect()
{
    ConnectString(nullptr);
}

} // namespace Vantry::DataModel::Controls

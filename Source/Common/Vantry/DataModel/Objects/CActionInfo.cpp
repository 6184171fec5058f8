/*
 * Keeps an action's icon in an ownership holder beside the texts given to the base; the owned flag
 * becomes 1 or 0 for that holder.
 */
#include "Vantry/DataModel/Objects/CActionInfo.h"

namespace Vantry::DataModel::Objects {

CActionInfo::CActionInfo(const char* pName, const char* pComment, const Graphics::I2DGraphics* pIcon, bool owned)
    : CObjectInfo(pName, pComment), m_Icon(pIcon, owned ? 1 : 0)
{
}

CActionInfo::~CActionInfo() = default;

const Graphics::I2DGraphics* CActionInfo::GetGraphics() const
{
    return m_Icon.Get();
}

void CActionInfo::SetGraphics(const Graphics::I2DGraphics* pIcon, bool owned)
{
    m_Icon.Reset(pIcon, owned ? 1 : 0);
}

} // namespace Vantry::DataModel::Objects

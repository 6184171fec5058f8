/*
 * Presents a three-axis function description as a surface. The axes live in CSurfaceInfoBase under
 * the indices 0, 1 and 2 for x, y and z, and each accessor here only picks an index. The copying
 * constructors and CopyFrom hand the base the three axis addresses in that same order.
 */
#include "Vantry/DataModel/Objects/CSurfaceInfo.h"

namespace Vantry::DataModel::Objects {

CSurfaceInfo::CSurfaceInfo(const char* pName, const char* pComment) : CSurfaceInfoBase(pName, pComment) {}

CSurfaceInfo::CSurfaceInfo(const IConstSurfaceInfo& other)
    : CSurfaceInfoBase(other, {&other.GetXInfo(), &other.GetYInfo(), &other.GetZInfo()}, &other.GetDefaultFunction())
{
}

CSurfaceInfo::CSurfaceInfo(const CSurfaceInfo& other)
    : IConstObjectInfo(), IObjectInfo(), IConstSurfaceInfo(), ISurfaceInfo(),
      CSurfaceInfoBase(other, {&other.GetXInfo(), &other.GetYInfo(), &other.GetZInfo()}, &other.GetDefaultFunction())
{
}

CSurfaceInfo::~CSurfaceInfo() = default;

const IConstParamInfo& CSurfaceInfo::GetXInfo() const { return GetAxis(0); }
// GetXParamInfo and GetXInfo return the same axis object, as do the y and z pairs.
const IConstParamInfo& CSurfaceInfo::GetXParamInfo() const { return GetAxis(0); }
const IConstParamInfo& CSurfaceInfo::GetYInfo() const { return GetAxis(1); }
const IConstParamInfo& CSurfaceInfo::GetYParamInfo() const { return GetAxis(1); }
const IConstParamInfo& CSurfaceInfo::GetZInfo() const { return GetAxis(2); }
const IConstParamInfo& CSurfaceInfo::GetZParamInfo() const { return GetAxis(2); }
void CSurfaceInfo::SetXInfo(const IConstParamInfo& info) { SetAxis(0, info); }
void CSurfaceInfo::SetYInfo(const IConstParamInfo& info) { SetAxis(1, info); }
void CSurfaceInfo::SetZInfo(const IConstParamInfo& info) { SetAxis(2, info); }

void CSurfaceInfo::CopyFrom(const IConstSurfaceInfo& other)
{
    // The null stands where the constructors pass the address of the other's default function.
    CopyAxesFrom(other, {&other.GetXInfo(), &other.GetYInfo(), &other.GetZInfo()}, nullptr);
}

} // namespace Vantry::DataModel::Objects

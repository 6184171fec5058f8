/*
 * Gives the two numbered axes of the base class their curve meaning: axis 0 is x and axis 1 is y,
 * an order that getters, setters and copies must share.
 */
#include "Vantry/DataModel/Objects/CCurveInfo.h"

namespace Vantry::DataModel::Objects {

CCurveInfo::CCurveInfo(const char* pName, const char* pComment) : CCurveInfoBase(pName, pComment) {}

CCurveInfo::CCurveInfo(const char* pName, const char* pComment, const IConstParamInfo& x, const IConstParamInfo& y,
    const Math::IFunction* pDefault)
    : CCurveInfoBase(pName, pComment, {&x, &y}, pDefault)
{
}

CCurveInfo::CCurveInfo(const CCurveInfo& other)
    : IConstObjectInfo(), IObjectInfo(), IConstCurveInfo(), ICurveInfo(),
      CCurveInfoBase(other, {&other.GetXInfo(), &other.GetYInfo()},
          other.HasDefaultFunction() ? &other.GetDefaultFunction() : nullptr)
{
}

CCurveInfo::~CCurveInfo() = default;

const IConstParamInfo& CCurveInfo::GetXInfo() const { return GetAxis(0); }
const IConstParamInfo& CCurveInfo::GetXParamInfo() const { return GetAxis(0); }
const IConstParamInfo& CCurveInfo::GetYInfo() const { return GetAxis(1); }
const IConstParamInfo& CCurveInfo::GetYParamInfo() const { return GetAxis(1); }
void CCurveInfo::SetXInfo(const IConstParamInfo& info) { SetAxis(0, info); }
void CCurveInfo::SetYInfo(const IConstParamInfo& info) { SetAxis(1, info); }

void CCurveInfo::CopyFrom(const IConstCurveInfo& other)
{
    // Unlike the copy constructor, this does not ask HasDefaultFunction: a source with only a y
    // default of 0.5 leaves an explicit constant 0.5 here.
    CopyAxesFrom(other, {&other.GetXInfo(), &other.GetYInfo()}, &other.GetDefaultFunction());
}

} // namespace Vantry::DataModel::Objects

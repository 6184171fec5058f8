/*
 * Keeps a param's type, range, default, unit, value-to-text and position mapper, and fires the
 * info-changed event as they change. The setters for type, min and max also pass the new value to
 * the built-in linear mapper, even while another mapper is in use. Copying clones the helper
 * objects, so a copy does not depend on the lifetime of its source. AssignParamData writes the
 * fields without an event, and the copy methods fire one afterwards.
 */
#include "Vantry/DataModel/Objects/CParamInfo.h"

#include "Vantry/DataModel/Objects/CParamValueToText.h"

#include <cstring>

namespace Vantry::DataModel::Objects {

namespace {

// Null stays null and is kept apart from the empty text, which gets a one-byte copy.
std::unique_ptr<char[]> CopyText(const char* pText)
{
    if (!pText)
        return nullptr;
    const std::size_t size = std::strlen(pText) + 1;
    std::unique_ptr<char[]> pCopy(new char[size]);
    std::memcpy(pCopy.get(), pText, size);
    return pCopy;
}

// Clones of a description's parts; a part it lacks stays absent in the copy.
IParamValueToText* CloneOf(const IParamValueToText* pValueToText)
{
    return pValueToText ? pValueToText->Clone() : nullptr;
}

IParamPositionMapper* CloneOf(const IParamPositionMapper* pMapper)
{
    return pMapper ? pMapper->Clone() : nullptr;
}

// A comparison with NaN is false both ways, so NaN counts as no difference and SetMin, SetMax and
// SetDefault return on it without storing or firing.
bool Differ(double a, double b)
{
    return a < b || a > b;
}

} // namespace

CParamInfo::CParamInfo()
    : CParamInfo(eParamTypeReal, "", "", "", nullptr, 0.0, 0.0, 0.0)
{
}

CParamInfo::CParamInfo(unsigned int type, const char* pName, const char* pUnit, const char* pComment,
    IParamValueToText* pValueToText, double min, double max, double defaultValue, IParamPositionMapper* pMapper,
    const Runtime::IClonableNamedObjectsFactory* pMetadata)
    : CObjectInfo(pName, pComment, pMetadata), m_nType(type), m_pUnit(CopyText(pUnit)), m_min(min), m_max(max),
      m_default(defaultValue), m_LinearMapper(static_cast<int>(type), min, max)
{
    const int textType = static_cast<int>(type);
    m_ValueToText.Reset(pValueToText ? pValueToText : new CParamValueToText(GetDefaultValueTextFormat(textType), false, "{value}"), 1);
    // The built-in mapper is a member of this object, so it is held as not owned (0); a mapper
    // passed in is owned (1).
    if (pMapper)
        m_PositionMapper.Reset(pMapper, 1);
    else
        m_PositionMapper.Reset(&m_LinearMapper, 0);
}

// The linear mapper is copied and the mapper in use is cloned separately. Taking the other's
// pointer would leave this copy pointing into the other object whenever that one uses its built-in
// mapper.
CParamInfo::CParamInfo(const CParamInfo& other)
    : IConstObjectInfo(), IObjectInfo(), IConstParamInfo(), IParamInfo(), CObjectInfo(other), m_nType(other.m_nType),
      m_pUnit(CopyText(other.GetUnit())), m_min(other.m_min), m_max(other.m_max), m_default(other.m_default),
      m_LinearMapper(other.m_LinearMapper), m_ValueToText(CloneOf(other.GetValueToText()), 1),
      m_PositionMapper(CloneOf(other.GetPositionMapper()), 1)
{
}

CParamInfo::CParamInfo(const IConstParamInfo& other)
    : CObjectInfo(other), m_nType(other.GetType()), m_pUnit(CopyText(other.GetUnit())), m_min(other.GetMin()),
      m_max(other.GetMax()), m_default(other.GetDefault()),
      m_LinearMapper(static_cast<int>(other.GetType()), other.GetMin(), other.GetMax()),
      m_ValueToText(CloneOf(other.GetValueToText()), 1), m_PositionMapper(CloneOf(other.GetPositionMapper()), 1)
{
}

CParamInfo::~CParamInfo() = default;

CParamInfo& CParamInfo::operator=(const CParamInfo& other)
{
    CopyFrom(static_cast<const IConstParamInfo&>(other));
    return *this;
}

unsigned int CParamInfo::GetType() const
{
    return m_nType;
}

const char* CParamInfo::GetUnit() const
{
    return m_pUnit.get();
}

const IParamValueToText* CParamInfo::GetValueToText() const
{
    return m_ValueToText.Get();
}

IParamValueToText* CParamInfo::GetValueToText()
{
    return m_ValueToText.Get();
}

const IParamPositionMapper* CParamInfo::GetPositionMapper() const
{
    return m_PositionMapper.Get();
}

double CParamInfo::GetMin() const
{
    return m_min;
}

double CParamInfo::GetDefault() const
{
    return m_default;
}

double CParamInfo::GetMax() const
{
    return m_max;
}

void CParamInfo::SetType(unsigned int type)
{
    if (type == m_nType)
        return;
    m_nType = type;
    m_LinearMapper.SetType(static_cast<int>(type));
    NotifyInfoChanged();
}

void CParamInfo::SetUnit(const char* pUnit)
{
    // The new copy is made before the old text is freed, so the pointer from GetUnit may be passed
    // in. Unlike the number setters, this fires even for an equal text.
    m_pUnit = CopyText(pUnit);
    NotifyInfoChanged();
}

void CParamInfo::SetMin(double min)
{
    if (!Differ(min, m_min))
        return;
    m_min = min;
    m_LinearMapper.SetMin(min);
    NotifyInfoChanged();
}

void CParamInfo::SetDefault(double defaultValue)
{
    if (!Differ(defaultValue, m_default))
        return;
    m_default = defaultValue;
    NotifyInfoChanged();
}

void CParamInfo::SetMax(double max)
{
    if (!Differ(max, m_max))
        return;
    m_max = max;
    m_LinearMapper.SetMax(max);
    NotifyInfoChanged();
}

void CParamInfo::SetValueToText(IParamValueToText* pValueToText, bool owned)
{
    // Fires even when the same object is given again, which lets
    // CParamTextEnumValueBuilderString::Refresh announce a changed fallback.
    m_ValueToText.Reset(pValueToText, owned ? 1 : 0);
    NotifyInfoChanged();
}

void CParamInfo::SetPositionMapper(IParamPositionMapper* pMapper, bool owned)
{
    m_PositionMapper.Reset(pMapper, owned ? 1 : 0);
    NotifyInfoChanged();
}

void CParamInfo::CopyFrom(const IConstParamInfo& other)
{
    Assign(other);
    AssignParamData(other);
    NotifyInfoChanged();
}

void CParamInfo::CopyFromParamInfo(const IConstParamInfo& other)
{
    AssignNameAndComment(other);
    AssignParamData(other);
    // The event comes last so that its listeners find the param data complete.
    NotifyInfoChanged();
}

const CLinearPositionMapper& CParamInfo::GetLinearPositionMapper() const
{
    return m_LinearMapper;
}

bool CParamInfo::IsValueToTextOwned() const
{
    return m_ValueToText.GetOwned() == 1;
}

bool CParamInfo::IsPositionMapperOwned() const
{
    return m_PositionMapper.GetOwned() == 1;
}

// Assigns the fields directly because the setters would fire once per field while the range is
// half changed: going from [0, 1] to [5, 9] sets max first and passes through [0, 9].
void CParamInfo::AssignParamData(const IConstParamInfo& other)
{
    m_default = other.GetDefault();
    m_max = other.GetMax();
    m_LinearMapper.SetMax(m_max);
    m_min = other.GetMin();
    m_LinearMapper.SetMin(m_min);
    m_nType = other.GetType();
    m_LinearMapper.SetType(static_cast<int>(m_nType));
    m_pUnit = CopyText(other.GetUnit());
    m_ValueToText.Reset(CloneOf(other.GetValueToText()), 1);
    m_PositionMapper.Reset(CloneOf(other.GetPositionMapper()), 1);
}

} // namespace Vantry::DataModel::Objects

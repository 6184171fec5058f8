/*
 * Stores parameter values behind index checks, so reads and writes outside the array have no
 * effect on it.
 */
#include "Vantry/Audio/DSP/CParamsValues.h"

namespace Vantry::Audio::DSP {

CParamsValues::CParamsValues(int count, const double* source)
{
    SetCount(count);
    if (source) {
        // A negative count has become 0 by now, so source is not read then.
        for (int i = 0; i < m_Values.m_Count; ++i)
            m_Values[i] = source[i];
    }
}

void CParamsValues::SetCount(int count)
{
    m_Values.SetCount(count > 0 ? count : 0);
}

double CParamsValues::GetValue(int index) const
{
    return index >= 0 && index < m_Values.m_Count ? m_Values[index] : 0.0;
}

double CParamsValues::SetValue(int index, double value)
{
    if (index >= 0 && index < m_Values.m_Count)
        m_Values[index] = value;
    return value;
}

} // namespace Vantry::Audio::DSP

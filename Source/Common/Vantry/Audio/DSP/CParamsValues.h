#pragma once

#include "Vantry/Containers/IValueVector.h"
#include "Vantry/Core/Array.h"

namespace Vantry::Audio::DSP {

// Fixed array of parameter values. Indexes outside the array read 0.0 and are not written.
class CParamsValues : public virtual Containers::IValueVector<double>
{
public:
    // count values copied from source, else all 0.0.
    explicit CParamsValues(int count = 0, const double* source = nullptr);
    CParamsValues(const CParamsValues&) = delete;
    CParamsValues& operator=(const CParamsValues&) = delete;

    int GetCount() const override { return m_Values.m_Count; }
    ~CParamsValues() override = default;
    double GetAt(int index) const override { return GetValue(index); }
    void SetAt(int index, double value) override { SetValue(index, value); }
    // Keeps the first values; new ones are 0.0.
    void SetCount(int count) override;

    double GetValue(int index) const;
    // Stores the value when index is within the array; answers the value.
    double SetValue(int index, double value);

private:
    Core::Array<double> m_Values;
};

} // namespace Vantry::Audio::DSP

#pragma once

#include "Vantry/Containers/IValueVector.h"
#include "Vantry/Core/CStepGrowthStrategy.h"
#include "Vantry/Core/TDynamicVector.h"
#include "Vantry/Core/TMemoryCopier.h"

namespace Vantry::Audio::DSP {

// Resizable array of parameter values (step growth). Plain access: the caller keeps indexes
// within the count.
class CDynamicParamsValues : public virtual Containers::IValueVector<double>
{
public:
    // count values copied from source when one is given (else 0.0).
    explicit CDynamicParamsValues(int count = 0, const double* source = nullptr)
    {
        Assign(count, source);
    }
    CDynamicParamsValues(const CDynamicParamsValues& other)
        : IConstCount()
        , IConstValueVector<double>()
        , IValueVector<double>()
    {
        Assign(other.GetCount(), other.m_Values.GetData());
    }
    CDynamicParamsValues& operator=(const CDynamicParamsValues& other)
    {
        if (this != &other)
            Assign(other.GetCount(), other.m_Values.GetData());
        return *this;
    }

    int GetCount() const override { return m_Values.GetCount(); }
    ~CDynamicParamsValues() override = default;
    double GetAt(int index) const override { return m_Values[index]; }
    void SetAt(int index, double value) override { m_Values[index] = value; }
    // Keeps the first values (step growth; never shrinks the storage).
    void SetCount(int count) override { m_Values.SetSize(count, false); }

    double GetValue(int index) const { return m_Values[index]; }
    double SetValue(int index, double value) { return m_Values[index] = value; }
    double* GetData() { return m_Values.GetData(); }
    const double* GetData() const { return m_Values.GetData(); }

private:
    // The old contents are not kept when the storage is replaced.
    void Assign(int count, const double* source)
    {
        m_Values.SetSize(0, false);
        m_Values.SetSize(count, true);
        if (source) {
            for (int i = 0; i < m_Values.GetCount(); ++i)
                m_Values[i] = source[i];
        }
    }

    Core::TDynamicVector<double, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_Values;
};

} // namespace Vantry::Audio::DSP

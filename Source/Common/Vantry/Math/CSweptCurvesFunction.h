#pragma once

#include "Vantry/Core/TOwnershipWithClone.h"
#include "Vantry/Math/CSweptRing.h"
#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Math/IFunction.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Math {

inline constexpr Runtime::STypeIdentity kTypeCSweptCurvesFunction{"Math::CSweptCurvesFunction",
                                                                  "{D4E5AB2C-72BD-446e-BC18-BA7745DCA94A}"};

// A surface over recorded curves: x is a time offset in seconds (0 for the newest record,
// negative for the past), y the variable of the curves. Between two records the answer is
// the straight-line blend of the two curves at y; before the oldest record it is the
// default curve at y.
class CSweptCurvesFunction : public virtual IBinaryFunction
{
public:
    using CurveVector = Core::TDynamicVector<IFunction*>;

    // Unsized, with a constant default curve of 0.
    CSweptCurvesFunction();
    // Deep copy: every recorded curve and the default are cloned.
    CSweptCurvesFunction(const CSweptCurvesFunction& other);
    CSweptCurvesFunction& operator=(const CSweptCurvesFunction&) = delete;

    // Destroys every recorded curve and sizes the ring for count records
    // (CSweptRing::GetRingSize).
    void SetPointsCount(int count);
    void SetDuration(double duration) { m_ring.SetDuration(duration); }
    double GetDuration() const { return m_ring.GetDuration(); }
    // Keeps a clone of the curve; the previous default is destroyed.
    void SetDefaultFunction(const IFunction& function);
    const IFunction& GetDefaultFunction() const { return *m_defaultFunction.Get(); }
    // Records a clone of the curve at time (seconds); false, nothing changed, when time is
    // not finite or not later than the newest record, or the ring is unsized.
    bool AddCurve(const IFunction& curve, double time);
    const CSweptRing& GetRing() const { return m_ring; }

    // Writes "version", "values" (every position, null when empty), the ring and the
    // default curve as "defaultValue".
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    ~CSweptCurvesFunction() override;
    const char* GetTypeId() const override;
    double GetValue(double t, double y) const override;
    IBinaryFunction* Clone() const override;
    // A ring that does not fit together, or lacks a curve at a recorded position, is
    // discarded: the object is left unsized with a constant default of 0.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

private:
    void DestroyCurves();
    void ResetDefaultFunction();
    // Every recorded position holds a curve.
    bool HasAllCurves() const;

    Core::TOwnershipWithClone<const IFunction> m_defaultFunction;
    CurveVector m_curves;
    CSweptRing m_ring;
};

} // namespace Vantry::Math

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::Math::kTypeCSweptCurvesFunction, Vantry::Math::CSweptCurvesFunction);

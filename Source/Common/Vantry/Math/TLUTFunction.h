/*
 * Presents a sampled table as an IFunction curve: x is converted to the table's value type, looked
 * up, and the result widened to double. Besides single and bulk evaluation it can list the table's
 * own points inside an interval and find the largest value per interval; both rely on
 * PointsBetween to turn x bounds into an index range. The table is held by value, so each curve
 * has its own, and reading from a stream fills it in place. The aliases at the end fix the value
 * type and interpolation, and each has its own class id.
 */
#pragma once

#include "Vantry/Core/TLookupTable.h"
#include "Vantry/Math/IFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Runtime/TTypeInfo.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TLookupTableDeSerializer.h"
#include "Vantry/Serialization/TLookupTableSerializer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vantry::Math {

// A curve read from a lookup table over [min, max]. Float tables read x as a float and
// compute in float. Stored as the child "table".
template <class L>
class TLUTFunction : public virtual IFunction
{
public:
    using Table = L;
    using ValueType = typename L::ValueType;

    TLUTFunction() = default;
    // Copies the table whole: every stored element, count, min, max and scale.
    TLUTFunction(const TLUTFunction& other) = default;
    TLUTFunction& operator=(const TLUTFunction& other) = default;

    // Gives direct write access to the table; nothing is cached beside it, so a change shows in
    // the next evaluation.
    L& GetTable() { return m_table; }
    const L& GetTable() const { return m_table; }

    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        return stream.WriteObject("table", Serialization::TLookupTableSerializer<L>(&m_table));
    }
    ~TLUTFunction() override = default;
    // A subclass needs its own override, as this one names the plain table class and a stored
    // subclass object would carry the wrong id.
    const char* GetTypeId() const override { return Runtime::TTypeInfo<TLUTFunction>::Id(); }
    double GetValue(double x) const override
    {
        return static_cast<double>(m_table.GetValue(static_cast<ValueType>(x)));
    }
    // Each pX[i] is read before pY[i] is written, so both may be the same array.
    void GetValues(const double* pX, double* pY, int count) const override
    {
        for (int i = 0; i < count; ++i)
            pY[i] = static_cast<double>(m_table.GetValue(static_cast<ValueType>(pX[i])));
    }
    // Appends to xs without clearing it, in ascending x even when x0 is greater than x1. With min
    // 0 and scale 4, the bounds 0.3 and 1.1 lie at positions 1.2 and 4.4, so points 2 to 4 are
    // added as 0.5, 0.75 and 1.0.
    bool GetTableXs(double x0, double x1, std::vector<double>& xs) const override
    {
        int first = 0, last = -1;
        PointsBetween(x0, x1, first, last);
        const double min = static_cast<double>(m_table.GetMin());
        const double scale = static_cast<double>(m_table.GetScale());
        // A scale of 0 puts the point at min; dividing would give NaN for k = 0.
        for (int k = first; k <= last; ++k)
            xs.push_back(scale != 0 ? min + k / scale : min);
        // True means that the curve is table based, even when no point was added.
        return true;
    }
    // The table's points read in place, the interval ends through the lookup.
    void GetLargestValues(const double* pX, const double* pBounds, double* pY, int count) const override
    {
        (void)pX;
        // pBounds holds count + 1 values, and this check keeps pBounds[0] from being read when
        // there are no intervals.
        if (count <= 0)
            return;
        // Neighbouring intervals share a bound, so its value is carried along and count intervals
        // cost count + 1 lookups.
        double previous = GetValue(pBounds[0]);
        for (int i = 0; i < count; ++i)
        {
            const double next = GetValue(pBounds[i + 1]);
            // Only the two ends and the stored points between them are compared. In a linear table
            // with values 0, 5, 2, 1 at x = 0 to 3, the interval 0.5 to 1.5 has ends 2.5 and 3.5,
            // and point 1 raises the result to 5.
            double best = LargerValue(previous, next);
            int first = 0, last = -1;
            PointsBetween(pBounds[i], pBounds[i + 1], first, last);
            for (int k = first; k <= last; ++k)
                best = LargerValue(best, static_cast<double>(m_table.GetAt(k)));
            pY[i] = best;
            previous = next;
        }
    }
    // Builds exactly this class, so a subclass must override it or its clones lose the added
    // members.
    IFunction* Clone() const override { return new TLUTFunction(*this); }
    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        // The flag is dropped here because the table is the only state; a subclass with more
        // members calls ReadTable itself to learn whether to leave those alone.
        bool rejected = false;
        return ReadTable(stream, rejected);
    }

    // Reads the child "table"; rejected tells whether a malformed stored table was refused
    // (the table is then unchanged).
    bool ReadTable(Serialization::IReadDataStream& stream, bool& rejected)
    {
        // The reader works on m_table through a pointer, and its rejected state has meaning only
        // after ReadObject has run.
        Serialization::TLookupTableDeSerializer<L> reader(&m_table);
        const bool result = stream.ReadObject("table", reader);
        rejected = reader.IsRejected();
        return result;
    }

private:
    // The points [first, last] whose x lies between x0 and x1 (either order, clamped to the
    // table); none (last < first) without points or with a not-a-number end.
    void PointsBetween(double x0, double x1, int& first, int& last) const
    {
        // The empty range is set first, so the early return below leaves callers with a loop that
        // does not run.
        first = 0;
        last = -1;
        // A value differs from itself only when it is NaN, which must not reach the conversion to
        // int below.
        if (m_table.GetCount() <= 0 || x0 != x0 || x1 != x1)
            return;
        // Clamping comes before the conversion to int, so a far-off x can neither overflow it nor
        // give an index outside the table. Two bounds beyond the same end therefore meet at that
        // end's point.
        const auto p0 = static_cast<double>(m_table.ClampPosition(m_table.GetPosition(static_cast<ValueType>(x0))));
        const auto p1 = static_cast<double>(m_table.ClampPosition(m_table.GetPosition(static_cast<ValueType>(x1))));
        // Rounding inwards keeps only points inside the bounds, and a point exactly on a bound
        // counts. Positions 1.2 and 4.4 give 2 to 4; 1.2 and 1.8 give first 2 and last 1, which is
        // empty.
        first = static_cast<int>(std::ceil(std::min(p0, p1)));
        last = static_cast<int>(std::floor(std::max(p0, p1)));
    }

    L m_table;
};

using CFloatNearestLUTFunction = TLUTFunction<Core::CFloatNearestLookupTable>;
using CFloatLinearLUTFunction = TLUTFunction<Core::CFloatLinearLookupTable>;
using CFloatSplineLUTFunction = TLUTFunction<Core::CFloatSplineLookupTable>;
using CDoubleNearestLUTFunction = TLUTFunction<Core::CDoubleNearestLookupTable>;
using CDoubleLinearLUTFunction = TLUTFunction<Core::CDoubleLinearLookupTable>;
// The analyser's spectra.
using CDoubleSplineLUTFunction = TLUTFunction<Core::CDoubleSplineLookupTable>;

} // namespace Vantry::Math

// The ids identify stored curves, so they must stay as they are and differ between classes.
VANTRY_DECLARE_TYPE_IDENTITY((Vantry::Runtime::STypeIdentity{"Math::TLUTFunction<float, Nearest>",
                                                              "{231C870E-FE12-41c6-8C0D-922CA68AD4F4}"}),
                             Vantry::Math::CFloatNearestLUTFunction);
VANTRY_DECLARE_TYPE_IDENTITY((Vantry::Runtime::STypeIdentity{"Math::TLUTFunction<float, Linear>",
                                                              "{1AB22102-22F5-45b9-BDAF-54B85C61968F}"}),
                             Vantry::Math::CFloatLinearLUTFunction);
VANTRY_DECLARE_TYPE_IDENTITY((Vantry::Runtime::STypeIdentity{"Math::TLUTFunction<float, ConstrainedSpline>",
                                                              "{CBE364D9-829B-4dd4-91B0-69DE39D28923}"}),
                             Vantry::Math::CFloatSplineLUTFunction);
VANTRY_DECLARE_TYPE_IDENTITY((Vantry::Runtime::STypeIdentity{"Math::TLUTFunction<double, Nearest>",
                                                              "{D568469B-FBD0-41d4-AAF7-B66CA0F5B62A}"}),
                             Vantry::Math::CDoubleNearestLUTFunction);
VANTRY_DECLARE_TYPE_IDENTITY((Vantry::Runtime::STypeIdentity{"Math::TLUTFunction<double, Linear>",
                                                              "{0DC93898-2AE9-4dea-B435-A1E7D2862B8E}"}),
                             Vantry::Math::CDoubleLinearLUTFunction);
VANTRY_DECLARE_TYPE_IDENTITY((Vantry::Runtime::STypeIdentity{"Math::TLUTFunction<double, ConstrainedSpline>",
                                                              "{629B2D7F-DC01-4b8f-807A-404F3C396155}"}),
                             Vantry::Math::CDoubleSplineLUTFunction);

// Registration results, set at load.
VANTRY_DECLARE_STATIC_FACTORY(Vantry::Math::CFloatNearestLUTFunction, Vantry::Math::IFunction);
VANTRY_DECLARE_STATIC_FACTORY(Vantry::Math::CFloatLinearLUTFunction, Vantry::Math::IFunction);
VANTRY_DECLARE_STATIC_FACTORY(Vantry::Math::CFloatSplineLUTFunction, Vantry::Math::IFunction);
VANTRY_DECLARE_STATIC_FACTORY(Vantry::Math::CDoubleNearestLUTFunction, Vantry::Math::IFunction);
VANTRY_DECLARE_STATIC_FACTORY(Vantry::Math::CDoubleLinearLUTFunction, Vantry::Math::IFunction);
VANTRY_DECLARE_STATIC_FACTORY(Vantry::Math::CDoubleSplineLUTFunction, Vantry::Math::IFunction);

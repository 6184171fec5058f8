/*
 * Evaluates a function of a time offset and a second variable by keeping cloned curves in a ring
 * and blending the two around the asked time. The vector m_curves owns the clones while m_ring
 * keeps their times and picks the positions, so both must have the same size. SetPointsCount gives
 * them that size and has to run, or a recording be read, before AddCurve accepts a record. Streams
 * work on non-owning slots, and DeSerialize settles afterwards which curves are deleted, kept or
 * adopted.
 */
#include "Vantry/Math/CSweptCurvesFunction.h"

#include "Vantry/Math/CConstantFunction.h"
#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TDynamicVectorDeSerializer.h"
#include "Vantry/Serialization/TOwnershipWithCloneTypeDeSerializer.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"
#include "Vantry/Serialization/TVectorSerializer.h"

VANTRY_REGISTER_STATIC_FACTORY(Vantry::Math::CSweptCurvesFunction, Vantry::Math::IBinaryFunction);

namespace Vantry::Math {

namespace {

// One ring position on its way to or from a stream, in the polymorphic stored form: a
// read starts from the curve the position holds and leaves the curve read (the same
// object, a new one, or null) without deleting anything.
class CCurveSlot : public virtual Serialization::ISerializable
{
public:
    CCurveSlot() = default;
    CCurveSlot(const CCurveSlot&) = default;
    CCurveSlot& operator=(const CCurveSlot&) = default;
    ~CCurveSlot() override = default;

    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        return Serialization::CTypeSerializer(m_pCurve).Serialize(stream);
    }
    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        return Serialization::TRuntimeDeSerializer<IFunction>::Read(stream, m_pCurve, nullptr);
    }

    IFunction* m_pCurve = nullptr;
};

using CurveSlots = Core::TDynamicVector<CCurveSlot>;

CurveSlots MakeSlots(const CSweptCurvesFunction::CurveVector& curves)
{
    CurveSlots slots(curves.GetCount());
    for (int i = 0; i < curves.GetCount(); ++i)
        slots[i].m_pCurve = curves[i];
    return slots;
}

// Reads the list of slots and remembers whether the list was there at all.
class CSlotsReader : public virtual Serialization::IDeSerialize
{
public:
    explicit CSlotsReader(CurveSlots* pSlots) : m_reader(pSlots, "value") {}
    ~CSlotsReader() override = default;

    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        m_entered = true;
        return m_reader.DeSerialize(stream);
    }
    bool WasEntered() const { return m_entered; }

private:
    Serialization::TDynamicVectorDeSerializer<CurveSlots> m_reader;
    bool m_entered = false;
};

} // namespace

CSweptCurvesFunction::CSweptCurvesFunction() : m_defaultFunction(new CConstantFunction(0.0), 1) {}

CSweptCurvesFunction::CSweptCurvesFunction(const CSweptCurvesFunction& other)
    : m_defaultFunction(other.m_defaultFunction), m_curves(other.m_curves.GetCount()), m_ring(other.m_ring)
{
    try
    {
        for (int i = 0; i < other.m_curves.GetCount(); ++i)
            m_curves[i] = other.m_curves[i] != nullptr ? other.m_curves[i]->Clone() : nullptr;
    }
    catch (...)
    {
        // A constructor that throws gets no destructor call, so the clones made before the failing
        // Clone are deleted here.
        DestroyCurves();
        throw;
    }
}

CSweptCurvesFunction::~CSweptCurvesFunction()
{
    DestroyCurves();
}

void CSweptCurvesFunction::DestroyCurves()
{
    // Iterates by reference so that the pointer in the vector itself becomes null and a second
    // call deletes nothing twice.
    for (IFunction*& pCurve : m_curves)
    {
        delete pCurve;
        pCurve = nullptr;
    }
}

void CSweptCurvesFunction::ResetDefaultFunction()
{
    m_defaultFunction.Reset(new CConstantFunction(0.0), 1);
}

void CSweptCurvesFunction::SetPointsCount(int count)
{
    // The vector holds raw pointers, so the curves are deleted before it is resized. Positions
    // then start at null because AddCurve deletes whatever its position holds.
    DestroyCurves();
    m_ring.SetPointsCount(count);
    m_curves.SetSize(m_ring.GetRingSize(), true);
    for (IFunction*& pCurve : m_curves)
        pCurve = nullptr;
}

void CSweptCurvesFunction::SetDefaultFunction(const IFunction& function)
{
    m_defaultFunction.Reset(function.Clone(), 1);
}

bool CSweptCurvesFunction::AddCurve(const IFunction& curve, double time)
{
    // The test comes before Clone, and Clone before Advance: a refused time costs no clone, and a
    // Clone that throws leaves ring and curves as they were. Advance repeats the same test, so
    // here it cannot return -1.
    if (!m_ring.Accepts(time))
        return false;
    IFunction* pClone = curve.Clone();
    const int position = m_ring.Advance(time);
    delete m_curves[position];
    m_curves[position] = pClone;
    return true;
}

bool CSweptCurvesFunction::Serialize(Serialization::IWriteDataStream& stream) const
{
    const CurveSlots slots = MakeSlots(m_curves);
    const Serialization::TVectorSerializer<CurveSlots> writer(&slots, "value");
    bool result = stream.WriteInt32("version", 1);
    result = stream.WriteObject("values", writer) && result;
    result = m_ring.Serialize(stream) && result;
    result = stream.WriteObject("defaultValue", Serialization::CTypeSerializer(m_defaultFunction.Get())) && result;
    return result;
}

const char* CSweptCurvesFunction::GetTypeId() const
{
    return Runtime::TTypeInfo<CSweptCurvesFunction>::Id();
}

// With records at 1 s and 2 s whose curves give 10 and 20 at y, t = -0.25 means 1.75 s, which is
// 0.75 into a span of 1, so the result is 10 + (20 - 10) * 0.75 / 1 = 17.5. The second lambda has
// no null test, which is why DeSerialize insists on HasAllCurves.
double CSweptCurvesFunction::GetValue(double t, double y) const
{
    return m_ring.Evaluate(
        t, [this, y] { return m_defaultFunction.Get()->GetValue(y); },
        [this, y](int position) { return m_curves[position]->GetValue(y); });
}

IBinaryFunction* CSweptCurvesFunction::Clone() const
{
    return new CSweptCurvesFunction(*this);
}

bool CSweptCurvesFunction::HasAllCurves() const
{
    bool complete = true;
    m_ring.ForEachValidPosition([&](int position) { complete = complete && m_curves[position] != nullptr; });
    return complete;
}

bool CSweptCurvesFunction::DeSerialize(Serialization::IReadDataStream& stream)
{
    int32_t version = 0;
    stream.ReadInt32("version", version);

    // Each position reads over the curve it holds; the ring then takes the stored count.
    CurveSlots slots = MakeSlots(m_curves);
    CSlotsReader valuesReader(&slots);
    bool result = stream.ReadObject("values", valuesReader);
    if (valuesReader.WasEntered())
    {
        const int oldCount = m_curves.GetCount();
        const int newCount = slots.GetCount();
        // Curves past the end of a shorter list are deleted before SetSize drops their positions.
        for (int i = newCount; i < oldCount; ++i)
        {
            delete m_curves[i];
            m_curves[i] = nullptr;
        }
        m_curves.SetSize(newCount, true);
        for (int i = 0; i < newCount; ++i)
        {
            IFunction* pRead = slots[i].m_pCurve;
            if (i >= oldCount)
            {
                m_curves[i] = pRead;
            }
            else if (pRead != nullptr && pRead != m_curves[i])
            {
                // A different object was read, so the old curve is deleted and the new one owned.
                // An equal pointer means the curve was read in place, and a null leaves the old
                // curve where it is.
                delete m_curves[i];
                m_curves[i] = pRead;
            }
        }
    }

    // With true, times that fail in a complete stream are emptied, so IsConsistent refuses the
    // ring below and the recording is discarded.
    result = m_ring.DeSerialize(stream, true) && result;

    Serialization::TOwnershipWithCloneTypeDeSerializer<const IFunction> defaultReader(&m_defaultFunction);
    const bool defaultRead = stream.ReadObject("defaultValue", defaultReader);
    // An incremental stream without a default keeps the current one; a complete stream without it,
    // or a null result, brings back the constant 0.
    if ((!defaultRead && !stream.IsIncremental()) || m_defaultFunction.Get() == nullptr)
        ResetDefaultFunction();
    result = defaultRead && result;

    // IsConsistent goes first because HasAllCurves indexes m_curves with ring positions, which fit
    // its size once the ring has passed.
    if (!m_ring.IsConsistent(m_curves.GetCount()) || !HasAllCurves())
    {
        DestroyCurves();
        m_curves.SetSize(0, true);
        m_ring.Discard();
        ResetDefaultFunction();
        return stream.IsIncremental();
    }
    return result || stream.IsIncremental();
}

} // namespace Vantry::Math

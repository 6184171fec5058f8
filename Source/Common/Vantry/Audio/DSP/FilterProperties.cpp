/*
 * Holds a filter's input values with change flags and turns flagged changes into per-sample rates
 * for one processing block. A properties object keeps values and flags side by side, both sized
 * from the same filter descriptions, and the variations object owns two such sets. After a setup
 * call, new values are written and flagged in the pending set, ComputeVariations derives rates
 * from the difference between the sets, and ApplyChanges makes the pending values current.
 * ComputeVariations has to run before ApplyChanges, which levels the flagged entries and empties
 * the rates.
 */
#include "Vantry/Audio/DSP/FilterProperties.h"

#include "Vantry/Audio/DSP/IFilter.h"
#include "Vantry/DataModel/Plugin/TMTRefCountCaptureObjectFactory.h"

#include <utility>

namespace Vantry::Audio::DSP {

namespace {

// Stores in every entry a new item holding a copy of its description's default, made as
// the input factories make theirs; the vector's reference is the item's only one.
template <class T, class TInfos, class TGetDefault>
void StoreDefaults(Containers::IValueVector<Core::IRefCountItem<T>*>& items, const TInfos& infos, TGetDefault getDefault)
{
    using Kind = Plugin::TRefCountItemKind<T>;
    // Indexes the descriptions by the item count, so the vector must already be sized to the same
    // filter; ResetToFilterDefaults resizes first for this reason.
    for (int i = 0; i < items.GetCount(); ++i) {
        Core::IRefCountItem<T>* pItem = Kind::Wrap(Kind::Copy(getDefault(infos.GetAt(i))));
        items.SetAt(i, pItem);
        // Gives up the reference from creation. Before SetAt has taken its own, this would be the
        // last one and the item would be gone.
        pItem->Release();
    }
}

// Clears the flags about to be cut off before shrinking, so that a later growth that reuses those
// elements cannot bring back a set flag. Going from 5 entries to 3 clears flags 3 and 4.
void SizeFlags(CFilterProperties::CFlags& flags, int count)
{
    auto& vector = flags.GetVector();
    const int old = vector.GetCount();
    for (int i = count < 0 ? 0 : count; i < old; ++i)
        vector[i].ClearDirty();
    vector.SetSize(count, false);
}

bool AnyFlagSet(const Containers::IConstVector<Core::IDirty>& flags)
{
    for (int i = 0; i < flags.GetCount(); ++i)
        if (flags.GetAt(i).IsDirty())
            return true;
    return false;
}

// Shares the flagged items by storing the same pointers, so both sets then refer to one object and
// no value is duplicated. An index without a flag in the other set counts as unchanged. The own
// flags must cover the item count, which ResizeToFilter ensures by sizing both from KindCount.
template <class T>
bool CopyItemChanges(Containers::IValueVector<Core::IRefCountItem<T>*>& items,
    Containers::IVector<Core::IDirty>& flags, const Containers::IConstValueVector<Core::IRefCountItem<T>*>& otherItems,
    const Containers::IConstVector<Core::IDirty>& otherFlags)
{
    bool copied = false;
    const int count = items.GetCount() < otherItems.GetCount() ? items.GetCount() : otherItems.GetCount();
    for (int i = 0; i < count; ++i) {
        if (i < otherFlags.GetCount() && otherFlags.GetAt(i).IsDirty()) {
            items.SetAt(i, otherItems.GetAt(i));
            flags.GetAt(i).SetDirty();
            copied = true;
        }
    }
    return copied;
}

// Takes every flagged item of the pending set into the current set.
template <class T>
void ApplyItems(Containers::IValueVector<Core::IRefCountItem<T>*>& current,
    const Containers::IConstValueVector<Core::IRefCountItem<T>*>& pending,
    const Containers::IConstVector<Core::IDirty>& pendingFlags)
{
    const int count = current.GetCount() < pending.GetCount() ? current.GetCount() : pending.GetCount();
    for (int i = 0; i < count && i < pendingFlags.GetCount(); ++i)
        if (pendingFlags.GetAt(i).IsDirty())
            current.SetAt(i, pending.GetAt(i));
}

// Single source of the entry counts for values, flags and rates, which keeps their indices in
// step. An out-of-range kind lands in the default branch and yields the custom property count, so
// callers pass valid kinds.
int KindCount(const IFilter& filter, int kind)
{
    switch (kind) {
    case kFilterParams:
        return filter.GetInputParamInfos().GetCount();
    case kFilterStrings:
        return filter.GetInputStringInfos().GetCount();
    case kFilterCurves:
        return filter.GetInputCurveInfos().GetCount();
    case kFilterSurfaces:
        return filter.GetInputSurfaceInfos().GetCount();
    default:
        return filter.GetInputCustomPropertyInfos().GetCount();
    }
}

// One instance shared by every properties object, so it must stay empty. The object itself is not
// const, which is what makes the cast in the non-const GetChangeFlags legal.
const CFilterProperties::CFlags& EmptyFlags()
{
    static CFilterProperties::CFlags s_Flags;
    return s_Flags;
}

bool IsKind(int kind)
{
    return kind >= 0 && kind < kFilterPropertyKindsCount;
}

} // namespace

bool HasPropertyChanges(const IConstFilterProperties& properties)
{
    for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind)
        if (AnyFlagSet(properties.GetChangeFlags(kind)))
            return true;
    return false;
}

// An out-of-range kind answers false, because its flag vector is empty.
bool HasPropertyChangesOfKind(const IConstFilterProperties& properties, int kind)
{
    return AnyFlagSet(properties.GetChangeFlags(kind));
}

CFilterProperties::CFilterProperties() = default;

CFilterProperties::~CFilterProperties() = default;

const Containers::IConstVector<Core::IDirty>& CFilterProperties::GetChangeFlags(int kind) const
{
    return IsKind(kind) ? m_Flags[kind] : EmptyFlags();
}

Containers::IVector<Core::IDirty>& CFilterProperties::GetChangeFlags(int kind)
{
    // The shared empty collection has no entry to change.
    return IsKind(kind) ? m_Flags[kind] : const_cast<CFlags&>(EmptyFlags());
}

void CFilterProperties::ResizeToFilter(const IFilter& filter)
{
    // Read before SetCount, since only entries from the old count upward are zeroed. When the
    // count shrinks or stays, the loop does not run.
    const int oldParams = m_Params.GetCount();
    m_Params.SetCount(KindCount(filter, kFilterParams));
    for (int i = oldParams; i < m_Params.GetCount(); ++i)
        m_Params.SetAt(i, 0.0);
    m_Strings.SetCount(KindCount(filter, kFilterStrings));
    m_Curves.SetCount(KindCount(filter, kFilterCurves));
    m_Surfaces.SetCount(KindCount(filter, kFilterSurfaces));
    m_CustomProperties.SetCount(KindCount(filter, kFilterCustomProperties));
    for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind)
        SizeFlags(m_Flags[kind], KindCount(filter, kind));
}

void CFilterProperties::ResetToFilterDefaults(const IFilter& filter)
{
    ResizeToFilter(filter);
    const auto& params = filter.GetInputParamInfos();
    for (int i = 0; i < m_Params.GetCount(); ++i)
        m_Params.SetAt(i, params.GetAt(i).GetDefault());
    StoreDefaults(m_Strings, filter.GetInputStringInfos(), [](const auto& info) { return info.GetDefaultText(); });
    StoreDefaults(m_Curves, filter.GetInputCurveInfos(), [](const auto& info) { return &info.GetDefaultFunction(); });
    StoreDefaults(m_Surfaces, filter.GetInputSurfaceInfos(), [](const auto& info) { return &info.GetDefaultFunction(); });
    StoreDefaults(m_CustomProperties, filter.GetInputCustomPropertyInfos(),
        [](const auto& info) { return &info.GetDefaultValue(); });
    // With every flag set, a following CopyChanges from this set hands over all common entries.
    for (CFlags& flags : m_Flags)
        for (Core::CDirty& flag : flags.GetVector())
            flag.SetDirty();
}

bool CFilterProperties::CopyChanges(const IConstFilterProperties& other)
{
    bool copied = false;
    const auto& otherParams = other.GetParams();
    const auto& otherParamFlags = other.GetChangeFlags(kFilterParams);
    const int params = m_Params.GetCount() < otherParams.GetCount() ? m_Params.GetCount() : otherParams.GetCount();
    for (int i = 0; i < params && i < otherParamFlags.GetCount(); ++i) {
        if (otherParamFlags.GetAt(i).IsDirty()) {
            m_Params.SetAt(i, otherParams.GetAt(i));
            m_Flags[kFilterParams].GetAt(i).SetDirty();
            copied = true;
        }
    }
    // The compound assignment evaluates its right side even when copied is already true; a
    // short-circuiting || would skip the remaining kinds.
    copied |= CopyItemChanges(m_Strings, m_Flags[kFilterStrings], other.GetStrings(),
        other.GetChangeFlags(kFilterStrings));
    copied |= CopyItemChanges(m_Curves, m_Flags[kFilterCurves], other.GetCurves(), other.GetChangeFlags(kFilterCurves));
    copied |= CopyItemChanges(m_Surfaces, m_Flags[kFilterSurfaces], other.GetSurfaces(),
        other.GetChangeFlags(kFilterSurfaces));
    copied |= CopyItemChanges(m_CustomProperties, m_Flags[kFilterCustomProperties], other.GetCustomProperties(),
        other.GetChangeFlags(kFilterCustomProperties));
    return copied;
}

void CFilterProperties::ClearChangeFlags()
{
    for (CFlags& flags : m_Flags)
        for (Core::CDirty& flag : flags.GetVector())
            flag.ClearDirty();
}

void CFilterProperties::ReleaseRefCountItemVectors()
{
    m_Strings.ReleaseAll();
    m_Curves.ReleaseAll();
    m_Surfaces.ReleaseAll();
    m_CustomProperties.ReleaseAll();
}

// The two pointers address the object's own m_Sets, so a member-wise copy would still point into
// the source object.
CFilterPropertiesVariations::CFilterPropertiesVariations()
    : m_pCurrent(&m_Sets[0])
    , m_pPending(&m_Sets[1])
{
}

CFilterPropertiesVariations::~CFilterPropertiesVariations() = default;

const Containers::IConstVector<Containers::IConstValueVector<double>>& CFilterPropertiesVariations::GetVariations(
    int kind) const
{
    static const CRates s_Empty;
    return IsKind(kind) ? m_Rates[kind] : s_Empty;
}

// Sizes the rate vectors to the entry counts up front, then sets the collection to zero elements
// so that GetVariations reports no change until ComputeVariations opens one.
void CFilterPropertiesVariations::SizeRates(const IFilter& filter, int count)
{
    for (int kind = 0; kind < kFilterPropertyKindsCount; ++kind) {
        auto& vector = m_Rates[kind].GetVector();
        vector.SetSize(count, false);
        const int entries = KindCount(filter, kind);
        for (CDynamicParamsValues& rates : vector)
            rates.SetCount(entries);
        vector.SetSize(0, false);
    }
}

void CFilterPropertiesVariations::Setup(const IFilter& filter, int count)
{
    m_Sets[0].ResizeToFilter(filter);
    m_Sets[1].ResizeToFilter(filter);
    SizeRates(filter, count);
}

void CFilterPropertiesVariations::SetupFromFilter(const IFilter& filter, int count)
{
    m_Sets[0].ResetToFilterDefaults(filter);
    m_Sets[1].ResetToFilterDefaults(filter);
    // Both sets now hold equal defaults, so nothing is pending. The current set keeps its flags,
    // which mark every entry as newly set.
    m_pPending->ClearChangeFlags();
    SizeRates(filter, count);
}

CDynamicParamsValues& CFilterPropertiesVariations::OpenRates(int kind, int entries)
{
    auto& vector = m_Rates[kind].GetVector();
    // Sized by Setup; a missing Setup costs an allocation here instead of a fault.
    vector.SetSize(1, false);
    CDynamicParamsValues& rates = vector[0];
    if (rates.GetCount() != entries)
        rates.SetCount(entries);
    return rates;
}

// Works on the pending set's flags and may rewrite its params, so it has to see the final pending
// values of the block. With n of 0 the factor is 0 and so are the rates.
void CFilterPropertiesVariations::ComputeVariations(int n, const Containers::IConstValueVector<double>* pMaxSlopes)
{
    const double r = n != 0 ? 1.0 / n : 0.0;
    CDynamicParamsValues& pending = m_pPending->GetParamValues();
    const CDynamicParamsValues& current = m_pCurrent->GetParamValues();
    const auto& paramFlags = m_pPending->GetFlags(kFilterParams).GetVector();
    if (AnyFlagSet(m_pPending->GetFlags(kFilterParams))) {
        CDynamicParamsValues& e = OpenRates(kFilterParams, pending.GetCount());
        const int slopes = pMaxSlopes ? pMaxSlopes->GetCount() : 0;
        for (int i = 0; i < pending.GetCount(); ++i) {
            // Writes an explicit 0.0 because OpenRates does not clear the element, which may still
            // hold rates of an earlier block.
            if (i >= paramFlags.GetCount() || !paramFlags[i].IsDirty() || i >= current.GetCount()) {
                e.SetValue(i, 0.0);
                continue;
            }
            // From 1.0 to 5.0 over 4 samples the rate is 1.0. With a maximum slope of 0.5 it
            // becomes 0.5 and the pending value 3.0, which is what ApplyChanges then makes
            // current. The requested 5.0 is not kept here.
            double rate = (pending.GetValue(i) - current.GetValue(i)) * r;
            const double limit = i < slopes ? pMaxSlopes->GetAt(i) : 0.0;
            if (limit != 0.0 && (rate > limit || rate < -limit)) {
                const double magnitude = limit < 0.0 ? -limit : limit;
                rate = rate >= 0.0 ? magnitude : -magnitude;
                pending.SetValue(i, current.GetValue(i) + rate * n);
            }
            e.SetValue(i, rate);
        }
    } else {
        m_Rates[kFilterParams].GetVector().SetSize(0, false);
    }
    for (int kind = kFilterStrings; kind < kFilterPropertyKindsCount; ++kind) {
        const auto& flags = m_pPending->GetFlags(kind);
        if (!AnyFlagSet(flags)) {
            m_Rates[kind].GetVector().SetSize(0, false);
            continue;
        }
        CDynamicParamsValues& e = OpenRates(kind, flags.GetCount());
        // Items have no numeric difference, so a flagged one gets the share of the whole
        // transition that falls on one sample: 0.25 for a block of 4.
        for (int i = 0; i < flags.GetCount(); ++i)
            e.SetValue(i, flags.GetAt(i).IsDirty() ? r : 0.0);
    }
}

void CFilterPropertiesVariations::ApplyChanges(bool clearFlags)
{
    CFilterProperties& current = *m_pCurrent;
    CFilterProperties& pending = *m_pPending;
    CDynamicParamsValues& currentParams = current.GetParamValues();
    const CDynamicParamsValues& pendingParams = pending.GetParamValues();
    const auto& paramFlags = pending.GetFlags(kFilterParams).GetVector();
    int params = currentParams.GetCount() < pendingParams.GetCount() ? currentParams.GetCount() : pendingParams.GetCount();
    if (paramFlags.GetCount() < params)
        params = paramFlags.GetCount();
    for (int i = 0; i < params; ++i)
        if (paramFlags[i].IsDirty())
            currentParams.SetValue(i, pendingParams.GetValue(i));
    ApplyItems(current.GetStrings(), pending.GetStrings(), pending.GetChangeFlags(kFilterStrings));
    ApplyItems(current.GetCurves(), pending.GetCurves(), pending.GetChangeFlags(kFilterCurves));
    ApplyItems(current.GetSurfaces(), pending.GetSurfaces(), pending.GetChangeFlags(kFilterSurfaces));
    ApplyItems(current.GetCustomProperties(), pending.GetCustomProperties(),
        pending.GetChangeFlags(kFilterCustomProperties));
    // Exchanges pointers only, so a reference taken earlier from GetPendingSet now denotes the
    // current set and must be fetched again.
    std::swap(m_pCurrent, m_pPending);
    if (clearFlags)
        m_pCurrent->ClearChangeFlags();
    // These are the former current set's flags, such as those left by SetupFromFilter or by an
    // earlier call without clearFlags. Left set, they would count as changes of the next block.
    m_pPending->ClearChangeFlags();
    for (CRates& rates : m_Rates)
        rates.GetVector().SetSize(0, false);
}

// Flags, params and rates stay as they are, so an item entry that is still flagged would pass on
// null at the next ApplyChanges.
void CFilterPropertiesVariations::ResetBoth()
{
    m_Sets[0].ReleaseRefCountItemVectors();
    m_Sets[1].ReleaseRefCountItemVectors();
}

} // namespace Vantry::Audio::DSP

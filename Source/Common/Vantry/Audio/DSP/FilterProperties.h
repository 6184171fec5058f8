#pragma once

#include "Vantry/Audio/DSP/CDynamicParamsValues.h"
#include "Vantry/Containers/IVector.h"
#include "Vantry/Containers/ValueVector.h"
#include "Vantry/Core/CDirty.h"
#include "Vantry/Core/IRefCountItem.h"
#include "Vantry/Core/RefCountItemPtr.h"
#include "Vantry/CoreUtilities/TDynamicCollection.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"
#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Math/IFunction.h"

namespace Vantry::Audio::DSP {

class IFilter;

// Kinds of a filter's input objects, in the order used as index by every per-kind operation.
enum EFilterPropertyKind
{
    kFilterParams = 0,
    kFilterStrings = 1,
    kFilterCurves = 2,
    kFilterSurfaces = 3,
    kFilterCustomProperties = 4,
    kFilterPropertyKindsCount = 5
};

using IStringItem = Core::IRefCountItem<const char*>;
using ICurveItem = Core::IRefCountItem<const Math::IFunction&>;
using ISurfaceItem = Core::IRefCountItem<const Math::IBinaryFunction&>;
using ICustomPropertyItem = Core::IRefCountItem<const DataModel::Objects::IDynamicPropertyValue&>;

// One value per input object of a filter, each with a change flag. Items of the strings,
// curves, surfaces and custom properties are counted references (null when none).
class IConstFilterProperties
{
public:
    virtual const Containers::IConstValueVector<double>& GetParams() const = 0;
    virtual const Containers::IConstValueVector<IStringItem*>& GetStrings() const = 0;
    virtual const Containers::IConstValueVector<ICurveItem*>& GetCurves() const = 0;
    virtual const Containers::IConstValueVector<ISurfaceItem*>& GetSurfaces() const = 0;
    virtual const Containers::IConstValueVector<ICustomPropertyItem*>& GetCustomProperties() const = 0;
    // An empty vector for a kind outside 0..4.
    virtual const Containers::IConstVector<Core::IDirty>& GetChangeFlags(int kind) const = 0;
    virtual ~IConstFilterProperties() = default;
};

class IFilterProperties : public virtual IConstFilterProperties
{
public:
    ~IFilterProperties() override = default;
    using IConstFilterProperties::GetChangeFlags;
    using IConstFilterProperties::GetCurves;
    using IConstFilterProperties::GetCustomProperties;
    using IConstFilterProperties::GetParams;
    using IConstFilterProperties::GetStrings;
    using IConstFilterProperties::GetSurfaces;
    virtual Containers::IValueVector<double>& GetParams() = 0;
    // Storing an item references it before the replaced one is released.
    virtual Containers::IValueVector<IStringItem*>& GetStrings() = 0;
    virtual Containers::IValueVector<ICurveItem*>& GetCurves() = 0;
    virtual Containers::IValueVector<ISurfaceItem*>& GetSurfaces() = 0;
    virtual Containers::IValueVector<ICustomPropertyItem*>& GetCustomProperties() = 0;
    virtual Containers::IVector<Core::IDirty>& GetChangeFlags(int kind) = 0;
};

// True when any change flag of any kind is set.
bool HasPropertyChanges(const IConstFilterProperties& properties);
bool HasPropertyChangesOfKind(const IConstFilterProperties& properties, int kind);

// The values of every input object of one filter with their change flags.
class CFilterProperties : public virtual IFilterProperties
{
public:
    using CFlags = CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty, Containers::IVector<Core::IDirty>>;
    template <class T>
    using TItems = Containers::ValueVector<Core::IRefCountItem<T>*, Core::RefCountItemPtr<T>>;

    CFilterProperties();
    CFilterProperties(const CFilterProperties&) = delete;
    CFilterProperties& operator=(const CFilterProperties&) = delete;
    ~CFilterProperties() override;

    const Containers::IConstValueVector<double>& GetParams() const override { return m_Params; }
    const Containers::IConstValueVector<IStringItem*>& GetStrings() const override { return m_Strings; }
    const Containers::IConstValueVector<ICurveItem*>& GetCurves() const override { return m_Curves; }
    const Containers::IConstValueVector<ISurfaceItem*>& GetSurfaces() const override { return m_Surfaces; }
    const Containers::IConstValueVector<ICustomPropertyItem*>& GetCustomProperties() const override
    {
        return m_CustomProperties;
    }
    const Containers::IConstVector<Core::IDirty>& GetChangeFlags(int kind) const override;

    Containers::IValueVector<double>& GetParams() override { return m_Params; }
    Containers::IValueVector<IStringItem*>& GetStrings() override { return m_Strings; }
    Containers::IValueVector<ICurveItem*>& GetCurves() override { return m_Curves; }
    Containers::IValueVector<ISurfaceItem*>& GetSurfaces() override { return m_Surfaces; }
    Containers::IValueVector<ICustomPropertyItem*>& GetCustomProperties() override { return m_CustomProperties; }
    Containers::IVector<Core::IDirty>& GetChangeFlags(int kind) override;

    // Sizes every kind to the filter's input descriptions; kept entries survive, new params
    // are 0.0, new items null, new flags clear.
    void ResizeToFilter(const IFilter& filter);
    // ResizeToFilter, then every entry takes the default of its description (a new item for
    // the item kinds) and is flagged.
    void ResetToFilterDefaults(const IFilter& filter);
    // Copies every entry the other set flags (common indices only) and flags it here; true
    // when anything was copied. The other set's flags stay.
    bool CopyChanges(const IConstFilterProperties& other);
    void ClearChangeFlags();
    // Releases every item and leaves the entries null; counts and params stay.
    void ReleaseRefCountItemVectors();

    CDynamicParamsValues& GetParamValues() { return m_Params; }
    CFlags& GetFlags(int kind) { return m_Flags[kind]; }

private:
    CDynamicParamsValues m_Params;
    TItems<const char*> m_Strings;
    TItems<const Math::IFunction&> m_Curves;
    TItems<const Math::IBinaryFunction&> m_Surfaces;
    TItems<const DataModel::Objects::IDynamicPropertyValue&> m_CustomProperties;
    CFlags m_Flags[kFilterPropertyKindsCount];
};

// The changes of one processing block: the set in effect when the block starts (current),
// the set at its end (pending, flagged where changed) and per kind the per-sample rates.
class IConstFilterPropertiesVariations
{
public:
    virtual const IConstFilterProperties& GetCurrent() const = 0;
    virtual const IConstFilterProperties& GetPending() const = 0;
    // 0 elements when the block changes nothing of the kind, else 1 holding a rate per entry.
    virtual const Containers::IConstVector<Containers::IConstValueVector<double>>& GetVariations(int kind) const = 0;
    virtual ~IConstFilterPropertiesVariations() = default;
};

class CFilterPropertiesVariations : public virtual IConstFilterPropertiesVariations
{
public:
    using CRates = CoreUtilities::TDynamicCollection<CDynamicParamsValues, Containers::IConstValueVector<double>>;

    CFilterPropertiesVariations();
    CFilterPropertiesVariations(const CFilterPropertiesVariations&) = delete;
    CFilterPropertiesVariations& operator=(const CFilterPropertiesVariations&) = delete;
    ~CFilterPropertiesVariations() override;

    const IConstFilterProperties& GetCurrent() const override { return *m_pCurrent; }
    const IConstFilterProperties& GetPending() const override { return *m_pPending; }
    const Containers::IConstVector<Containers::IConstValueVector<double>>& GetVariations(int kind) const override;

    CFilterProperties& GetCurrentSet() { return *m_pCurrent; }
    CFilterProperties& GetPendingSet() { return *m_pPending; }

    // Sizes both sets to the filter and reserves count rate vectors per kind, all empty.
    void Setup(const IFilter& filter, int count);
    // Both sets hold the filter's defaults: the current one flagged, the pending one not.
    void SetupFromFilter(const IFilter& filter, int count);
    // Rates that take the flagged entries from current to pending over n samples; a param rate
    // beyond its non-zero maximum slope is limited and its pending value rewritten to what the
    // limited rate reaches.
    void ComputeVariations(int n, const Containers::IConstValueVector<double>* pMaxSlopes = nullptr);
    // The flagged entries go into the current set, the sets are exchanged, the new pending
    // set's flags are cleared (the new current set's too when clearFlags) and the rates emptied.
    void ApplyChanges(bool clearFlags);
    // Releases the items of both sets.
    void ResetBoth();

private:
    void SizeRates(const IFilter& filter, int count);
    // Sets the kind's rates to one element and answers it.
    CDynamicParamsValues& OpenRates(int kind, int entries);

    CFilterProperties m_Sets[2];
    CFilterProperties* m_pCurrent;
    CFilterProperties* m_pPending;
    CRates m_Rates[kFilterPropertyKindsCount];
};

} // namespace Vantry::Audio::DSP

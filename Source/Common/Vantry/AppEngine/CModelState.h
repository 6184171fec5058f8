#pragma once

#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/DataModel/Objects/ICustomPropertyInit.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"
#include "Vantry/Math/IBinaryFunction.h"
#include "Vantry/Math/IFunction.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TSerializableNamedTypedPointer.h"
#include "Vantry/Serialization/TSerializableNamedValue.h"

#include <list>

namespace Vantry::Runtime {
class IConstDynamicObjectsDictionary;
}

namespace Vantry::AppEngine {

// A stored curve, surface or property value: an entry whose name was read is kept even when
// its value could not be made (a class the registry does not know); it then holds null.
template <class I>
class TModelStateObjectEntry : public Serialization::TSerializableNamedTypedPointer<I>
{
public:
    using Base = Serialization::TSerializableNamedTypedPointer<I>;
    using Base::Base;

    bool DeSerialize(Serialization::IReadDataStream& stream) override
    {
        char* pName = nullptr;
        const bool named = stream.ReadString("name", pName);
        delete[] pName;
        return Base::DeSerialize(stream) || named;
    }
};

// The saved state of a skin model: the values of the persistent objects of a registry of
// named model objects (params, curves, surfaces, strings, custom properties), the counts of
// its collections, the nested states of its object groups and of the metadata items of its
// objects. Taken with Capture, stored with Serialize (version 5), read with DeSerialize and
// applied with Restore; the process-wide persistency policy decides per object and context.
// Stored custom-property values are bound to their property through initialisers made by
// the post-create callback factory (not owned, may be null). Used by one thread.
class CModelState : public virtual Serialization::ISerializable
{
public:
    using ParamEntry = Serialization::TSerializableNamedValue<double>;
    using CurveEntry = TModelStateObjectEntry<Math::IFunction>;
    using SurfaceEntry = TModelStateObjectEntry<Math::IBinaryFunction>;
    using StringEntry = Serialization::TSerializableNamedValue<char*>;
    using CountEntry = Serialization::TSerializableNamedValue<int>;
    using PropertyEntry = TModelStateObjectEntry<DataModel::Objects::IDynamicPropertyValue>;
    using StateEntry = Serialization::TSerializableNamedValue<CModelState>;

    using ParamList = std::list<ParamEntry>;
    using CurveList = std::list<CurveEntry>;
    using SurfaceList = std::list<SurfaceEntry>;
    using StringList = std::list<StringEntry>;
    using CountList = std::list<CountEntry>;
    using PropertyList = std::list<PropertyEntry>;
    using StateList = std::list<StateEntry>;

    static constexpr int32_t kVersion = 5;

    explicit CModelState(DataModel::Objects::ICustomPropertyInitFactory* pFactory = nullptr);
    // Named values by value, nested states deeply; curve, surface and property entries
    // share their values and initialisers with the original.
    CModelState(const CModelState& other);
    CModelState& operator=(const CModelState& other);
    ~CModelState() override;

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // True when every list read; otherwise the stream's incremental flag. A missing
    // "version" reads as 0; lists newer than the stored version are left as they are.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    // Fills the state from the registry; the context (may be null) is copied for the policy.
    void Capture(const Runtime::IConstDynamicObjectsDictionary& registry,
        const Containers::IConstNamedAttributes* pContext, bool incremental);
    // Applies the state to the registry; names it does not know are skipped. A property whose
    // stored value could not be read or made goes to its default value.
    void Restore(const Runtime::IConstDynamicObjectsDictionary& registry);
    // Empties every list, clears the attributes and both flags.
    void Reset();
    // Replaces the attributes by a copy of the context (null clears them); the policy asks them.
    void SetContext(const Containers::IConstNamedAttributes* pContext);

    // Returns the previous factory; property entries get fresh initialisers from the new one.
    DataModel::Objects::ICustomPropertyInitFactory* SetPostCreateCallBackFactory(
        DataModel::Objects::ICustomPropertyInitFactory* pFactory);
    DataModel::Objects::ICustomPropertyInitFactory* GetPostCreateCallBackFactory() const { return m_pFactory; }
    // Fresh initialisers for every property entry; the next Restore binds every value again.
    void RebindProperties();

    const ParamList& GetParams() const { return m_Params; }
    const CurveList& GetCurves() const { return m_Curves; }
    const SurfaceList& GetSurfaces() const { return m_Surfaces; }
    const StringList& GetStrings() const { return m_Strings; }
    const PropertyList& GetProperties() const { return m_Properties; }
    const CountList& GetCollectionCounts() const { return m_CollectionCounts; }
    const StateList& GetGroups() const { return m_Groups; }
    const StateList& GetMeta() const { return m_Meta; }
    CountList& GetCollectionCounts() { return m_CollectionCounts; }
    StateList& GetMeta() { return m_Meta; }
    const Containers::CNamedAttributes& GetAttributes() const { return m_Attributes; }
    bool IsBound() const { return m_bBound; }
    bool IsIncremental() const { return m_bIncremental; }

private:
    void SortLists();
    void ResetUnnamedObjects(const Runtime::IConstDynamicObjectsDictionary& registry) const;
    void InstallFreshInitializers(bool onlyWhenDifferent);

    ParamList m_Params;
    CurveList m_Curves;
    SurfaceList m_Surfaces;
    StringList m_Strings;
    PropertyList m_Properties;
    CountList m_CollectionCounts;
    StateList m_Groups;
    StateList m_Meta;
    DataModel::Objects::ICustomPropertyInitFactory* m_pFactory;
    bool m_bBound = false;
    Containers::CNamedAttributes m_Attributes;
    bool m_bIncremental = false;
};

} // namespace Vantry::AppEngine

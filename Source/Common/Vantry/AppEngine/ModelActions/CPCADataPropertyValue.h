#pragma once

#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"
#include "Vantry/Math/PCAModel.h"
#include "Vantry/Math/PCAProjection.h"
#include "Vantry/Runtime/TTypeInfo.h"

#include <cstdint>

namespace Vantry::AppEngine::ModelActions {

inline constexpr Runtime::STypeIdentity kTypeCPCADataPropertyValue{"CPCADataPropertyValue",
                                                                   "{8A0BC79F-ADAB-4435-9537-FBEF9CBB138C}"};

// The value of a custom property that holds a principal-component analysis: the samples (one
// row per sample, one column per variable), their analysis and the projection of the samples
// onto the plane of the two main components, rebuilt whenever the value is copied or read.
//
// Stored as "variables_count" and "values_count" (64-bit integers) and "binary_data", the
// sample matrix column by column as little-endian 64-bit floats. A stored state whose counts
// are negative, hold more than kMaxStoredValues values or more than kMaxVariables variables,
// do not match the block's length, or hold a value that is not storable (IsStorableValue) is
// refused and leaves the value empty; so is one whose analysis runs out of memory.
class CPCADataPropertyValue : public virtual DataModel::Objects::IDynamicPropertyValue
{
public:
    static constexpr int64_t kMaxStoredValues = 4194304;
    // The analysis squares the variables (a v x v scatter matrix and its eigenvectors, the
    // samples multiplied by both): 256 variables over kMaxStoredValues values take well under a
    // second.
    static constexpr int64_t kMaxVariables = 256;
    // The largest magnitude of a sample: the triangulation of the projected samples raises
    // their differences to the fourth power, which stays far from overflowing below it.
    static constexpr double kMaxMagnitude = 1e60;

    // Finite and of a magnitude up to kMaxMagnitude.
    static bool IsStorableValue(double value);

    CPCADataPropertyValue();
    CPCADataPropertyValue(const CPCADataPropertyValue& other);
    CPCADataPropertyValue& operator=(const CPCADataPropertyValue& other);
    ~CPCADataPropertyValue() override = default;

    // Answers only its class id.
    void* QueryInterface(const char* pInterfaceId) override;
    const void* QueryConstInterface(const char* pInterfaceId) const override;
    DataModel::Objects::IDynamicPropertyValue* Clone() const override;
    // Same counts and every sample value equal.
    bool Equals(const DataModel::Objects::IDynamicPropertyValue& other) const override;
    const char* GetTypeId() const override;
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    Math::PCAModel& GetModel() { return m_Model; }
    const Math::PCAModel& GetModel() const { return m_Model; }
    const Math::PCAProjection& GetProjection() const { return m_Projection; }
    // Analyses the model and places its samples on the plane again.
    void Rebuild();

private:
    // The stored state into the model; false when it is refused. Absent counts are the value's own.
    bool ReadModel(Serialization::IReadDataStream& stream, Math::PCAModel& model) const;

    Math::PCAModel m_Model{0};
    Math::PCAProjection m_Projection{&m_Model};
};

} // namespace Vantry::AppEngine::ModelActions

VANTRY_DECLARE_TYPE_IDENTITY(Vantry::AppEngine::ModelActions::kTypeCPCADataPropertyValue,
                             Vantry::AppEngine::ModelActions::CPCADataPropertyValue);

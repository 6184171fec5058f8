/*
 * Keeps a matrix of samples, one row per value and one column per variable, with a projection
 * computed from it, as a dynamic property value. The stored form is the two counts and the raw
 * samples; analysis and projection are recomputed after reading. The projection is constructed
 * over the address of the model, so copying and assigning build it again. DeSerialize lets
 * ReadModel fill a separate model, takes that over, or an empty one on refusal, and then calls
 * Rebuild.
 */
#include "Vantry/AppEngine/ModelActions/CPCADataPropertyValue.h"

#include "Vantry/Runtime/TStaticFactory.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

VANTRY_REGISTER_STATIC_FACTORY(Vantry::AppEngine::ModelActions::CPCADataPropertyValue,
                               Vantry::DataModel::Objects::IDynamicPropertyValue);

namespace Vantry::AppEngine::ModelActions {

namespace {

bool IsClassId(const char* pInterfaceId)
{
    return pInterfaceId != nullptr && std::strcmp(pInterfaceId, kTypeCPCADataPropertyValue.pId) == 0;
}

void EncodeLittleEndian(double value, unsigned char* pBytes)
{
    // Shifting the bit pattern puts the lowest byte first whatever the byte order of the host: 1.0
    // is 0x3FF0000000000000 and becomes six zero bytes, then F0, 3F.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        pBytes[i] = static_cast<unsigned char>(bits >> (8 * i));
}

double DecodeLittleEndian(const unsigned char* pBytes)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(pBytes[i]) << (8 * i);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

CPCADataPropertyValue::CPCADataPropertyValue() = default;

CPCADataPropertyValue::CPCADataPropertyValue(const CPCADataPropertyValue& other) : m_Model(other.m_Model)
{
    m_Projection.Build();
}

CPCADataPropertyValue& CPCADataPropertyValue::operator=(const CPCADataPropertyValue& other)
{
    if (this != &other)
    {
        m_Model = other.m_Model;
        // Replaced after the model and tied to this object's own m_Model; a projection copied from
        // other could still refer to the model of other.
        m_Projection = Math::PCAProjection(&m_Model);
        m_Projection.Build();
    }
    return *this;
}

void* CPCADataPropertyValue::QueryInterface(const char* pInterfaceId)
{
    // The void pointer is made from a CPCADataPropertyValue pointer, so a caller must cast it back
    // to exactly this class, as Equals does.
    return IsClassId(pInterfaceId) ? this : nullptr;
}

const void* CPCADataPropertyValue::QueryConstInterface(const char* pInterfaceId) const
{
    return IsClassId(pInterfaceId) ? this : nullptr;
}

DataModel::Objects::IDynamicPropertyValue* CPCADataPropertyValue::Clone() const
{
    return new CPCADataPropertyValue(*this);
}

bool CPCADataPropertyValue::Equals(const DataModel::Objects::IDynamicPropertyValue& other) const
{
    const auto* pOther =
        static_cast<const CPCADataPropertyValue*>(other.QueryConstInterface(kTypeCPCADataPropertyValue.pId));
    if (!pOther)
        return false;
    const Eigen::MatrixXd& mine = m_Model.GetSamples();
    const Eigen::MatrixXd& theirs = pOther->m_Model.GetSamples();
    if (m_Model.GetVariablesCount() != pOther->m_Model.GetVariablesCount() || mine.rows() != theirs.rows() ||
        mine.cols() != theirs.cols())
        return false;
    // Exact comparison without tolerance; a NaN on either side makes the values unequal.
    for (Eigen::Index i = 0; i < mine.size(); ++i)
        if (!(mine.data()[i] == theirs.data()[i]))
            return false;
    return true;
}

const char* CPCADataPropertyValue::GetTypeId() const
{
    return kTypeCPCADataPropertyValue.pId;
}

bool CPCADataPropertyValue::Serialize(Serialization::IWriteDataStream& stream) const
{
    const Eigen::MatrixXd& samples = m_Model.GetSamples();
    const int64_t variables = m_Model.GetVariablesCount();
    // A matrix whose columns do not match the variable count is written as zero values with an
    // empty block. With 3 variables and 2 values the block has 48 bytes, the first 16 holding both
    // values of variable 0.
    const int64_t values = samples.cols() == variables ? samples.rows() : 0;
    std::vector<unsigned char> block(static_cast<size_t>(values * variables) * 8);
    // Eigen stores column by column, the order of the block.
    for (size_t i = 0; i < block.size() / 8; ++i)
        EncodeLittleEndian(samples.data()[i], &block[i * 8]);
    stream.WriteInt64("variables_count", variables);
    stream.WriteInt64("values_count", values);
    stream.WriteData("binary_data", block.data(), block.size());
    return true;
}

bool CPCADataPropertyValue::IsStorableValue(double value)
{
    // NaN fails the comparison.
    return std::fabs(value) <= kMaxMagnitude;
}

bool CPCADataPropertyValue::DeSerialize(Serialization::IReadDataStream& stream)
{
    bool read = false;
    try
    {
        Math::PCAModel model(0);
        // Must run before m_Model is replaced, because ReadModel takes its starting counts from
        // there.
        read = ReadModel(stream, model);
        // A refused state leaves nothing of the previous value behind.
        m_Model = read ? std::move(model) : Math::PCAModel(0);
        Rebuild();
    }
    catch (const std::bad_alloc&)
    {
        // The allocation may also fail in Rebuild, after read became true, so the result is reset
        // here along with the model.
        read = false;
        m_Model = Math::PCAModel(0);
        m_Projection = Math::PCAProjection(&m_Model);
    }
    return read;
}

bool CPCADataPropertyValue::ReadModel(Serialization::IReadDataStream& stream, Math::PCAModel& model) const
{
    int64_t variables = m_Model.GetVariablesCount();
    int64_t values = m_Model.GetSamples().rows();
    stream.ReadInt64("variables_count", variables);
    stream.ReadInt64("values_count", values);
    // The single limits are tested first, so the product is formed only from counts that are not
    // negative and within their own bounds.
    if (variables < 0 || values < 0 || variables > kMaxVariables || values > kMaxStoredValues ||
        variables * values > kMaxStoredValues)
        return false;
    model = Math::PCAModel(static_cast<int32_t>(variables));
    if (variables == 0 || values == 0)
        return true;
    unsigned char* pData = nullptr;
    size_t size = 0;
    if (!stream.ReadData("binary_data", pData, size))
        return false;
    // Owns the array from here on, so that the early returns below release it too.
    const std::unique_ptr<unsigned char[]> data(pData);
    if (size != static_cast<size_t>(variables * values) * 8)
        return false;
    // Eigen stores column by column, the order of the block.
    Eigen::MatrixXd samples(values, variables);
    for (Eigen::Index i = 0; i < samples.size(); ++i)
    {
        const double value = DecodeLittleEndian(data.get() + i * 8);
        if (!IsStorableValue(value))
            return false;
        samples.data()[i] = value;
    }
    return model.SetSamples(std::move(samples));
}

void CPCADataPropertyValue::Rebuild()
{
    // Analyze comes first, so the projection is built over a model already analysed for the new
    // samples.
    m_Model.Analyze();
    m_Projection = Math::PCAProjection(&m_Model);
    m_Projection.Build();
}

} // namespace Vantry::AppEngine::ModelActions

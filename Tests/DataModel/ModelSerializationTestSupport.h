#pragma once

#include "Support/ModelMetadataTestSupport.h"

#include "Vantry/DataModel/Objects/CCaptureCustomProperty.h"
#include "Vantry/DataModel/Objects/ICustomPropertyInit.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValue.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <string>
#include <vector>

namespace VantryTest {

inline constexpr Vantry::Runtime::STypeIdentity kTypeCTestPairValue{"CTestPairValue",
                                                                    "{5E0C8A31-7A52-4C0B-9C7E-2F1D0B6A4E93}"};

// A property value of two integers "a" and "b"; an incremental read changes only those present.
class CTestPairValue : public virtual Vantry::DataModel::Objects::IDynamicPropertyValue
{
public:
    CTestPairValue() = default;
    CTestPairValue(int a, int b) : m_a(a), m_b(b) {}
    // The bases are default-constructed, so a copy takes over nothing but the two integers.
    CTestPairValue(const CTestPairValue& other) : IDynamicObject(), ITypeSerializable(), IDynamicPropertyValue(),
        m_a(other.m_a), m_b(other.m_b)
    {
    }
    CTestPairValue& operator=(const CTestPairValue&) = delete;
    ~CTestPairValue() override = default;

    void* QueryInterface(const char*) override { return nullptr; }
    const void* QueryConstInterface(const char*) const override { return nullptr; }
    IDynamicPropertyValue* Clone() const override { return new CTestPairValue(*this); }
    bool Equals(const IDynamicPropertyValue& other) const override
    {
        // A value of another class gives null here and so compares unequal instead of failing.
        const auto* pOther = dynamic_cast<const CTestPairValue*>(&other);
        return pOther != nullptr && pOther->m_a == m_a && pOther->m_b == m_b;
    }
    const char* GetTypeId() const override { return kTypeCTestPairValue.pId; }
    bool Serialize(Vantry::Serialization::IWriteDataStream& stream) const override
    {
        // The first result is held back so that "b" is still written when writing "a" fails.
        const bool a = stream.WriteInt32("a", m_a);
        return stream.WriteInt32("b", m_b) && a;
    }
    bool DeSerialize(Vantry::Serialization::IReadDataStream& stream) override
    {
        // Both reads run before the results are combined. With (1, 2) and a stream holding just a
        // = 7, the value becomes (7, 2); the call returns true for an incremental stream and false
        // for a complete one.
        const bool a = stream.ReadInt32("a", m_a);
        const bool b = stream.ReadInt32("b", m_b);
        return (a && b) || stream.IsIncremental();
    }

    int A() const { return m_a; }
    int B() const { return m_b; }

private:
    int32_t m_a = 0;
    int32_t m_b = 0;
};

inline const CTestPairValue* AsPair(const Vantry::DataModel::Objects::IDynamicPropertyValue& value)
{
    return dynamic_cast<const CTestPairValue*>(&value);
}

// Records what the initialisers it made were connected to and run with.
struct SInitLog
{
    int created = 0;
    int connected = 0;
    // Plain addresses that the log does not own; count or compare them, as the values may be gone
    // by the time a test looks.
    std::vector<const Vantry::DataModel::Objects::IDynamicPropertyValue*> executed;
};

class CTestPropertyInit : public virtual Vantry::DataModel::Objects::ICustomPropertyInit
{
public:
    explicit CTestPropertyInit(SInitLog& log) : m_log(log) {}
    void Execute(Vantry::DataModel::Objects::IDynamicPropertyValue* pValue) override { m_log.executed.push_back(pValue); }
    void Connect(const Vantry::DataModel::Objects::IConstCustomPropertyInfo&) override { ++m_log.connected; }

private:
    SInitLog& m_log;
};

class CTestPropertyInitFactory : public virtual Vantry::DataModel::Objects::ICustomPropertyInitFactory
{
public:
    explicit CTestPropertyInitFactory(SInitLog& log) : m_log(log) {}
    Vantry::DataModel::Objects::ICustomPropertyInit* Create() override
    {
        ++m_log.created;
        return new CTestPropertyInit(m_log);
    }

private:
    SInitLog& m_log;
};

// A model object of the class Base that sets a flag when it is deleted.
template <class Base>
class TTracked : public Base
{
public:
    explicit TTracked(bool& deleted) : m_deleted(deleted) {}
    // The flag is a reference, so it must outlive the object; it is set before the destructor of
    // Base runs.
    ~TTracked() override { m_deleted = true; }

private:
    bool& m_deleted;
};

// Gives a description a test metadata set (owned by the description) and returns it.
template <class Info>
CTestModelMetadata& AttachTestMetadata(Info& info)
{
    auto* pMetadata = new CTestModelMetadata();
    info.AttachMetadata(pMetadata, true);
    // The reference stays usable while the description still holds this set.
    return *pMetadata;
}

} // namespace VantryTest

VANTRY_DECLARE_TYPE_IDENTITY(VantryTest::kTypeCTestPairValue, VantryTest::CTestPairValue);

#pragma once

#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/Serialization/ISerializable.h"

#include <memory>
#include <unordered_map>

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::AppEngine {

// The element definitions of a parse (DEFINE): a defined name stands for its "base_type"
// element with default attributes. Stored as "itemsCount" and "item" + index, each with
// "name" and "value" (the attribute set).
class CDefineParser : public virtual Serialization::ISerializable
{
public:
    // The log (not owned) may be null: nothing is reported then.
    explicit CDefineParser(Core::IMessageLog* pLog);
    CDefineParser(const CDefineParser&) = delete;
    CDefineParser& operator=(const CDefineParser&) = delete;

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    ~CDefineParser() override;
    // Adds or replaces the definition; a replacement is reported as a warning.
    virtual void Define(const char* name, const Containers::IConstNamedAttributes& attributes);
    // Adds the stored definitions; a name already defined keeps its definition.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;
    // Stores the definition unless "base_type" is missing or names the element itself
    // (both reported as errors).
    virtual bool AddDefinition(const char* name, const Containers::IConstNamedAttributes& attributes);

    // Fills the element's missing attributes from the definition of the name and answers its
    // base type (owned by the definition), or null when the name is not defined.
    const char* ApplyDefinition(const char* name, Containers::INamedAttributes& attributes) const;
    const char* GetBaseType(const char* name) const;
    // Silent when the name is not defined.
    void Undefine(const char* name);
    void Clear();
    int GetCount() const { return static_cast<int>(m_definitions.size()); }
    // The definition's attributes ("base_type" included), or null.
    const Containers::CNamedAttributes* GetDefinition(const char* name) const;

private:
    using Map = std::unordered_map<Core::CCharString, std::unique_ptr<Containers::CNamedAttributes>,
                                   CoreUtilities::CCharStringHash, CoreUtilities::CCharStringEquals>;

    void LogMessage(int type, const char* name, const char* text) const;

    Core::IMessageLog* m_pLog;
    Map m_definitions;
};

} // namespace Vantry::AppEngine

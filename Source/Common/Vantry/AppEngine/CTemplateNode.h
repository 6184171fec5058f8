#pragma once

#include "Vantry/AppEngine/IParsedTemplate.h"
#include "Vantry/Containers/CNamedAttributes.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Serialization/ISerializable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vantry::AppEngine {

class CParsedTemplateNodeInstance;
class CParsedTemplateRootNodeInstance;
class IParserElementHandler;

// One recorded element: its tag, a copy of its attributes as recorded and its children in
// document order. An inner-content node marks where an instantiating element's children go.
// Stored as "name", "contentNode", "attributes" (an attribute set), "childrenCount" and
// "child" + index.
class CTemplateNode : public virtual Serialization::ISerializable
{
public:
    CTemplateNode() = default;
    CTemplateNode(const char* name, const Containers::IConstNamedAttributes& attributes, bool contentNode);
    CTemplateNode(const CTemplateNode&) = delete;
    CTemplateNode& operator=(const CTemplateNode&) = delete;

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Destroys the subtree without recursion.
    ~CTemplateNode() override;
    // Starts the replay of the node with the parameters: an inner-content node gives a
    // content instance and emits nothing; an ordinary node is replayed at once and gives
    // its instance only when the replay stopped at an inner-content position inside it
    // (null when it was replayed whole).
    virtual CParsedTemplateNodeInstance* CreateInstance(const Containers::IConstNamedAttributes& parameters,
                                                        IParserElementHandler* pHandler) const;
    // Children read are appended; a child that cannot be read is dropped and makes the
    // result false.
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    const char* GetName() const { return m_name.GetString(); }
    const Containers::CNamedAttributes& GetAttributes() const { return m_attributes; }
    bool IsContentNode() const { return m_contentNode; }
    int GetChildrenCount() const { return static_cast<int>(m_children.size()); }
    const CTemplateNode* GetChild(int index) const { return m_children[static_cast<size_t>(index)].get(); }
    // Takes the child (not null) over and appends it.
    void AppendChild(std::unique_ptr<CTemplateNode> child);

protected:
    Core::CCharString m_name;
    Containers::CNamedAttributes m_attributes;
    std::vector<std::unique_ptr<CTemplateNode>> m_children;
    bool m_contentNode = false;
};

// One recorded definition: the name is the template's id, the attributes are its
// parameters with their default values (the defining element's attributes without "id"),
// the children are the body. Counts its live root instances (not stored).
class CTemplateRootNode : public CTemplateNode, public virtual IParsedTemplate
{
public:
    CTemplateRootNode() = default;
    CTemplateRootNode(const char* id, const Containers::IConstNamedAttributes& attributes);
    ~CTemplateRootNode() override;

    IParsedTemplateInstance* InstantiateTemplate(const Containers::IConstNamedAttributes& attributes,
                                                 IParserElementHandler* pHandler) override;
    int GetInstancesCount() const override;

private:
    friend class CParsedTemplateRootNodeInstance;

    std::uint32_t m_nInstancesCount = 0;
};

} // namespace Vantry::AppEngine

/*
 * Builds, stores and replays the tree of elements that a template is made of. A node owns its
 * children, and the root node stands for a whole definition, keeping the id as its name and the
 * remaining attributes as parameters. CreateInstance turns a node into output through a handler,
 * while InstantiateTemplate hands the work to a root instance that refers back to this tree.
 * Serialize and DeSerialize share their item names, so a change to one needs the same change in
 * the other.
 */
#include "Vantry/AppEngine/CTemplateNode.h"

#include "Vantry/AppEngine/CParsedTemplateNodeInstance.h"
#include "Vantry/Serialization/CNamedAttributesDeSerializer.h"
#include "Vantry/Serialization/CNamedAttributesSerializer.h"
#include "Vantry/Serialization/ContainerStoredForm.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <utility>
#include <vector>

namespace Vantry::AppEngine {

namespace {

constexpr char kChildPrefix[] = "child";

} // namespace

CTemplateNode::CTemplateNode(const char* name, const Containers::IConstNamedAttributes& attributes, bool contentNode)
    : m_name(name), m_attributes(attributes), m_contentNode(contentNode)
{
}

CTemplateNode::~CTemplateNode()
{
    // The subtree is taken apart level by level, so its depth costs no stack.
    std::vector<std::unique_ptr<CTemplateNode>> pending = std::move(m_children);
    while (!pending.empty())
    {
        std::unique_ptr<CTemplateNode> node = std::move(pending.back());
        pending.pop_back();
        // With children A and B, B is popped first and its children join the waiting list behind
        // A. B then dies at the end of this pass with no children left, so its own destructor
        // finds nothing to walk.
        for (std::unique_ptr<CTemplateNode>& child : node->m_children)
            pending.push_back(std::move(child));
        node->m_children.clear();
    }
}

bool CTemplateNode::Serialize(Serialization::IWriteDataStream& stream) const
{
    // The write stands before "&& result" on the lines below, so a failed item does not keep the
    // later ones from being written.
    bool result = stream.WriteString("name", m_name.GetString());
    result = stream.WriteBool("contentNode", m_contentNode) && result;
    result = stream.WriteObject("attributes", Serialization::CNamedAttributesSerializer(&m_attributes)) && result;
    result = stream.WriteInt32("childrenCount", GetChildrenCount()) && result;
    for (int i = 0; i < GetChildrenCount(); ++i)
        result = stream.WriteObject(Serialization::MakeContainerItemName(kChildPrefix, i).GetString(), *m_children[static_cast<size_t>(i)]) && result;
    return result;
}

CParsedTemplateNodeInstance* CTemplateNode::CreateInstance(const Containers::IConstNamedAttributes& parameters,
                                                           IParserElementHandler* pHandler) const
{
    if (m_contentNode)
        return new CParsedTemplateContentNodeInstance(pHandler, this);
    auto instance = std::make_unique<CParsedTemplateNodeInstance>(pHandler, this);
    // True means the node was replayed whole: the instance is dropped here and the caller gets
    // null. Otherwise the caller owns the paused instance.
    if (instance->ReplayTemplateNode(parameters))
        return nullptr;
    return instance.release();
}

bool CTemplateNode::DeSerialize(Serialization::IReadDataStream& stream)
{
    char* name = nullptr;
    const bool nameRead = stream.ReadString("name", name);
    // Attached only after a successful read, so a failure keeps the former name.
    if (nameRead)
        m_name.Attach(name);
    const bool contentRead = stream.ReadBool("contentNode", m_contentNode);
    Serialization::CNamedAttributesDeSerializer attributesReader(&m_attributes);
    const bool attributesRead = stream.ReadObject("attributes", attributesReader);
    int32_t count = 0;
    const bool countRead = stream.ReadInt32("childrenCount", count);
    if (!(nameRead && contentRead && attributesRead && countRead))
        return false;
    // A damaged count is refused rather than walked.
    if (!Serialization::IsStoredItemCountAccepted(count))
        return false;
    bool result = true;
    // A failed child does not end the loop. If item 1 of 3 fails, items 0 and 2 become children 0
    // and 1 and the result is false.
    for (int32_t i = 0; i < count; ++i)
    {
        auto child = std::make_unique<CTemplateNode>();
        if (stream.ReadObject(Serialization::MakeContainerItemName(kChildPrefix, i).GetString(), *child))
            AppendChild(std::move(child));
        else
            result = false;
    }
    return result;
}

void CTemplateNode::AppendChild(std::unique_ptr<CTemplateNode> child)
{
    if (child != nullptr)
        m_children.push_back(std::move(child));
}

CTemplateRootNode::CTemplateRootNode(const char* id, const Containers::IConstNamedAttributes& attributes)
    : CTemplateNode(id, attributes, false)
{
    // The base constructor has copied the id along with the rest; left in, it would count as a
    // parameter of the template.
    m_attributes.Remove("id");
}

CTemplateRootNode::~CTemplateRootNode() = default;

IParsedTemplateInstance* CTemplateRootNode::InstantiateTemplate(const Containers::IConstNamedAttributes& attributes,
                                                                IParserElementHandler* pHandler)
{
    return new CParsedTemplateRootNodeInstance(pHandler, this, attributes);
}

int CTemplateRootNode::GetInstancesCount() const
{
    return static_cast<int>(m_nInstancesCount);
}

} // namespace Vantry::AppEngine

/*
 * Records element starts and ends as template trees and keeps the finished trees by id.
 * AddTemplate puts a new root into the map and on the stack of open nodes; RecordElementStart then
 * hangs each new node under the top of that stack and pushes it, and RecordElementEnd pops it. The
 * map owns the trees, while the stack holds bare pointers into them. Starts and ends must
 * therefore come in balanced pairs, with EndTemplate popping the root last.
 */
#include "Vantry/AppEngine/CTemplateParser.h"

#include "Vantry/AppEngine/StoredItemsCount.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/Serialization/ContainerStoredForm.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"
#include "Vantry/Serialization/TSerializableNamedPointer.h"

#include <utility>

namespace Vantry::AppEngine {

namespace {

constexpr size_t kInitialBuckets = 16;

using CNamedRootNode = Serialization::TSerializableNamedPointer<CTemplateRootNode>;

// An empty tag matches no element.
bool IsTag(const Core::CCharString& tag, const char* name)
{
    return !tag.IsEmpty() && tag == name;
}

} // namespace

CTemplateParser::CTemplatesMap::CTemplatesMap() : m_templates(kInitialBuckets)
{
    m_templates.max_load_factor(1.0f);
}

CTemplateParser::CTemplatesMap::~CTemplatesMap() = default;

bool CTemplateParser::CTemplatesMap::Serialize(Serialization::IWriteDataStream& stream) const
{
    if (!stream.WriteInt32(kItemsCountName, GetCount()))
        return false;
    int index = 0;
    for (const auto& entry : m_templates)
    {
        // Items are numbered in the hash table's own order, which carries no meaning; the id
        // travels with the item, so reading does not depend on that order.
        const CNamedRootNode item(entry.first.GetString(), entry.second.get());
        if (!stream.WriteObject(Serialization::MakeContainerItemName(kItemPrefix, index++).GetString(), item))
            return false;
    }
    return true;
}

IParsedTemplate* CTemplateParser::CTemplatesMap::FindTemplate(const char* id) const
{
    if (id == nullptr)
        return nullptr;
    const auto it = m_templates.find(id);
    return it == m_templates.end() ? nullptr : it->second.get();
}

IParsedTemplate* CTemplateParser::CTemplatesMap::RemoveTemplate(const char* id)
{
    if (id == nullptr)
        return nullptr;
    const auto it = m_templates.find(id);
    if (it == m_templates.end())
        return nullptr;
    // Released before the erase, which would otherwise delete the tree; the caller now owns it.
    CTemplateRootNode* pRoot = it->second.release();
    m_templates.erase(it);
    return pRoot;
}

bool CTemplateParser::CTemplatesMap::DeSerialize(Serialization::IReadDataStream& stream)
{
    int32_t count = 0;
    if (!ReadItemsCount(stream, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        auto root = std::make_unique<CTemplateRootNode>();
        CNamedRootNode item(nullptr, root.get());
        if (!stream.ReadObject(Serialization::MakeContainerItemName(kItemPrefix, i).GetString(), item))
            return false;
        // When the id is taken, Insert leaves the tree in root, which deletes it at the end of
        // this pass. A duplicate therefore does not make the read fail.
        Insert(item.GetName(), root);
    }
    return true;
}

bool CTemplateParser::CTemplatesMap::Insert(const char* id, std::unique_ptr<CTemplateRootNode>& node)
{
    const char* key = id != nullptr ? id : "";
    if (node == nullptr || m_templates.find(key) != m_templates.end())
        return false;
    m_templates.emplace(Core::CCharString(key), std::move(node));
    return true;
}

void CTemplateParser::CTemplatesMap::Clear()
{
    m_templates.clear();
}

CTemplateParser::CTemplateParser(const char* ownTag, const char* innerContentTag, Core::IMessageLog* pLog)
    : m_pLog(pLog), m_ownTag(ownTag), m_innerContentTag(innerContentTag)
{
}

CTemplateParser::~CTemplateParser()
{
    Clear();
}

bool CTemplateParser::BeginTemplate(const Containers::IConstNamedAttributes& attributes)
{
    const char* id = attributes.GetValue("id");
    if (id == nullptr)
    {
        LogMessage(Core::IMessageLog::kError, "id attribute missing in template definition.");
        // No node was opened on this path, so even when the answer is true, the elements that
        // follow have no new definition to go into.
        return m_pLog == nullptr;
    }
    if (AddTemplate(id, attributes))
        return true;
    Core::CCharString message("'");
    message.Append(id);
    message.Append("': template already defined.");
    LogMessage(Core::IMessageLog::kError, message.GetString());
    return m_pLog == nullptr;
}

bool CTemplateParser::EndTemplate()
{
    if (!m_openNodes.empty())
        m_openNodes.pop_back();
    // Cleared so that the next definition can have a content position of its own.
    m_bContentPositionSeen = false;
    return true;
}

void CTemplateParser::RecordElementStart(const char* name, const Containers::IConstNamedAttributes& attributes)
{
    // Counted before the test for an open definition, as RecordElementEnd also counts down whether
    // or not one is open; the two must stay matched.
    if (IsTag(m_ownTag, name))
        ++m_nNestedOwnTags;
    if (m_openNodes.empty())
        return;
    bool contentNode = false;
    // Inside a nested own tag the count is 1 or more, and the inner-content tag is recorded as an
    // ordinary element. It is a content position only at count 0.
    if (IsTag(m_innerContentTag, name) && m_nNestedOwnTags == 0)
    {
        if (!m_bContentPositionSeen || m_pLog == nullptr)
        {
            contentNode = true;
            m_bContentPositionSeen = true;
        }
        else
        {
            // The repeated element is still recorded, but as an ordinary node, so the first
            // position stays the only one.
            Core::CCharString message(m_innerContentTag);
            message.Append(": cannot be used multiple times within a TEMPLATE");
            LogMessage(Core::IMessageLog::kWarning, message.GetString());
        }
    }
    auto node = std::make_unique<CTemplateNode>(name, attributes, contentNode);
    CTemplateNode* pNode = node.get();
    // The parent takes ownership and the stack keeps the bare pointer. Nodes live on the heap, so
    // the pointer holds when a child list grows.
    m_openNodes.back()->AppendChild(std::move(node));
    m_openNodes.push_back(pNode);
}

void CTemplateParser::RecordElementEnd(const char* name)
{
    // The name is not compared with the open node; the caller must deliver ends in the right
    // order.
    if (!m_openNodes.empty())
        m_openNodes.pop_back();
    if (IsTag(m_ownTag, name))
        --m_nNestedOwnTags;
}

bool CTemplateParser::AddTemplate(const char* id, const Containers::IConstNamedAttributes& attributes)
{
    auto root = std::make_unique<CTemplateRootNode>(id, attributes);
    // Fetched before Insert, which empties root on success.
    CTemplateRootNode* pRoot = root.get();
    if (!m_templates.Insert(id, root))
        return false;
    m_openNodes.push_back(pRoot);
    return true;
}

void CTemplateParser::Clear()
{
    m_templates.Clear();
    // The stack points into the trees just deleted, so both must be emptied together.
    m_openNodes.clear();
    m_nNestedOwnTags = 0;
    m_bContentPositionSeen = false;
}

void CTemplateParser::LogMessage(int type, const char* text) const
{
    if (m_pLog != nullptr)
        m_pLog->Log(type, text, 0);
}

} // namespace Vantry::AppEngine

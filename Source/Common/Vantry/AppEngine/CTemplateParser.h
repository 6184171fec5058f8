#pragma once

#include "Vantry/AppEngine/CTemplateNode.h"
#include "Vantry/AppEngine/IParsedTemplatesMap.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace Vantry::Core {
class IMessageLog;
}

namespace Vantry::AppEngine {

// Records element bodies as templates: a definition opens with BeginTemplate (or
// AddTemplate), takes the element starts and ends written inside it and closes with
// EndTemplate. Elements bearing the own tag inside a definition are counted, so the caller
// can tell which end tag closes the definition (GetOpenNodesCount, GetNestedOwnTagCount).
class CTemplateParser
{
public:
    // The recorded templates by id; owns the keys and the trees.
    class CTemplatesMap : public virtual IParsedTemplatesMap
    {
    public:
        CTemplatesMap();
        CTemplatesMap(const CTemplatesMap&) = delete;
        CTemplatesMap& operator=(const CTemplatesMap&) = delete;

        // "itemsCount", then the items until one fails; true when every write succeeded.
        bool Serialize(Serialization::IWriteDataStream& stream) const override;
        ~CTemplatesMap() override;
        IParsedTemplate* FindTemplate(const char* id) const override;
        IParsedTemplate* RemoveTemplate(const char* id) override;
        // Adds the stored templates; an id already held keeps its template. Reading stops at
        // the first item that cannot be read (false); the templates read before it stay.
        bool DeSerialize(Serialization::IReadDataStream& stream) override;

        // Takes the node over when the id is not a key yet; else leaves it with the caller.
        bool Insert(const char* id, std::unique_ptr<CTemplateRootNode>& node);
        void Clear();
        int GetCount() const { return static_cast<int>(m_templates.size()); }

    private:
        using Map = std::unordered_map<Core::CCharString, std::unique_ptr<CTemplateRootNode>,
                                       CoreUtilities::CCharStringHash, CoreUtilities::CCharStringEquals>;

        Map m_templates;
    };

    // A null tag counts as ""; an empty inner-content tag never matches. The log (not owned)
    // may be null: nothing is then reported, a refused definition still answers true and
    // every inner-content element is a content position.
    CTemplateParser(const char* ownTag, const char* innerContentTag, Core::IMessageLog* pLog);
    CTemplateParser(const CTemplateParser&) = delete;
    CTemplateParser& operator=(const CTemplateParser&) = delete;

    // Opens a definition whose id is the "id" attribute; false (with an error logged) when
    // the id is missing or already defined.
    virtual bool BeginTemplate(const Containers::IConstNamedAttributes& attributes);
    // Closes the definition; always true.
    virtual bool EndTemplate();
    // Record inside the open definition; nothing is recorded when none is open.
    virtual void RecordElementStart(const char* name, const Containers::IConstNamedAttributes& attributes);
    virtual void RecordElementEnd(const char* name);
    // Adds an empty definition of the id with the attributes (without "id") as its defaults
    // and opens it; false, with the held template unchanged, when the id is defined already.
    virtual bool AddTemplate(const char* id, const Containers::IConstNamedAttributes& attributes);
    virtual ~CTemplateParser();

    // Deletes every template and resets the recording state.
    void Clear();
    IParsedTemplatesMap& GetTemplates() { return m_templates; }
    const CTemplatesMap& GetTemplatesMap() const { return m_templates; }

    // The recorded elements open in the current definition, its root included (0: idle).
    int GetOpenNodesCount() const { return static_cast<int>(m_openNodes.size()); }
    // The open elements bearing the own tag inside the current definition.
    int GetNestedOwnTagCount() const { return m_nNestedOwnTags; }

private:
    void LogMessage(int type, const char* text) const;

    CTemplatesMap m_templates;
    Core::IMessageLog* m_pLog;
    std::vector<CTemplateNode*> m_openNodes;
    Core::CCharString m_ownTag;
    Core::CCharString m_innerContentTag;
    bool m_bContentPositionSeen = false;
    int m_nNestedOwnTags = 0;
};

} // namespace Vantry::AppEngine

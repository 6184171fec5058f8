#pragma once

#include "Vantry/AppEngine/IParsedTemplateInstance.h"
#include "Vantry/Containers/CNamedAttributes.h"

#include <memory>

namespace Vantry::AppEngine {

class CTemplateNode;
class CTemplateRootNode;
class IParserElementHandler;

// The replay state of one recorded element: a resumable depth-first walk that stops at an
// inner-content position with every enclosing element started but not ended.
class CParsedTemplateNodeInstance
{
public:
    // Neither the handler nor the node is owned.
    CParsedTemplateNodeInstance(IParserElementHandler* pHandler, const CTemplateNode* pNode);
    CParsedTemplateNodeInstance(const CParsedTemplateNodeInstance&) = delete;
    CParsedTemplateNodeInstance& operator=(const CParsedTemplateNodeInstance&) = delete;
    // Deletes the chain of pending children.
    virtual ~CParsedTemplateNodeInstance();

    // First call: emits the element's start with its attribute values substituted from the
    // parameters. Then (or when resumed) replays the children; false when the replay stopped
    // at an inner-content position, else emits the element's end and answers true.
    virtual bool ReplayTemplateNode(const Containers::IConstNamedAttributes& parameters);

protected:
    // Resumes the pending child, then replays the following children until one is left
    // pending; true when none is.
    bool ReplayChildren(const Containers::IConstNamedAttributes& parameters);

    IParserElementHandler* m_pHandler;
    const CTemplateNode* m_pNode;
    int m_nCursor = 0;
    std::unique_ptr<CParsedTemplateNodeInstance> m_pPendingChild;
};

// An inner-content position: emits nothing and lets the replay go on when resumed.
class CParsedTemplateContentNodeInstance : public CParsedTemplateNodeInstance
{
public:
    using CParsedTemplateNodeInstance::CParsedTemplateNodeInstance;
    ~CParsedTemplateContentNodeInstance() override = default;

    bool ReplayTemplateNode(const Containers::IConstNamedAttributes& parameters) override;
};

// One instantiation of a template: replays the body (never the root element itself) with
// its own copy of the parameters. Lives while its root counts it.
class CParsedTemplateRootNodeInstance : public CParsedTemplateNodeInstance, public virtual IParsedTemplateInstance
{
public:
    // The parameters are the root's defaults, overwritten and extended by the attributes.
    CParsedTemplateRootNodeInstance(IParserElementHandler* pHandler, CTemplateRootNode* pRoot,
                                    const Containers::IConstNamedAttributes& attributes);
    ~CParsedTemplateRootNodeInstance() override;

    bool ReplayTemplateNode(const Containers::IConstNamedAttributes& parameters) override;
    bool ResumeReplay() override;
    void ReplaceParameters(const char* text, char*& result) const override;

    const Containers::CNamedAttributes& GetParameters() const { return m_parameters; }

private:
    CTemplateRootNode* m_pRoot;
    Containers::CNamedAttributes m_parameters;
};

} // namespace Vantry::AppEngine

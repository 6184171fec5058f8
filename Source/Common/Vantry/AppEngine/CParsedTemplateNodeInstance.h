#pragma once

#include "Vantry/AppEngine/IParsedTemplateInstance.h"
#include "Vantry/Containers/CNamedAttributes.h"

#include <vector>

namespace Vantry::AppEngine {

class CTemplateNode;
class CTemplateRootNode;
class IParserElementHandler;

// The replay state of one recorded element: a resumable depth-first walk that stops at an
// inner-content position with every enclosing element started but not ended. The walk keeps
// its open elements in a list of its own, so the depth of a recorded tree costs no stack.
class CParsedTemplateNodeInstance
{
public:
    // Neither the handler nor the node is owned.
    CParsedTemplateNodeInstance(IParserElementHandler* pHandler, const CTemplateNode* pNode);
    CParsedTemplateNodeInstance(const CParsedTemplateNodeInstance&) = delete;
    CParsedTemplateNodeInstance& operator=(const CParsedTemplateNodeInstance&) = delete;
    virtual ~CParsedTemplateNodeInstance();

    // First call: emits the element's start with its attribute values substituted from the
    // parameters. Then (or when resumed) replays the children; false when the replay stopped
    // at an inner-content position, else emits the element's end and answers true.
    virtual bool ReplayTemplateNode(const Containers::IConstNamedAttributes& parameters);

protected:
    // Walks on from where the replay stopped: starts and ends the recorded elements below the
    // node (and the node's own when emitOwn is set) until an inner-content position (false) or
    // the end of the node (true).
    bool Replay(const Containers::IConstNamedAttributes& parameters, bool emitOwn);

    IParserElementHandler* m_pHandler;
    const CTemplateNode* m_pNode;

private:
    struct SOpenNode
    {
        const CTemplateNode* pNode;
        int nextChild;
    };

    void EmitStart(const CTemplateNode& node, const Containers::IConstNamedAttributes& parameters);
    void EmitEnd(const CTemplateNode& node);

    bool m_bStarted = false;
    // The started elements not yet ended, the node itself at the bottom.
    std::vector<SOpenNode> m_openNodes;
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

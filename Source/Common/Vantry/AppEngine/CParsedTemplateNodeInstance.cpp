/*
 * Plays a recorded element tree back to a parser handler as start and end calls, pausing wherever
 * inner content belongs. Replay keeps its position in m_openNodes, so a walk that returned false
 * is continued by calling again with the same emitOwn. The root variant leaves out its own
 * element, holds the merged parameters that ResumeReplay and ReplaceParameters use, and counts
 * itself in the template root for as long as it exists.
 */
#include "Vantry/AppEngine/CParsedTemplateNodeInstance.h"

#include "Vantry/AppEngine/AttributeReaders.h"
#include "Vantry/AppEngine/CTemplateNode.h"
#include "Vantry/AppEngine/IParserElementHandler.h"

namespace Vantry::AppEngine {

namespace {

constexpr char kReferenceDelimiter = '$';

} // namespace

CParsedTemplateNodeInstance::CParsedTemplateNodeInstance(IParserElementHandler* pHandler, const CTemplateNode* pNode)
    : m_pHandler(pHandler), m_pNode(pNode)
{
}

CParsedTemplateNodeInstance::~CParsedTemplateNodeInstance() = default;

bool CParsedTemplateNodeInstance::ReplayTemplateNode(const Containers::IConstNamedAttributes& parameters)
{
    return Replay(parameters, true);
}

bool CParsedTemplateNodeInstance::Replay(const Containers::IConstNamedAttributes& parameters, bool emitOwn)
{
    if (!m_bStarted)
    {
        // Set once and not cleared: after the walk has ended, another call finds the list empty
        // and returns true without emitting.
        m_bStarted = true;
        if (emitOwn)
            EmitStart(*m_pNode, parameters);
        m_openNodes.push_back(SOpenNode{m_pNode, 0});
    }
    while (!m_openNodes.empty())
    {
        // A copy, because push_back below may move the list's storage. The child index is
        // therefore advanced in the list itself, and before the return, so that a resumed walk
        // goes past the content position. With children A, content, B the first call emits A and
        // returns false with the index at 2; the second emits B and returns true.
        const SOpenNode open = m_openNodes.back();
        if (open.nextChild < open.pNode->GetChildrenCount())
        {
            const CTemplateNode* pChild = open.pNode->GetChild(open.nextChild);
            ++m_openNodes.back().nextChild;
            // The replay stops before an inner-content position and goes on after it; what is
            // recorded inside it is never replayed.
            if (pChild->IsContentNode())
                return false;
            EmitStart(*pChild, parameters);
            m_openNodes.push_back(SOpenNode{pChild, 0});
        }
        else
        {
            m_openNodes.pop_back();
            if (open.pNode != m_pNode || emitOwn)
                EmitEnd(*open.pNode);
        }
    }
    return true;
}

void CParsedTemplateNodeInstance::EmitStart(const CTemplateNode& node,
                                            const Containers::IConstNamedAttributes& parameters)
{
    if (m_pHandler == nullptr)
        return;
    // Substitution works on a copy, so the recorded node keeps its references for the next replay.
    Containers::CNamedAttributes attributes(node.GetAttributes());
    SetReplacedDelimitedNames(parameters, node.GetAttributes(), attributes, kReferenceDelimiter,
                              m_pHandler->GetSubstitutionBudget());
    m_pHandler->OnElementStart(node.GetName(), attributes);
}

void CParsedTemplateNodeInstance::EmitEnd(const CTemplateNode& node)
{
    if (m_pHandler != nullptr)
        m_pHandler->OnElementEnd(node.GetName());
}

bool CParsedTemplateContentNodeInstance::ReplayTemplateNode(const Containers::IConstNamedAttributes&)
{
    return true;
}

CParsedTemplateRootNodeInstance::CParsedTemplateRootNodeInstance(IParserElementHandler* pHandler,
                                                                 CTemplateRootNode* pRoot,
                                                                 const Containers::IConstNamedAttributes& attributes)
    : CParsedTemplateNodeInstance(pHandler, pRoot), m_pRoot(pRoot), m_parameters(pRoot->GetAttributes())
{
    // The destructor takes this count back through the same pointer, so the root must outlive the
    // instance.
    ++m_pRoot->m_nInstancesCount;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
    if (names == nullptr)
        return;
    for (names->Begin(); !names->IsEnd(); names->Next())
    {
        const char* name = names->GetValue();
        m_parameters.SetValue(name, attributes.GetValue(name));
    }
}

CParsedTemplateRootNodeInstance::~CParsedTemplateRootNodeInstance()
{
    --m_pRoot->m_nInstancesCount;
}

bool CParsedTemplateRootNodeInstance::ReplayTemplateNode(const Containers::IConstNamedAttributes& parameters)
{
    return Replay(parameters, false);
}

bool CParsedTemplateRootNodeInstance::ResumeReplay()
{
    return Replay(m_parameters, false);
}

void CParsedTemplateRootNodeInstance::ReplaceParameters(const char* text, char*& result) const
{
    Core::CCharString replaced(text);
    // The handler's budget applies here as it does in EmitStart; without a handler none is passed.
    ReplaceDelimitedNames(m_parameters, replaced, kReferenceDelimiter,
                          m_pHandler != nullptr ? m_pHandler->GetSubstitutionBudget() : nullptr);
    result = replaced.Duplicate();
}

} // namespace Vantry::AppEngine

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
    // An instance is kept only while a child is pending, so without one this is the first call.
    if (m_pPendingChild == nullptr && m_nCursor == 0 && m_pHandler != nullptr)
    {
        Containers::CNamedAttributes attributes(m_pNode->GetAttributes());
        SetReplacedDelimitedNames(parameters, m_pNode->GetAttributes(), attributes, kReferenceDelimiter);
        m_pHandler->OnElementStart(m_pNode->GetName(), attributes);
    }
    if (!ReplayChildren(parameters))
        return false;
    if (m_pHandler != nullptr)
        m_pHandler->OnElementEnd(m_pNode->GetName());
    return true;
}

bool CParsedTemplateNodeInstance::ReplayChildren(const Containers::IConstNamedAttributes& parameters)
{
    if (m_pPendingChild != nullptr && m_pPendingChild->ReplayTemplateNode(parameters))
        m_pPendingChild.reset();
    while (m_pPendingChild == nullptr && m_nCursor < m_pNode->GetChildrenCount())
        m_pPendingChild.reset(m_pNode->GetChild(m_nCursor++)->CreateInstance(parameters, m_pHandler));
    return m_pPendingChild == nullptr;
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
    // The pending chain goes first: it refers to the root's tree.
    m_pPendingChild.reset();
    --m_pRoot->m_nInstancesCount;
}

bool CParsedTemplateRootNodeInstance::ReplayTemplateNode(const Containers::IConstNamedAttributes& parameters)
{
    return ReplayChildren(parameters);
}

bool CParsedTemplateRootNodeInstance::ResumeReplay()
{
    return ReplayChildren(m_parameters);
}

void CParsedTemplateRootNodeInstance::ReplaceParameters(const char* text, char*& result) const
{
    Core::CCharString replaced(text);
    ReplaceDelimitedNames(m_parameters, replaced, kReferenceDelimiter);
    result = replaced.Duplicate();
}

} // namespace Vantry::AppEngine

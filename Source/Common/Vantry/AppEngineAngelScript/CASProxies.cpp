#include "Vantry/AppEngineAngelScript/CASProxies.h"

#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::AppEngineAngelScript {

namespace {

struct SProxyKindEntry
{
    const char* pTypeName;
    const char* pInterfaceId;
    size_t size;
};

// Indexed by kind; group, action, collection and event proxies are not made here, so their
// kinds take the base size.
const SProxyKindEntry kProxyKinds[] = {
    {"Object", nullptr, sizeof(CASProxyBase)},
    {"Param", Runtime::kTypeICaptureParam.pId, sizeof(CASCaptureParamProxy)},
    {"ConstParam", Runtime::kTypeIConstCaptureParam.pId, sizeof(CASConstCaptureParamProxy)},
    {"String", Runtime::kTypeICaptureString.pId, sizeof(CASCaptureStringProxy)},
    {"ConstString", Runtime::kTypeIConstCaptureString.pId, sizeof(CASConstCaptureStringProxy)},
    {"Curve", Runtime::kTypeICaptureCurve.pId, sizeof(CASCaptureCurveProxy)},
    {"ConstCurve", Runtime::kTypeIConstCaptureCurve.pId, sizeof(CASConstCaptureCurveProxy)},
    {"Surface", Runtime::kTypeICaptureSurface.pId, sizeof(CASCaptureSurfaceProxy)},
    {"ConstSurface", Runtime::kTypeIConstCaptureSurface.pId, sizeof(CASConstCaptureSurfaceProxy)},
    {"Property", Runtime::kTypeICaptureCustomProperty.pId, sizeof(CASCaptureCustomPropertyProxy)},
    {"ConstProperty", Runtime::kTypeIConstCaptureCustomProperty.pId, sizeof(CASConstCaptureCustomPropertyProxy)},
    {"Group", Runtime::kTypeIObjectsGroup.pId, sizeof(CASProxyBase)},
    {"ConstGroup", Runtime::kTypeIConstObjectsGroup.pId, sizeof(CASProxyBase)},
    {"Action", Runtime::kTypeIConstAction.pId, sizeof(CASProxyBase)},
    {"Collection", Runtime::kTypeIConstCollection.pId, sizeof(CASProxyBase)},
    {"Event", Runtime::kTypeIEventProvider.pId, sizeof(CASProxyBase)},
};

constexpr EProxyKind kProxyKindCount = static_cast<EProxyKind>(sizeof(kProxyKinds) / sizeof(kProxyKinds[0]));

bool IsKnownKind(EProxyKind kind)
{
    return kind > 0 && kind < kProxyKindCount;
}

} // namespace

const char* GetProxyInterfaceId(EProxyKind kind)
{
    return IsKnownKind(kind) ? kProxyKinds[kind].pInterfaceId : nullptr;
}

EProxyKind GetProxyKind(Runtime::IDynamicObject* pObject)
{
    if (pObject == nullptr)
        return kProxyObject;
    for (EProxyKind kind = 1; kind < kProxyKindCount; ++kind)
        if (pObject->QueryInterface(kProxyKinds[kind].pInterfaceId) != nullptr)
            return kind;
    return kProxyObject;
}

const char* GetProxyTypeName(EProxyKind kind)
{
    return kProxyKinds[IsKnownKind(kind) ? kind : 0].pTypeName;
}

size_t GetProxySize(EProxyKind kind)
{
    return kProxyKinds[IsKnownKind(kind) ? kind : 0].size;
}

CASProxyBase::CASProxyBase(CASProxyTree* pTree) : m_nKind(kProxyObject), m_pTree(pTree)
{
    if (m_pTree != nullptr)
        m_pTree->AddProxy(this);
}

void CASProxyBase::AddRef()
{
    if (m_pTree != nullptr)
        m_pTree->AddRef();
}

void CASProxyBase::Release()
{
    if (m_pTree != nullptr)
        m_pTree->Release();
}

CASProxyTree::CASProxyTree(int32_t blockReservation)
{
    if (blockReservation > 0)
        m_blocks.reserve(static_cast<size_t>(blockReservation));
}

void CASProxyTree::AdoptBlock(unsigned char* pBlock)
{
    if (m_blocks.size() == m_blocks.capacity())
        m_blocks.reserve(m_blocks.size() + 1);
    m_blocks.push_back(pBlock);
}

void CASProxyTree::Release()
{
    if (--m_nCount == 0)
        delete this;
}

void CASProxyTree::DisconnectAll()
{
    for (CASProxyBase* pProxy : m_proxies)
        pProxy->Disconnect();
}

CASProxyTree::~CASProxyTree()
{
    DisconnectAll();
    for (CASProxyBase* pProxy : m_proxies)
        pProxy->~CASProxyBase();
    m_proxies.clear();
    for (unsigned char* pBlock : m_blocks)
        delete[] pBlock;
}

CASConstCaptureCustomPropertyProxy::CASConstCaptureCustomPropertyProxy(CASProxyTree* pTree,
                                                                       Runtime::IDynamicObject* pObject)
    : CASProxyBase(pTree), m_pConstObject(pObject)
{
    m_nKind = kProxyConstProperty;
}

CASCaptureCustomPropertyProxy::CASCaptureCustomPropertyProxy(CASProxyTree* pTree, Runtime::IDynamicObject* pObject)
    : CASConstCaptureCustomPropertyProxy(pTree, pObject), m_pObject(pObject)
{
    m_nKind = kProxyProperty;
}

} // namespace Vantry::AppEngineAngelScript

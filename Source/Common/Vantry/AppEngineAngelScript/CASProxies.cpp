/*
 * Sorts model objects into proxy kinds by the interfaces they answer, and runs the lifetime of the
 * proxies that scripts hold. A proxy enters its tree on construction and passes its reference
 * counting on to it, so the proxies of one tree live and die together. Disconnecting comes before
 * destruction and cuts a proxy from its model object while script handles may still point at it.
 * Collection proxies keep a further tree for each item and report changes through a begin and an
 * end command; event proxies run script callbacks inside the script that is executing.
 */
#include "Vantry/AppEngineAngelScript/CASProxies.h"

#include "Vantry/Core/IEventProvider.h"
#include "Vantry/Core/TIArgEventProvider.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/DataModel/Objects/ICollection.h"
#include "Vantry/Runtime/TTypeInfo.h"

#ifndef AS_USE_NAMESPACE
#define AS_USE_NAMESPACE
#endif
#include <angelscript.h>

#include <cstring>
#include <string>

namespace Vantry::AppEngineAngelScript {

namespace {

struct SProxyKindEntry
{
    const char* pTypeName;
    const char* pInterfaceId;
    size_t size;
};

// Indexed by kind.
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
    {"Group", Runtime::kTypeIObjectsGroup.pId, sizeof(CASObjectsGroupProxy)},
    {"ConstGroup", Runtime::kTypeIConstObjectsGroup.pId, sizeof(CASConstObjectsGroupProxy)},
    {"Action", Runtime::kTypeIConstAction.pId, sizeof(CASConstActionProxy)},
    {"Collection", Runtime::kTypeIConstCollection.pId, sizeof(CASCollectionProxy)},
    {"Event", Runtime::kTypeIEventProvider.pId, sizeof(CASEventProviderProxy)},
};

// The table has 16 rows, so kinds 1 to 15 are known. A new kind needs its row at the index equal
// to its number.
constexpr EProxyKind kProxyKindCount = static_cast<EProxyKind>(sizeof(kProxyKinds) / sizeof(kProxyKinds[0]));

// Kind 0 counts as unknown here. That gives it a null interface id, and the name and size lookups
// reach row 0 for it through their fallback.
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
    // Starts at 1 because row 0 has no interface id to ask for. The first answer wins, so an
    // object answering both Param and ConstParam gets kind 1; putting a read-only row before its
    // writable one would hide the writable kind.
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

// The kind set here is provisional: each derived constructor writes its own afterwards and the
// most derived one runs last. A writable property proxy goes through 0 and 10 and ends at 9.
// Without a tree the proxy is not counted at all, and AddRef and Release do nothing.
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

// Dropping the last reference destroys the whole tree, this proxy included, so the caller must not
// touch the proxy afterwards.
void CASProxyBase::Release()
{
    if (m_pTree != nullptr)
        m_pTree->Release();
}

CASProxyTree::CASProxyTree(int32_t blockReservation)
{
    // The test also keeps a negative number from turning into a huge size in the cast.
    if (blockReservation > 0)
        m_blocks.reserve(static_cast<size_t>(blockReservation));
}

void CASProxyTree::AdoptBlock(unsigned char* pBlock)
{
    // Past the reservation the vector is asked for one more slot instead of its usual growth, so a
    // reservation that matches the number of blocks avoids repeated reallocation.
    if (m_blocks.size() == m_blocks.capacity())
        m_blocks.reserve(m_blocks.size() + 1);
    m_blocks.push_back(pBlock);
}

// The count starts at 1 for whoever made the tree, so the maker owes one Release besides those of
// the script handles. The destructor is private, which leaves this as the way to end a tree.
void CASProxyTree::Release()
{
    if (--m_nCount == 0)
        delete this;
}

// The proxies stay registered and in memory, so handles to them remain valid pointers. The
// destructor calls this again, so each Disconnect override must bear being run twice.
void CASProxyTree::DisconnectAll()
{
    for (CASProxyBase* pProxy : m_proxies)
        pProxy->Disconnect();
}

CASProxyTree::~CASProxyTree()
{
    // All proxies are disconnected while all of them still exist, because letting go of script
    // functions or item trees can run code that reaches a neighbour.
    DisconnectAll();
    // The proxies lie inside the adopted blocks, so they are destroyed in place by explicit
    // destructor calls and never deleted singly. Their storage goes only after that.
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

CASConstObjectsGroupProxy::CASConstObjectsGroupProxy(CASProxyTree* pTree, Runtime::IDynamicObject* pObject,
                                                     CASAppScriptEngine* pEngine)
    : CASProxyBase(pTree), m_pConstObject(pObject), m_pEngine(pEngine)
{
    m_nKind = kProxyConstGroup;
}

CASObjectsGroupProxy::CASObjectsGroupProxy(CASProxyTree* pTree, Runtime::IDynamicObject* pObject,
                                           CASAppScriptEngine* pEngine)
    : CASConstObjectsGroupProxy(pTree, pObject, pEngine), m_pObject(pObject)
{
    m_nKind = kProxyGroup;
}

CASConstActionProxy::CASConstActionProxy(CASProxyTree* pTree, DataModel::Objects::IConstAction* pAction)
    : CASProxyBase(pTree), m_pAction(pAction)
{
    m_nKind = kProxyAction;
}

CASCollectionProxy::CASCollectionProxy(CASProxyTree* pTree, DataModel::Objects::IConstCollection* pCollection,
                                       int32_t elementReserve, Core::ICommand* pBeginUpdate,
                                       Core::ICommand* pEndUpdate)
    : CASProxyBase(pTree),
      m_pCollection(pCollection),
      m_nElementReserve(elementReserve),
      m_pBeginUpdate(pBeginUpdate),
      m_pEndUpdate(pEndUpdate),
      m_countListener(this, &CASCollectionProxy::OnCountChanging),
      m_itemsListener(this, &CASCollectionProxy::OnItemsChanged)
{
    m_nKind = kProxyCollection;
    // The listeners are members of this proxy, so they must be removed from the events before its
    // memory goes. No item trees are made here; the count stays 0 until SetElementCount is called.
    if (m_pCollection != nullptr)
    {
        m_pCollection->GetCountChangingEvent().AddListener(&m_countListener);
        m_pCollection->GetChangedEvent().AddListener(&m_itemsListener);
    }
}

CASCollectionProxy::~CASCollectionProxy()
{
    // Inside a destructor the virtual call resolves to this class, so the listeners and item trees
    // go while the members they use still exist.
    if (m_pCollection != nullptr)
        Disconnect();
}

void CASCollectionProxy::Disconnect()
{
    if (m_pCollection != nullptr)
    {
        m_pCollection->GetCountChangingEvent().RemoveAllListeners(&m_countListener);
        m_pCollection->GetChangedEvent().RemoveAllListeners(&m_itemsListener);
        m_pCollection = nullptr;
    }
    // Runs after the collection pointer is cleared, so code triggered by releasing the trees finds
    // this proxy already disconnected.
    SetElementCount(0);
}

// Going from 5 to 3 drops trees 3 and 4 and makes none; going from 3 to 5 drops none and makes
// trees 3 and 4. A negative count is taken as 0.
void CASCollectionProxy::SetElementCount(int n)
{
    const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
    for (size_t i = count; i < m_elementTrees.size(); ++i)
    {
        // Detached from the array first: releasing may run destructors that look back here.
        CASProxyTree* pTree = m_elementTrees[i];
        m_elementTrees[i] = nullptr;
        if (pTree != nullptr)
        {
            // Script handles may hold the tree beyond the Release below, so its proxies are first
            // cut off from the item that is going away.
            pTree->DisconnectAll();
            pTree->Release();
        }
    }
    const size_t previous = m_elementTrees.size();
    m_elementTrees.resize(count, nullptr);
    // A new tree's initial count of 1 is the reference this array holds, and the Release above
    // gives it back.
    for (size_t i = previous; i < count; ++i)
        m_elementTrees[i] = new CASProxyTree(m_nElementReserve);
}

// The tree is lent without a new reference; a caller that keeps it past the next count change must
// add its own.
CASProxyTree* CASCollectionProxy::GetElementTree(int i) const
{
    return i >= 0 && static_cast<size_t>(i) < m_elementTrees.size() ? m_elementTrees[static_cast<size_t>(i)] : nullptr;
}

// Only shrinks. With 5 trees, a count of 3 drops two, while a count of 8 leaves all five until
// SetElementCount is called with the larger number. The begin command runs first, so the trees are
// dropped inside the update.
void CASCollectionProxy::OnCountChanging(int count)
{
    if (m_pBeginUpdate != nullptr)
        m_pBeginUpdate->Execute();
    if (count >= 0 && m_elementTrees.size() > static_cast<size_t>(count))
        SetElementCount(count);
}

// Closes the update that OnCountChanging opened. The two commands balance only if the collection
// fires one changed event for each count change.
void CASCollectionProxy::OnItemsChanged()
{
    if (m_pEndUpdate != nullptr)
        m_pEndUpdate->Execute();
}

CASEventProviderProxy::CASEventProviderProxy(CASProxyTree* pTree, Core::IEventProvider* pProvider)
    : CASProxyBase(pTree), m_pProvider(pProvider), m_listener(this, &CASEventProviderProxy::OnEvent)
{
    m_nKind = kProxyEvent;
}

CASEventProviderProxy::~CASEventProviderProxy()
{
    Disconnect();
}

void CASEventProviderProxy::Disconnect()
{
    // The listener is attached exactly while there are callbacks, so an empty list means there is
    // nothing to remove.
    if (m_pProvider != nullptr && !m_callbacks.empty())
        m_pProvider->RemoveAllListeners(&m_listener);
    std::list<AngelScript::asIScriptFunction*> callbacks;
    // The list is emptied before any release, since freeing a delegate can free its object and run
    // script code that comes back to this proxy.
    callbacks.swap(m_callbacks);
    for (AngelScript::asIScriptFunction* pFunction : callbacks)
        pFunction->Release();
    m_pProvider = nullptr;
}

void CASEventProviderProxy::AddCallback(AngelScript::asIScriptFunction* pFunction)
{
    if (m_pProvider == nullptr || pFunction == nullptr)
        return;
    pFunction->AddRef();
    m_callbacks.push_back(pFunction);
    // One listener serves all callbacks and is attached with the first. A function added twice is
    // kept twice and runs twice per event.
    if (m_callbacks.size() == 1)
        m_pProvider->AddListener(&m_listener);
}

namespace {

// A callback's identity: the delegate's object and method, or the function itself.
struct SCallbackKey
{
    void* pObject = nullptr;
    std::string declaration;
};

// Scripts get a new function object for each delegate they create, so comparing pointers would not
// find the one added earlier. Object address and full declaration, with class and namespace,
// identify it instead; a plain function has a null object.
SCallbackKey GetCallbackKey(AngelScript::asIScriptFunction* pFunction)
{
    SCallbackKey key;
    AngelScript::asIScriptFunction* pMethod = pFunction;
    if (pFunction->GetFuncType() == AngelScript::asFUNC_DELEGATE)
    {
        key.pObject = pFunction->GetDelegateObject();
        pMethod = pFunction->GetDelegateFunction();
    }
    if (pMethod != nullptr)
    {
        const char* pDeclaration = pMethod->GetDeclaration(true, true, true);
        key.declaration = pDeclaration != nullptr ? pDeclaration : "";
    }
    return key;
}

} // namespace

void CASEventProviderProxy::RemoveCallback(AngelScript::asIScriptFunction* pFunction)
{
    if (m_pProvider == nullptr || pFunction == nullptr)
        return;
    const SCallbackKey key = GetCallbackKey(pFunction);
    for (auto it = m_callbacks.begin(); it != m_callbacks.end(); ++it)
    {
        const SCallbackKey entry = GetCallbackKey(*it);
        if (entry.pObject == key.pObject && entry.declaration == key.declaration)
        {
            AngelScript::asIScriptFunction* pRemoved = *it;
            // Taken off the list before the release, which may run script code. The erased
            // iterator is no longer usable, so the loop has to end here.
            m_callbacks.erase(it);
            pRemoved->Release();
            break;
        }
    }
    if (m_callbacks.empty())
        m_pProvider->RemoveAllListeners(&m_listener);
}

void CASEventProviderProxy::OnEvent()
{
    // There is no active context when no script is executing on this thread; an event fired then
    // runs no callbacks.
    AngelScript::asIScriptContext* pContext = AngelScript::asGetActiveContext();
    if (pContext == nullptr)
        return;
    // The walk goes over the callbacks as the event found them, each held for the walk, so a
    // callback may add or remove callbacks (or disconnect this proxy) while it runs.
    std::vector<AngelScript::asIScriptFunction*> callbacks(m_callbacks.begin(), m_callbacks.end());
    for (AngelScript::asIScriptFunction* pFunction : callbacks)
        pFunction->AddRef();
    for (AngelScript::asIScriptFunction* pFunction : callbacks)
    {
        // Saves the state of the running script so that its context can execute the callback. Each
        // successful push needs its pop, even when Prepare fails, or the outer script could not
        // resume.
        if (pContext->PushState() >= 0)
        {
            // No arguments are set, so callbacks must take none. The result of Execute is not
            // examined: after a callback ends in an exception, the walk goes on to the next.
            if (pContext->Prepare(pFunction) >= 0)
                pContext->Execute();
            pContext->PopState();
        }
    }
    // A callback removed during the walk has still run this once, and this may be its last
    // reference. One added during the walk waits for the next event.
    for (AngelScript::asIScriptFunction* pFunction : callbacks)
        pFunction->Release();
}

} // namespace Vantry::AppEngineAngelScript

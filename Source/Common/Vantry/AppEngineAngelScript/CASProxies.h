#pragma once

#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/Runtime/IDynamicObject.h"

#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TCommand.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

namespace AngelScript {
class asIScriptFunction;
}

namespace Vantry::Core {
class ICommand;
class IEventProvider;
}

namespace Vantry::DataModel::Objects {
class IConstAction;
class IConstCollection;
}

namespace Vantry::AppEngineAngelScript {

class CASAppScriptEngine;

// The kind of a model object's script proxy: the first interface, in this order, that the
// object answers. Writable kinds come before their read-only kinds.
using EProxyKind = int;
inline constexpr EProxyKind kProxyObject = 0;
inline constexpr EProxyKind kProxyParam = 1;
inline constexpr EProxyKind kProxyConstParam = 2;
inline constexpr EProxyKind kProxyString = 3;
inline constexpr EProxyKind kProxyConstString = 4;
inline constexpr EProxyKind kProxyCurve = 5;
inline constexpr EProxyKind kProxyConstCurve = 6;
inline constexpr EProxyKind kProxySurface = 7;
inline constexpr EProxyKind kProxyConstSurface = 8;
inline constexpr EProxyKind kProxyProperty = 9;
inline constexpr EProxyKind kProxyConstProperty = 10;
inline constexpr EProxyKind kProxyGroup = 11;
inline constexpr EProxyKind kProxyConstGroup = 12;
inline constexpr EProxyKind kProxyAction = 13;
inline constexpr EProxyKind kProxyCollection = 14;
inline constexpr EProxyKind kProxyEvent = 15;

// The interface id of each kind 1..15 (null outside).
const char* GetProxyInterfaceId(EProxyKind kind);
// 0 for a null object or one answering none of the interfaces.
EProxyKind GetProxyKind(Runtime::IDynamicObject* pObject);
// "Object" outside 1..15.
const char* GetProxyTypeName(EProxyKind kind);
// The storage size of the kind's proxy class (of CASProxyBase for unknown kinds).
size_t GetProxySize(EProxyKind kind);

class CASProxyTree;

// A script proxy of one model object. Its memory belongs to its tree, which counts the
// references of every script handle to any proxy of the tree.
class CASProxyBase
{
public:
    explicit CASProxyBase(CASProxyTree* pTree);
    CASProxyBase(const CASProxyBase&) = delete;
    CASProxyBase& operator=(const CASProxyBase&) = delete;

    // Forgets the model object; every later operation raises "Dead object access".
    virtual void Disconnect() {}
    virtual ~CASProxyBase() = default;

    EProxyKind GetKind() const { return m_nKind; }
    CASProxyTree* GetTree() const { return m_pTree; }
    void AddRef();
    void Release();

protected:
    int32_t m_nKind;
    CASProxyTree* m_pTree;
};

// Owns a set of proxies placed in memory blocks, with one reference count for all of them.
class CASProxyTree
{
public:
    explicit CASProxyTree(int32_t blockReservation);
    CASProxyTree(const CASProxyTree&) = delete;
    CASProxyTree& operator=(const CASProxyTree&) = delete;

    // The tree frees the block with delete[].
    void AdoptBlock(unsigned char* pBlock);
    // Called by proxy constructors.
    void AddProxy(CASProxyBase* pProxy) { m_proxies.push_back(pProxy); }
    void AddRef() { ++m_nCount; }
    // At zero the tree disconnects and destroys every proxy, then frees itself.
    void Release();
    int32_t GetRefCount() const { return m_nCount; }
    void DisconnectAll();
    void SetRoot(CASProxyBase* pRoot) { m_pRoot = pRoot; }
    CASProxyBase* GetRoot() const { return m_pRoot; }
    void MarkInitialized() { m_bInitialized = true; }
    bool IsInitialized() const { return m_bInitialized; }

private:
    ~CASProxyTree();

    std::list<CASProxyBase*> m_proxies;
    int32_t m_nCount = 1;
    std::vector<unsigned char*> m_blocks;
    CASProxyBase* m_pRoot = nullptr;
    bool m_bInitialized = false;
};

// Read-only proxy of one capture-object kind.
template <class ConstI, EProxyKind Kind>
class TASConstCaptureProxy : public CASProxyBase
{
public:
    TASConstCaptureProxy(CASProxyTree* pTree, const ConstI* pObject) : CASProxyBase(pTree), m_pConstObject(pObject)
    {
        m_nKind = Kind;
    }
    void Disconnect() override { m_pConstObject = nullptr; }
    const ConstI* GetConstObject() const { return m_pConstObject; }

protected:
    const ConstI* m_pConstObject;
};

// Writable proxy: the read-only part set to the same object's read-only interface.
template <class Base, class I, EProxyKind Kind>
class TASCaptureProxy : public Base
{
public:
    TASCaptureProxy(CASProxyTree* pTree, I* pObject) : Base(pTree, pObject), m_pObject(pObject) { this->m_nKind = Kind; }
    void Disconnect() override
    {
        Base::Disconnect();
        m_pObject = nullptr;
    }
    I* GetObject() const { return m_pObject; }

protected:
    I* m_pObject;
};

using CASConstCaptureParamProxy = TASConstCaptureProxy<DataModel::Objects::IConstCaptureParam, kProxyConstParam>;
using CASCaptureParamProxy =
    TASCaptureProxy<CASConstCaptureParamProxy, DataModel::Objects::ICaptureParam, kProxyParam>;
using CASConstCaptureStringProxy = TASConstCaptureProxy<DataModel::Objects::IConstCaptureString, kProxyConstString>;
using CASCaptureStringProxy =
    TASCaptureProxy<CASConstCaptureStringProxy, DataModel::Objects::ICaptureString, kProxyString>;
using CASConstCaptureCurveProxy = TASConstCaptureProxy<DataModel::Objects::IConstCaptureCurve, kProxyConstCurve>;
using CASCaptureCurveProxy =
    TASCaptureProxy<CASConstCaptureCurveProxy, DataModel::Objects::ICaptureCurve, kProxyCurve>;
using CASConstCaptureSurfaceProxy =
    TASConstCaptureProxy<DataModel::Objects::IConstCaptureSurface, kProxyConstSurface>;
using CASCaptureSurfaceProxy =
    TASCaptureProxy<CASConstCaptureSurfaceProxy, DataModel::Objects::ICaptureSurface, kProxySurface>;

// Custom-property proxies hold the object and ask it for the interface each call needs.
class CASConstCaptureCustomPropertyProxy : public CASProxyBase
{
public:
    CASConstCaptureCustomPropertyProxy(CASProxyTree* pTree, Runtime::IDynamicObject* pObject);
    void Disconnect() override { m_pConstObject = nullptr; }
    Runtime::IDynamicObject* GetConstObject() const { return m_pConstObject; }

protected:
    Runtime::IDynamicObject* m_pConstObject;
};

class CASCaptureCustomPropertyProxy : public CASConstCaptureCustomPropertyProxy
{
public:
    CASCaptureCustomPropertyProxy(CASProxyTree* pTree, Runtime::IDynamicObject* pObject);
    void Disconnect() override
    {
        CASConstCaptureCustomPropertyProxy::Disconnect();
        m_pObject = nullptr;
    }
    Runtime::IDynamicObject* GetObject() const { return m_pObject; }

protected:
    Runtime::IDynamicObject* m_pObject;
};

// Group proxies hold the object and ask it for the group or serializer interface each call
// needs; the engine hands group members to scripts.
class CASConstObjectsGroupProxy : public CASProxyBase
{
public:
    CASConstObjectsGroupProxy(CASProxyTree* pTree, Runtime::IDynamicObject* pObject, CASAppScriptEngine* pEngine);
    void Disconnect() override { m_pConstObject = nullptr; }
    Runtime::IDynamicObject* GetConstObject() const { return m_pConstObject; }
    CASAppScriptEngine* GetEngine() const { return m_pEngine; }

protected:
    Runtime::IDynamicObject* m_pConstObject;
    CASAppScriptEngine* m_pEngine;
};

class CASObjectsGroupProxy : public CASConstObjectsGroupProxy
{
public:
    CASObjectsGroupProxy(CASProxyTree* pTree, Runtime::IDynamicObject* pObject, CASAppScriptEngine* pEngine);
    void Disconnect() override
    {
        CASConstObjectsGroupProxy::Disconnect();
        m_pObject = nullptr;
    }
    Runtime::IDynamicObject* GetObject() const { return m_pObject; }

protected:
    Runtime::IDynamicObject* m_pObject;
};

class CASConstActionProxy : public CASProxyBase
{
public:
    CASConstActionProxy(CASProxyTree* pTree, DataModel::Objects::IConstAction* pAction);
    void Disconnect() override { m_pAction = nullptr; }
    DataModel::Objects::IConstAction* GetAction() const { return m_pAction; }

private:
    DataModel::Objects::IConstAction* m_pAction;
};

// A collection: one proxy tree per item, whose root is the item's instance once the engine
// made it. Follows the collection's count and items events.
class CASCollectionProxy : public CASProxyBase
{
public:
    CASCollectionProxy(CASProxyTree* pTree, DataModel::Objects::IConstCollection* pCollection, int32_t elementReserve,
                       Core::ICommand* pBeginUpdate, Core::ICommand* pEndUpdate);
    ~CASCollectionProxy() override;
    void Disconnect() override;

    DataModel::Objects::IConstCollection* GetCollection() const { return m_pCollection; }
    // Trees at n and above are disconnected and released; new ones are empty, not initialised.
    void SetElementCount(int n);
    int GetElementCount() const { return static_cast<int>(m_elementTrees.size()); }
    CASProxyTree* GetElementTree(int i) const;

private:
    void OnCountChanging(int count);
    void OnItemsChanged();

    DataModel::Objects::IConstCollection* m_pCollection;
    int32_t m_nElementReserve;
    std::vector<CASProxyTree*> m_elementTrees;
    Core::ICommand* m_pBeginUpdate;
    Core::ICommand* m_pEndUpdate;
    Core::TArgCommand<CASCollectionProxy, int> m_countListener;
    Core::TCommand<CASCollectionProxy> m_itemsListener;
};

// An event provider: script callbacks run, nested in the running script, when it fires.
class CASEventProviderProxy : public CASProxyBase
{
public:
    CASEventProviderProxy(CASProxyTree* pTree, Core::IEventProvider* pProvider);
    ~CASEventProviderProxy() override;
    void Disconnect() override;

    Core::IEventProvider* GetProvider() const { return m_pProvider; }
    // Takes its own reference; the caller keeps its own.
    void AddCallback(AngelScript::asIScriptFunction* pFunction);
    // Removes the first callback of the same function or delegate method and object.
    void RemoveCallback(AngelScript::asIScriptFunction* pFunction);
    size_t GetCallbackCount() const { return m_callbacks.size(); }

private:
    void OnEvent();

    Core::IEventProvider* m_pProvider;
    Core::TCommand<CASEventProviderProxy> m_listener;
    std::list<AngelScript::asIScriptFunction*> m_callbacks;
};

} // namespace Vantry::AppEngineAngelScript

#include "Vantry/GUI/CWidgetAdapter.h"

#include "Vantry/Core/CAutoLock.h"
#include "Vantry/GUI/CRuntimeClassRegistry.h"
#include "Vantry/GUI/CocoaUtilities.h"
#include "Vantry/GUI/ObjCMessage.h"
#include "Vantry/GUI/RuntimeClasses.h"
#include "Vantry/System/CCriticalSection.h"
#include "Vantry/System/CLockedPointerList.h"

#include <atomic>
#include <unordered_map>
#include <vector>

namespace Vantry::GUI {

namespace Private {

namespace {

constinit std::atomic<bool> s_bRegistryGone{false};

// The module's adopted views and live adapters. One object owns both, so that at module exit
// the adapters are detached (their views given their own classes back) while the map and its
// lock still exist; it is made on first use, after the module's class registry, so that it is
// gone before the module's classes are disposed of.
class CWidgetAdapterRegistry
{
public:
    // Null once the registry is gone (late callers during module exit).
    static CWidgetAdapterRegistry* Get()
    {
        if (s_bRegistryGone.load(std::memory_order_acquire))
            return nullptr;
        static CWidgetAdapterRegistry s_Registry;
        return &s_Registry;
    }

    CWidgetAdapterRegistry(const CWidgetAdapterRegistry&) = delete;
    CWidgetAdapterRegistry& operator=(const CWidgetAdapterRegistry&) = delete;

    // An existing entry for the view stays unchanged.
    void Insert(NSView* view, CWidgetAdapter* pAdapter)
    {
        Core::CAutoLock lock(m_MapLock);
        m_Views.try_emplace(view, SEntry{pAdapter, false});
    }

    // Only the adapter's own entry.
    void Erase(NSView* view, const CWidgetAdapter* pAdapter)
    {
        Core::CAutoLock lock(m_MapLock);
        auto found = m_Views.find(view);
        if (found != m_Views.end() && found->second.pAdapter == pAdapter)
            m_Views.erase(found);
    }

    CWidgetAdapter* Find(NSView* view) const
    {
        Core::CAutoLock lock(m_MapLock);
        auto found = m_Views.find(view);
        return found != m_Views.end() ? found->second.pAdapter : nullptr;
    }

    void SetOwnedByView(NSView* view, const CWidgetAdapter* pAdapter)
    {
        Core::CAutoLock lock(m_MapLock);
        auto found = m_Views.find(view);
        if (found != m_Views.end() && found->second.pAdapter == pAdapter)
            found->second.bOwnedByView = true;
    }

    System::CLockedPointerList& GetLiveAdapters() { return m_LiveAdapters; }

private:
    struct SEntry
    {
        CWidgetAdapter* pAdapter;
        bool bOwnedByView;
    };

    CWidgetAdapterRegistry() { CRuntimeClassRegistry::GetInstance(); }

    // Every adapter is detached first, under the list's lock; those that belonged to their
    // views are then deleted, as their views can no longer do it.
    ~CWidgetAdapterRegistry()
    {
        std::vector<CWidgetAdapter*> owned;
        {
            Core::CAutoLock lock(m_MapLock);
            for (const auto& entry : m_Views)
                if (entry.second.bOwnedByView)
                    owned.push_back(entry.second.pAdapter);
        }
        m_LiveAdapters.ReleaseAll();
        for (CWidgetAdapter* pAdapter : owned)
            delete pAdapter;
        s_bRegistryGone.store(true, std::memory_order_release);
    }

    mutable System::CCriticalSection m_MapLock;
    std::unordered_map<NSView*, SEntry> m_Views;
    System::CLockedPointerList m_LiveAdapters;
};

} // namespace

CWidgetAdapter* FindWidgetAdapter(NSView* view)
{
    CWidgetAdapterRegistry* pRegistry = view ? CWidgetAdapterRegistry::Get() : nullptr;
    return pRegistry ? pRegistry->Find(view) : nullptr;
}

} // namespace Private

using Private::CWidgetAdapterRegistry;

CWidgetAdapter::CWidgetAdapter(NSView* view)
{
    CWidgetAdapterRegistry* pRegistry = CWidgetAdapterRegistry::Get();
    if (view && !WidgetFromNativeView(view))
    {
        Class own = ObjCSend<Class>(view, Sel("class"));
        if (Class adapterClass = GetNativeClass(own, "GUIWidgetAdapter"))
        {
            m_View = view;
            m_LastWindow = GetNativeWindow();
            m_bCanBecomeKeyView = ObjCSend<BOOL>(view, Sel("canBecomeKeyView")) != NO;
            SetRuntimeClass(view, adapterClass);
            BindToCurrentThread();
        }
        else
            m_Superclass = nullptr;
    }
    AttachObservers();
    if (m_View && pRegistry)
        pRegistry->Insert(m_View, this);
    m_LastSize = GetSize();
    m_LastAbsolutePosition = GetPosition();
    if (pRegistry)
        pRegistry->GetLiveAdapters().Add(this);
}

CWidgetAdapter::~CWidgetAdapter()
{
    if (m_View)
        Detach();
    // Listed adapters must never outlive their entry: the module-exit walk calls each one.
    if (CWidgetAdapterRegistry* pRegistry = CWidgetAdapterRegistry::Get())
        pRegistry->GetLiveAdapters().Remove(this);
}

void CWidgetAdapter::Detach()
{
    DetachObservers();
    NSView* view = m_View;
    if (!view)
        return;
    if (m_Superclass)
        SetRuntimeClass(view, m_Superclass);
    if (CWidgetAdapterRegistry* pRegistry = CWidgetAdapterRegistry::Get())
        pRegistry->Erase(view, this);
    m_View = nullptr;
}

void CWidgetAdapter::Close()
{
    NSView* view = m_View;
    if (!view)
        return;
    // Kept alive through the removal, whose deallocation would delete this adapter.
    ObjCSend(view, Sel("retain"));
    const Class own = m_Superclass;
    CWidgetBase::Close();
    if (own)
        SetRuntimeClass(view, own);
    if (CWidgetAdapterRegistry* pRegistry = CWidgetAdapterRegistry::Get())
        pRegistry->Erase(view, this);
    Private::CAutoreleasePoolGuard pool;
    ObjCSend(view, Sel("release"));
}

void CWidgetAdapter::OnDealloc(INativeEvent& event)
{
    NSView* view = m_View;
    CWidgetAdapterRegistry* pRegistry = CWidgetAdapterRegistry::Get();
    if (view && m_Superclass)
        SetRuntimeClass(view, m_Superclass);
    if (pRegistry)
        pRegistry->Erase(view, this);
    CWidgetBase::OnDealloc(event);
    m_View = nullptr;
    if (pRegistry)
        pRegistry->GetLiveAdapters().Remove(this);
    delete this;
}

IWidget* GetWidgetForView(NSView* view)
{
    view = Private::ToNSView(view);
    if (!view)
        return nullptr;
    if (CWidgetBase* pWidget = CWidgetBase::WidgetFromNativeView(view))
        return pWidget;
    auto* pAdapter = new CWidgetAdapter(view);
    if (!pAdapter->GetNativeHandle())
    {
        delete pAdapter;
        return nullptr;
    }
    if (CWidgetAdapterRegistry* pRegistry = CWidgetAdapterRegistry::Get())
        pRegistry->SetOwnedByView(view, pAdapter);
    return pAdapter;
}

} // namespace Vantry::GUI

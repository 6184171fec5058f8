/*
 * Lets several handles share one native cursor through a reference-counted holder. Setting a
 * cursor on one handle moves that handle to a new holder; its clones keep the old one.
 */
#include "Vantry/GUI/CCursor.h"

#include <atomic>
#include <cstdint>

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/GUI/GUIServices.h"

namespace Vantry::GUI {

struct CCursor::SHolder
{
    explicit SHolder(NSCursor* cursor) : pCursor(cursor) {}

    bool bOwnsCursor = true;
    // Notified each time a further handle is made.
    Core::CEventProvider cloneEvent;
    NSCursor* pCursor;
    std::atomic<std::int32_t> nReferences{1};
};

CCursor::CCursor(NSCursor* cursor) : m_pHolder(new SHolder(cursor))
{
}

CCursor::~CCursor()
{
    Release();
}

CCursor* CCursor::CreateSystemCursor(int kind)
{
    NSCursor* cursor = GetSystemCursor(kind);
    return cursor ? new CCursor(cursor) : nullptr;
}

NSCursor* CCursor::GetNativeCursor()
{
    return m_pHolder ? m_pHolder->pCursor : nullptr;
}

NSCursor* CCursor::GetNativeCursor() const
{
    return m_pHolder ? m_pHolder->pCursor : nullptr;
}

ICursor* CCursor::Clone()
{
    if (!m_pHolder)
        return new CCursor(static_cast<NSCursor*>(nullptr));
    // The reference is taken here for the new handle, whose private constructor adopts the holder
    // without counting.
    m_pHolder->nReferences.fetch_add(1, std::memory_order_acq_rel);
    m_pHolder->cloneEvent.Notify();
    return new CCursor(m_pHolder);
}

ICursor* CCursor::Clone() const
{
    return const_cast<CCursor*>(this)->Clone();
}

void CCursor::SetNativeCursor(NSCursor* cursor)
{
    Release();
    m_pHolder = new SHolder(cursor);
}

void CCursor::Release()
{
    SHolder* pHolder = m_pHolder;
    m_pHolder = nullptr;
    // fetch_sub returns the count before the decrement: with two handles, the first release sees 2
    // and stops, the second sees 1 and goes on to free the holder.
    if (!pHolder || pHolder->nReferences.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (pHolder->bOwnsCursor && pHolder->pCursor)
        CFRelease(pHolder->pCursor);
    delete pHolder;
}

} // namespace Vantry::GUI

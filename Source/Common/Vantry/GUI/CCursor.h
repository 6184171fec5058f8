#pragma once

#include "Vantry/GUI/ICursor.h"

namespace Vantry::GUI {

// A handle to a shared, counted holder of one NSCursor; the last handle releases it.
class CCursor : public ICursor
{
public:
    // Owns the cursor (one reference), which may be null.
    explicit CCursor(NSCursor* cursor);
    ~CCursor() override;

    CCursor(const CCursor&) = delete;
    CCursor& operator=(const CCursor&) = delete;

    // A cursor owning GetSystemCursor of the kind; null when there is none.
    static CCursor* CreateSystemCursor(int kind);

    NSCursor* GetNativeCursor() override;
    NSCursor* GetNativeCursor() const override;
    ICursor* Clone() override;
    ICursor* Clone() const override;
    void SetNativeCursor(NSCursor* cursor) override;

private:
    struct SHolder;

    explicit CCursor(SHolder* pHolder) : m_pHolder(pHolder) {}
    void Release();

    SHolder* m_pHolder;
};

} // namespace Vantry::GUI

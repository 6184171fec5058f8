#pragma once

// The objects behind the "Vn::GUI" script module (RegisterGUIScriptAPI, ScriptAPIModules.h).

#include "Vantry/Core/CEventProvider.h"

#include <cstdint>
#include <string>

namespace Vantry::GUI {
class ICursor;
}

namespace Vantry::AngelScriptEngine {

// The counted record behind a script "Cursor" handle; owns its cursor.
class CASCursorHandle
{
public:
    // Takes the cursor (not null); the count starts at 1.
    explicit CASCursorHandle(GUI::ICursor* pCursor);
    CASCursorHandle(const CASCursorHandle&) = delete;
    CASCursorHandle& operator=(const CASCursorHandle&) = delete;

    // Both fire the change event; the last release deletes the record and its cursor.
    void AddRef();
    void Release();

    GUI::ICursor* GetCursor() const { return m_pCursor; }
    Core::CEventProvider& GetChangeEvent() { return m_changeEvent; }
    // Records alive in the process.
    static int GetLiveCount();

private:
    ~CASCursorHandle();

    Core::CEventProvider m_changeEvent;
    GUI::ICursor* m_pCursor;
    int32_t m_nCount = 1;
};

// A new handle of the named cursor: "system::" names from the table of system cursors, other
// names from the resources manager; null when there is none.
CASCursorHandle* LoadScriptCursor(const std::string& name);

} // namespace Vantry::AngelScriptEngine

#pragma once

#include "Vantry/Core/TIReturnCommand.h"
#include "Vantry/GUI/IWidget.h"

#include <cstdint>

namespace Vantry::AppEngine {

// Opens a window, widget, tooltip or menu (not owned) in its owner (an ILightWidget, IWidget
// or IWindow, not owned) when the open list holding the command runs; the open context is the
// layout context's flag where a widget is opened, 0 for windows.
template <class Owner>
class TOpenWindowCommand : public virtual Core::TIReturnCommand<bool>
{
public:
    TOpenWindowCommand(GUI::IChildCreate* pObject, Owner* pOwner, std::uint8_t openContext = 0)
        : m_pObject(pObject), m_pOwner(pOwner), m_OpenContext(openContext)
    {
    }

    bool Execute() override { return m_pObject && m_pObject->CreateIn(m_pOwner); }

    GUI::IChildCreate* GetObject() const { return m_pObject; }
    Owner* GetOwner() const { return m_pOwner; }
    std::uint8_t GetOpenContext() const { return m_OpenContext; }

private:
    GUI::IChildCreate* m_pObject;
    Owner* m_pOwner;
    std::uint8_t m_OpenContext;
};

} // namespace Vantry::AppEngine

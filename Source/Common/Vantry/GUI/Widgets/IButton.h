#pragma once

#include "Vantry/GUI/IWidget.h"

namespace Vantry::GUI {

// A push button.
class IButton : public virtual IWidget
{
public:
    // Makes the button its window's default button, or stops it being that.
    virtual void SetDefault(bool isDefault) = 0;
    // Clicks the button as the user would.
    virtual void PerformClick() = 0;
};

// What a check box does when it is clicked, before its click event.
class IButtonEventsHandler
{
public:
    virtual void OnClick() = 0;
    virtual ~IButtonEventsHandler() = default;
};

} // namespace Vantry::GUI

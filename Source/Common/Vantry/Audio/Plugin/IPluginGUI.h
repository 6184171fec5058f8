#pragma once

#include "Vantry/Core/IEventProvider.h"

struct NSView;

namespace Vantry::Audio::Plugin {

class IPluginGUIConnections;

// The editor object as the plug-in's view factory sees it.
class ICustomPluginGUI
{
public:
    // Remembers the parent; builds the view and loads the skin on the first open, moves the
    // view into the new parent on later ones.
    virtual bool Open(NSView* pParentView) = 0;
    virtual void Close() = 0;
    // Shows or hides the view when the state differs.
    virtual void SetVisible(bool visible) = 0;
    // Null before the first open.
    virtual NSView* GetNativeView() const = 0;
    virtual void SetScaleFactor(double scale) = 0;
    virtual void GetSize(int& width, int& height) const = 0;
    virtual Core::IEventProvider& GetSizeChangedEvent() = 0;
    virtual ~ICustomPluginGUI() = default;
};

// The editor object as the internals see it.
class IPluginGUI : public virtual ICustomPluginGUI
{
public:
    // Connects with the record (the editor keeps its own copy); null disconnects.
    virtual void Connect(const IPluginGUIConnections* pConnections) = 0;
    // Around a state read.
    virtual void BeginStateLoad() = 0;
    virtual void EndStateLoad() = 0;
    // Records an undo snapshot in the connected history on the history's own thread (later,
    // from another thread while a view exists); false when no history is connected.
    virtual bool PushHistoryState() = 0;
    ~IPluginGUI() override = default;
};

} // namespace Vantry::Audio::Plugin

#pragma once

namespace Vantry::Core {
class ICommand;
class IEventProvider;
} // namespace Vantry::Core

namespace Vantry::DataModel::Objects {
class IConstAction;
}

namespace Vantry::GUI {
class ICreatableWidget;
class ILightWidget;
} // namespace Vantry::GUI

namespace Vantry::Graphics {
class I2DGraphics;
}

namespace Vantry::AppEngine {

class ISkinUI;

// What the SKIN element configures on the widget that hosts a skin, whole or nested.
class ISkinWidget
{
public:
    // The native widget that hosts the skin; null for a nested skin.
    virtual GUI::ICreatableWidget* GetNativeWidget() = 0;
    // The light widget under which the skin's widgets are placed.
    virtual GUI::ILightWidget* GetLightWidget() = 0;
    // The header texts (copied; null reads as "").
    virtual void SetAuthor(const char* pText) = 0;
    virtual void SetComment(const char* pText) = 0;
    virtual void SetName(const char* pText) = 0;
    virtual void SetLanguageVersion(const char* pText) = 0;
    virtual void SetEngineLanguageVersion(const char* pText) = 0;
    virtual void SetShowInfo(bool show) = 0;
    virtual void SetShowWarnings(bool show) = 0;
    virtual ISkinUI& GetSkinUI() = 0;
    virtual const ISkinUI& GetSkinUI() const = 0;
    // 1 normal, 2 high, anything else none.
    virtual void SetRefreshPriority(int priority) = 0;
    // The skin data's combined open state and its event.
    virtual bool IsOpen() const = 0;
    virtual Core::IEventProvider& GetOpenChangedEvent() = 0;
    // Drawn behind the skin; owned.
    virtual void SetBackgroundGraphics(Graphics::I2DGraphics* pGraphics) = 0;
    virtual void SetDimLevel(double level) = 0;
    virtual double GetDimLevel() const = 0;
    // The command a right click on the skin runs (null: the default one).
    virtual void SetRightClickAction(DataModel::Objects::IConstAction* pAction, bool owned) = 0;
    // SetRightClickAction, not owned.
    virtual void ConnectRightClickAction(DataModel::Objects::IConstAction* pAction) = 0;
    // The skin's right-click command, else the default one; null when neither is set.
    virtual Core::ICommand* GetRightClickAction() const = 0;
    virtual ~ISkinWidget() = default;
};

} // namespace Vantry::AppEngine

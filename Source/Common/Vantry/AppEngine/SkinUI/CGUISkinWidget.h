#pragma once

#include "Vantry/AppEngine/CGUISkinData.h"
#include "Vantry/AppEngine/CModelState.h"
#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/AppEngine/SkinUI/CSkinUIFactory.h"
#include "Vantry/AppEngine/SkinUI/ISkinWidget.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TArgCommand.h"
#include "Vantry/Core/TArgEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/THolder.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"
#include "Vantry/GUI/CInputTargets.h"
#include "Vantry/GUI/CLightWidget.h"
#include "Vantry/GUI/CLightWidgetAdapter.h"
#include "Vantry/GUI/CResourcesManager.h"
#include "Vantry/Graphics/I2DGraphics.h"
#include "Vantry/Serialization/ISerializable.h"
#include "Vantry/System/CLivenessToken.h"
#include "Vantry/System/CThreadInvokerSerializer.h"
#include "Vantry/System/CThreadedTimer.h"
#include "Vantry/System/CTimerSerializer.h"

#include <atomic>
#include <cstdint>

struct NSView;

namespace Vantry::Serialization {
class IHistoryManager;
}

namespace Vantry::AppEngine {

// The graphics drawn behind a whole skin: forwards to an inner graphics (owned, replaceable)
// and re-raises its redraw and size events. Without one it draws and hits nothing.
class GraphicsWrapper : public virtual Graphics::I2DGraphics
{
public:
    GraphicsWrapper();
    ~GraphicsWrapper() override;

    GraphicsWrapper(const GraphicsWrapper&) = delete;
    GraphicsWrapper& operator=(const GraphicsWrapper&) = delete;

    void Draw(Graphics::IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint& point) const override;
    bool SetOpacity(double alpha) override;
    Core::TArgEventProvider<const Core::C2DRectangle&>& GetRedrawEvent() const override { return m_RedrawEvent; }
    bool IsTransparent() const override;
    void SetSize(const Core::C2DSize& size) override;
    Core::C2DSize GetSize() const override;
    Core::IEventProvider& GetSizeEvent() const override { return m_SizeEvent; }

    // Unsubscribes from the old graphics, subscribes to the new one (owned, may be null),
    // deletes the old one and gives the new one the size.
    void SetGraphics(Graphics::I2DGraphics* pGraphics, const Core::C2DSize& size);
    Graphics::I2DGraphics* GetGraphics() const { return m_pGraphics; }

private:
    void OnInnerRedraw(const Core::C2DRectangle& rectangle);
    void OnInnerResized();

    Graphics::I2DGraphics* m_pGraphics = nullptr;
    mutable Core::TArgEventProvider<const Core::C2DRectangle&> m_RedrawEvent;
    mutable Core::CEventProvider m_SizeEvent;
    Core::TArgCommand<GraphicsWrapper, const Core::C2DRectangle&> m_RedrawRelay;
    Core::TCommand<GraphicsWrapper> m_SizeRelay;
};

// The mouse target of a whole skin's root: a click with the Control key down is a right click,
// and a right click runs the skin's command, else the default one.
class CSkinWidgetMouseTarget : public GUI::CMouseTarget
{
public:
    // The next target (not owned) receives every call.
    explicit CSkinWidgetMouseTarget(GUI::IMouseTarget* pNext);
    ~CSkinWidgetMouseTarget() override;

    CSkinWidgetMouseTarget(const CSkinWidgetMouseTarget&) = delete;
    CSkinWidgetMouseTarget& operator=(const CSkinWidgetMouseTarget&) = delete;

    void OnLeftClick(const GUI::IMouseEvent& event) override;
    void OnRightClick(const GUI::IMouseEvent& event) override;

    // The previous command is deleted when it was owned and differs from the new one.
    void SetSkinCommand(Core::ICommand* pCommand, bool owned);
    Core::ICommand* GetSkinCommand() { return m_SkinCommand.Get(); }
    // Not owned.
    void SetDefaultCommand(Core::ICommand* pCommand);
    Core::ICommand* GetDefaultCommand() { return m_DefaultCommand.Get(); }

private:
    Core::TOwnership<Core::ICommand> m_SkinCommand;
    Core::TOwnership<Core::ICommand> m_DefaultCommand;
};

// The windowless root under which a whole skin's widgets hang.
class CInternalSkinLightWidget : public GUI::CLightWidget
{
public:
    CInternalSkinLightWidget();
    ~CInternalSkinLightWidget() override;

    using GUI::CLightWidget::GetGraphics;
    Graphics::I2DGraphics& GetGraphics() override { return m_Graphics; }
    GUI::IMouseTarget& GetMouseListener() override { return m_MouseTarget; }

    GraphicsWrapper& GetGraphicsWrapper() { return m_Graphics; }
    CSkinWidgetMouseTarget& GetSkinMouseTarget() { return m_MouseTarget; }

private:
    GraphicsWrapper m_Graphics;
    CSkinWidgetMouseTarget m_MouseTarget;
};

// The native widget that hosts one whole skin: loads it in two passes, opens its model with the
// view (timers, serializers, the widget-open list), relays the model's persistent changes to the
// GUI thread, turns every user gesture that changed something into one undo point, and keeps the
// model's state across closes and loads. GUI thread only, except where noted.
// The interface id under which "vantryUI.widget" offers the hosting widget (GUI::IWidget).
inline constexpr const char* kSkinWidgetInterfaceId = "{5A3E1C8B-7D42-4F6A-9B0E-2C81D4F7A963}";

class CGUISkinWidget : public Core::THolder<CInternalSkinLightWidget>,
                       public GUI::CLightWidgetAdapter,
                       public virtual ISkinWidget,
                       public virtual Serialization::ISerializable
{
public:
    // The loader (not owned, may be null) re-creates stored custom-property values.
    explicit CGUISkinWidget(DataModel::Objects::ICustomPropertyInitFactory* pValueLoader);
    ~CGUISkinWidget() override;

    CGUISkinWidget(const CGUISkinWidget&) = delete;
    CGUISkinWidget& operator=(const CGUISkinWidget&) = delete;

    // ISerializable: "version" 2 and "state"; both answer true.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(Serialization::IReadDataStream& stream) override;

    // ISkinWidget
    GUI::ICreatableWidget* GetNativeWidget() override { return this; }
    GUI::ILightWidget* GetLightWidget() override { return &GetHeld(); }
    void SetAuthor(const char* pText) override;
    void SetComment(const char* pText) override;
    void SetName(const char* pText) override;
    void SetLanguageVersion(const char* pText) override;
    void SetEngineLanguageVersion(const char* pText) override;
    const char* GetAuthor() const { return m_Header.author.GetString(); }
    const char* GetComment() const { return m_Header.comment.GetString(); }
    const char* GetName() const { return m_Header.name.GetString(); }
    const char* GetLanguageVersion() const { return m_Header.languageVersion.GetString(); }
    const char* GetEngineLanguageVersion() const { return m_Header.engineLanguageVersion.GetString(); }
    void SetRefreshPriority(int priority) override;
    ISkinUI& GetSkinUI() override { return m_SkinData; }
    const ISkinUI& GetSkinUI() const override { return m_SkinData; }
    void SetShowInfo(bool show) override { m_Header.showInfo = show; }
    void SetShowWarnings(bool show) override { m_Header.showWarnings = show; }
    void SetShowReport(bool show) { m_Header.showReport = show; }
    bool GetShowInfo() const { return m_Header.showInfo; }
    bool GetShowWarnings() const { return m_Header.showWarnings; }
    bool GetShowReport() const { return m_Header.showReport; }
    void SetBackgroundGraphics(Graphics::I2DGraphics* pGraphics) override;
    void SetDimLevel(double level) override;
    double GetDimLevel() const override;
    Core::IEventProvider& GetDimLevelChangedEvent() { return m_DimLevelChangedEvent; }
    void SetRightClickAction(DataModel::Objects::IConstAction* pAction, bool owned) override;
    void ConnectRightClickAction(DataModel::Objects::IConstAction* pAction) override;
    Core::ICommand* GetRightClickAction() const override;
    bool IsOpen() const override { return m_SkinData.IsOpen(); }
    Core::IEventProvider& GetOpenChangedEvent() override { return m_SkinData.GetOpenChangedEvent(); }

    // The widget's window events.
    bool OnOpen(const GUI::IWindowCreateEvent& event) override;
    void OnClose(const GUI::IEvent& event) override;
    void OnMovedToWindow(const GUI::IEvent& event) override;
    using GUI::CLightWidgetAdapter::OnMovedToWindow;

    // Replaces the loader of the model's value serializers and of the model state; the
    // previous one.
    DataModel::Objects::ICustomPropertyInitFactory* SetModelStateSource(
        DataModel::Objects::ICustomPropertyInitFactory* pLoader);
    // Not owned; null for none.
    void SetHistoryManager(Serialization::IHistoryManager* pHistory) { m_pHistory = pHistory; }
    // Not owned; run by a right click when the skin sets no command.
    void SetDefaultRightClickCommand(Core::ICommand* pCommand);

    // The widget's view in a native view, visible and enabled.
    bool CreateInView(NSView* pParent);
    using GUI::CLightWidgetAdapter::CreateIn;

    // The referenced identifiers of the skin's model after a successful model pass, else null.
    ISkinModelExposure* PreParseSkin(const char* pPath);
    bool LoadSkin(const char* pPath, double zoom);
    void UnloadSkin();
    bool IsSkinLoaded(const char* pPath, double zoom) const;
    const char* GetLoadedPath() const { return m_LoadedPath.GetString(); }
    const char* GetPreParsedPath() const { return m_PreParsedPath.GetString(); }
    double GetLoadedZoom() const { return m_LoadedZoom; }

    // Fired on the GUI thread after a persistent object of the model changed.
    Core::IEventProvider& GetChangedEvent() { return m_ChangedEvent; }
    // Fired just before an undo point is recorded.
    Core::IEventProvider& GetUndoPointEvent() { return m_UndoPointEvent; }
    std::int32_t GetChangeCount() const { return m_ChangeCount.load(std::memory_order_relaxed); }
    // Relays a persistent change of the model as the model's own changes are relayed.
    Core::ICommand& GetPersistentChangeCommand() { return m_PersistentChangeRelay; }
    // Counts one change of the gesture in progress.
    Core::ICommand& GetChangeCountCommand() { return m_IncrementCommand; }

    // The reading steps of DeSerialize on the given state (the caller writes).
    bool ExchangeModelState(Serialization::IReadDataStream& stream, CModelState& state);
    // Applies a copy of the state to the model without counting it as a user change.
    void ApplyModelState(const CModelState& state);

    CModelState& GetModelState() { return m_ModelState; }
    CGUISkinData& GetSkinData() { return m_SkinData; }
    CSkinUIFactory& GetFactory() { return m_Factory; }
    CoreUtilities::CMemMessageLog& GetLoadLog() { return m_LoadLog; }
    System::CThreadedTimer& GetEditorTimer() { return m_EditorTimer; }
    System::CTimerSerializer& GetTimerSerializer() { return m_TimerSerializer; }
    System::CThreadInvokerSerializer& GetInvokerSerializer() { return m_InvokerSerializer; }

private:
    struct SSkinHeader
    {
        Core::CCharString author;
        Core::CCharString name;
        Core::CCharString comment;
        Core::CCharString languageVersion;
        Core::CCharString engineLanguageVersion;
        bool showWarnings = true;
        bool showInfo = false;
        bool showReport = true;
    };

    void OpenModel();
    void CloseModel();
    // Disables the timers, stops the invoker serializer and drops its posts, removes the model
    // listeners and resets the skin data.
    void ResetSkin();
    void RemoveModelListeners();
    void ShowReport(const char* pPath);
    void SaveModelState(const Containers::IConstNamedAttributes* pContext, bool incremental);

    // Command targets.
    void OnPersistentChange();
    void FireChanged();
    void IncrementChangeCount();
    void ResetChangeCount();
    void OnGestureEnd();

    GUI::CResourcesManagerProxy m_Resources;
    CoreUtilities::CMemMessageLog m_LoadLog;
    Core::TCommand<CGUISkinWidget> m_PersistentChangeRelay;
    Core::TCommand<CGUISkinWidget> m_IncrementCommand;
    Core::TCommand<CGUISkinWidget> m_ResetCountCommand;
    Core::TCommand<CGUISkinWidget> m_GestureEndCommand;
    std::atomic<std::int32_t> m_ChangeCount{0};
    SSkinHeader m_Header;
    Core::CEventProvider m_ChangedEvent;
    Core::CEventProvider m_DimLevelChangedEvent;
    System::CThreadedTimer m_EditorTimer;
    System::CTimerSerializer m_TimerSerializer;
    System::CThreadInvokerSerializer m_InvokerSerializer;
    CGUISkinData m_SkinData;
    CSkinParser m_Parser;
    CSkinUIFactory m_Factory;
    Core::CCharString m_PreParsedPath;
    Core::CCharString m_LoadedPath;
    double m_LoadedZoom = 0.0;
    double m_DimLevel = 1.0;
    // The window's opacity as the dim level last set it.
    float m_DimOpacity = 1.0f;
    Serialization::IHistoryManager* m_pHistory = nullptr;
    Core::CEventProvider m_UndoPointEvent;
    CModelState m_ModelState;
    // Fires the changed event posted from another thread while the widget lives.
    Core::TCommand<CGUISkinWidget> m_FireChangedCommand;
    System::CLivenessToken m_Liveness;
};

} // namespace Vantry::AppEngine

/*
 * Runs a skin as a light widget, from parsing its file through opening and closing its model to
 * saving and restoring its state. LoadSkin fills the skin data through the factory, and OpenModel
 * then hooks up the listeners and starts the timers and the invoker queue, either at once or when
 * the window opens. CloseModel saves the live state into m_ModelState before it stops them, and
 * ResetSkin empties the skin data. Changes in the model flow back through relays: persistent ones
 * raise the changed event, and metadata ones are counted so that a finished gesture can become one
 * undo point. The background graphics and the right click commands sit in the held inner widget.
 */
#include "Vantry/AppEngine/SkinUI/CGUISkinWidget.h"

#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/AppEngine/ISkinWidgetOpenList.h"
#include "Vantry/AppEngine/LoadReport.h"
#include "Vantry/AppEngine/SkinUI/NestedSkinChain.h"
#include "Vantry/Core/IMessageLog.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/GUI/GUIServices.h"
#include "Vantry/GUI/IMouseEvent.h"
#include "Vantry/Runtime/CDynamicObject.h"
#include "Vantry/Serialization/IHistoryManager.h"
#include "Vantry/Serialization/IReadDataStream.h"
#include "Vantry/Serialization/IWriteDataStream.h"

#include <string>

namespace Vantry::AppEngine {

namespace {

// The Control modifier of IMouseEvent::IsModifierKeyDown.
constexpr int kControlModifier = 3;
constexpr std::int32_t kStateVersion = 2;

} // namespace

// GraphicsWrapper

GraphicsWrapper::GraphicsWrapper()
    : m_RedrawRelay(this, &GraphicsWrapper::OnInnerRedraw)
    , m_SizeRelay(this, &GraphicsWrapper::OnInnerResized)
{
}

// Swapping in null unhooks the relays from the inner graphics and deletes it, before the relays
// themselves are destroyed.
GraphicsWrapper::~GraphicsWrapper()
{
    SetGraphics(nullptr, Core::C2DSize());
}

void GraphicsWrapper::Draw(Graphics::IDrawSurface& surface) const
{
    if (m_pGraphics)
        m_pGraphics->Draw(surface);
}

bool GraphicsWrapper::HitTest(const Core::C2DPoint& point) const
{
    return m_pGraphics && m_pGraphics->HitTest(point);
}

bool GraphicsWrapper::SetOpacity(double alpha)
{
    // Without inner graphics the wrapper acts as an empty, fully transparent picture: opacity
    // changes succeed, nothing is hit and the size is 0 by 0.
    return m_pGraphics ? m_pGraphics->SetOpacity(alpha) : true;
}

bool GraphicsWrapper::IsTransparent() const
{
    return m_pGraphics ? m_pGraphics->IsTransparent() : true;
}

// The size is not kept here, so one set while there are no inner graphics is lost. SetGraphics
// therefore takes the size along with the new graphics.
void GraphicsWrapper::SetSize(const Core::C2DSize& size)
{
    if (m_pGraphics)
        m_pGraphics->SetSize(size);
}

Core::C2DSize GraphicsWrapper::GetSize() const
{
    return m_pGraphics ? m_pGraphics->GetSize() : Core::C2DSize(0, 0);
}

// Takes ownership of the new graphics and deletes the old. Passing the graphics already held is
// allowed: its listeners are removed and added again, so they are not doubled, and the object is
// kept.
void GraphicsWrapper::SetGraphics(Graphics::I2DGraphics* pGraphics, const Core::C2DSize& size)
{
    Graphics::I2DGraphics* pOld = m_pGraphics;
    if (pOld)
    {
        pOld->GetRedrawEvent().RemoveAllListeners(&m_RedrawRelay);
        pOld->GetSizeEvent().RemoveAllListeners(&m_SizeRelay);
    }
    m_pGraphics = pGraphics;
    if (pGraphics)
    {
        pGraphics->GetRedrawEvent().AddListener(&m_RedrawRelay);
        pGraphics->GetSizeEvent().AddListener(&m_SizeRelay);
    }
    if (pOld != pGraphics)
        delete pOld;
    // Sized last, with the relays attached, so that a size or redraw event raised by the new
    // graphics reaches the wrapper's own listeners.
    if (pGraphics)
        pGraphics->SetSize(size);
}

void GraphicsWrapper::OnInnerRedraw(const Core::C2DRectangle& rectangle)
{
    m_RedrawEvent.Notify(rectangle);
}

void GraphicsWrapper::OnInnerResized()
{
    m_SizeEvent.Notify();
}

// CSkinWidgetMouseTarget

CSkinWidgetMouseTarget::CSkinWidgetMouseTarget(GUI::IMouseTarget* pNext)
    : GUI::CMouseTarget(pNext)
    , m_SkinCommand(nullptr, 1)
    , m_DefaultCommand(nullptr, 1)
{
}

CSkinWidgetMouseTarget::~CSkinWidgetMouseTarget() = default;

// A click with Control held counts as a right click, as is usual on the Mac. Other left clicks do
// nothing here.
void CSkinWidgetMouseTarget::OnLeftClick(const GUI::IMouseEvent& event)
{
    if (event.IsModifierKeyDown(kControlModifier))
        OnRightClick(event);
}

// The skin's command hides the default one, which runs only while no skin command is set.
void CSkinWidgetMouseTarget::OnRightClick(const GUI::IMouseEvent&)
{
    if (Core::ICommand* pCommand = m_SkinCommand.Get())
        pCommand->Execute();
    else if (Core::ICommand* pDefault = m_DefaultCommand.Get())
        pDefault->Execute();
}

void CSkinWidgetMouseTarget::SetSkinCommand(Core::ICommand* pCommand, bool owned)
{
    m_SkinCommand.Reset(pCommand, owned ? 1 : 0);
}

void CSkinWidgetMouseTarget::SetDefaultCommand(Core::ICommand* pCommand)
{
    // The default command is never owned, so its provider must keep it alive for as long as it is
    // set.
    m_DefaultCommand.Reset(pCommand, 0);
}

// CInternalSkinLightWidget

CInternalSkinLightWidget::CInternalSkinLightWidget()
    : m_MouseTarget(&GUI::CLightWidget::GetMouseListener())
{
    // The inner widget's graphics must be connected after its members exist, and the destructor
    // disconnects them before those members go.
    ConnectGraphics();
}

CInternalSkinLightWidget::~CInternalSkinLightWidget()
{
    DisconnectGraphics();
}

// CGUISkinWidget

CGUISkinWidget::CGUISkinWidget(DataModel::Objects::ICustomPropertyInitFactory* pValueLoader)
    : GUI::CLightWidgetAdapter(&GetHeld(), false)
    , m_Resources(&GUI::GetResourcesManager())
    , m_PersistentChangeRelay(this, &CGUISkinWidget::OnPersistentChange)
    , m_IncrementCommand(this, &CGUISkinWidget::IncrementChangeCount)
    , m_ResetCountCommand(this, &CGUISkinWidget::ResetChangeCount)
    , m_GestureEndCommand(this, &CGUISkinWidget::OnGestureEnd)
    , m_EditorTimer(&GetThreadInvoker(), false)
    , m_TimerSerializer(&GetTimerProvider(), false)
    , m_InvokerSerializer(&GetThreadInvoker(), &m_TimerSerializer, 50)
    , m_SkinData(&m_TimerSerializer, &m_InvokerSerializer, nullptr, pValueLoader, &m_LoadLog)
    , m_Parser(&m_LoadLog)
    , m_Factory(&m_LoadLog, &m_Parser, this, &m_Resources, nullptr)
    , m_ModelState(pValueLoader)
    , m_FireChangedCommand(this, &CGUISkinWidget::FireChanged)
{
    m_SkinData.SetThreadInvoker(&GetThreadInvoker());
    m_Factory.SetResetFontFlag(true);
    // The two capture events bracket a gesture: its start zeroes the change count, and its end
    // looks at the count to decide on an undo point.
    m_SkinData.GetBeginCaptureEvent().AddListener(&m_ResetCountCommand);
    m_SkinData.GetEndCaptureEvent().AddListener(&m_GestureEndCommand);
}

CGUISkinWidget::~CGUISkinWidget()
{
    // Posts of the relay still queued do nothing from here on.
    m_Liveness.Kill();
    m_SkinData.GetBeginCaptureEvent().RemoveAllListeners(&m_ResetCountCommand);
    m_SkinData.GetEndCaptureEvent().RemoveAllListeners(&m_GestureEndCommand);
    // The sources of new work stop before the queue is cleared, and both happen before the skin
    // data that queued work may refer to is reset.
    m_EditorTimer.SetEnabled(false);
    m_TimerSerializer.SetEnabled(false);
    m_InvokerSerializer.Stop();
    m_InvokerSerializer.ClearPending();
    RemoveModelListeners();
    m_SkinData.Reset();
    GetHeld().GetGraphicsWrapper().SetGraphics(nullptr, Core::C2DSize());
}

// Header

void CGUISkinWidget::SetAuthor(const char* pText)
{
    // Null is stored as an empty string, here and in the other header setters.
    m_Header.author = pText ? pText : "";
}

void CGUISkinWidget::SetComment(const char* pText)
{
    m_Header.comment = pText ? pText : "";
}

void CGUISkinWidget::SetName(const char* pText)
{
    m_Header.name = pText ? pText : "";
}

void CGUISkinWidget::SetLanguageVersion(const char* pText)
{
    m_Header.languageVersion = pText ? pText : "";
}

void CGUISkinWidget::SetEngineLanguageVersion(const char* pText)
{
    m_Header.engineLanguageVersion = pText ? pText : "";
}

// Refresh, background, dim level, right click

void CGUISkinWidget::SetRefreshPriority(int priority)
{
    if (priority == m_SkinData.GetRefreshPriority())
        return;
    m_SkinData.SetRefreshPriority(priority);
    // Priorities 1 and 2 are driven by the widget's own editor timer, the others by the shared
    // timer provider.
    const bool editorTimer = priority == 1 || priority == 2;
    m_TimerSerializer.SetSource(editorTimer ? static_cast<System::ITimerProvider*>(&m_EditorTimer)
                                            : &GetTimerProvider());
    // While the model is closed the timer is left alone, and OpenModel applies the same test for a
    // nonzero priority later.
    if (m_SkinData.IsOpen())
        m_EditorTimer.SetEnabled(priority != 0);
}

void CGUISkinWidget::SetBackgroundGraphics(Graphics::I2DGraphics* pGraphics)
{
    GetHeld().GetGraphicsWrapper().SetGraphics(pGraphics, GetSize());
}

void CGUISkinWidget::SetDimLevel(double level)
{
    // The level is kept even without a window, and OnMovedToWindow applies it once there is one.
    // The event is raised only when a window exists and the level differs.
    const double previous = m_DimLevel;
    m_DimLevel = level;
    NSWindow* window = GetNativeWindow();
    if (!window)
        return;
    // Level 0 gives 35.5 / 255, about 0.14, so the window stays faintly visible. Level 0.5 gives
    // about 0.57, and level 1 comes out just above 1.
    GUI::SetNativeWindowOpacity(window, static_cast<float>((level * 220.0 + 35.5) / 255.0));
    // Read back rather than computed, because GetDimLevel compares it for equality and the window
    // may hold a slightly different value from the one requested.
    m_DimOpacity = GUI::GetNativeWindowOpacity(window);
    if (level != previous)
        m_DimLevelChangedEvent.Notify();
}

double CGUISkinWidget::GetDimLevel() const
{
    // A window made translucent by something else than the dim level reads as undimmed.
    NSWindow* window = GetNativeWindow();
    if (window && !GUI::IsNativeWindowOpaque(window) && GUI::GetNativeWindowOpacity(window) != m_DimOpacity)
        return 1.0;
    return m_DimLevel;
}

void CGUISkinWidget::SetRightClickAction(DataModel::Objects::IConstAction* pAction, bool owned)
{
    // A null action clears the skin's command, which brings the default one back into effect.
    // Ownership is passed on only with a real action.
    GetHeld().GetSkinMouseTarget().SetSkinCommand(pAction ? static_cast<Core::ICommand*>(pAction) : nullptr,
                                                  pAction && owned);
}

void CGUISkinWidget::ConnectRightClickAction(DataModel::Objects::IConstAction* pAction)
{
    SetRightClickAction(pAction, false);
}

Core::ICommand* CGUISkinWidget::GetRightClickAction() const
{
    // The accessor is not const, hence the cast. The order of choice matches OnRightClick, so the
    // command returned is the one a click would run.
    auto& target = const_cast<CInternalSkinLightWidget&>(GetHeld()).GetSkinMouseTarget();
    return target.GetSkinCommand() ? target.GetSkinCommand() : target.GetDefaultCommand();
}

void CGUISkinWidget::SetDefaultRightClickCommand(Core::ICommand* pCommand)
{
    GetHeld().GetSkinMouseTarget().SetDefaultCommand(pCommand);
}

// Window events

bool CGUISkinWidget::OnOpen(const GUI::IWindowCreateEvent& event)
{
    // Each opening starts undimmed, whatever level an earlier window had.
    m_DimLevel = 1.0;
    const bool accepted = GUI::CWidgetEventsTarget::OnOpen(event);
    if (accepted)
        OpenModel();
    return accepted;
}

void CGUISkinWidget::OnClose(const GUI::IEvent& event)
{
    // CloseModel saves the state only while the widget counts as created, so it runs ahead of the
    // base class's close handling.
    CloseModel();
    GUI::CLightWidgetAdapter::OnClose(event);
}

void CGUISkinWidget::OnMovedToWindow(const GUI::IEvent& event)
{
    GUI::CLightWidgetAdapter::OnMovedToWindow(event);
    if (GetNativeWindow())
    {
        // A new window knows nothing of the stored level, so it is applied again.
        SetDimLevel(m_DimLevel);
        m_SkinData.GetWidgetOpenList().Execute();
    }
}

bool CGUISkinWidget::CreateInView(NSView* pParent)
{
    return CreateNativeNSView(pParent);
}

// Loading

void CGUISkinWidget::ShowReport(const char* pPath)
{
    if (m_Header.showReport)
        ShowLoadReport(m_LoadLog, GetNativeHandle(), m_Header.showWarnings, m_Header.showInfo, pPath);
}

ISkinModelExposure* CGUISkinWidget::PreParseSkin(const char* pPath)
{
    // The path is remembered only after a parse without errors. Any failure leaves it empty.
    m_PreParsedPath = "";
    const bool parsed = m_Factory.PreParseSkinFile(pPath);
    // Counted before the log is cleared. A file that parses but logs an error still counts as
    // failed.
    const int errors = m_LoadLog.GetCountOfType(Core::IMessageLog::kError);
    ShowReport(pPath);
    m_LoadLog.Clear();
    if (!parsed || errors != 0)
        return nullptr;
    m_PreParsedPath = pPath ? pPath : "";
    // The result points into the skin model and is not the caller's to delete.
    return &m_SkinData.GetSkinModel().GetReferencedIds();
}

bool CGUISkinWidget::LoadSkin(const char* pPath, double zoom)
{
    // Forgotten first, so that a failed load does not leave the earlier skin's path and zoom
    // standing for IsSkinLoaded.
    m_PreParsedPath = "";
    m_LoadedPath = "";
    m_LoadedZoom = 0.0;

    CSkinModel& model = m_SkinData.GetSkinModel();
    auto* pThread = new Runtime::CDynamicObject();
    pThread->AddInterface(static_cast<Core::IRefreshTime*>(&m_InvokerSerializer), 0,
                          CSkinModel::kRefreshTimeInterfaceId);
    // The registry deletes an owned object it refuses.
    model.GetObjects().Add("vantryUI.model_thread", pThread, true);
    // Registered before the file is loaded, as is the thread object above, so that both can be
    // found while the skin is being built. The widget itself is not owned by this entry.
    auto* pWidget = new Runtime::CDynamicObject();
    pWidget->AddInterface(static_cast<GUI::IWidget*>(this), 0, kSkinWidgetInterfaceId);
    model.GetObjects().Add("vantryUI.widget", pWidget, true);

    m_SkinData.SetPixelScale(zoom);
    // The skin's file is the bottom of the chain its nested skins are checked against.
    const CNestedSkinScope chain(CanonicalSkinPath(pPath, m_Parser.GetRootPath()).c_str(), false, pPath, &m_LoadLog);
    const bool loaded = chain.IsEntered() && m_Factory.LoadSkinFile(pPath, &m_ModelState);
    // The error count is taken here because the log is shown and then cleared below. An error
    // logged by the chain or the factory fails the load even if the factory returned true.
    const bool result = loaded && m_LoadLog.GetCountOfType(Core::IMessageLog::kError) == 0;
    model.Enable(true);
    ShowReport(pPath);
    m_LoadLog.Clear();
    m_Resources.Trim();
    m_Parser.Reset();
    m_Factory.ResetHandlerState();

    if (!result)
    {
        // A skin that failed may be half built, so all of it is dropped.
        ResetSkin();
        return false;
    }
    m_LoadedZoom = zoom;
    m_LoadedPath = pPath ? pPath : "";
    // With the widget already created, no further open event is due, so the model is opened here.
    // Otherwise OnOpen does it.
    if (IsCreated())
        OpenModel();
    return true;
}

void CGUISkinWidget::UnloadSkin()
{
    // Closing comes first because it saves the live state, which the reset would wipe out.
    CloseModel();
    ResetSkin();
    m_PreParsedPath = "";
    m_LoadedPath = "";
    m_LoadedZoom = 0.0;
}

bool CGUISkinWidget::IsSkinLoaded(const char* pPath, double zoom) const
{
    // The zoom must match exactly and the path by its text. A null path compares as an empty one.
    return zoom == m_LoadedZoom && std::string(pPath ? pPath : "") == m_LoadedPath.GetString();
}

void CGUISkinWidget::ResetSkin()
{
    m_EditorTimer.SetEnabled(false);
    m_TimerSerializer.SetEnabled(false);
    m_InvokerSerializer.Stop();
    m_InvokerSerializer.ClearPending();
    RemoveModelListeners();
    m_SkinData.Reset();
    // Cleared a second time to drop whatever was queued while the skin data was being reset.
    m_InvokerSerializer.ClearPending();
}

// Open and close

void CGUISkinWidget::OpenModel()
{
    // Both LoadSkin and OnOpen may call this, so a second call while open does nothing.
    if (m_SkinData.IsOpen())
        return;
    CSkinModel& model = m_SkinData.GetSkinModel();
    model.Enable(true);
    ISkinWidgetOpenList& openList = m_SkinData.GetWidgetOpenList();
    openList.SetOpen(true);
    openList.Execute();
    // Removing before adding keeps each relay registered once. A doubled m_IncrementCommand would
    // count every metadata change twice.
    RemoveModelListeners();
    model.GetPersistentStateChangedEvent().AddListener(&m_PersistentChangeRelay);
    model.GetMetadataChangedEvent().AddListener(&m_IncrementCommand);
    m_InvokerSerializer.Start();
    if (m_SkinData.GetRefreshPriority() != 0)
        m_EditorTimer.SetEnabled(true);
    m_TimerSerializer.SetEnabled(true);
    // Work queued before the start, for instance by the open list, runs now rather than waiting
    // for the next timer tick.
    m_InvokerSerializer.FlushPending();
    m_SkinData.SetOpen(true);
}

void CGUISkinWidget::CloseModel()
{
    if (!m_SkinData.IsOpen())
        return;
    if (IsCreated())
    {
        // The live values are saved while the model is still enabled and its listeners are
        // attached. A widget that is not created leaves the kept state as it is.
        SaveModelState(nullptr, false);
        m_ModelState.RebindProperties();
        m_Resources.Trim();
    }
    m_EditorTimer.SetEnabled(false);
    m_TimerSerializer.SetEnabled(false);
    // Work still queued is run, not dropped, and this must come before the queue stops. ResetSkin,
    // in contrast, discards it.
    m_InvokerSerializer.FlushPending();
    m_InvokerSerializer.Stop();
    RemoveModelListeners();
    ISkinWidgetOpenList& openList = m_SkinData.GetWidgetOpenList();
    openList.SetOpen(false);
    openList.ResetOpened();
    m_SkinData.GetSkinModel().Enable(false);
    m_SkinData.RunCloseCommands();
    // The flag falls last, so IsOpen still holds while the close commands run.
    m_SkinData.SetOpen(false);
}

void CGUISkinWidget::RemoveModelListeners()
{
    CSkinModel& model = m_SkinData.GetSkinModel();
    model.GetPersistentStateChangedEvent().RemoveAllListeners(&m_PersistentChangeRelay);
    model.GetMetadataChangedEvent().RemoveAllListeners(&m_IncrementCommand);
}

// Changes and undo points

void CGUISkinWidget::OnPersistentChange()
{
    if (!IsCreated())
        return;
    // Listeners are called directly on the invoker's thread. From any other thread the call is
    // posted there, guarded by m_Liveness so that it does nothing once the widget is destroyed.
    if (IsInvokerThread())
        FireChanged();
    else
        GetThreadInvoker().InvokeAsync(m_Liveness.CreateGuardedCommand(&m_FireChangedCommand), true);
}

void CGUISkinWidget::FireChanged()
{
    m_ChangedEvent.Notify();
}

void CGUISkinWidget::IncrementChangeCount()
{
    // Atomic, so the count stays right even if changes are reported from different threads.
    m_ChangeCount.fetch_add(1, std::memory_order_seq_cst);
}

void CGUISkinWidget::ResetChangeCount()
{
    m_ChangeCount.exchange(0, std::memory_order_seq_cst);
}

void CGUISkinWidget::OnGestureEnd()
{
    // A gesture that begins, makes three metadata changes and ends has a count of 3 and yields one
    // undo point. One that changed nothing yields none, nor does one that ends while the history
    // is restoring a state.
    if (m_ChangeCount.load(std::memory_order_seq_cst) == 0 || !m_pHistory || m_pHistory->IsRestoring())
        return;
    // Listeners hear of the undo point before the state is pushed.
    m_UndoPointEvent.Notify();
    m_pHistory->PushState();
}

// State

void CGUISkinWidget::SaveModelState(const Containers::IConstNamedAttributes* pContext, bool incremental)
{
    m_SkinData.GetSkinModel().SaveState(m_ModelState, pContext, incremental);
}

DataModel::Objects::ICustomPropertyInitFactory* CGUISkinWidget::SetModelStateSource(
    DataModel::Objects::ICustomPropertyInitFactory* pLoader)
{
    DataModel::Objects::ICustomPropertyInitFactory* pPrevious =
        m_SkinData.GetSkinModel().SetValueSerializerContext(pLoader);
    // The live model and the kept state must use the same loader. The one returned is the model's
    // former loader, which lets a caller put it back.
    m_ModelState.SetPostCreateCallBackFactory(pLoader);
    return pPrevious;
}

bool CGUISkinWidget::Serialize(Serialization::IWriteDataStream& stream) const
{
    // Saving reads the live model into the kept state first.
    auto& self = const_cast<CGUISkinWidget&>(*this);
    // Without a created widget the kept state is written as it stands.
    if (IsCreated())
        self.SaveModelState(stream.GetContext(), false);
    stream.WriteInt32("version", kStateVersion);
    stream.WriteObject("state", m_ModelState);
    return true;
}

// A whole stream replaces the state. An incremental one is laid over the current values and
// applied even if it holds no state object.
bool CGUISkinWidget::DeSerialize(Serialization::IReadDataStream& stream)
{
    // A whole stream without a state empties the kept state and sets nothing.
    if (ExchangeModelState(stream, m_ModelState) || stream.IsIncremental())
        ApplyModelState(m_ModelState);
    return true;
}

bool CGUISkinWidget::ExchangeModelState(Serialization::IReadDataStream& stream, CModelState& state)
{
    const bool incremental = stream.IsIncremental();
    // The live values go in first, so that entries the incremental stream leaves out keep their
    // present value instead of an older saved one.
    if (incremental && IsCreated())
        m_SkinData.GetSkinModel().SaveState(state, stream.GetContext(), true);
    const bool read = stream.ReadObject("state", state);
    if (!read && !incremental)
        state.Reset();
    return read;
}

void CGUISkinWidget::ApplyModelState(const CModelState& state)
{
    // The argument may be m_ModelState itself, as in DeSerialize. Loading from a copy keeps it
    // apart from anything the load changes.
    CModelState copy(state);
    CSkinModel& model = m_SkinData.GetSkinModel();
    Core::IEventProvider& metadataChanged = model.GetMetadataChangedEvent();
    // Metadata changes caused by loading are not the user's. If counted, a state loaded during a
    // gesture could make OnGestureEnd push an undo point.
    metadataChanged.RemoveAllListeners(&m_IncrementCommand);
    model.LoadState(copy);
    // Attached again only while the model is open, since a closed one has no such listener and
    // OpenModel will add it.
    if (m_SkinData.IsOpen())
        metadataChanged.AddListener(&m_IncrementCommand);
}

} // namespace Vantry::AppEngine

#pragma once

// Model objects dragged from skin widgets and dropped onto them, and files dropped onto them:
// the drag source and drop target of a widget, each drag or hovering drag one edit gesture of
// the skin, and the commands that bind them to the model's objects once the model is built.

#include "Vantry/AppEngine/GUIActions/CObjectFileLoader.h"
#include "Vantry/Core/CCapture.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/TIReturnCommand.h"
#include "Vantry/GUI/CDragDropSourceBase.h"
#include "Vantry/GUI/CDragDropTargetBase.h"
#include "Vantry/GUI/IClipboardDataReceiver.h"
#include "Vantry/System/RootPaths.h"

namespace Vantry::AppEngine {
class IAppObjectsDictionary;
class ISkinModel;
class ISkinUI;
} // namespace Vantry::AppEngine

namespace Vantry::GUI {
class IWidgetBase;
}

// The operations of a "drag_operations" text: ";"-separated words, any letter case, "copy" 1,
// "move" 2, "link" 4; other words add nothing.
int ParseDragOperations(const char* pText);

// A widget's drag source whose drags are captures: begun when a drag starts (ended at once
// when no operation is allowed) and ended with the drag. Detached from its widget when the
// model disconnects it.
class CModelDragSourceCapture : public Vantry::GUI::CDragDropSourceBase,
                                public Vantry::Core::CCapture,
                                public virtual Vantry::Core::IDisconnect
{
public:
    CModelDragSourceCapture() = default;
    ~CModelDragSourceCapture() override = default;

    int BeginDrag(const Vantry::GUI::IMouseEvent& event) override;
    void EndDrag(Vantry::GUI::DragDropOperation operation) override;

    // Makes the drags gestures of the skin (not owned) until Disconnect.
    void SetSkinData(Vantry::AppEngine::ISkinUI& skinData);
    // Adds the source to the widget (not owned), which keeps it until Disconnect.
    bool AttachTo(Vantry::GUI::IWidgetBase& widget);
    // Leaves the widget and the skin's gestures.
    void Disconnect() override;

    // The published state: a drag from the widget is running, and its operation code.
    bool IsDragging() const { return IsActive(); }
    int GetOperationCode() const { return static_cast<int>(GetOperation()); }

private:
    Vantry::GUI::IWidgetBase* m_pWidget = nullptr;
    Vantry::AppEngine::ISkinUI* m_pSkinData = nullptr;
};

// A widget's drop target whose hovering drags and drops are captures.
class CModelDropTargetCapture : public Vantry::Core::CCapture,
                                public Vantry::GUI::CDragDropTargetBase,
                                public virtual Vantry::Core::IDisconnect
{
public:
    CModelDropTargetCapture() = default;
    ~CModelDropTargetCapture() override = default;

    Vantry::GUI::DragDropOperation OnDragEnter(Vantry::System::IClipboard& clipboard,
                                               const Vantry::GUI::IMouseEvent& event, int allowed) override;
    void OnDragLeave() override;
    Vantry::GUI::DragDropOperation OnPrepareDrop(Vantry::System::IClipboard& clipboard,
                                                 const Vantry::GUI::IMouseEvent& event, int allowed) override;
    Vantry::GUI::DragDropOperation OnDrop(Vantry::System::IClipboard& clipboard, const Vantry::GUI::IMouseEvent& event,
                                          int allowed) override;

    // Makes the hovering drags gestures of the skin (not owned) until Disconnect.
    void SetSkinData(Vantry::AppEngine::ISkinUI& skinData);
    bool AttachTo(Vantry::GUI::IWidgetBase& widget);
    // Leaves the widget and the skin's gestures.
    void Disconnect() override;

    // The published state: a drag is over the widget, and the operation of its drop.
    bool IsDropping() const { return IsActive(); }
    int GetOperationCode() const { return static_cast<int>(GetOperation()); }

private:
    Vantry::GUI::IWidgetBase* m_pWidget = nullptr;
    Vantry::AppEngine::ISkinUI* m_pSkinData = nullptr;
};

// Run after a move: resets the dragged object to its default with the model disabled meanwhile.
class CCleanupCb : public virtual Vantry::Core::ICommand
{
public:
    CCleanupCb(Vantry::Runtime::IDynamicObject& object, Vantry::AppEngine::ISkinModel& model)
        : m_Object(object), m_Model(model)
    {
    }
    void Execute() override;

private:
    Vantry::Runtime::IDynamicObject& m_Object;
    Vantry::AppEngine::ISkinModel& m_Model;
};

// Loads a dropped file of an accepted type into a model object; after a successful load the
// bound strings (either may be null, not owned) get the path, relative to the first root
// folder containing it, and the file name without extension.
class CObjectFileDataReceiver : public virtual Vantry::GUI::IClipboardDataReceiver
{
public:
    // The loader's applicative type (null: none); file types: ","-separated "*.ext" patterns,
    // empty or "*.*" for all.
    CObjectFileDataReceiver(const char* pApplicativeType, const char* pFileTypes);

    Vantry::Containers::IConstValueIterator<const char*>* GetFormats() const override;
    bool Accepts(Vantry::System::IClipboard& data);
    bool Receive(Vantry::System::IClipboard& data);
    bool CanLoadData(Vantry::System::IClipboard& clipboard) override { return Accepts(clipboard); }
    bool LoadData(Vantry::System::IClipboard& clipboard) override { return Receive(clipboard); }

    Vantry::AppEngine::GUIActions::CObjectFileLoader& GetLoader() { return m_Loader; }
    void SetStrings(Vantry::DataModel::Objects::ICaptureString* pPath,
                    Vantry::DataModel::Objects::ICaptureString* pName)
    {
        m_pPathString = pPath;
        m_pNameString = pName;
    }
    // ","-separated folders, normalised, empty ones dropped.
    void SetRootFolders(const char* pText);

private:
    Vantry::AppEngine::GUIActions::CObjectFileLoader m_Loader;
    Vantry::Core::CCharString m_FileTypes;
    Vantry::System::CRootPathList m_RootFolders;
    Vantry::DataModel::Objects::ICaptureString* m_pPathString = nullptr;
    Vantry::DataModel::Objects::ICaptureString* m_pNameString = nullptr;
};

// Binds a drag source to the objects of "drag_source_ids" once the model is built.
class CDragSourcesConnect : public virtual Vantry::Core::TIReturnCommand<bool>
{
public:
    CDragSourcesConnect(CModelDragSourceCapture& source, Vantry::AppEngine::ISkinModel& model,
                        Vantry::AppEngine::IAppObjectsDictionary& objects, Vantry::GUI::IWidgetBase& widget,
                        const char* pIds, const char* pApplicativeTypes, const char* pContext);
    bool Execute() override;

private:
    CModelDragSourceCapture& m_Source;
    Vantry::AppEngine::ISkinModel& m_Model;
    Vantry::AppEngine::IAppObjectsDictionary& m_Objects;
    Vantry::GUI::IWidgetBase& m_Widget;
    Vantry::Core::CCharString m_Ids;
    Vantry::Core::CCharString m_ApplicativeTypes;
    Vantry::Core::CCharString m_Context;
};

// The seven drop texts of an element, by attribute.
struct SDropTargetTexts
{
    Vantry::Core::CCharString ids;
    Vantry::Core::CCharString context;
    Vantry::Core::CCharString applicativeTypes;
    Vantry::Core::CCharString fileTypes;
    Vantry::Core::CCharString pathStringIds;
    Vantry::Core::CCharString nameStringIds;
    Vantry::Core::CCharString rootPaths;
};

// Binds a drop target to the objects of "drop_target_ids" once the model is built.
class CDropTargetsConnect : public virtual Vantry::Core::TIReturnCommand<bool>
{
public:
    CDropTargetsConnect(CModelDropTargetCapture& target, Vantry::AppEngine::ISkinModel& model,
                        Vantry::AppEngine::IAppObjectsDictionary& objects, Vantry::GUI::IWidgetBase& widget,
                        SDropTargetTexts texts);
    bool Execute() override;

private:
    CModelDropTargetCapture& m_Target;
    Vantry::AppEngine::ISkinModel& m_Model;
    Vantry::AppEngine::IAppObjectsDictionary& m_Objects;
    Vantry::GUI::IWidgetBase& m_Widget;
    SDropTargetTexts m_Texts;
};

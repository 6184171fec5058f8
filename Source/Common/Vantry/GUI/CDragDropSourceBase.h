#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/CEnable.h"
#include "Vantry/GUI/CDragDropState.h"
#include "Vantry/Core/ICommand.h"
#include "Vantry/GUI/IDragDropSource.h"

#include <list>
#include <map>

namespace Vantry::GUI {

// A drag source: an enable state, data providers by format, the commands run after a
// completed move, and the operation and active state of its drag with their events.
class CDragDropSourceBase : public Core::CEnable, public CDragDropState, public virtual IDragDropSource
{
public:
    CDragDropSourceBase();
    ~CDragDropSourceBase() override;
    CDragDropSourceBase(const CDragDropSourceBase&) = delete;
    CDragDropSourceBase& operator=(const CDragDropSourceBase&) = delete;

    // An enabled source accepts any point.
    bool HitTest(const Core::C2DPoint& point) const override;
    Graphics::I2DGraphics* GetDragImage() const override { return m_pDragImage; }
    Core::C2DPoint GetDragImageOffset() const override { return Core::C2DPoint(0, 0); }
    Containers::IConstValueIterator<const char*>* GetFormats() const override;
    bool HasFormat(const char* format) const override;
    bool SaveDataForType(System::IClipboard& clipboard, const char* format) const override;
    int BeginDrag(const IMouseEvent& event) override;
    void SetOperation(DragDropOperation operation) override;
    void EndDrag(DragDropOperation operation) override;

    // Maps each format of the provider not yet mapped to it (not owned); true when one was
    // added, false when the provider gives no formats.
    bool AddDataProvider(IClipboardDataProvider* pProvider);
    // Not owned; run in order after a completed move.
    void AddMoveCommand(Core::ICommand* pCommand);
    // Not owned.
    void SetDragImage(Graphics::I2DGraphics* pImage) { m_pDragImage = pImage; }
    void SetAllowedOperations(int operations) { m_AllowedOperations = operations; }
    int GetAllowedOperations() const { return m_AllowedOperations; }


private:
    struct SFormatLess
    {
        bool operator()(const Core::CCharString& a, const Core::CCharString& b) const { return a < b; }
    };
    using ProviderMap = std::map<Core::CCharString, IClipboardDataProvider*, SFormatLess>;


    ProviderMap m_DataProviders;
    std::list<Core::ICommand*> m_MoveCommands;
    Graphics::I2DGraphics* m_pDragImage = nullptr;
    int m_AllowedOperations = DragDropOperationCopy | DragDropOperationMove;
};

} // namespace Vantry::GUI

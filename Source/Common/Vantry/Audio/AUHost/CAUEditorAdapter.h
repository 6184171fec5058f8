#pragma once

#include "Vantry/Audio/Plugin/CPluginEditor.h"
#include "Vantry/Core/C2DSize.h"
#include "Vantry/Core/CEventProvider.h"

#include <AudioUnit/AudioUnit.h>

namespace Vantry::Audio::AUHost {

// The Cocoa view of a hosted Audio Unit in a native parent view: made by the first
// view-factory class of the unit's Cocoa UI description that the bundle holds and that
// meets the host protocol. The view chooses its size; the adapter reports it and the
// editor window follows the size event. GUI thread only.
class CAUEditorAdapter : public virtual Plugin::IPluginEditor
{
public:
    // The unit is not owned and must outlive the adapter.
    explicit CAUEditorAdapter(AudioUnit unit) : m_Unit(unit) {}
    CAUEditorAdapter(const CAUEditorAdapter&) = delete;
    CAUEditorAdapter& operator=(const CAUEditorAdapter&) = delete;

    Core::C2DSize GetSize() const override { return m_Size; }
    Core::IEventProvider& GetSizeEvent() const override { return m_SizeEvent; }
    // Closes first.
    ~CAUEditorAdapter() override;
    // Closes an open view, then makes the unit's view and adds it to the parent; true when
    // a view was made. False without a parent (nothing is made then).
    bool Open(NSView* pParentView) override;
    // Removes the view from its parent; the size becomes 0 x 0.
    void Close() override;
    // The view cannot be zoomed: nothing changes.
    void SetScaleFactor(double scale) override;
    // Follows the size the view gave itself.
    void Idle() override;

    // The unit's view while open, else null.
    NSView* GetView() const { return m_pView; }

private:
    // The view of the first usable factory class named by the description, or null.
    NSView* MakeView(const AudioUnitCocoaViewInfo& info, UInt32 classCount) const;
    void SetSize(const Core::C2DSize& size);

    AudioUnit m_Unit;
    mutable Core::CEventProvider m_SizeEvent;
    Core::C2DSize m_Size;
    NSView* m_pView = nullptr;
    NSView* m_pParent = nullptr;
};

} // namespace Vantry::Audio::AUHost

#pragma once

// Tooltips: a text shown by the system over a native or light widget. The owner's visible
// rectangle is registered on the owner's view (the host's for a light owner) and follows its
// geometry; the text is read from the text value when the system asks for it.

#include <memory>
#include <vector>

#include "Vantry/Core/THolder.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TIValue.h"
#include "Vantry/DataModel/CCaptureText.h"
#include "Vantry/GUI/ILightWidget.h"
#include "Vantry/GUI/ISystemObject.h"
#include "Vantry/GUI/IWidget.h"
#include "Vantry/Graphics/IFont.h"
#include "Vantry/Graphics/RGBColor.h"

namespace Vantry::GUI {

class CTooltipBase : public virtual IChildCreate, public virtual ISystemObjectDestroy
{
public:
    // The text value must outlive the tooltip.
    explicit CTooltipBase(const Core::TIConstValue<const char*>& text);
    ~CTooltipBase() override;

    CTooltipBase(const CTooltipBase&) = delete;
    CTooltipBase& operator=(const CTooltipBase&) = delete;

    // IChildCreate: true when the rectangle's view exists (a light owner needs a host).
    bool CreateIn(ILightWidget* pParent) override;
    bool CreateIn(IWidget* pParent) override;
    bool CreateIn(IWindow* pParent) override;
    // ISystemObjectDestroy: removes the rectangle and forgets the owner.
    void Close() override { DestroyNativeView(); }
    void DestroyNativeView();

    // Style operations: the system draws tooltips its own way.
    Graphics::RGBColor GetBackgroundColor() const { return {}; }
    Graphics::RGBColor GetTextColor() const { return {}; }
    void SetBackgroundColor(const Graphics::RGBColor&) {}
    void SetTextColor(const Graphics::RGBColor&) {}
    void SetDelay(int) {}
    void SetShowTime(int) {}
    void SetShowOnClick(bool) {}
    void SetFont(const Graphics::IFont& font);
    // A balloon (rounded, pointing at the pointer) instead of the plain tip; applies from the
    // next time the tip shows.
    void SetBalloon(bool balloon) { m_bBalloon = balloon; }
    bool IsBalloon() const { return m_bBalloon; }

private:
    struct SMethods;

    void OnTextChanged() {}
    void OnGeometryChanged();
    void Subscribe(Core::IEventProvider& provider);
    void Register(const Core::C2DRectangle& rectangle);
    void Unregister();
    NSView* View() const;
    // A light owner's rectangle in its host, clipped by its ancestors; empty when hidden.
    Core::C2DRectangle LightOwnerRectangle() const;
    id StringAt(NSView* view, CGPoint point);

    const Core::TIConstValue<const char*>& m_Text;
    std::unique_ptr<Graphics::IFont> m_pFont;
    IWidget* m_pOwner = nullptr;
    ILightWidget* m_pLightOwner = nullptr;
    Core::TCommand<CTooltipBase> m_TextCommand;
    Core::TCommand<CTooltipBase> m_GeometryCommand;
    std::vector<Core::IEventProvider*> m_GeometryProviders;
    NSInteger m_Tag = -1;
    NSView* m_TagView = nullptr;
    id m_OwnerObject = nil;
    id m_LastString = nil;
    bool m_bBalloon = false;
};

// A tooltip owning its text, empty at first.
class CTooltip : public Core::THolder<DataModel::CCaptureText>, public CTooltipBase
{
public:
    explicit CTooltip(bool balloon = false) : Core::THolder<DataModel::CCaptureText>(""), CTooltipBase(GetHeld())
    {
        SetBalloon(balloon);
    }
    void SetText(const char* text) { GetHeld().SetValue(text); }
};

} // namespace Vantry::GUI

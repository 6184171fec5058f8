#pragma once

// The native single-line text field, bound to a text value with capture: an edit is one
// capture, the typed text reaches the value on every change or when editing ends, and
// releasing Enter in the field notifies the Enter event.

#include <memory>

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/TICaptureObject.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/Graphics/CFont.h"
#include "Vantry/Graphics/RGBColor.h"

namespace Vantry::GUI {

class CTextEditBoxBase : public CWidget
{
public:
    // The value must outlive the box.
    explicit CTextEditBoxBase(DataModel::TICaptureValue<const char*>& value);
    ~CTextEditBoxBase() override;

    void SetTextColor(const Graphics::RGBColor& color);
    void SetBackgroundColor(const Graphics::RGBColor& color);
    void SetBackgroundEditColor(const Graphics::RGBColor& color);
    Graphics::RGBColor GetBackgroundColor() const { return m_BackgroundColor; }
    Graphics::RGBColor GetBackgroundEditColor() const { return m_BackgroundEditColor; }
    bool IsBordered() const { return m_bBordered; }
    bool IsChangeOnType() const { return m_bChangeOnType; }
    void SetFont(const Graphics::CSharedFont* pFont);
    void SetBordered(bool bordered);
    void SetChangeOnType(bool changeOnType);
    void SelectText();
    DataModel::TICaptureValue<const char*>& GetTextValue() { return m_TextValue; }

    // The field's own focus, or its editor's while it edits the field.
    bool HasFocus() const override;
    // The widget's invalidate-all, then the field brought to the value.
    void InvalidateAll() override;
    void Refresh() { InvalidateAll(); }

    // CWidget
    bool CreateNativeView(IWidget* pParent) override;
    Class MakeNativeClass(Class superclass, const char* className) override;
    void HandleNativeEvent(INativeEvent& event) override;

    // Notified when Enter is released in the field.
    Core::CEventProvider m_EnterEvent;

private:
    struct SMethods;

    id Field() const;
    void OnValueChanged();

    DataModel::TICaptureValue<const char*>& m_TextValue;
    bool m_bRefreshGuard = false;
    bool m_bChangeOnType = true;
    Graphics::RGBColor m_TextColor;
    Graphics::RGBColor m_BackgroundColor;
    Graphics::RGBColor m_BackgroundEditColor;
    std::unique_ptr<Graphics::CSharedFont> m_pFont;
    bool m_bBordered = true;
    bool m_bModified = false;
    Core::ICommand* m_pValueChangedCommand;
};

} // namespace Vantry::GUI

#pragma once

#include "Vantry/Core/C2DPoint.h"
#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Layout/ILayoutOptions.h"

namespace Vantry::Layout {

// The placement options a group keeps for each child. Values are stored as doubles and read
// back as floats. Flex must be finite and >= 0, width and height finite: other values are
// refused and the stored one stays.
class CLayoutOptions : public virtual ILayoutOptions
{
public:
    CLayoutOptions();
    // Copies the values; the copy has no listeners.
    CLayoutOptions(const CLayoutOptions& other);
    CLayoutOptions& operator=(const CLayoutOptions& other) = delete;
    ~CLayoutOptions() override;

    void SetVAlign(EVAlign align) override;
    void SetHAlign(EHAlign align) override;
    // A position setter raises the event when the axis was not set yet, even with the same value.
    void SetHPosition(int position) override;
    void SetVPosition(int position) override;
    void SetWidth(float width) override;
    void SetHeight(float height) override;
    void SetFlex(float flex) override;
    EVAlign GetVAlign() const override { return m_VAlign; }
    EHAlign GetHAlign() const override { return m_HAlign; }
    int GetHPosition() const override { return m_Position.GetX(); }
    int GetVPosition() const override { return m_Position.GetY(); }
    float GetWidth() const override { return static_cast<float>(m_Width); }
    float GetHeight() const override { return static_cast<float>(m_Height); }
    float GetFlex() const override { return static_cast<float>(m_Flex); }
    Core::IEventProvider& GetChangedEvent() const override { return m_ChangedEvent; }

    bool IsHPositionSet() const { return m_bHPositionSet; }
    bool IsVPositionSet() const { return m_bVPositionSet; }

private:
    // Stores a changed value and raises the event.
    void Change(double& field, float value);

    EHAlign m_HAlign = kHAlignCenter;
    EVAlign m_VAlign = kVAlignCenter;
    Core::C2DPoint m_Position;
    bool m_bHPositionSet = false;
    bool m_bVPositionSet = false;
    double m_Width = -1.0;
    double m_Height = -1.0;
    double m_Flex = 0.0;
    mutable Core::CEventProvider m_ChangedEvent;
};

} // namespace Vantry::Layout

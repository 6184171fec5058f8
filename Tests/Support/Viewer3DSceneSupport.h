#pragma once

// What the viewer and colour-map scenes and benchmarks share: a curve of any function, a plain
// parent widget and a left-button mouse event at a point.

#include "Vantry/GUI/COSXNativeEvents.h"
#include "Vantry/GUI/CWidget.h"
#include "Vantry/Math/CConstantFunction.h"

#include <functional>
#include <utility>

namespace Viewer3DSceneSupport {

// A curve whose values are those of the function.
class CFunctionCurve : public Vantry::Math::CConstantFunction
{
public:
    explicit CFunctionCurve(std::function<double(double)> function) : m_Function(std::move(function)) {}
    double GetValue(double x) const override { return m_Function(x); }
    Vantry::Math::IFunction* Clone() const override { return new CFunctionCurve(*this); }

private:
    std::function<double(double)> m_Function;
};

// A plain parent for a viewer.
class CPlainParent : public Vantry::GUI::CWidget
{
public:
    bool CreateNativeView(Vantry::GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
};

// The mouse at a point with the left button down and no modifier key.
class CLeftButtonEvent : public virtual Vantry::GUI::IMouseEvent
{
public:
    CLeftButtonEvent(int x, int y) : m_Position(x, y) {}
    Vantry::GUI::INativeEvent& GetNativeEvent() const override { return m_Dummy.GetNativeEvent(); }
    Vantry::Core::C2DPoint GetPosition() const override { return m_Position; }
    bool IsModifierKeyDown(int) const override { return false; }
    bool IsButtonDown(int button) const override { return button == 0; }
    bool IsAnyButtonDown() const override { return true; }

private:
    Vantry::Core::C2DPoint m_Position;
    Vantry::GUI::Private::CDummyEvent m_Dummy;
};

} // namespace Viewer3DSceneSupport

#pragma once

// Labels an axis: the value text of every position step of an axis configuration, from its
// default position outwards, each centred on (or starting at) its place along the axis. The text
// is the data model's own: a private param with a copy of the axis' description is set to each
// label's value and shown through a param text viewer ("{text_value} {unit}").
//
// Only the steps whose labels can reach the area are visited; a default position that is not
// finite draws no label. Where steps are closer than a pixel, each pixel gets the first label.

#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Controls/CParamTextViewer.h"
#include "Vantry/DataModel/Controls/IParamViewerConfig.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/Graphics/C2DGraphics.h"
#include "Vantry/Graphics/CTextDrawer.h"
#include "Vantry/Graphics/IFont.h"
#include "Vantry/Graphics/RGBColor.h"

namespace Vantry::DataModel::GUIWidgets {

class CGUIRulerGraphics : public Graphics::C2DGraphicsBase
{
public:
    // The configuration is borrowed and outlives the drawer.
    explicit CGUIRulerGraphics(Controls::IParamViewerConfig& config);
    ~CGUIRulerGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) const override;
    bool HitTest(const Core::C2DPoint&) const override { return true; }
    bool SetOpacity(double alpha) override;
    bool IsTransparent() const override { return true; }

    void SetColor(const Graphics::RGBColor& color);
    void SetFont(const Graphics::IFont& font);
    // 0 horizontal, 1 vertical.
    void SetOrientation(int orientation);
    int GetOrientation() const { return m_Orientation; }
    // Pixels kept free at both ends of the axis.
    void SetTextMargin(int margin);
    int GetTextMargin() const { return m_TextMargin; }
    void SetTextCentered(bool centered);
    bool IsTextCentered() const { return m_bCentered; }
    // Sizes the text to its height and the graphics to (width, text height) when it has one.
    void FitTextHeight();

    const Graphics::CTextDrawer& GetTextDrawer() const { return m_TextDrawer; }
    // The label drawer and the labels' value text, for the builder to configure.
    Graphics::CTextDrawer& GetTextDrawer() { return m_TextDrawer; }
    Objects::CParamDataToText& GetValueText() { return m_TextViewer.GetTextObject(); }

private:
    void OnChanged();

    int m_Orientation = 0;
    Controls::IParamViewerConfig& m_Config;
    mutable Objects::CCaptureParam m_LabelParam;
    int m_TextMargin = 0;
    bool m_bCentered = true;
    Controls::CParamTextViewer m_TextViewer;
    mutable Graphics::CTextDrawer m_TextDrawer;
    Core::TCommand<CGUIRulerGraphics> m_RedrawCommand{this, &CGUIRulerGraphics::OnChanged};
};

} // namespace Vantry::DataModel::GUIWidgets

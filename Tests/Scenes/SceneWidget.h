#pragma once

// The native widget of the scenes: draws the graphics it owns and lets them go (and with them
// their fonts and bitmaps) when its view closes. Widgets are kept for the life of the process,
// as the windows may outlive a test's scope in the snapshot tool.

#include "Vantry/GUI/CWidget.h"
#include "Vantry/Graphics/I2DGraphics.h"

#include <memory>
#include <vector>

namespace SnapshotScenes {

class CGraphicsWidget : public Vantry::GUI::CWidget
{
public:
    explicit CGraphicsWidget(std::unique_ptr<Vantry::Graphics::I2DGraphics> pGraphics)
        : m_pGraphics(std::move(pGraphics))
    {
    }
    bool CreateNativeView(Vantry::GUI::IWidget* pParent) override { return CreateInParentWidget(pParent); }
    Vantry::Graphics::I2DGraphics* GetGraphics() const override { return m_pGraphics.get(); }
    void OnNativeClose(Vantry::GUI::INativeEvent& event) override
    {
        CWidget::OnNativeClose(event);
        m_pGraphics.reset();
    }

private:
    std::unique_ptr<Vantry::Graphics::I2DGraphics> m_pGraphics;
};

// A new widget over the graphics, kept until the process ends.
inline CGraphicsWidget* KeptWidget(std::unique_ptr<Vantry::Graphics::I2DGraphics> pGraphics)
{
    static auto* kept = new std::vector<std::unique_ptr<CGraphicsWidget>>;
    kept->push_back(std::make_unique<CGraphicsWidget>(std::move(pGraphics)));
    return kept->back().get();
}

} // namespace SnapshotScenes

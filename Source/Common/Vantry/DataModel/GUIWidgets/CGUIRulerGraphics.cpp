/*
 * Draws axis labels by pushing one value after another through a single private param, whose text
 * viewer feeds a single text drawer, and by sliding the surface's transform from label to label.
 * Draw is const but changes the label param and the text drawer's size, so neither holds anything
 * of meaning between draws. Configuration changes and the setters for colour and font end in a
 * redraw, which works out all labels afresh.
 */
#include "Vantry/DataModel/GUIWidgets/CGUIRulerGraphics.h"

#include "Vantry/DataModel/GUIWidgets/StepWalk.h"

#include <algorithm>
#include <cmath>

namespace Vantry::DataModel::GUIWidgets {

CGUIRulerGraphics::CGUIRulerGraphics(Controls::IParamViewerConfig& config)
    : m_Config(config), m_TextViewer(&m_LabelParam), m_TextDrawer(&m_TextViewer)
{
    m_TextDrawer.SetTransparent(true);
    m_TextDrawer.SetAutoSize(true);
    m_Config.GetChangedEvent().AddListener(&m_RedrawCommand);
}

CGUIRulerGraphics::~CGUIRulerGraphics()
{
    // The command is a member, so it has to leave the configuration's event before it is
    // destroyed; the configuration lives on.
    m_Config.GetChangedEvent().RemoveAllListeners(&m_RedrawCommand);
}

void CGUIRulerGraphics::OnChanged()
{
    RaiseRedraw();
}

bool CGUIRulerGraphics::SetOpacity(double alpha)
{
    return m_TextDrawer.SetOpacity(alpha);
}

void CGUIRulerGraphics::SetColor(const Graphics::RGBColor& color)
{
    // Packed with red in the lowest byte to match the drawer's own form: red 255, green 128, blue
    // 0 gives 255 + 128 * 256 = 33023. An unchanged colour costs no redraw.
    const int bits = color.red | color.green << 8 | color.blue << 16;
    if (bits == m_TextDrawer.GetTextColorBits())
        return;
    m_TextDrawer.SetTextColor(color);
    RaiseRedraw();
}

void CGUIRulerGraphics::SetFont(const Graphics::IFont& font)
{
    m_TextDrawer.SetFont(font);
    RaiseRedraw();
}

void CGUIRulerGraphics::SetOrientation(int orientation)
{
    SetAndRedraw(m_Orientation, orientation);
}

void CGUIRulerGraphics::SetTextMargin(int margin)
{
    SetAndRedraw(m_TextMargin, margin);
}

void CGUIRulerGraphics::SetTextCentered(bool centered)
{
    SetAndRedraw(m_bCentered, centered);
}

void CGUIRulerGraphics::FitTextHeight()
{
    m_TextDrawer.SetAutoSizeXY(true, true);
    // Measures whatever text the label param holds at this moment; a height of 0 leaves the
    // ruler's size as it was.
    const Core::C2DSize box = m_TextDrawer.UpdateLayout(0, nullptr);
    m_TextDrawer.SetSize(box);
    if (box.GetHeight() != 0)
        SetSize(Core::C2DSize(GetSize().GetWidth(), box.GetHeight()));
}

void CGUIRulerGraphics::Draw(Graphics::IDrawSurface& surface) const
{
    const Objects::IConstParamInfo* pInfo = m_Config.GetParamInfo();
    if (!pInfo)
        return;
    const Core::C2DSize size = GetSize();
    const int w = size.GetWidth(), h = size.GetHeight();
    double n = m_Config.GetZoomedStepsCount();
    if (n == -1)
        n = w;
    // Written as a negation so that a not-a-number count is turned away too; it also keeps n - 1
    // below from being zero.
    if (!(n > 1))
        return;
    // Copied on each draw, so the labels follow the param the configuration describes now, with
    // its present text format.
    m_LabelParam.GetDescription().CopyFrom(*pInfo);

    // The text follows the labels along the axis and keeps the ruler's extent across it.
    const bool vertical = m_Orientation == 1;
    m_TextDrawer.SetAutoSizeXY(!vertical, vertical);
    const Core::C2DSize fixed(std::max(w, 0), std::max(h, 0));
    if (m_TextDrawer.GetSize() != fixed)
        m_TextDrawer.SetSize(fixed);
    Core::C2DSize box = m_TextDrawer.UpdateLayout(0, nullptr);
    m_TextDrawer.SetSize(vertical ? Core::C2DSize(fixed.GetWidth(), box.GetHeight())
                                  : Core::C2DSize(box.GetWidth(), fixed.GetHeight()));

    // n steps enclose n - 1 gaps: 11 steps lie 0.1 apart in position.
    const double d = 1.0 / (n - 1);
    const double p0 = m_Config.GetDefaultPosition(false);
    if (!std::isfinite(p0) || !std::isfinite(d))
        return;
    const long long length = vertical ? h : w;
    const long long margin = m_TextMargin;
    // The last pixel is taken off so that both ends keep the same margin: length 200 and margin 5
    // give 189, which puts position 0 at pixel 5 and position 1 at pixel 194, the fifth from the
    // end.
    const auto usable = static_cast<double>(length - 2 * margin - 1);
    // Along the axis from its start (left, or bottom).
    auto along = [margin, usable](double p) { return margin + StepWalk::Truncate(p * usable + 0.5); };

    long long placed = 0; // where the surface's origin stands now, along the axis
    bool first = true;
    // Sets the value first, because horizontal centring needs the width of this very text.
    // Translations add up on the surface, so each one moves only by the difference from the last
    // place: after a label at 100, one at 120 moves by 20.
    auto label = [&](double p) {
        m_LabelParam.SetValue(m_Config.PositionToValue(p));
        Graphics::IDrawTransform& transform = surface.GetTransform();
        if (vertical)
        {
            // Half the text height is applied once and left out of placed, so the later relative
            // moves carry it along. Widths differ from label to label, so the horizontal branch
            // subtracts its half each time instead.
            if (first && m_bCentered)
                transform.Translate(0, -(m_TextDrawer.GetSize().GetHeight() / 2));
            const long long at = h - along(p);
            transform.Translate(0, static_cast<double>(at - placed));
            placed = at;
        }
        else
        {
            const long long at = along(p) - (m_bCentered ? m_TextDrawer.GetSize().GetWidth() / 2 : 0);
            transform.Translate(static_cast<double>(at - placed), 0);
            placed = at;
        }
        first = false;
        m_TextDrawer.Draw(surface);
    };

    // Labels further than an axis length outside the area cannot reach it.
    const long long low = -length, high = 2 * length;
    // The default position is labelled here once; both walks below start one step away from it.
    label(p0);
    {
        auto p = [p0, d](long long k) { return p0 + static_cast<double>(k) * d; };
        // Skips the steps that lie too far before the area, as with a default position far outside
        // it: length 200, no margin, p0 = -10 and d = 0.1 start at k = 90, where the position is
        // -1.
        long long k = StepWalk::FirstStep(1, [&](long long i) { return along(p(i)) >= low; });
        bool havePrevious = false;
        long long previous = 0;
        // Half a step of slack keeps the label at position 1 despite rounding, yet shuts out the
        // next one: with d = 0.1 the limit is 1.05, and 1.1 fails.
        while (k > 0 && p(k) <= 1 + d / 2)
        {
            const long long at = along(p(k));
            if (at > high)
                break;
            if (havePrevious && at == previous)
            {
                // Jumps over all further steps on the pixel just labelled, rather than testing
                // them one at a time; without this a very fine step would make the loop crawl.
                k = StepWalk::FirstStep(k, [&](long long i) { return along(p(i)) > previous; });
                continue;
            }
            label(p(k));
            havePrevious = true;
            previous = at;
            ++k;
        }
    }
    {
        // The same walk downwards, with the comparisons mirrored. The place reached by the upward
        // walk is still in placed, so the first translation here leads back from there.
        auto p = [p0, d](long long k) { return p0 - static_cast<double>(k) * d; };
        long long k = StepWalk::FirstStep(1, [&](long long i) { return along(p(i)) <= high; });
        bool havePrevious = false;
        long long previous = 0;
        while (k > 0 && p(k) >= -d / 2)
        {
            const long long at = along(p(k));
            if (at < low)
                break;
            if (havePrevious && at == previous)
            {
                k = StepWalk::FirstStep(k, [&](long long i) { return along(p(i)) < previous; });
                continue;
            }
            label(p(k));
            havePrevious = true;
            previous = at;
            ++k;
        }
    }
}

} // namespace Vantry::DataModel::GUIWidgets

/*
 * Picks which image of a film strip stands for a param: the viewer's position gives the frame, the
 * followed widget state gives the strip. The base constructor hooks one refresh command to both
 * the value event and the state event, so either change runs Refresh, which hands the two indices
 * to the drawer. Redraw events of the drawer are passed on as those of the graphics. Each derived
 * constructor makes the first Refresh call itself, because the strip index comes from a pure
 * virtual that the base cannot call while it is being built.
 */
#include "Vantry/DataModel/GUIWidgets/CParamKnobGraphics.h"

namespace Vantry::DataModel::GUIWidgets {

namespace {
constexpr int kKnobStatesCount = 5;
constexpr int kMeterStatesCount = 2;
} // namespace

CParamFilmStripGraphics::CParamFilmStripGraphics(Controls::CBaseParamViewer& viewer,
                                                 Core::IEventProvider& stateChanged, int statesCount)
    : m_Viewer(viewer)
    , m_StateChanged(stateChanged)
    , m_StatesCount(statesCount)
    , m_RefreshCommand(this, &CParamFilmStripGraphics::Refresh)
    , m_RedrawCommand(this, &CParamFilmStripGraphics::ForwardRedraw)
{
    m_Drawer.GetCatalog().SetCount(m_StatesCount);
    m_Drawer.SetFrameCount(m_FramesCount);
    m_Viewer.GetValueChangedEvent().AddListener(&m_RefreshCommand);
    m_StateChanged.AddListener(&m_RefreshCommand);
    m_Drawer.GetRedrawEvent().AddListener(&m_RedrawCommand);
}

CParamFilmStripGraphics::~CParamFilmStripGraphics()
{
    // The viewer and the state event outlive this object, so the pointers they hold to its member
    // commands are taken back here.
    m_Drawer.GetRedrawEvent().RemoveAllListeners(&m_RedrawCommand);
    m_StateChanged.RemoveAllListeners(&m_RefreshCommand);
    m_Viewer.GetValueChangedEvent().RemoveAllListeners(&m_RefreshCommand);
}

void CParamFilmStripGraphics::SetImagesCount(int count)
{
    m_Drawer.GetCatalog().SetCount(m_StatesCount);
    m_Viewer.SetStepsCount(count);
    m_FramesCount = count;
    m_Drawer.SetFrameCount(count);
    // If the viewer reported a change above, Refresh ran with the old count; this call settles the
    // frame with the new one.
    Refresh();
}

void CParamFilmStripGraphics::SetStateImage(int state, const Graphics::ISharedBitmap& image,
                                            const Graphics::ISharedBitmap* pMask)
{
    if (state >= 0 && state < m_StatesCount)
        m_Drawer.GetCatalog().SetNormalImage(state, image, pMask);
}

void CParamFilmStripGraphics::SetStateAlphaImage(int state, const Graphics::ISharedBitmap& image,
                                                 const Graphics::ISharedBitmap* pMask, std::uint8_t alphaThreshold)
{
    if (state >= 0 && state < m_StatesCount)
        m_Drawer.GetCatalog().SetAlphaImage(state, image, pMask, alphaThreshold);
}

void CParamFilmStripGraphics::SizeToImages()
{
    // The drawer works out its size first, as the next line reads it. SetSize is virtual, so a
    // knob or meter also hands the size back to the drawer.
    m_Drawer.SizeToFrame();
    SetSize(m_Drawer.GetSize());
}

void CParamFilmStripGraphics::Refresh()
{
    const double position = m_Viewer.GetPosition();
    // A count below 1 shows one frame, as the drawer draws it.
    const int frames = m_FramesCount < 1 ? 1 : m_FramesCount;
    // Rounds to the nearest frame: with 5 frames, position 0.6 gives 4 * 0.6 + 0.5 = 2.9, cut to
    // frame 2, and position 1 gives frame 4, the last.
    m_Drawer.SetFrameIndex(static_cast<int>((frames - 1) * position + 0.5));
    m_Drawer.SetImageIndex(GetStripIndex());
}

CParamKnobGraphics::CParamKnobGraphics(Controls::CBaseParamViewer& viewer,
                                       Core::TIConstValue<PushableWidget::EStateValue>& state)
    : CParamFilmStripGraphics(viewer, state.GetValueChangedEvent(), kKnobStatesCount), m_State(state)
{
    Refresh();
}

void CParamKnobGraphics::SetSize(const Core::C2DSize& size)
{
    Drawer().SetSize(size);
    C2DGraphicsBase::SetSize(size);
}

CGUIImageParamMeterGraphics::CGUIImageParamMeterGraphics(Controls::CBaseParamViewer& viewer,
                                                         Core::TIConstValue<InactiveWidget::EStateValue>& state)
    : CParamFilmStripGraphics(viewer, state.GetValueChangedEvent(), kMeterStatesCount), m_State(state)
{
    Refresh();
}

void CGUIImageParamMeterGraphics::SetSize(const Core::C2DSize& size)
{
    C2DGraphicsBase::SetSize(size);
    Drawer().SetSize(size);
}

} // namespace Vantry::DataModel::GUIWidgets

#pragma once

// Small layout trees built in code: leaves are childless groups of a fixed requested size,
// and event counters listen to a cell's size or position event for as long as they live.

#include <memory>

#include "Support/CommandTestSupport.h"
#include "Vantry/Layout/CGroupLayoutCell.h"

namespace LayoutTest {

using namespace Vantry;
using namespace Vantry::Layout;
using Core::C2DDoublePoint;
using Core::C2DPoint;
using Core::C2DSize;
using Core::C2DVector;

// A childless group as large as its requested size.
inline std::unique_ptr<CGroupLayoutCell> MakeLeaf(int width, int height)
{
    auto pLeaf = std::make_unique<CGroupLayoutCell>(width, height, 0, 0, 0, kLayoutHorizontal);
    pLeaf->SetFitSize(false, false);
    return pLeaf;
}

// Adds a leaf owned by the group; the options are the group's copy.
inline CGroupLayoutCell* AddLeaf(IGroupLayoutCell& group, int width, int height,
    const CLayoutOptions& options = CLayoutOptions())
{
    CGroupLayoutCell* pLeaf = MakeLeaf(width, height).release();
    group.AddCell(pLeaf, options, 1);
    return pLeaf;
}

// A group of a fixed size (fit flags off), for the root of a test tree.
inline std::unique_ptr<CGroupLayoutCell> MakeGroup(ELayoutType type, int width, int height, int hMargin = 0,
    int vMargin = 0, int spacing = 0)
{
    auto pGroup = std::make_unique<CGroupLayoutCell>(width, height, hMargin, vMargin, spacing, type);
    pGroup->SetFitSize(false, false);
    return pGroup;
}

inline CLayoutOptions Options(float flex = 0.0f, float width = -1.0f, float height = -1.0f)
{
    CLayoutOptions options;
    options.SetFlex(flex);
    options.SetWidth(width);
    options.SetHeight(height);
    return options;
}

// Counts an event's notifications for as long as it lives.
class CEventCounter
{
public:
    explicit CEventCounter(Core::IEventProvider& provider) : m_pProvider(&provider)
    {
        provider.AddListener(&m_Command);
    }
    ~CEventCounter() { m_pProvider->RemoveAllListeners(&m_Command); }
    CEventCounter(const CEventCounter&) = delete;
    CEventCounter& operator=(const CEventCounter&) = delete;
    int Count() const { return m_Command.GetRuns(); }
    void SetAction(std::function<void()> action) { m_Command.Set(std::move(action)); }

private:
    Core::IEventProvider* m_pProvider;
    TestSupport::CFunctionCommand m_Command;
};

// A group whose passes are counted and whose effective spacing a test can set.
class CProbeGroup : public CGroupLayoutCell
{
public:
    using CGroupLayoutCell::CGroupLayoutCell;

    void Arrange(const C2DDoublePoint& origin, const C2DPoint& position) override
    {
        ++arranges;
        lastOrigin = origin;
        lastPosition = position;
        CGroupLayoutCell::Arrange(origin, position);
    }
    void SetEffectiveSpacing(double spacing) { m_EffectiveSpacing = spacing; }
    double GetEffectiveSpacing() const { return m_EffectiveSpacing; }

    int arranges = 0;
    C2DDoublePoint lastOrigin;
    C2DPoint lastPosition;
};

} // namespace LayoutTest

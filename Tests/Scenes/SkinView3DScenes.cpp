// A 3D view built from a skin document: a colour surface over its grid and two curves as a
// helix, bound by identifier to objects of the skin's model.

#include "Support/SkinAnalyserScene.h"
#include "Support/SnapshotScenes.h"

#include "Vantry/AppEngine/CSkinModel.h"
#include "Vantry/AppEngine/ISkinModelExposure.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/Math/CConstantBinaryFunction.h"
#include "Vantry/Math/CConstantFunction.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace Vantry;

// A ridge across the square, within [0, 1].
class CSkinView3DRidge : public Math::CConstantBinaryFunction
{
public:
    // On the diagonal the exponential is 1, so the ridge climbs from 0.2 + 0.6 * 0.5 = 0.5 at (0,
    // 0) to 0.8 at (1, 1). At (0, 1) it is exp(-20), almost nothing, which leaves the floor of
    // 0.2.
    double GetValue(double x, double y) const override
    {
        return 0.2 + 0.6 * std::exp(-((x - y) * (x - y)) / 0.05) * (0.5 + 0.5 * x);
    }
    Math::IBinaryFunction* Clone() const override { return new CSkinView3DRidge(*this); }
};

// A cosine or a sine over [0, 1] scaled into [0, 1].
class CSkinView3DWave : public Math::CConstantFunction
{
public:
    explicit CSkinView3DWave(bool sine) : m_bSine(sine) {}
    double GetValue(double x) const override
    {
        // Two full turns as x goes from 0 to 1. At 0 the cosine gives 0.9 and the sine 0.5; at
        // 0.125 they have swapped, so the pair traces a circle and the values stay within 0.1 to
        // 0.9.
        const double angle = 4.0 * M_PI * x;
        return 0.5 + 0.4 * (m_bSine ? std::sin(angle) : std::cos(angle));
    }
    // The copy carries m_bSine with it, so a clone gives the same wave.
    Math::IFunction* Clone() const override { return new CSkinView3DWave(*this); }

private:
    bool m_bSine;
};

NSWindow* BuildView3DSkin(const SnapshotScenes::Options&)
{
    // Kept for the life of the process and never deleted, with one more skin for each build.
    static auto* kept = new std::vector<std::unique_ptr<SkinAnalyserScene::SBuiltSkin>>;
    kept->push_back(std::make_unique<SkinAnalyserScene::SBuiltSkin>(nullptr, nullptr));
    SkinAnalyserScene::SBuiltSkin& skin = *kept->back();
    AppEngine::CSkinModel& model = skin.skinData.GetSkinModel();
    // These ids are the ones the document's elements refer to. They are added first because
    // AddCurve and AddSurface below are handed this same list.
    for (const char* pId : {"wave.x", "wave.y", "ridge", "axis", "axis.info"})
        model.GetReferencedIds().AddId(pId);
    // One description, a real value from 0 to 1, serves both axes of the curves and all three of
    // the surface; both functions stay inside that range.
    DataModel::Objects::CParamInfo unit(DataModel::Objects::eParamTypeReal, "axis", nullptr, nullptr, nullptr, 0, 1, 0);
    for (const char* pId : {"wave.x", "wave.y"})
    {
        // Index 5 is the letter after "wave.", so "wave.x" gets the cosine and "wave.y" the sine.
        // An id with a prefix of another length would need another index.
        auto* pCurve = new DataModel::Objects::CCaptureCurve(new CSkinView3DWave(pId[5] == 'y'), true);
        pCurve->GetDescription().SetXInfo(unit);
        pCurve->GetDescription().SetYInfo(unit);
        model.AddCurve(pId, pCurve, &model.GetReferencedIds(), 1);
    }
    auto* pSurface = new DataModel::Objects::CCaptureSurface(new CSkinView3DRidge(), true);
    pSurface->GetDescription().SetXInfo(unit);
    pSurface->GetDescription().SetYInfo(unit);
    pSurface->GetDescription().SetZInfo(unit);
    model.AddSurface("ridge", pSurface, &model.GetReferencedIds(), 1);
    // The objects centred in the viewer's cube, seen from above at an angle.
    const char* pDocument = R"X(<SKIN>
  <MODEL><PARAM id="axis" min="0" max="1"/></MODEL>
  <VIEW_3D width="200" height="160" transform.rx="55" transform.rz="30" transform.tz="-2.2">
    <GRID_3D x_param_info_id="axis.info" y_param_info_id="axis.info" z_param_info_id="axis.info"
             x_position="-0.5" y_position="-0.5" z_position="-0.5"/>
    <COLOR_SURFACE_3D surface_id="ridge" low_color="#102060" high_color="#F0E070" x_positions_count="24"
                      y_positions_count="24" x_position="-0.5" y_position="-0.5" z_position="-0.5"/>
    <XY_CURVES_3D x_curve_id="wave.x" y_curve_id="wave.y" color="#C83232" positions_count="200"
                  x_position="-0.5" y_position="-0.5" z_position="-0.5"/>
  </VIEW_3D>
</SKIN>)X";
    // The model's objects are in place by now, so the identifiers in the document have something
    // to refer to. The size repeats that of the VIEW_3D element, and the builder's options are not
    // read.
    NSWindow* pWindow = SkinAnalyserScene::ShowSkin(skin, pDocument, 200, 160);
    // The viewer is a native widget: it opens with the skin.
    if (pWindow)
    {
        // The list is marked open before it is executed; both steps are skipped when the skin gave
        // no window, and the null is returned as it is.
        skin.skinData.GetWidgetOpenList().SetOpen(true);
        skin.skinData.GetWidgetOpenList().Execute();
    }
    return pWindow;
}

const SnapshotScenes::Registration s_view3D{
    "view3d-skin", "A colour surface, its grid and a helix of two curves in a 3D view built from a skin",
    BuildView3DSkin};
const SnapshotScenes::Registration s_view3D2{"view3d-skin-scale-2", "The 3D view skin at backing scale 2",
                                             BuildView3DSkin, 2};

} // namespace

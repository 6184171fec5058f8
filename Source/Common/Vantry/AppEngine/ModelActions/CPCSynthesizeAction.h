#pragma once

#include "Vantry/AppEngine/CBaseCustomAction.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

#include <cstdint>
#include <vector>

namespace Vantry::AppEngine::ModelActions {

class CPCADataPropertyValue;

// "PCSynthesize": turns the point (x, y) of the plane of a stored analysis ("property_id")
// into one value per param of "param_ids" by blending the samples around it, and publishes the
// sample that weighs most ("closest_item_param_id"). A drag on x and y is one gesture on the
// params. Entries of "param_ids" that did not resolve keep their place and are skipped.
class CPCSynthesizeAction : public CBaseCustomAction
{
public:
    explicit CPCSynthesizeAction(const Containers::IConstNamedAttributes& attributes);
    CPCSynthesizeAction(const CPCSynthesizeAction&) = delete;
    CPCSynthesizeAction& operator=(const CPCSynthesizeAction&) = delete;
    ~CPCSynthesizeAction() override;

    void Execute() override;
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

    void OnBeginGesture();
    void OnEndGesture();

private:
    Core::CCharString m_PropertyId;
    Core::CCharString m_XParamId;
    Core::CCharString m_YParamId;
    Core::CCharString m_ParamIds;
    Core::CCharString m_ClosestItemParamId;
    bool m_bIgnoreLocked = false;
    Core::TCommand<CPCSynthesizeAction> m_BeginGesture;
    Core::TCommand<CPCSynthesizeAction> m_EndGesture;
    int32_t m_GestureDepth = 0;
    const DataModel::Objects::IConstCaptureCustomProperty* m_pProperty = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pXParam = nullptr;
    const DataModel::Objects::IConstCaptureParam* m_pYParam = nullptr;
    std::vector<DataModel::Objects::ICaptureParam*> m_Params;
    DataModel::Objects::ICaptureParam* m_pClosestItemParam = nullptr;
};

class CPCSynthesizeActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;
};

// "PCProject": places the current values of the params of "param_ids" on the plane of a stored
// analysis and writes the point to "x_param_id" and "y_param_id".
class CPCProjectAction : public CBaseCustomAction
{
public:
    explicit CPCProjectAction(const Containers::IConstNamedAttributes& attributes);
    CPCProjectAction(const CPCProjectAction&) = delete;
    CPCProjectAction& operator=(const CPCProjectAction&) = delete;

    void Execute() override;
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

private:
    Core::CCharString m_PropertyId;
    Core::CCharString m_ParamIds;
    Core::CCharString m_XParamId;
    Core::CCharString m_YParamId;
    const DataModel::Objects::IConstCaptureCustomProperty* m_pProperty = nullptr;
    DataModel::Objects::ICaptureParam* m_pXParam = nullptr;
    DataModel::Objects::ICaptureParam* m_pYParam = nullptr;
    std::vector<const DataModel::Objects::IConstCaptureParam*> m_Params;
};

class CPCProjectActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;
};

// The analysis a custom property holds, or null.
const CPCADataPropertyValue* FindPCAData(const DataModel::Objects::IConstCaptureCustomProperty& property);

} // namespace Vantry::AppEngine::ModelActions

#pragma once

#include "Vantry/AppEngine/CBaseCustomAction.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/IAction.h"

#include <cstdint>

namespace Vantry::AppEngine::GUIActions {

// "DisplayMessageBox": a modal box with up to four buttons; the chosen index (the close
// button's on a time-out, -1 without one) goes to "result_param_id" before the chosen button's
// action runs.
class CShowMessageBoxAction : public CBaseCustomAction
{
public:
    static constexpr int kMaxButtons = 4;

    CShowMessageBoxAction(const char* pTitle, const char* pMessage);
    CShowMessageBoxAction(const CShowMessageBoxAction&) = delete;
    CShowMessageBoxAction& operator=(const CShowMessageBoxAction&) = delete;

    void Execute() override;
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

private:
    friend class CShowMessageBoxActionFactory;

    Core::CCharString m_Labels[kMaxButtons];
    Core::CCharString m_ActionIds[kMaxButtons];
    int32_t m_ButtonCount = 0;
    int32_t m_CloseButton = -1;
    int32_t m_Style = 1;
    int32_t m_TimeoutSeconds = 0;
    Core::CCharString m_ResultParamId;
    DataModel::Objects::IConstAction* m_pActions[kMaxButtons] = {};
    DataModel::Objects::ICaptureParam* m_pResultParam = nullptr;
    Core::CCharString m_Title;
    Core::CCharString m_Message;
};

class CShowMessageBoxActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomAction* Create(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Vantry::AppEngine::GUIActions

/*
 * Turns a fired event into a run of an action, at once or later on another thread. Execute decides
 * the route: a pause only leaves a mark, otherwise a capture level may be taken and RunAction is
 * reached directly or through a CPostedRun. RunAction tests the pause again, applies the condition
 * and gives a level back. m_nCaptures counts the BeginCapture calls still to be matched, so that a
 * run or a disconnect can end them.
 */
#include "Vantry/AppEngine/CActionTrigger.h"

#include "Vantry/Core/ICapture.h"
#include "Vantry/Core/IEventProvider.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/System/IThreadInvoker.h"

#include <cmath>
#include <utility>

namespace Vantry::AppEngine {

namespace {

// The deferred run of an asynchronous trigger: does nothing once the trigger is destroyed.
class CPostedRun : public virtual Core::ICommand
{
public:
    CPostedRun(CActionTrigger* pTrigger, System::CLivenessToken::CShare liveness)
        : m_pTrigger(pTrigger), m_Liveness(std::move(liveness))
    {
    }

    void Execute() override
    {
        m_Liveness.RunIfAlive([this] { m_pTrigger->RunAction(); });
    }

private:
    // A bare pointer, followed only inside RunIfAlive because the trigger may be destroyed before
    // the posted run arrives.
    CActionTrigger* m_pTrigger;
    System::CLivenessToken::CShare m_Liveness;
};

} // namespace

CActionTrigger::CActionTrigger(System::IThreadInvoker* pInvoker, Core::ICapture* pSkinUI)
    : m_pInvoker(pInvoker), m_pSkinUI(pSkinUI)
{
}

CActionTrigger::~CActionTrigger()
{
    // Killed before the rest is torn down, so a run still queued no longer reaches this trigger.
    m_Liveness.Kill();
    Disconnect();
}

void CActionTrigger::Disconnect()
{
    SetEventProvider(nullptr);
    m_pAction = nullptr;
    ReleaseCaptures();
}

void CActionTrigger::ReleaseCaptures()
{
    // The count rises only in Execute after m_pSkinUI was tested, so a count above 0 implies a
    // skin UI.
    for (; m_nCaptures > 0; --m_nCaptures)
        m_pSkinUI->EndCapture();
}

void CActionTrigger::Pause(bool paused)
{
    if (paused == m_bPaused)
        return;
    m_bPaused = paused;
    if (!paused && m_bPending)
    {
        // Cleared before the run: the action may pause and fire this trigger again, which must
        // leave a fresh mark, or may destroy it. Three events during a pause give one Execute
        // here.
        m_bPending = false;
        Execute();
    }
}

void CActionTrigger::Execute()
{
    if (m_bPaused)
    {
        m_bPending = true;
        return;
    }
    if (m_pSkinUI && m_pSkinUI->IsCapturing())
    {
        // Taken before the run is posted, so that the gesture stays open while the run waits in
        // the queue. Outside a gesture no level is taken.
        ++m_nCaptures;
        m_pSkinUI->BeginCapture();
    }
    if (m_bAsynchronous && m_pInvoker)
    {
        m_pInvoker->InvokeAsync(new CPostedRun(this, m_Liveness.GetShare()), true);
        return;
    }
    RunAction();
}

void CActionTrigger::RunAction()
{
    // A pause may begin between the posting and the run. The run then becomes the pending one, and
    // its capture level is still given back below.
    if (m_bPaused)
    {
        m_bPending = true;
    }
    else if (m_pAction)
    {
        // NaN counts as 0.
        const bool run = !m_pCondition || (m_pCondition->GetValue() != 0 && !std::isnan(m_pCondition->GetValue()));
        // NaN compares unequal to 0, hence the separate isnan test. A condition that fails skips
        // the action but not the release of the capture level.
        if (run)
        {
            // The action may destroy this trigger (a "close" or a reload of its model): its
            // destruction has given the capture levels back, and nothing of it is touched.
            const System::CLivenessToken::CShare liveness = m_Liveness.GetShare();
            m_pAction->Execute();
            if (!liveness.IsAlive())
                return;
        }
    }
    if (m_pSkinUI && m_nCaptures > 0)
    {
        --m_nCaptures;
        m_pSkinUI->EndCapture();
    }
}

void CActionTrigger::SetEventProvider(Core::IEventProvider* pProvider)
{
    // Leaving first also keeps a single registration when the same provider is set again.
    if (m_pProvider)
        m_pProvider->RemoveAllListeners(this);
    m_pProvider = pProvider;
    if (m_pProvider)
        m_pProvider->AddListener(this);
}

void CActionTrigger::SetAction(DataModel::Objects::IConstAction* pAction)
{
    m_pAction = pAction;
}

} // namespace Vantry::AppEngine

#pragma once

#include "Vantry/Core/ICommand.h"
#include "Vantry/DataModel/IDisconnectAndPause.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/CLivenessToken.h"

namespace Vantry::Core {
class ICapture;
class IEventProvider;
} // namespace Vantry::Core

namespace Vantry::DataModel::Objects {
class IConstAction;
}

namespace Vantry::System {
class IThreadInvoker;
}

namespace Vantry::AppEngine {

// Runs an action each time the event it listens to fires, when its condition (if any) is not
// 0. While paused, events collapse into one run made when it is resumed. An asynchronous
// trigger posts the run to its model's thread. A trigger fired during a user gesture of the
// skin UI takes a capture level that keeps the gesture open until its run is over.
//
// Belongs to its model's thread and takes no lock. A posted run checks that the trigger still
// exists; disconnecting or destroying it gives back every capture level it holds.
class CActionTrigger : public virtual DataModel::IDisconnectAndPause, public virtual Core::ICommand
{
public:
    // The invoker (null: runs at once) and the skin UI (null: none) are not owned.
    CActionTrigger(System::IThreadInvoker* pInvoker, Core::ICapture* pSkinUI);
    ~CActionTrigger() override;

    CActionTrigger(const CActionTrigger&) = delete;
    CActionTrigger& operator=(const CActionTrigger&) = delete;

    // Stops listening, forgets the provider and the action, ends the capture levels held.
    void Disconnect() override;
    // Resuming with events pending runs once.
    void Pause(bool paused) override;
    // The listener entry.
    void Execute() override;

    // Leaves the previous provider, listens to the new one (null: none).
    void SetEventProvider(Core::IEventProvider* pProvider);
    void SetAction(DataModel::Objects::IConstAction* pAction);
    void SetAsynchronous(bool asynchronous) { m_bAsynchronous = asynchronous; }
    // Not owned; null for none.
    void SetCondition(const DataModel::Objects::IConstCaptureParam* pCondition) { m_pCondition = pCondition; }
    // The run itself: the action under the condition, then one capture level given back.
    void RunAction();

private:
    void ReleaseCaptures();

    Core::IEventProvider* m_pProvider = nullptr;
    DataModel::Objects::IConstAction* m_pAction = nullptr;
    bool m_bPaused = false;
    bool m_bPending = false;
    bool m_bAsynchronous = false;
    System::IThreadInvoker* m_pInvoker;
    const DataModel::Objects::IConstCaptureParam* m_pCondition = nullptr;
    Core::ICapture* m_pSkinUI;
    int m_nCaptures = 0;
    // Posted runs hold a share: once the trigger is gone they do nothing.
    System::CLivenessToken m_Liveness;
};

} // namespace Vantry::AppEngine

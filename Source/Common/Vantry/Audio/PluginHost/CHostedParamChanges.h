#pragma once

#include "Vantry/Core/IEventProvider.h"
#include "Vantry/DataModel/IDeferredChangeNotifier.h"
#include "Vantry/System/CLivenessToken.h"
#include "Vantry/System/CMTEventProvider.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Vantry::System {
class IThreadInvoker;
}

namespace Vantry::Audio::PluginHost {

class CHostedParamChanges;

// The value-changed, begin-capture and end-capture events of one hosted parameter. They fire on
// the thread that reports them, unless the parameter's collection has a change invoker: then a
// report only records itself in one atomic word (no lock, no allocation) and the invoker's
// thread fires what was recorded, in order: the gestures' begins and ends as they alternated
// (repeated begins or ends coalesce, and past the last kMaxRecordedGestureEdges edges the
// oldest begin and end pairs coalesce away), and a recorded value change once inside each
// recorded gesture, or once when there is none.
class CHostedParamEvents
{
public:
    static constexpr std::uint32_t kMaxRecordedGestureEdges = 64;

    CHostedParamEvents() = default;
    CHostedParamEvents(const CHostedParamEvents&) = delete;
    CHostedParamEvents& operator=(const CHostedParamEvents&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const { return m_ValueChanged; }
    Core::IEventProvider& GetBeginCaptureEvent() const { return m_BeginCapture; }
    Core::IEventProvider& GetEndCaptureEvent() const { return m_EndCapture; }

    // Any thread.
    void ValueChanged();
    void CaptureBegan();
    void CaptureEnded();

private:
    friend class CHostedParamChanges;

    // Records a gesture's edge unless the recorded gestures already end in that state.
    void RecordEdge(bool begin);
    // Fires what was recorded until now.
    void FireRecorded();

    mutable System::CMTEventProvider m_ValueChanged;
    mutable System::CMTEventProvider m_BeginCapture;
    mutable System::CMTEventProvider m_EndCapture;
    // A recorded value change, whether the recorded gestures leave it capturing, and the number
    // of recorded edges.
    std::atomic<std::uint32_t> m_Recorded{0};
    CHostedParamChanges* m_pOwner = nullptr;
};

// The deferral of a hosted plug-in's parameter events to one change invoker: the collection
// adds its parameters' events once, before use. A wake of the invoker is posted when something
// was recorded and no wake is pending; a wake that the invoker drops unrun re-arms, so that the
// next report posts one again.
class CHostedParamChanges : public DataModel::IDeferredChangeNotifier
{
public:
    CHostedParamChanges() = default;
    CHostedParamChanges(const CHostedParamChanges&) = delete;
    CHostedParamChanges& operator=(const CHostedParamChanges&) = delete;
    // A wake still queued runs nothing.
    virtual ~CHostedParamChanges();

    // Makes the collection this parameter's owner.
    void AddParamEvents(CHostedParamEvents& events);

    bool SetChangeInvoker(System::IThreadInvoker* pInvoker, const void* pSetter) override;
    void ClearChangeInvoker(const void* pSetter) override;
    bool DefersChanges() const { return m_pInvoker.load(std::memory_order_acquire) != nullptr; }

private:
    friend class CHostedParamEvents;
    class CWakeCommand;

    // Any thread, after a parameter recorded something.
    void Wake();
    // The invoker's thread, or the thread that clears the invoker.
    void FireRecorded();
    void Rearm() { m_bWakePending.store(false, std::memory_order_release); }

    std::vector<CHostedParamEvents*> m_Params;
    std::atomic<System::IThreadInvoker*> m_pInvoker{nullptr};
    std::atomic<bool> m_bWakePending{false};
    // Guards the setter with its invoker; never taken by a report.
    std::mutex m_SetterLock;
    const void* m_pSetter = nullptr;
    System::CLivenessToken m_Liveness;
};

} // namespace Vantry::Audio::PluginHost

#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CObjectOverTime.h"
#include "Vantry/DataModel/TICaptureObjectWrapper.h"

namespace Vantry::DataModel::Objects {

// A read-only history of a source object over time, as a value of type T described by
// InfoC: the source (not owned) with a listener on its description, the history itself
// (this object's value) and the events. The value-changed event fires after every sample;
// the capture events never fire.
template <class T, class InfoI, class InfoC, class SourceI, class History>
class TObjectOverTime : public virtual TIConstCaptureObjectWrapper<T, InfoI>, public CObjectOverTime
{
public:
    // Forgets the source; the recorded history stays.
    void Disconnect() override
    {
        DetachSource();
        OnDisconnected();
    }

    // Follows the source's description; null disconnects.
    void Connect(const SourceI* pSource)
    {
        Disconnect();
        m_pSource = pSource;
        if (pSource == nullptr)
            return;
        OnSourceInfoChanged();
        pSource->GetInfo().GetInfoChangedEvent().AddListener(&m_InfoListener);
    }

    const InfoI& GetInfo() const override { return m_Info; }
    const InfoI& GetObjectInfo() const override { return m_Info; }
    // The description, for its owner to fill.
    InfoC& GetDescription() { return m_Info; }
    // The history.
    T GetValue() const override { return m_History; }
    Core::IEventProvider& GetValueChangedEvent() const override { return m_ValueChangedEvent; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_BeginCaptureEvent; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_EndCaptureEvent; }
    bool IsCapturing() const override { return false; }

    const SourceI* GetSource() const { return m_pSource; }
    const History& GetHistory() const { return m_History; }

protected:
    explicit TObjectOverTime(System::ITimerProvider* pTimerProvider) : CObjectOverTime(pTimerProvider) {}
    ~TObjectOverTime() override { DetachSource(); }

    // The source was forgotten: the history's default goes back to 0.
    virtual void OnDisconnected() = 0;
    // The source's description changed (or the source is new): follow its axes and default.
    virtual void OnSourceInfoChanged() = 0;

    double GetHistorySpan() const override { return m_History.GetDuration(); }
    void SetHistorySpan(double seconds) override { m_History.SetDuration(seconds); }
    void SetHistoryPointsCount(int count) override { m_History.SetPointsCount(count); }
    bool HasSource() const override { return m_pSource != nullptr; }

    const SourceI* m_pSource = nullptr;
    // Observers subscribe through const paths; the lists are not part of the value.
    mutable Core::CEventProvider m_ValueChangedEvent;
    History m_History;
    InfoC m_Info;

private:
    void DetachSource()
    {
        if (m_pSource != nullptr)
            m_pSource->GetInfo().GetInfoChangedEvent().RemoveAllListeners(&m_InfoListener);
        m_pSource = nullptr;
    }
    void SourceInfoChanged() { OnSourceInfoChanged(); }

    mutable Core::CEventProvider m_BeginCaptureEvent;
    mutable Core::CEventProvider m_EndCaptureEvent;
    Core::TCommand<TObjectOverTime> m_InfoListener{this, &TObjectOverTime::SourceInfoChanged};
};

} // namespace Vantry::DataModel::Objects

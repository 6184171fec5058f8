#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/IEnable.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/IDisconnectAndPause.h"
#include "Vantry/DataModel/IReverse.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/Math/IFunction.h"

namespace Vantry::DataModel::Objects {

// Ties two params together both ways: a change of either is written into the other through
// the response curve (the direct function from the first to the second, its inverse back),
// optionally through normalised positions, reversed or relatively; a gesture on either is
// begun and ended on the other. In constrained absolute mode a value the second param did
// not take exactly is sent back once, so both end in agreement. Neither param is owned.
class CCaptureParamConnection : public virtual Core::IEnable, public virtual IReverse, public virtual IDisconnectAndPause
{
public:
    // Disabled, unpaused, identity curve.
    explicit CCaptureParamConnection(ICaptureParam* pSecond = nullptr, ICaptureParam* pFirst = nullptr);
    ~CCaptureParamConnection() override;
    CCaptureParamConnection(const CCaptureParamConnection&) = delete;
    CCaptureParamConnection& operator=(const CCaptureParamConnection&) = delete;

    bool IsEnabled() const override;
    Core::IEventProvider& GetEnableChangedEvent() const override;
    // Enabling with both params set subscribes to both and copies the first into the
    // second; disabling unsubscribes and ends the gestures passed on.
    void SetEnabled(bool enable) override;
    // While paused no value is passed on (gestures are); resuming an enabled connection
    // disables and enables it again.
    void Pause(bool paused) override;
    // Forgets both params; the enable state survives.
    void Disconnect() override;
    void SetReverse(bool reverse) override;
    bool IsReverse() const override;
    Core::IEventProvider& GetReverseChangedEvent() const override;

    // Both replace the param between a disable and a re-enable.
    void SetFirstParam(ICaptureParam* pParam);
    void SetSecondParam(ICaptureParam* pParam);
    // Both functions of the kind's pair; unknown kinds give the identity.
    void SetResponseCurve(int kind);
    void SetDiffMode(bool diffMode);
    void SetNormalized(bool normalized);
    void SetConstrained(bool constrained);

    bool IsDiffMode() const { return m_bDiffMode; }
    bool IsNormalized() const { return m_bNormalized; }
    bool IsConstrained() const { return m_bConstrained; }
    bool IsPaused() const { return m_bPaused; }
    ICaptureParam* GetFirstParam() const { return m_pFirst; }
    ICaptureParam* GetSecondParam() const { return m_pSecond; }

private:
    void OnFirstBeginCapture();
    void OnFirstValueChanged();
    void OnFirstEndCapture();
    void OnSecondBeginCapture();
    void OnSecondValueChanged();
    void OnSecondEndCapture();

    void Subscribe(ICaptureParam& param, Core::ICommand& value, Core::ICommand& begin, Core::ICommand& end);
    void Unsubscribe(ICaptureParam& param, Core::ICommand& value, Core::ICommand& begin, Core::ICommand& end);
    void Propagate(ICaptureParam* pFrom, ICaptureParam* pTo, double last);
    // From either param to the other.
    double Map(const ICaptureParam& from, const ICaptureParam& to, double x) const;

    ICaptureParam* m_pFirst;
    ICaptureParam* m_pSecond;
    Core::TCommand<CCaptureParamConnection> m_FirstValueListener{this, &CCaptureParamConnection::OnFirstValueChanged};
    Core::TCommand<CCaptureParamConnection> m_FirstBeginListener{this, &CCaptureParamConnection::OnFirstBeginCapture};
    Core::TCommand<CCaptureParamConnection> m_FirstEndListener{this, &CCaptureParamConnection::OnFirstEndCapture};
    Core::TCommand<CCaptureParamConnection> m_SecondValueListener{this, &CCaptureParamConnection::OnSecondValueChanged};
    Core::TCommand<CCaptureParamConnection> m_SecondBeginListener{this, &CCaptureParamConnection::OnSecondBeginCapture};
    Core::TCommand<CCaptureParamConnection> m_SecondEndListener{this, &CCaptureParamConnection::OnSecondEndCapture};
    bool m_bEnabled = false;
    const Math::IFunction* m_pCurve = nullptr;
    const Math::IFunction* m_pInverseCurve = nullptr;
    bool m_bReverse = false;
    mutable Core::CEventProvider m_ReverseChangedEvent;
    bool m_bNormalized = false;
    bool m_bConstrained = false;
    int m_depth = 0;
    bool m_bDiffMode = false;
    double m_lastFirstValue = 0.0;
    double m_lastSecondValue = 0.0;
    mutable Core::CEventProvider m_EnableChangedEvent;
    bool m_bPaused = false;
    bool m_bFirstGesturePassedOn = false;
    bool m_bSecondGesturePassedOn = false;
};

} // namespace Vantry::DataModel::Objects

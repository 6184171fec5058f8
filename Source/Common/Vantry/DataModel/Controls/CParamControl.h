#pragma once

#include "Vantry/Core/CEnable.h"
#include "Vantry/Core/TIConnect.h"
#include "Vantry/DataModel/Controls/CBaseParamViewer.h"
#include "Vantry/DataModel/Controls/IParamControl.h"

namespace Vantry::DataModel::Controls {

// The control logic of knobs, sliders, pads, buttons and lists: edit gestures, positions
// written into the param, reset to the default and a fine mode. The position follows only
// the param's value, so it lands on the value the param accepted.
class CParamControl : public CBaseParamViewer,
                      public virtual IParamControl,
                      public virtual Core::TIConnect<Objects::ICaptureParam>
{
public:
    static constexpr double kPageStepFactor = 5.0;
    static constexpr int kDefaultFineFactor = 10;

    explicit CParamControl(Objects::ICaptureParam* pParam = nullptr);
    ~CParamControl() override;

    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override;
    Core::IEventProvider& GetEnableChangedEvent() const override;
    // ConnectParam.
    void Connect(Objects::ICaptureParam& param) override;
    // Nothing while capturing; else the own begin event, then the param's gesture.
    void BeginCapture() override;
    void SetPosition(double position) override;
    void ResetToDefault() override;
    // Nothing while not capturing; else the param's gesture ends, then the own end event.
    void EndCapture() override;
    Objects::ICaptureParam* GetParam() const override;
    double GetPageStepFactor() const override;
    void SetFineMode(bool fine) override;
    bool IsFineMode() const override;
    void SetFineFactor(int factor) override;
    int GetFineFactor() const override;
    Core::ICapture& GetParamCapture() const override;
    // Forgets the param, then as the viewer.
    void Disconnect() override;

    // Follows and edits the param (null: neither).
    void ConnectParam(Objects::ICaptureParam* pParam);

private:
    Core::CEnable m_Enable;
    Objects::ICaptureParam* m_pParam = nullptr;
    int m_nFineFactor = kDefaultFineFactor;
    bool m_bFineMode = false;
};

} // namespace Vantry::DataModel::Controls

#pragma once

#include "Vantry/Core/TIConnect.h"
#include "Vantry/DataModel/Controls/CBaseParamTextViewer.h"

namespace Vantry::DataModel::Controls {

// The param text viewer of edit boxes: typed text is read and written into the param, then
// the text snaps back to the param's own. The capture state is the param's.
class CParamTextControl : public CBaseParamTextViewer,
                          public virtual IParamTextControl,
                          public virtual Core::TIConnect<Objects::ICaptureParam>
{
public:
    explicit CParamTextControl(Objects::ICaptureParam* pParam = nullptr);
    ~CParamTextControl() override;

    // Follows and edits the param.
    void Connect(Objects::ICaptureParam& param) override;
    // Forgets the param, then as the viewer.
    void Disconnect() override;
    // The param's gesture; nothing without a param.
    void BeginCapture() override;
    void EndCapture() override;
    // Typed text: stored and announced; when readable, written into the param within its
    // range; then rendered from the param again (announced when it differs).
    void SetValue(const char* pText) override;
    Objects::ICaptureParam* GetParam() const override;

private:
    Objects::ICaptureParam* m_pWritableParam = nullptr;
};

} // namespace Vantry::DataModel::Controls

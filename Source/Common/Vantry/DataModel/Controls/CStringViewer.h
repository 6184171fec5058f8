#pragma once

#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/TIConnect.h"
#include "Vantry/DataModel/Controls/CBaseStringViewer.h"

namespace Vantry::DataModel::Controls {

// The read-only string viewer of text widgets and string tooltips.
class CStringViewer : public CBaseStringViewer,
                      public virtual Core::TIConnect<const Objects::IConstCaptureString>,
                      public virtual Core::IDisconnect
{
public:
    explicit CStringViewer(const Objects::IConstCaptureString* pString = nullptr);
    ~CStringViewer() override;

    // ConnectString.
    void Connect(const Objects::IConstCaptureString& string) override;
    // ConnectString(null).
    void Disconnect() override;
};

} // namespace Vantry::DataModel::Controls

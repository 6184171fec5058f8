#pragma once

#include "Vantry/Core/CEventProvider.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/TICaptureObjectWrapper.h"

namespace Vantry::DataModel::Objects {

// The common part of the read-only params whose value is a function evaluated at the
// values of other params: the events, a description copied from the function's value axis,
// and the sources with their capture flags. The param captures from the first source's
// begin to the last source's end; any value change of a source fires its value-changed
// event. A source replaced or detached while capturing ends its part of the gesture.
class CCaptureValueAtPoint : public virtual TIConstCaptureObjectWrapper<double, IConstParamInfo>
{
public:
    CCaptureValueAtPoint(const CCaptureValueAtPoint&) = delete;
    CCaptureValueAtPoint& operator=(const CCaptureValueAtPoint&) = delete;
    ~CCaptureValueAtPoint() override;

    const IConstParamInfo& GetInfo() const override;
    const IConstParamInfo& GetObjectInfo() const override;
    Core::IEventProvider& GetValueChangedEvent() const override;
    Core::IEventProvider& GetBeginCaptureEvent() const override;
    Core::IEventProvider& GetEndCaptureEvent() const override;
    // True while any source captures.
    bool IsCapturing() const override;

protected:
    static constexpr int kMaxSources = 3;

    // One followed object: its value and capture events and its share of the gesture.
    class CSource
    {
    public:
        CSource(CCaptureValueAtPoint& owner);
        CSource(const CSource&) = delete;
        CSource& operator=(const CSource&) = delete;
        ~CSource();

        // Follows the object (null: none). Another object replacing the current one ends the
        // current one's part of the gesture. Fires no value-changed event.
        void Attach(const Core::IValueChangedEventProvider* pValue, const Core::IConstCapture* pCapture);
        bool IsCapturing() const { return m_bCapturing; }

    private:
        void RemoveListeners();
        void OnBeginCapture();
        void OnEndCapture();

        CCaptureValueAtPoint& m_Owner;
        const Core::IValueChangedEventProvider* m_pValue = nullptr;
        const Core::IConstCapture* m_pCapture = nullptr;
        bool m_bCapturing = false;
        Core::TCommand<CSource> m_BeginRelay{this, &CSource::OnBeginCapture};
        Core::TCommand<CSource> m_EndRelay{this, &CSource::OnEndCapture};
        friend class CCaptureValueAtPoint;
    };

    // An empty real description.
    CCaptureValueAtPoint();

    // Copies the value axis into the description (metadata included) and follows the
    // changes of the description it belongs to (null: none). Fires what the copy fires.
    void FollowAxis(const IConstObjectInfo* pFunctionInfo, const IConstParamInfo* pAxis);
    // Called when the function's description changes: the value axis is copied again.
    virtual void OnFunctionInfoChanged() = 0;
    CParamInfo& GetDescription() { return m_Info; }

private:
    void Register(CSource& source);
    void Unregister(CSource& source);
    // True when another registered source follows the same value event.
    bool IsValueEventShared(const CSource& source) const;
    void SourceBegins(CSource& source);
    void SourceEnds(CSource& source);
    void CallFunctionInfoChanged() { OnFunctionInfoChanged(); }

    // Observers subscribe through const paths; the lists are not part of the value.
    mutable Core::CEventProvider m_ValueChangedEvent;
    mutable Core::CEventProvider m_BeginCaptureEvent;
    mutable Core::CEventProvider m_EndCaptureEvent;
    CParamInfo m_Info;
    CSource* m_pSources[kMaxSources] = {};
    int m_nSources = 0;
    const IConstObjectInfo* m_pFunctionInfo = nullptr;
    Core::TCommand<Core::CEventProvider> m_ValueListener{&m_ValueChangedEvent, &Core::CEventProvider::Notify};
    Core::TCommand<CCaptureValueAtPoint> m_AxisListener{this, &CCaptureValueAtPoint::CallFunctionInfoChanged};
};

} // namespace Vantry::DataModel::Objects

/*
 * Counts what a capture object announces and offers a param source whose value a test sets freely.
 * The recorder attaches a counter to each of four events, and reading a count starts it again from
 * zero, so a test reads between its steps. The free source shows one description as both of its
 * infos and announces writes through its value-changed event alone.
 */
#pragma once

#include "DataModel/Controls/ControlsTestSupport.h"
#include "DataModel/DescriptionTestSupport.h"
#include "Vantry/DataModel/Objects/CCaptureParam.h"
#include "Vantry/DataModel/Objects/ParamType.h"

namespace VantryTest {

// Counts the writes and the gesture edges one capture object announces.
template <class Object>
class TCaptureRecorder
{
public:
    // Counting starts here, so set the object up first to keep its initial writes out.
    explicit TCaptureRecorder(Object& object)
        : m_Writes(object.GetValueSetEvent()), m_Changes(object.GetValueChangedEvent()),
          m_Begins(object.GetBeginCaptureEvent()), m_Ends(object.GetEndCaptureEvent())
    {
    }

    // Each returns the count since its last call.
    int Writes() { return m_Writes.Take(); }
    int Changes() { return m_Changes.Take(); }
    int Begins() { return m_Begins.Take(); }
    int Ends() { return m_Ends.Take(); }

private:
    CNotificationCounter m_Writes;
    CNotificationCounter m_Changes;
    CNotificationCounter m_Begins;
    CNotificationCounter m_Ends;
};

using CParamRecorder = TCaptureRecorder<Vantry::DataModel::Objects::CCaptureParam>;

// A real param on [min, max] holding value.
inline void SetUpRealParam(Vantry::DataModel::Objects::CCaptureParam& param, double min, double max, double value)
{
    // The last argument is the default, so the param's default is its minimum, whatever value it
    // holds.
    SetUpParam(param, Vantry::DataModel::Objects::eParamTypeReal, min, max, value, min);
}

} // namespace VantryTest

namespace VantryTest {

// A param source that can hold any value, NaN included, and announces every write.
class CFreeParamSource : public virtual Vantry::DataModel::Objects::IConstCaptureParam
{
public:
    double GetValue() const override { return m_value; }
    const Vantry::DataModel::Objects::IConstParamInfo& GetInfo() const override { return m_info; }
    const Vantry::DataModel::Objects::IConstParamInfo& GetObjectInfo() const override { return m_info; }
    Vantry::Core::IEventProvider& GetValueChangedEvent() const override { return m_ValueChanged; }
    Vantry::Core::IEventProvider& GetBeginCaptureEvent() const override { return m_Begin; }
    Vantry::Core::IEventProvider& GetEndCaptureEvent() const override { return m_End; }
    // Set opens no gesture, so the begin and end events exist for listeners but are not notified
    // here.
    bool IsCapturing() const override { return false; }

    void Set(double value)
    {
        // Stored before the notification, so listeners read the new value. It is neither clamped
        // nor compared, so an equal value notifies again.
        m_value = value;
        m_ValueChanged.Notify();
    }
    Vantry::DataModel::Objects::CParamInfo& GetDescription() { return m_info; }

private:
    Vantry::DataModel::Objects::CParamInfo m_info;
    double m_value = 0.0;
    mutable Vantry::Core::CEventProvider m_ValueChanged;
    mutable Vantry::Core::CEventProvider m_Begin;
    mutable Vantry::Core::CEventProvider m_End;
};

} // namespace VantryTest

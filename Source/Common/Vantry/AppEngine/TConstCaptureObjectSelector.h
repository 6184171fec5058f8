#pragma once

#include "Vantry/Core/CEventProviderWrapper.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/TIConstCaptureObject.h"

#include <algorithm>
#include <vector>

namespace Vantry::AppEngine {

template <class I, class InfoC>
class TConstCaptureObjectSelector;

// A read-only model value that shows one of several sources, chosen by an index (-1: none).
// While a source is selected its value-changed and capture events are relayed and its
// description is mirrored. The sources are not owned: the model disconnects the selector
// before it destroys them, and a source the registry removes is dropped first. Belongs to its
// model's thread; the relays fire in the thread in which the selected source fires.
template <class T, class InfoI, class InfoC>
class TConstCaptureObjectSelector<DataModel::TIConstCaptureObject<T, InfoI>, InfoC>
    : public virtual DataModel::TIConstCaptureObject<T, InfoI>, public virtual Core::IDisconnect
{
public:
    using Source = DataModel::TIConstCaptureObject<T, InfoI>;

    TConstCaptureObjectSelector() : m_DescriptionRelay(this, &TConstCaptureObjectSelector::CopyDescription) {}
    TConstCaptureObjectSelector(const TConstCaptureObjectSelector&) = delete;
    TConstCaptureObjectSelector& operator=(const TConstCaptureObjectSelector&) = delete;

    Core::IEventProvider& GetValueChangedEvent() const override { return m_ValueChangedRelay; }
    ~TConstCaptureObjectSelector() override { SetSelectedIndex(-1); }
    T GetValue() const override
    {
        const Source* pSource = GetSelected();
        return pSource ? pSource->GetValue() : m_Info.GetDefaultValue();
    }
    const InfoI& GetInfo() const override { return m_Info; }
    const InfoI& GetObjectInfo() const override { return m_Info; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_BeginCaptureRelay; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_EndCaptureRelay; }
    bool IsCapturing() const override
    {
        const Source* pSource = GetSelected();
        return pSource && pSource->IsCapturing();
    }

    // Appends a source; the selection does not change.
    virtual void AddObject(Source* pSource)
    {
        if (pSource)
            m_Sources.push_back(pSource);
    }
    // Clamps to -1 .. count - 1; switching relays the new source and notifies: from a capturing
    // source, value-changed and then, unless the new one captures, end-capture; otherwise
    // begin-capture first when the new one captures, then value-changed.
    virtual void SetSelectedIndex(int index)
    {
        index = std::clamp(index, -1, static_cast<int>(m_Sources.size()) - 1);
        if (index == m_Selected)
            return;
        if (Source* pOld = GetSelected())
            pOld->GetInfo().GetInfoChangedEvent().RemoveAllListeners(&m_DescriptionRelay);
        const bool wasCapturing = IsCapturing();
        m_Selected = index;
        Source* pNew = GetSelected();
        m_ValueChangedRelay.SetWrapped(pNew ? &pNew->GetValueChangedEvent() : nullptr);
        m_BeginCaptureRelay.SetWrapped(pNew ? &pNew->GetBeginCaptureEvent() : nullptr);
        m_EndCaptureRelay.SetWrapped(pNew ? &pNew->GetEndCaptureEvent() : nullptr);
        if (pNew)
            pNew->GetInfo().GetInfoChangedEvent().AddListener(&m_DescriptionRelay);
        CopyDescription();
        const bool capturing = IsCapturing();
        if (wasCapturing)
        {
            m_ValueChangedRelay.Notify();
            if (!capturing)
                m_EndCaptureRelay.Notify();
        }
        else
        {
            if (capturing)
                m_BeginCaptureRelay.Notify();
            m_ValueChangedRelay.Notify();
        }
    }
    virtual int GetSelectedIndex() const { return m_Selected; }
    // Stops relaying, forgets every source and selects none.
    void Disconnect() override
    {
        SetSelectedIndex(-1);
        m_Sources.clear();
    }
    // Drops a source that is going away: selected, the selection becomes none first; a
    // selection after it moves down with it.
    void RemoveObject(Source* pSource)
    {
        const auto found = std::find(m_Sources.begin(), m_Sources.end(), pSource);
        if (found == m_Sources.end())
            return;
        const int index = static_cast<int>(found - m_Sources.begin());
        if (index == m_Selected)
            SetSelectedIndex(-1);
        m_Sources.erase(m_Sources.begin() + index);
        if (index < m_Selected)
            --m_Selected;
    }
    int GetSourceCount() const { return static_cast<int>(m_Sources.size()); }

private:
    Source* GetSelected() const { return m_Selected >= 0 ? m_Sources[static_cast<size_t>(m_Selected)] : nullptr; }
    void CopyDescription()
    {
        if (const Source* pSource = GetSelected())
            m_Info.CopyFrom(pSource->GetInfo());
        else
            m_Info.CopyFrom(InfoC());
    }

    mutable Core::CEventProviderWrapper m_ValueChangedRelay;
    mutable Core::CEventProviderWrapper m_BeginCaptureRelay;
    mutable Core::CEventProviderWrapper m_EndCaptureRelay;
    InfoC m_Info;
    Core::TCommand<TConstCaptureObjectSelector> m_DescriptionRelay;
    std::vector<Source*> m_Sources;
    int m_Selected = -1;
};

} // namespace Vantry::AppEngine

#pragma once

#include "Vantry/Core/TCommand.h"
#include "Vantry/Core/TOwnership.h"
#include "Vantry/DataModel/CObjectInfo.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"

#include <memory>

namespace Vantry::DataModel::Objects {

// The shared part of the curve and surface descriptions: N axis descriptions (the last is
// the value axis), an owned explicit default function F, and a fallback made on demand as
// a Constant of the value axis's default. The fallback is discarded whenever an axis
// description or the default function changes.
template <class WritableI, class F, class Constant, int N>
class TAxesFunctionInfo : public CObjectInfo, public virtual WritableI
{
public:
    using AxesArray = const IConstParamInfo* [N];

    TAxesFunctionInfo& operator=(const TAxesFunctionInfo&) = delete;
    using CObjectInfo::operator=;
    ~TAxesFunctionInfo() override { Unsubscribe(); }

    const F& GetDefaultFunction() const override
    {
        if (m_default.Get() != nullptr)
            return *m_default.Get();
        if (!m_pFallback)
            m_pFallback = std::make_unique<Constant>(m_axes[N - 1].GetDefault());
        return *m_pFallback;
    }

    void SetDefaultFunction(const F& function) override
    {
        F* pClone = function.Clone();
        m_pFallback.reset();
        m_default.Reset(pClone, 1);
        NotifyInfoChanged();
    }

    // True when an explicit default function is held.
    bool HasDefaultFunction() const { return m_default.Get() != nullptr; }

    // The axis descriptions (x, y, then z), for their owner to fill in place; a change is
    // announced as a change of this description.
    CParamInfo& GetAxisDescription(int index) { return m_axes[index]; }

protected:
    TAxesFunctionInfo(const char* pName, const char* pComment) : CObjectInfo(pName, pComment) { Subscribe(); }

    // Copies of the given axes (null: an empty axis) and a clone of the function when given.
    TAxesFunctionInfo(const IConstObjectInfo& object, const AxesArray& axes, const F* pDefault)
        : CObjectInfo(object)
    {
        for (int i = 0; i < N; ++i)
            if (axes[i] != nullptr)
                m_axes[i].CopyFrom(*axes[i]);
        if (pDefault != nullptr)
            m_default.Reset(pDefault->Clone(), 1);
        Subscribe();
    }

    TAxesFunctionInfo(const char* pName, const char* pComment, const AxesArray& axes, const F* pDefault)
        : TAxesFunctionInfo(CObjectInfo(pName, pComment), axes, pDefault)
    {
    }

    const CParamInfo& GetAxis(int index) const { return m_axes[index]; }
    // The axis description's CopyFrom; its event reaches this description through the listener.
    void SetAxis(int index, const IConstParamInfo& info) { m_axes[index].CopyFrom(info); }

    // Object description and axes of the other without intermediate events; a clone of
    // pDefault replaces the default function when given. Fires once.
    void CopyAxesFrom(const IConstObjectInfo& other, const AxesArray& axes, const F* pDefault)
    {
        F* pClone = pDefault != nullptr ? pDefault->Clone() : nullptr;
        Unsubscribe();
        Assign(other);
        for (int i = 0; i < N; ++i)
            m_axes[i].CopyFrom(*axes[i]);
        m_pFallback.reset();
        if (pClone != nullptr)
            m_default.Reset(pClone, 1);
        Subscribe();
        NotifyInfoChanged();
    }

private:
    void Subscribe()
    {
        for (CParamInfo& axis : m_axes)
        {
            axis.GetInfoChangedEvent().RemoveAllListeners(&m_AxisListener);
            axis.GetInfoChangedEvent().AddListener(&m_AxisListener);
        }
    }

    void Unsubscribe()
    {
        for (CParamInfo& axis : m_axes)
            axis.GetInfoChangedEvent().RemoveAllListeners(&m_AxisListener);
    }

    void OnAxisChanged()
    {
        m_pFallback.reset();
        NotifyInfoChanged();
    }

    CParamInfo m_axes[N];
    Core::TCommand<TAxesFunctionInfo> m_AxisListener{this, &TAxesFunctionInfo::OnAxisChanged};
    Core::TOwnership<F> m_default;
    // Made by the const getter on demand.
    mutable std::unique_ptr<F> m_pFallback;
};

} // namespace Vantry::DataModel::Objects

#pragma once

#include "Vantry/AppEngine/Formula/TIParametrizedFunction.h"
#include "Vantry/Core/CCharString.h"
#include "Vantry/Core/INotify.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/CoreUtilities/CCharStringEquals.h"
#include "Vantry/CoreUtilities/CCharStringHash.h"
#include "Vantry/DataModel/Objects/CCaptureCurve.h"
#include "Vantry/DataModel/Objects/CCaptureSurface.h"
#include "Vantry/DataModel/Objects/CConstantToCaptureParamAdapter.h"
#include "Vantry/DataModel/TICaptureObjectWrapper.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Vantry::AppEngine {

// A read-only model object whose value is a compiled formula. Each parameter of the formula
// is bound by name to a model object of its kind (a param for a scalar, a curve, a surface);
// every change of a bound object is pushed into the formula's placeholders and announced as
// a change of this object, which never stores a result: readers evaluate the formula. While
// any bound object is in an edit gesture this object reports one gesture of its own through
// its begin-capture and end-capture events; its own capture flag stays clear.
//
// Lives in the thread of its model and takes no lock; the handlers run in the thread that
// fires the bound objects' events.
template <class F, class Capture, class Wrapper>
class TParametrizedCaptureObject : public Capture, public virtual Wrapper
{
public:
    using Formula = Math::TIParametrizedFunction<F>;
    using IConstCaptureParam = DataModel::Objects::IConstCaptureParam;
    using IConstCaptureCurve = DataModel::Objects::IConstCaptureCurve;
    using IConstCaptureSurface = DataModel::Objects::IConstCaptureSurface;

    // Takes ownership of the compiled formula (not null); the value refers to its function.
    explicit TParametrizedCaptureObject(Formula* pFormula)
        : Capture(pFormula->GetFunction(), false), m_pFormula(pFormula)
    {
    }
    TParametrizedCaptureObject(const TParametrizedCaptureObject&) = delete;
    TParametrizedCaptureObject& operator=(const TParametrizedCaptureObject&) = delete;

    ~TParametrizedCaptureObject() override
    {
        Disconnect();
        m_pFormula.reset();
    }

    // Drops every binding without announcing the end of a gesture in progress; the formula
    // keeps the values last pushed into it.
    void Disconnect() override
    {
        m_captureCount = 0;
        ClearHandlers(m_Params);
        ClearHandlers(m_Curves);
        ClearHandlers(m_Surfaces);
    }

    // Bind a parameter (a previous binding of the name is dropped first), push the object's
    // value into the formula and announce it.
    void ConnectConstantParameter(const char* pName, IConstCaptureParam& object) { Bind(m_Params, pName, object); }
    void ConnectFunctionParameter(const char* pName, IConstCaptureCurve& object) { Bind(m_Curves, pName, object); }
    void ConnectBinaryFunctionParameter(const char* pName, IConstCaptureSurface& object)
    {
        Bind(m_Surfaces, pName, object);
    }

    // Drop the binding of the name when it is to that object (which the model is about to
    // let go of): its listeners are removed and its share of a gesture is taken back. The
    // placeholders keep their last values.
    void ReleaseConstantParameter(const char* pName, const IConstCaptureParam& object)
    {
        Release(m_Params, pName, object);
    }
    void ReleaseFunctionParameter(const char* pName, const IConstCaptureCurve& object)
    {
        Release(m_Curves, pName, object);
    }
    void ReleaseBinaryFunctionParameter(const char* pName, const IConstCaptureSurface& object)
    {
        Release(m_Surfaces, pName, object);
    }

    // The number of bound objects in a gesture.
    std::int32_t GetCaptureCount() const { return m_captureCount; }
    std::size_t GetBindingsCount() const { return m_Params.size() + m_Curves.size() + m_Surfaces.size(); }
    Formula& GetFormula() const { return *m_pFormula; }

private:
    // One binding: the listeners on the bound object's events, and whether its gesture is
    // counted in the owner's capture count.
    template <class I>
    class THandler
    {
    public:
        THandler(TParametrizedCaptureObject& owner, const char* pName, I& object)
            : m_pOwner(&owner), m_Name(pName), m_pObject(&object)
        {
            object.GetBeginCaptureEvent().AddListener(&m_OnBeginCapture);
            object.GetEndCaptureEvent().AddListener(&m_OnEndCapture);
            object.GetValueChangedEvent().AddListener(&m_OnValueChanged);
            if (object.IsCapturing())
                OnBeginCapture();
            OnValueChanged();
        }
        THandler(const THandler&) = delete;
        THandler& operator=(const THandler&) = delete;

        ~THandler()
        {
            m_pObject->GetBeginCaptureEvent().RemoveAllListeners(&m_OnBeginCapture);
            m_pObject->GetEndCaptureEvent().RemoveAllListeners(&m_OnEndCapture);
            m_pObject->GetValueChangedEvent().RemoveAllListeners(&m_OnValueChanged);
        }

        const I& GetObject() const { return *m_pObject; }

        // Takes back the handler's share of the count.
        void Withdraw()
        {
            if (m_bCounted)
                OnEndCapture();
        }

    private:
        void OnBeginCapture()
        {
            if (m_bCounted)
                return;
            m_bCounted = true;
            m_pOwner->CaptureBegan();
        }

        void OnEndCapture()
        {
            if (!m_bCounted)
                return;
            m_bCounted = false;
            m_pOwner->CaptureEnded();
        }

        void OnValueChanged()
        {
            if (Push(m_pOwner->GetFormula(), m_Name.GetString(), *m_pObject))
                m_pOwner->Notify(m_pOwner->GetValueChangedEvent());
        }

        static bool Push(Formula& formula, const char* pName, const IConstCaptureParam& object)
        {
            return formula.SetConstantParameter(pName, object.GetValue());
        }
        static bool Push(Formula& formula, const char* pName, const IConstCaptureCurve& object)
        {
            return formula.SetFunctionParameter(pName, object.GetValue());
        }
        static bool Push(Formula& formula, const char* pName, const IConstCaptureSurface& object)
        {
            return formula.SetBinaryFunctionParameter(pName, object.GetValue());
        }

        TParametrizedCaptureObject* m_pOwner;
        Core::CCharString m_Name;
        I* m_pObject;
        Core::TCommand<THandler> m_OnBeginCapture{this, &THandler::OnBeginCapture};
        Core::TCommand<THandler> m_OnEndCapture{this, &THandler::OnEndCapture};
        Core::TCommand<THandler> m_OnValueChanged{this, &THandler::OnValueChanged};
        bool m_bCounted = false;
    };

    // Keys hashed with FNV-1a and compared byte-wise; 16 buckets, load factor at most 1.
    template <class I>
    using THandlersBase = std::unordered_map<Core::CCharString, std::unique_ptr<THandler<I>>,
                                             CoreUtilities::CCharStringHash, CoreUtilities::CCharStringEquals>;
    template <class I>
    struct THandlers : THandlersBase<I>
    {
        THandlers() : THandlersBase<I>(16) { this->max_load_factor(1.0f); }
    };

    static void Notify(Core::IEventProvider& event)
    {
        if (auto* pNotify = dynamic_cast<Core::INotify*>(&event))
            pNotify->Notify();
    }

    void CaptureBegan()
    {
        if (m_captureCount++ == 0)
            Notify(this->GetBeginCaptureEvent());
    }

    void CaptureEnded()
    {
        if (m_captureCount > 0 && --m_captureCount == 0)
            Notify(this->GetEndCaptureEvent());
    }

    template <class I>
    void Bind(THandlers<I>& handlers, const char* pName, I& object)
    {
        if (pName == nullptr)
            return;
        if (auto found = handlers.find(pName); found != handlers.end())
        {
            std::unique_ptr<THandler<I>> pOld = std::move(found->second);
            handlers.erase(found);
            pOld->Withdraw();
        }
        auto pHandler = std::make_unique<THandler<I>>(*this, pName, object);
        handlers.insert_or_assign(Core::CCharString(pName), std::move(pHandler));
    }

    template <class I>
    void Release(THandlers<I>& handlers, const char* pName, const I& object)
    {
        if (pName == nullptr)
            return;
        auto found = handlers.find(pName);
        if (found == handlers.end() || &found->second->GetObject() != &object)
            return;
        std::unique_ptr<THandler<I>> pOld = std::move(found->second);
        handlers.erase(found);
        pOld->Withdraw();
    }

    template <class I>
    static void ClearHandlers(THandlers<I>& handlers)
    {
        THandlers<I> dropped;
        dropped.swap(handlers);
        dropped.clear();
    }

    std::unique_ptr<Formula> m_pFormula;
    THandlers<IConstCaptureParam> m_Params;
    THandlers<IConstCaptureCurve> m_Curves;
    THandlers<IConstCaptureSurface> m_Surfaces;
    std::int32_t m_captureCount = 0;
};

// The formula objects of the three kinds.
using CParametrizedCaptureParam =
    TParametrizedCaptureObject<Math::IConstant, DataModel::Objects::CConstantToCaptureParamAdapter,
                               DataModel::TIConstCaptureObjectWrapper<double, DataModel::Objects::IConstParamInfo>>;
using CParametrizedCaptureCurve =
    TParametrizedCaptureObject<Math::IFunction, DataModel::Objects::CCaptureCurve,
                               DataModel::TIConstCaptureObjectWrapper<const Math::IFunction&,
                                                                      DataModel::Objects::IConstCurveInfo>>;
using CParametrizedCaptureSurface =
    TParametrizedCaptureObject<Math::IBinaryFunction, DataModel::Objects::CCaptureSurface,
                               DataModel::TIConstCaptureObjectWrapper<const Math::IBinaryFunction&,
                                                                      DataModel::Objects::IConstSurfaceInfo>>;

} // namespace Vantry::AppEngine

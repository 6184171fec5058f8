#pragma once

#include "Vantry/Audio/PluginHost/CParameterListener.h"
#include "Vantry/Audio/PluginHost/IAudioPluginPropertyValue.h"
#include "Vantry/Core/ICapture.h"
#include "Vantry/Core/TCommand.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/System/IThreadInvoker.h"

#include <cstdint>
#include <vector>

namespace Vantry::Audio::PluginHost {

class CParamsMappingTable;

// The parameter-mapping side of a plug-in slot: ties the hosted plug-in's parameters to the
// slot's mapping controls through the CParamsMappingTable of the mapping property (entry j
// drives control j), keeps the mapped controls in step with their hosted parameters, and
// runs learn mode. Everything but the listeners' event commands runs on the thread that
// owns the model (the thread invoker's). The slot links it, tells it when its plug-in
// changes (RebuildMappedParameters); it follows the mapping property's value itself.
class CPluginParamsMapping
{
public:
    // What the slot brings; every object is not owned and any may be null (so may the
    // entries of the three per-control lists).
    struct SLinks
    {
        // The slot's number in shared tables; -1 when it has none.
        int32_t slotNumber = -1;
        const DataModel::Objects::IConstCaptureCustomProperty* pPluginProperty = nullptr;
        DataModel::Objects::ICaptureCustomProperty* pMappingProperty = nullptr;
        std::vector<DataModel::Objects::ICaptureParam*> controls;
        std::vector<DataModel::Objects::ICaptureString*> controlNames;
        std::vector<DataModel::Objects::ICaptureParam*> controlFlags;
        DataModel::Objects::ICaptureString* pMessageString = nullptr;
        System::IThreadInvoker* pInvoker = nullptr;
        // Brackets a change learn mode makes.
        Core::ICapture* pHostCapture = nullptr;
    };

    // A mapping control following its hosted parameter while that parameter is captured.
    class CMappedParameter : public CParameterListener
    {
    public:
        CMappedParameter(DataModel::Objects::ICaptureParam* pHostedParam, DataModel::Objects::ICaptureParam* pControl,
                         System::IThreadInvoker* pInvoker);
        // Ends the control's capture when it is open and forgets the control.
        void Disconnect() override;
        ~CMappedParameter() override = default;
        void OnBeginCapture() override;
        void OnValueChanged() override;
        void OnEndCapture() override;

        bool IsFollowing() const { return m_bFollowing; }

    private:
        DataModel::Objects::ICaptureParam* m_pControl;
        bool m_bFollowing = false;
    };

    // Maps its hosted parameter on the first event while armed.
    class CParamLearner : public CParameterListener
    {
    public:
        CParamLearner(CPluginParamsMapping* pMapping, int32_t paramIndex, DataModel::Objects::ICaptureParam* pHostedParam,
                      System::IThreadInvoker* pInvoker, bool armed);
        ~CParamLearner() override = default;
        void OnBeginCapture() override { Learn(); }
        void OnValueChanged() override { Learn(); }
        void OnEndCapture() override { Learn(); }

        bool IsArmed() const { return m_bArmed; }
        void SetArmed(bool armed) { m_bArmed = armed; }

    private:
        void Learn();

        CPluginParamsMapping* m_pMapping;
        int32_t m_ParamIndex;
        bool m_bArmed;
    };

    CPluginParamsMapping();
    CPluginParamsMapping(const CPluginParamsMapping&) = delete;
    CPluginParamsMapping& operator=(const CPluginParamsMapping&) = delete;
    // Unlinks.
    ~CPluginParamsMapping();

    // Unlinks, takes the links, follows the mapping property and rebuilds.
    void Link(const SLinks& links);
    // Stops learning, clears the mapped parameters and lets go of every link.
    void Unlink();

    // Assigns the hosted parameter at index to a control of this slot, or removes its
    // assignment when it has one; -1 removes every assignment of this slot. One capture of
    // the mapping property, with one new value when the result is true. False without a
    // mapping property or when every control of this slot is taken.
    bool MapHostedParameter(int32_t index);
    // The same rule on a table (the control follows its new parameter); the property is not
    // touched.
    bool AssignInTable(CParamsMappingTable& table, int32_t index);
    // Drops the mapped parameters (through the invoker), re-arms the learners, and resets the
    // names and flags of the controls whose entry is missing or unassigned.
    void ClearMappedParameters();
    // Clears, then links every control of this slot's entries to its hosted parameter.
    void RebuildMappedParameters();
    // One learner per hosted parameter, armed for the unmapped ones; nothing when learners
    // exist already or without a mapping property, a slot number or a loaded plug-in.
    void StartLearning();
    void StopLearning();

    const std::vector<CMappedParameter*>& GetMappedParameters() const { return m_MappedParameters; }
    const std::vector<CParamLearner*>& GetLearners() const { return m_Learners; }

private:
    // The hosted parameters of the loaded plug-in; null without one.
    Containers::IVector<DataModel::Objects::ICaptureParam>* FindHostedParams() const;
    IAudioPluginItem* FindPluginItem() const;
    // Takes a reference to the plug-in the listeners point into; releases the one held.
    void HoldPlugin(IAudioPluginItem* pItem);
    void ReleasePluginWhenIdle();
    // The current table of the mapping property, or null.
    const CParamsMappingTable* GetTable() const;
    // Moves control j to the hosted parameter's position and reports the assignment.
    void FollowAssignment(size_t control, int32_t index);
    template <class T>
    static T* At(const std::vector<T*>& list, size_t index)
    {
        return index < list.size() ? list[index] : nullptr;
    }

    SLinks m_Links;
    Core::TCommand<CPluginParamsMapping> m_MappingChangedCommand;
    std::vector<CMappedParameter*> m_MappedParameters;
    std::vector<CParamLearner*> m_Learners;
    IAudioPluginItem* m_pHeldPlugin = nullptr;
};

} // namespace Vantry::Audio::PluginHost

#pragma once

#include "Vantry/Core/IEnable.h"
#include "Vantry/DataModel/IReverse.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"

#include <string>

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::AppEngine {

class CSkinModelFactory;

// Reads and writes an enable state through plain members, which the value wrapper can bind.
struct CEnableAccess
{
    Core::IEnable* pObject;

    bool IsEnabled() const { return pObject->IsEnabled(); }
    void SetEnabled(bool enabled) { pObject->SetEnabled(enabled); }
};

// The access comes first so that it exists before the wrapper that refers to it.
struct CEnableAccessHolder
{
    explicit CEnableAccessHolder(Core::IEnable& object) : access{&object} {}
    CEnableAccess access;
};

// A boolean param over an enable state, announced by the object's enable-changed event.
class CEnableParam : private CEnableAccessHolder,
                     public DataModel::TCaptureValueWrapper<CEnableAccess, DataModel::Objects::IConstParamInfo,
                                                            DataModel::Objects::CParamInfo, bool, bool>
{
public:
    explicit CEnableParam(Core::IEnable& object)
        : CEnableAccessHolder(object)
        , TCaptureValueWrapper(&access, &CEnableAccess::IsEnabled, &CEnableAccess::SetEnabled,
                               &object.GetEnableChangedEvent())
    {
    }
};

// A boolean param over a direction, announced by the object's reverse-changed event.
class CReverseParam : public DataModel::TCaptureValueWrapper<DataModel::IReverse, DataModel::Objects::IConstParamInfo,
                                                             DataModel::Objects::CParamInfo, bool, bool>
{
public:
    explicit CReverseParam(DataModel::IReverse& object)
        : TCaptureValueWrapper(&object, &DataModel::IReverse::IsReverse, &DataModel::IReverse::SetReverse,
                               &object.GetReverseChangedEvent())
    {
    }
};

// Makes the description a boolean from 0 to 1 whose values read as the two ";"-separated
// texts; a null name keeps the description's.
void DescribeSwitch(DataModel::Objects::CParamInfo& info, const char* pName, const char* pTexts, double defaultValue);

// Describes the param (info is its description) as a boolean of the two texts in the given
// state, named id and then by the object-info attributes of the word, and registers it
// (owned) in the factory's own model; the object-info result AND the registration's.
bool PublishSwitch(CSkinModelFactory& factory, DataModel::Objects::ICaptureParam* pParam,
                   DataModel::Objects::CParamInfo& info, const Containers::IConstNamedAttributes& attributes,
                   const std::string& id, const std::string& word, const char* pTexts, bool state);

} // namespace Vantry::AppEngine

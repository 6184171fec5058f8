#pragma once

#include "Vantry/Core/IConstCapture.h"
#include "Vantry/DataModel/IObjectInfo.h"
#include "Vantry/DataModel/Objects/CParamInfo.h"
#include "Vantry/DataModel/Objects/CStringInfo.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/IAction.h"
#include "Vantry/DataModel/Objects/IParamInfo.h"
#include "Vantry/DataModel/TCaptureValueWrapper.h"

#include <cstring>

namespace Vantry::AppEngine {

// Measures a string object: the byte length of its current text, 0 for a null text.
struct CStringLength
{
    const DataModel::Objects::IConstCaptureString* pString = nullptr;

    int GetLength() const
    {
        const char* pText = pString ? pString->GetValue() : nullptr;
        return pText ? static_cast<int>(std::strlen(pText)) : 0;
    }
};

// The wrappers through which the skin model publishes parts of an object's description,
// its running and capture state and its text length as model objects.
namespace SkinModelWrappers {

namespace Objects = DataModel::Objects;

using CActionRunning = DataModel::TConstCaptureValueWrapper<Objects::IConstAction, Objects::IConstParamInfo,
                                                            Objects::CParamInfo, bool>;
using CConstObjectName = DataModel::TConstCaptureValueWrapper<DataModel::IConstObjectInfo, Objects::IConstStringInfo,
                                                              Objects::CStringInfo, const char*>;
using CConstParamNumber = DataModel::TConstCaptureValueWrapper<Objects::IConstParamInfo, Objects::IConstParamInfo,
                                                               Objects::CParamInfo, double>;
using CConstParamUnit = DataModel::TConstCaptureValueWrapper<Objects::IConstParamInfo, Objects::IConstStringInfo,
                                                             Objects::CStringInfo, const char*>;
// The writable forms read and write the model's own param descriptions, which are CParamInfo.
using CParamNumber = DataModel::TCaptureValueWrapper<Objects::CParamInfo, Objects::IConstParamInfo,
                                                     Objects::CParamInfo, double, double>;
using CParamUnit = DataModel::TCaptureValueWrapper<Objects::CParamInfo, Objects::IConstStringInfo,
                                                   Objects::CStringInfo, const char*, const char*>;
using CObjectName = DataModel::TCaptureValueWrapper<Objects::CParamInfo, Objects::IConstStringInfo,
                                                    Objects::CStringInfo, const char*, const char*>;
using CLength = DataModel::TConstCaptureValueWrapper<CStringLength, Objects::IConstParamInfo, Objects::CParamInfo, int>;
// ".capturing": the capture state of an object.
using CCapturing = DataModel::TConstCaptureValueWrapper<Core::IConstCapture, Objects::IConstParamInfo,
                                                        Objects::CParamInfo, bool>;

} // namespace SkinModelWrappers

} // namespace Vantry::AppEngine

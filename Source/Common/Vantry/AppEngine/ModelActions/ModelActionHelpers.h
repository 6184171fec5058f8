#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

#include <vector>

namespace Vantry::DataModel::Objects {
class ICollection;
}

namespace Vantry::AppEngine::ModelActions {

// The pieces of the text between the separators, empty ones included (none for an empty text).
std::vector<Core::CCharString> SplitText(const char* pText, char separator);
// A param value and its normalised position through the param's position mapping (linear over
// its range without one).
double ParamValueToPosition(const DataModel::Objects::IConstParamInfo& info, double value);
double ParamPositionToValue(const DataModel::Objects::IConstParamInfo& info, double position);
// Sets the object's value between a begin-capture and an end-capture.
template <class Object, class Value>
void SetInGesture(Object& object, const Value& value)
{
    object.BeginCapture();
    object.SetValue(value);
    object.EndCapture();
}
// The item's object of that name as I, or null.
template <class I>
I* FindItemObject(DataModel::Objects::ICollection& collection, int index, const char* pName);
// The whole pattern list matched without letter case; true for an empty list.
bool MatchesAnyWildcard(const char* pPath, const std::vector<Core::CCharString>& patterns);

} // namespace Vantry::AppEngine::ModelActions

#include "Vantry/DataModel/Objects/ICollection.h"
#include "Vantry/DataModel/Objects/ICollectionItem.h"

template <class I>
I* Vantry::AppEngine::ModelActions::FindItemObject(DataModel::Objects::ICollection& collection, int index,
                                                   const char* pName)
{
    DataModel::Objects::ICollectionItem* pItem = collection.GetItem(index);
    Runtime::IDynamicObject* pObject = pItem ? pItem->FindObject(pName) : nullptr;
    return pObject ? Runtime::QueryInterfaceAs<I>(pObject) : nullptr;
}

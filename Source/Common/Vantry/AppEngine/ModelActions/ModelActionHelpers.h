#pragma once

#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

#include <cstddef>
#include <string>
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
// Whether the path's canonical form is one of the canonical folders or lies inside one.
bool IsWithinFolders(const char* pPath, const std::vector<std::string>& folders);
// Reads a regular file of at most maxBytes into text, opened without blocking (no FIFO, device
// or folder); false otherwise.
bool ReadRegularFile(const char* pPath, std::string& text, std::size_t maxBytes);
// "<action>: <path>: reading files outside the skin's folders is not allowed." to the log.
void ReportOutsideFolders(Core::IMessageLog* pLog, const char* pAction, const char* pPath);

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

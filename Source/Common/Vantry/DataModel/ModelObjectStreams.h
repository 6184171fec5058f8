#pragma once

namespace Vantry::Runtime {
class IDynamicObject;
class IConstDynamicObjectsDictionary;
class IDynamicObjectsDictionary;
}

namespace Vantry::Serialization {
class IReadDataStream;
class IWriteDataStream;
}

namespace Vantry::DataModel {

class IConstObjectInfo;
class IDataModelPersistencyPolicy;

// Stored form of an object named N: an optional child N + ".meta" with the persistent items
// of its metadata (each item in this same form), then the value N when the policy lets it
// be saved. A null policy accepts everything.

// False when the object has no value serializer; an object the policy leaves out succeeds.
bool SerializeModelObjectValue(Serialization::IWriteDataStream& stream, const char* pName,
    const Runtime::IDynamicObject& object, const IDataModelPersistencyPolicy* pPolicy);
// False when the object has no value deserializer; an object the policy leaves out succeeds.
bool DeSerializeModelObjectValue(Serialization::IReadDataStream& stream, const char* pName,
    Runtime::IDynamicObject& object, const IDataModelPersistencyPolicy* pPolicy);
// Writes the ".meta" child; returns whether the value itself is to be written.
bool SerializeModelObjectMetaData(Serialization::IWriteDataStream& stream, const char* pName,
    const IConstObjectInfo* pInfo, const IDataModelPersistencyPolicy* pPolicy);
// Reads the ".meta" child (a complete stream without it resets the accepted items to their
// defaults); returns whether the value itself is to be read.
bool DeSerializeModelObjectMetaData(Serialization::IReadDataStream& stream, const char* pName,
    const IConstObjectInfo* pInfo, const IDataModelPersistencyPolicy* pPolicy);

// Every object of the registry in its order, as siblings; the AND of the results.
bool SerializeModelObjects(Serialization::IWriteDataStream& stream,
    const Runtime::IConstDynamicObjectsDictionary& objects, const IDataModelPersistencyPolicy* pPolicy);
// Objects whose "persistence_priority" is above 0 first, then the others, each pass in
// registry order; the AND of the results.
bool DeSerializeModelObjects(Serialization::IReadDataStream& stream, Runtime::IDynamicObjectsDictionary& objects,
    const IDataModelPersistencyPolicy* pPolicy);

// The readable name of the object's read-only kind ("IConstCaptureParam", ...), or null.
const char* GetModelObjectTypeId(const Runtime::IDynamicObject* pObject);
// A writable param goes to its default, a string to "", a custom property to the empty
// value, a group's members likewise (recursively); curves and surfaces stay. True when
// anything applied.
bool ResetModelObject(Runtime::IDynamicObject& object);

} // namespace Vantry::DataModel

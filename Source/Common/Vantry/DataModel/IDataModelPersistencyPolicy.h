#pragma once

namespace Vantry::Containers {
class IConstNamedAttributes;
}

namespace Vantry::Runtime {
class INamedObjectsFactory;
}

namespace Vantry::DataModel {

class IConstObjectInfo;

// Decides from an object's metadata and the context of a write or read ("ApplicativeContext"
// of the stream's context attributes) whether a value is saved or loaded.
class IDataModelPersistencyPolicy
{
public:
    // Whether the metadata item of that name is written with the object's other items.
    virtual bool ShouldSaveMetadataItem(const Containers::IConstNamedAttributes* pContext,
        const Runtime::INamedObjectsFactory* pMetadata, const char* pItemName) const = 0;
    // Whether the metadata item of that name is read back.
    virtual bool ShouldLoadMetadataItem(const Containers::IConstNamedAttributes* pContext,
        const Runtime::INamedObjectsFactory* pMetadata, const char* pItemName) const = 0;
    // Whether the value of the object so described is written; both may be null.
    virtual bool ShouldSave(const Containers::IConstNamedAttributes* pContext, const IConstObjectInfo* pInfo) const = 0;
    // Whether the value of the object so described is read; both may be null.
    virtual bool ShouldLoad(const Containers::IConstNamedAttributes* pContext, const IConstObjectInfo* pInfo) const = 0;
    virtual ~IDataModelPersistencyPolicy() = default;
};

} // namespace Vantry::DataModel

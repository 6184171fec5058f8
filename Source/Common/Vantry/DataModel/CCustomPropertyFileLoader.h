#pragma once

#include "Vantry/DataModel/IFileLoader.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"
#include "Vantry/DataModel/Objects/ICustomPropertyInit.h"

#include <memory>

namespace Vantry::DataModel {

// Loads a custom property's value from a file through the loader its metadata makes for
// the file's extension ("<ext>_file_loader", lower case) or for any file ("ANY_file_loader").
class CCustomPropertyFileLoader : public virtual IFileLoader
{
public:
    // The property is not owned; the initialiser (may be null) is.
    CCustomPropertyFileLoader(Objects::ICaptureCustomProperty& property, Objects::ICustomPropertyInit* pCallback);
    ~CCustomPropertyFileLoader() override;

    CCustomPropertyFileLoader(const CCustomPropertyFileLoader&) = delete;
    CCustomPropertyFileLoader& operator=(const CCustomPropertyFileLoader&) = delete;

    // False, property unchanged, without metadata, extension or loader, or when loading fails.
    bool Load(const char* pPath) override;

    Objects::ICustomPropertyInit* GetCallback() const { return m_pCallback.get(); }

private:
    Objects::ICaptureCustomProperty& m_property;
    std::unique_ptr<Objects::ICustomPropertyInit> m_pCallback;
};

} // namespace Vantry::DataModel

#pragma once

namespace Vantry::System {

// Reads files of one kind into an object (a hosted plug-in's preset files). The texts are
// owned by the loader.
class IFileLoader
{
public:
    // The file-dialog filter: a ';'-separated pattern list ("*.fxp;*.fxb"), or null.
    virtual const char* GetFileFilter() const = 0;
    // The folder a file dialog opens in, or null.
    virtual const char* GetDefaultFolder() const = 0;
    // True when the file was read into the object.
    virtual bool Load(const char* pPath) = 0;
    virtual ~IFileLoader() = default;
};

} // namespace Vantry::System

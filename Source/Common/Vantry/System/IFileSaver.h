#pragma once

namespace Vantry::System {

// Writes an object into files of one kind (a hosted plug-in's preset files). The texts are
// owned by the saver.
class IFileSaver
{
public:
    // The file-dialog filter: a ';'-separated pattern list ("*.fxp;*.fxb"), or null.
    virtual const char* GetFileFilter() const = 0;
    // The folder a file dialog opens in, or null.
    virtual const char* GetDefaultFolder() const = 0;
    // True when the file was written.
    virtual bool Save(const char* pPath) = 0;
    virtual ~IFileSaver() = default;
};

} // namespace Vantry::System

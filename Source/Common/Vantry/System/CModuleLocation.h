#pragma once

namespace Vantry::System {

// The file and base address of a loaded module (the executable or a shared library).
class CModuleLocation
{
public:
    // The main executable.
    CModuleLocation();
    // The module that holds the address. When no module does (a null address included), the
    // path is the main executable's and the base address stays the given address.
    explicit CModuleLocation(const void* address);
    // The module that holds the function; for a null function, the module of this class.
    template <class R, class... A>
    explicit CModuleLocation(R (*function)(A...))
        : CModuleLocation(function ? reinterpret_cast<const void*>(function) : OwnAddress())
    {
    }
    ~CModuleLocation();
    CModuleLocation(const CModuleLocation&) = delete;
    CModuleLocation& operator=(const CModuleLocation&) = delete;

    // The module's path; empty when unknown.
    const char* GetPath() const;
    // The text after the path's last '/' (the whole path when it has none); empty when unknown.
    const char* GetFileName() const;
    void* GetBaseAddress() const { return m_pBaseAddress; }

private:
    static const void* OwnAddress();

    void* m_pBaseAddress = nullptr;
    char* m_pPath = nullptr;
};

} // namespace Vantry::System

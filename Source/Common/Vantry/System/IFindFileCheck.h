#pragma once

namespace Vantry::System {

// Decides which packages a package search accepts.
class IFindFileCheck
{
public:
    // Asked for every candidate package: the folder that holds it and its entry name.
    virtual bool Accept(const char* folderPath, const char* name) = 0;
    virtual ~IFindFileCheck() = default;
};

} // namespace Vantry::System

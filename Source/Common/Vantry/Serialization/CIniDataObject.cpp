#include "Vantry/Serialization/CIniDataObject.h"

#include <cstdio>

namespace Vantry::Serialization {

CIniDataObject::CIniDataObject(const char* name) : CIniBaseDataObject(&GetHeld(), "", name)
{
}

bool CIniDataObject::Load(const char* path)
{
    Clear();
    if (path == nullptr)
        return false;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    const SI_Error error = GetHeld().LoadFile(file);
    std::fclose(file);
    return error >= 0;
}

bool CIniDataObject::Save(const char* path) const
{
    if (path == nullptr)
        return false;
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    CIniDocument::FileWriter writer(file);
    const SI_Error error = GetHeld().Save(writer, false);
    const bool written = error >= 0 && std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}

} // namespace Vantry::Serialization

/*
 * Fills a custom property from a file by looking up a loader by name in the property's metadata.
 * Load derives the name from the path's extension, creates the loader, lets it build a value and
 * passes that value to the property. The loader goes back to the metadata afterwards, whether or
 * not a value came out.
 */
#include "Vantry/DataModel/CCustomPropertyFileLoader.h"

#include "Vantry/Core/CCharString.h"
#include "Vantry/DataModel/Objects/IDynamicPropertyValueLoader.h"
#include "Vantry/System/PathUtilities.h"

#include <cctype>
#include <cstring>

namespace Vantry::DataModel {

namespace {

constexpr char kLoaderSuffix[] = "_file_loader";
constexpr char kAnyFileLoader[] = "ANY_file_loader";

// "<extension without its dot>_file_loader" in lower case; empty without an extension.
Core::CCharString LoaderNameFor(const char* pPath)
{
    char* pExtension = System::GetFileExtension(pPath);
    Core::CCharString name;
    // A lone dot counts as no extension, so at least one character must follow it.
    if (pExtension != nullptr && std::strlen(pExtension) >= 2)
    {
        name = pExtension + 1;
        name.Append(kLoaderSuffix);
        // Lowers the whole name, so ".WAV" gives "wav_file_loader". The cast to unsigned char is
        // needed because tolower is undefined for negative values other than EOF.
        for (char* p = name.GetBuffer(); *p != '\0'; ++p)
            *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    delete[] pExtension;
    return name;
}

} // namespace

CCustomPropertyFileLoader::CCustomPropertyFileLoader(
    Objects::ICaptureCustomProperty& property, Objects::ICustomPropertyInit* pCallback)
    : m_property(property), m_pCallback(pCallback)
{
}

CCustomPropertyFileLoader::~CCustomPropertyFileLoader() = default;

bool CCustomPropertyFileLoader::Load(const char* pPath)
{
    const Objects::IConstCustomPropertyInfo& info = m_property.GetInfo();
    const Runtime::IClonableNamedObjectsFactory* pMetadata = info.GetMetadata();
    if (pMetadata == nullptr)
        return false;
    const Core::CCharString loaderName = LoaderNameFor(pPath);
    // A path without an extension stops here and does not reach the any-file loader.
    if (loaderName.IsEmpty())
        return false;

    const char* pLoaderId = Runtime::TTypeInfo<Objects::IDynamicPropertyValueLoader>::Id();
    void* pLoader = pMetadata->Create(loaderName.GetString(), pLoaderId, nullptr);
    // The any-file loader is a fallback, tried when the metadata makes nothing for the specific
    // name.
    if (pLoader == nullptr)
        pLoader = pMetadata->Create(kAnyFileLoader, pLoaderId, nullptr);
    if (pLoader == nullptr)
        return false;

    // The initialiser is connected to the property's info before the loader receives it.
    if (m_pCallback)
        m_pCallback->Connect(info);
    Objects::IDynamicPropertyValue* pValue =
        static_cast<Objects::IDynamicPropertyValueLoader*>(pLoader)->Load(pPath, m_pCallback.get());
    const bool loaded = pValue != nullptr;
    if (loaded)
    {
        // The loaded value belongs to this method, so it is deleted once the property has taken it
        // over by reference.
        m_property.SetValue(*pValue);
        delete pValue;
    }
    // Released under the same type id it was created with, on success and failure alike.
    pMetadata->Release(pLoader, pLoaderId);
    return loaded;
}

} // namespace Vantry::DataModel

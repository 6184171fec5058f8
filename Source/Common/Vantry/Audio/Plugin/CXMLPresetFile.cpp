/*
 * Keeps a preset's path, display name and index, and hands all loading to the loader it was given.
 * SetPath and a loader must both be set before Apply or Load can have an effect.
 */
#include "Vantry/Audio/Plugin/CXMLPresetFile.h"

#include "Vantry/Audio/Plugin/IPresetFileLoader.h"
#include "Vantry/System/PathUtilities.h"

#include <memory>

namespace Vantry::Audio::Plugin {

CXMLPresetFile::CXMLPresetFile() = default;

CXMLPresetFile::CXMLPresetFile(const CXMLPresetFile& other)
    : IPreset(), m_Path(other.m_Path), m_Name(other.m_Name), m_Index(other.m_Index), m_pLoader(other.m_pLoader)
{
}

CXMLPresetFile& CXMLPresetFile::operator=(const CXMLPresetFile& other) = default;

CXMLPresetFile::~CXMLPresetFile() = default;

const char* CXMLPresetFile::GetName() const
{
    return m_Name.GetString();
}

bool CXMLPresetFile::Apply()
{
    return Load(nullptr);
}

bool CXMLPresetFile::Load(const char* pContextName)
{
    if (m_pLoader == nullptr)
        return false;
    return m_pLoader->LoadPresetFile(m_Path.GetString(), pContextName, m_Index);
}

void CXMLPresetFile::SetPath(int index, const char* pPath)
{
    m_Index = index;
    m_Path = pPath;
    // The returned array is owned here and freed with delete[] on return. A path ending in
    // "Lead.xml" gives the name "Lead".
    const std::unique_ptr<char[]> pName(System::GetFileNameWithoutExtension(m_Path.GetString()));
    m_Name = pName.get();
}

} // namespace Vantry::Audio::Plugin

#pragma once

#include "Vantry/Audio/Plugin/IPreset.h"
#include "Vantry/Core/CCharString.h"

namespace Vantry::Audio::Plugin {

class IPresetFileLoader;

// A preset file on disk, shown under its file name without extension and applied by
// loading the file through the plug-in's preset loader (not owned). Copyable member-wise,
// so preset lists keep their entries by value.
class CXMLPresetFile : public virtual IPreset
{
public:
    // Empty path and name, index -1, no loader.
    CXMLPresetFile();
    CXMLPresetFile(const CXMLPresetFile& other);
    CXMLPresetFile& operator=(const CXMLPresetFile& other);
    ~CXMLPresetFile() override;

    const char* GetName() const override;
    // Load without a context name.
    bool Apply() override;
    // The loader's result; false, doing nothing, without a loader.
    bool Load(const char* pContextName) override;

    // The name becomes the path's file name without extension ("" for an empty path).
    void SetPath(int index, const char* pPath);
    const char* GetPath() const { return m_Path.GetString(); }
    int GetIndex() const { return m_Index; }
    void SetInternals(IPresetFileLoader* pLoader) { m_pLoader = pLoader; }
    IPresetFileLoader* GetInternals() const { return m_pLoader; }

private:
    Core::CCharString m_Path;
    Core::CCharString m_Name;
    int m_Index = -1;
    IPresetFileLoader* m_pLoader = nullptr;
};

} // namespace Vantry::Audio::Plugin

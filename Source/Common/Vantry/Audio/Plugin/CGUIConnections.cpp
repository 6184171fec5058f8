/*
 * Implements copying for the connections record. The copy constructor and the assignment both go
 * through CopyFrom, which reads the source through its interface and so accepts any implementation
 * of it. Only the format name is copied as text, by SetFormatName, which keeps it within its
 * buffer.
 */
#include "Vantry/Audio/Plugin/CGUIConnections.h"

#include <cstring>

namespace Vantry::Audio::Plugin {

CGUIConnections::CGUIConnections() = default;

CGUIConnections::CGUIConnections(const CGUIConnections& other) : IPluginGUIConnections()
{
    CopyFrom(&other);
}

CGUIConnections& CGUIConnections::operator=(const CGUIConnections& other)
{
    if (this != &other)
        CopyFrom(&other);
    return *this;
}

CGUIConnections::~CGUIConnections() = default;

void CGUIConnections::SetFormatName(const char* pName)
{
    if (pName == nullptr)
        pName = "";
    // Leaves room for the terminator: a name of 300 characters gives length 255, and the zero goes
    // to index 255, the last one.
    const size_t length = strnlen(pName, kFormatNameSize - 1);
    // The source may be this record's own buffer, so the ranges may overlap.
    std::memmove(m_FormatName, pName, length);
    m_FormatName[length] = '\0';
}

void CGUIConnections::CopyFrom(const IPluginGUIConnections* pOther)
{
    if (pOther == static_cast<const IPluginGUIConnections*>(this))
        return;
    // Copies from a fresh record, so the defaults stay defined in one place, the member
    // initializers; the nested call gets a non-null source and goes no deeper.
    if (pOther == nullptr)
    {
        CGUIConnections empty;
        CopyFrom(&empty);
        return;
    }
    const IPluginGUIConnections& other = *pOther;
    // Pointers are copied, not their targets, so both records refer to the same objects. An entry
    // added to the interface needs a line here, or copies keep their previous value.
    pProductInfo = other.GetProductInfo();
    pPackageInfo = other.GetPackageInfo();
    pProcessInfo = other.GetProcessInfo();
    SetFormatName(other.GetFormatName());
    pConnectedInputsCount = other.GetConnectedInputsCount();
    pConnectedOutputsCount = other.GetConnectedOutputsCount();
    pInputBussesCount = other.GetInputBussesCount();
    pOutputBussesCount = other.GetOutputBussesCount();
    pInputParams = other.GetInputParams();
    pInputStrings = other.GetInputStrings();
    pInputCurves = other.GetInputCurves();
    pInputSurfaces = other.GetInputSurfaces();
    pInputCustomProperties = other.GetInputCustomProperties();
    pOutputParams = other.GetOutputParams();
    pPrivateOutputParams = other.GetPrivateOutputParams();
    pOutputStrings = other.GetOutputStrings();
    pOutputCurves = other.GetOutputCurves();
    pOutputSurfaces = other.GetOutputSurfaces();
    pOutputCustomProperties = other.GetOutputCustomProperties();
    pPluginModel = other.GetPluginModel();
    pSerializableInternals = other.GetSerializableInternals();
    pHistoryManager = other.GetHistoryManager();
    pMIDIController = other.GetMIDIController();
    pDefaultSettings = other.GetDefaultSettings();
    pInputCCFollowsGlobal = other.GetInputCCFollowsGlobal();
    pOutputCCFollowsGlobal = other.GetOutputCCFollowsGlobal();
    pProgramChangeChannel = other.GetProgramChangeChannel();
    pPresetsManager = other.GetPresetsManager();
    pFilePaths = other.GetFilePaths();
    pSampleRate = other.GetSampleRate();
    pMaxBlockSize = other.GetMaxBlockSize();
    // Copied by value, so later changes to the source's options do not reach this record.
    options = other.GetOptions();
    pGUIIdleCommand = other.GetGUIIdleCommand();
    pCustomPropInitFactory = other.GetCustomPropInitFactory();
    pCustomPropertyFactory = other.GetCustomPropertyFactory();
}

} // namespace Vantry::Audio::Plugin

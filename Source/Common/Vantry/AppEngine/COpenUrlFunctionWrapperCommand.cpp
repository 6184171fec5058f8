/*
 * Hands the value of a connected string to the system, read and tested for its scheme at each
 * Execute rather than at Connect.
 */
#include "Vantry/AppEngine/COpenUrlFunctionWrapperCommand.h"

#include "Vantry/System/OpenWithApplication.h"

#include <strings.h>

#include <cstring>

namespace Vantry::AppEngine {

bool COpenUrlFunctionWrapperCommand::IsOpenableUrl(const char* pText)
{
    if (!pText)
        return false;
    for (const char* pScheme : {"http://", "https://", "mailto:"})
        if (::strncasecmp(pText, pScheme, std::strlen(pScheme)) == 0)
            return true;
    return false;
}

void COpenUrlFunctionWrapperCommand::Execute()
{
    if (!m_pString)
        return;
    const char* pUrl = m_pString->GetValue();
    if (IsOpenableUrl(pUrl))
        System::OpenWithApplication(pUrl, nullptr);
}

void COpenUrlFunctionWrapperCommand::Connect(DataModel::Objects::IConstCaptureString& string)
{
    m_pString = &string;
}

void COpenUrlFunctionWrapperCommand::Disconnect()
{
    m_pString = nullptr;
}

} // namespace Vantry::AppEngine

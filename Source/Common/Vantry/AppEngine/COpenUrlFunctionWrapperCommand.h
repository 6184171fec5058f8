#pragma once

#include "Vantry/Core/ICommand.h"
#include "Vantry/Core/IDisconnect.h"
#include "Vantry/Core/TIConnect.h"
#include "Vantry/DataModel/Objects/CaptureKinds.h"

namespace Vantry::AppEngine {

// Opens the value of a string object with the system's default handler. Only web and mail
// addresses are opened (texts beginning with "http://", "https://" or "mailto:", in any
// case): the value may come from stored state or another instance, and a path or another
// scheme could open a local file or start a program.
class COpenUrlFunctionWrapperCommand : public virtual Core::ICommand,
                                       public virtual Core::IDisconnect,
                                       public virtual Core::TIConnect<DataModel::Objects::IConstCaptureString>
{
public:
    COpenUrlFunctionWrapperCommand() = default;
    ~COpenUrlFunctionWrapperCommand() override = default;

    COpenUrlFunctionWrapperCommand(const COpenUrlFunctionWrapperCommand&) = delete;
    COpenUrlFunctionWrapperCommand& operator=(const COpenUrlFunctionWrapperCommand&) = delete;

    // Nothing without a string object or for a text that is not an address allowed.
    void Execute() override;
    // The string object is not owned.
    void Connect(DataModel::Objects::IConstCaptureString& string) override;
    void Disconnect() override;

    // True for a text beginning with one of the schemes opened.
    static bool IsOpenableUrl(const char* pText);

private:
    const DataModel::Objects::IConstCaptureString* m_pString = nullptr;
};

} // namespace Vantry::AppEngine

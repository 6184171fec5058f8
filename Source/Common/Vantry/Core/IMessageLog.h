#pragma once

namespace Vantry::Core {

// Diagnostics sink of parsers and builders. Each message has a type and a separate
// verbosity level chosen by the writer.
class IMessageLog
{
public:
    enum EMessageType
    {
        kError = 0,
        kWarning = 1,
        kInfo = 2,
    };

    virtual void Log(int type, const char* text, unsigned level) = 0;
    virtual ~IMessageLog() = default;
    virtual void Clear() = 0;
    virtual void RemoveType(int type) = 0;
    virtual int GetCount() const = 0;
    virtual int GetCountOfType(int type) const = 0;
};

} // namespace Vantry::Core

#pragma once

namespace Vantry::Audio::Plugin {

// A param whose gestures have a second owner, the reading of a state: the read's begin and end
// are kept apart from everyone else's, so a gesture open meanwhile (a drag on a control) keeps
// its own begin and end. Without this interface the read captures through BeginCapture and
// EndCapture as any caller does.
class IStateReadCapture
{
public:
    virtual void BeginStateReadCapture() = 0;
    virtual void EndStateReadCapture() = 0;

protected:
    ~IStateReadCapture() = default;
};

} // namespace Vantry::Audio::Plugin

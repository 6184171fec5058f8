#pragma once

#include "Vantry/System/CMessageLoop.h"

namespace Vantry::System {

// A message loop started by its constructor.
class CMessageLoopThread : public CMessageLoop
{
public:
    CMessageLoopThread();
    ~CMessageLoopThread() override;
};

} // namespace Vantry::System

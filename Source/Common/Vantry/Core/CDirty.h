#pragma once

#include "Vantry/Core/IDirty.h"

namespace Vantry::Core {

// A changed flag, false at construction; nothing is notified.
class CDirty : public virtual IDirty
{
public:
    CDirty();
    ~CDirty() override;

    bool IsDirty() const override;
    void ClearDirty() override;
    void SetDirty() override;

private:
    bool m_bDirty = false;
};

} // namespace Vantry::Core

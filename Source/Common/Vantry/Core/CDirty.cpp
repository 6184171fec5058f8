/*
 * Holds one flag that stays set, however often SetDirty runs, until ClearDirty resets it.
 */
#include "Vantry/Core/CDirty.h"

namespace Vantry::Core {

CDirty::CDirty() = default;

CDirty::~CDirty() = default;

bool CDirty::IsDirty() const
{
    return m_bDirty;
}

void CDirty::ClearDirty()
{
    m_bDirty = false;
}

void CDirty::SetDirty()
{
    m_bDirty = true;
}

} // namespace Vantry::Core

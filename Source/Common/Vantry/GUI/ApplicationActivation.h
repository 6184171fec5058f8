#pragma once

namespace Vantry::GUI {

// On the GUI thread, before windows are made: a host application whose activation policy
// prohibits windows is switched to the accessory policy, or to the regular one when the
// system refuses that. Any other policy is left alone.
void EnsureApplicationCanShowWindows();

} // namespace Vantry::GUI

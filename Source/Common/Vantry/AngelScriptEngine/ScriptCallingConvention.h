#pragma once

namespace Vantry::AngelScriptEngine {

// True when script API functions are registered in AngelScript's generic calling convention:
// the library reports "AS_MAX_PORTABILITY" in its options (or a test forced that form).
// Otherwise they are registered natively.
bool IsGenericCallingConvention();

// Makes IsGenericCallingConvention answer true, as a library built for maximum portability
// would, so that the generic registrations can be run on a native library. For tests.
void ForceGenericCallingConvention(bool force);

} // namespace Vantry::AngelScriptEngine

// A module with its own copy of the framework, loaded twice (as A and B) by the tests of the
// view factory class: it makes its own class.

#include <memory>

#include "VantryExt/AUPlugin/CocoaViewFactory.h"

// The name of this module's view factory class, made on first use.
extern "C" const char* VantryModuleViewFactoryClassName()
{
    static const std::unique_ptr<char[]> s_pName(VantryExt::AUPlugin::RegisterCocoaViewFactoryClass());
    return s_pName.get();
}

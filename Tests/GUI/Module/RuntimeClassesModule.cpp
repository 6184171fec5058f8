// A module with its own copy of the framework, loaded twice (as A and B) by the tests of
// module class names: it makes its invoker's callback class and runs a command through it.

#include <Foundation/Foundation.h>

#include "Vantry/Core/ICommand.h"
#include "Vantry/GUI/COSXThreadInvoker.h"
#include "Vantry/GUI/ObjCMessage.h"

namespace {

class CCountCommand : public Vantry::Core::ICommand
{
public:
    explicit CCountCommand(int* pCount) : m_pCount(pCount) {}
    void Execute() override { ++*m_pCount; }

private:
    int* m_pCount;
};

} // namespace

// The name of this module's callback class, made on first use.
extern "C" const char* VantryModuleCallbackClassName()
{
    return class_getName(Vantry::GUI::COSXThreadInvoker::GetCallbackClass());
}

// On the main thread: a synchronous call through an invoker of this module runs at once.
extern "C" int VantryModuleInvokeOnMainThread()
{
    id mainThread =
        Vantry::GUI::ObjCSendClass<id>(objc_getClass("NSThread"), sel_registerName("mainThread"));
    Vantry::GUI::COSXThreadInvoker invoker(static_cast<NSThread*>(mainThread));
    int count = 0;
    const bool ran = invoker.Invoke(new CCountCommand(&count), true);
    return ran ? count : -1;
}


#pragma once

#include "Vantry/Runtime/CObjectsFactory.h"
#include "Vantry/Runtime/TObjectFactory.h"
#include "Vantry/Runtime/TTypeInfo.h"

namespace Vantry::Runtime {

// Static registration of the TObjectFactory of C and I in the process-wide registry.
// `registered` holds the result of the registration made by the static initialiser of
// C's source file, which defines it with VANTRY_REGISTER_STATIC_FACTORY; other files that
// read it declare it with VANTRY_DECLARE_STATIC_FACTORY.
template <class C, class I>
struct TStaticFactory
{
    static bool registered;

    // Registers C's factory under C's class id and I's interface id (true when stored).
    static bool Register()
    {
        return RegisterObjectFactory(TTypeInfo<C>::Id(), TTypeInfo<I>::Id(), &TObjectFactory<C, I>::GetInstance());
    }
};

} // namespace Vantry::Runtime

// In the registered class's source file, at global scope, with the arguments C, I. The
// library holding that file must be linked whole into every executable and module, or the
// registration is lost.
#define VANTRY_REGISTER_STATIC_FACTORY(...)                                                                            \
    template <>                                                                                                        \
    bool Vantry::Runtime::TStaticFactory<__VA_ARGS__>::registered =                                                   \
        Vantry::Runtime::TStaticFactory<__VA_ARGS__>::Register()

// In a header, at global scope, for code that reads the registration result.
#define VANTRY_DECLARE_STATIC_FACTORY(...)                                                                             \
    template <>                                                                                                        \
    bool Vantry::Runtime::TStaticFactory<__VA_ARGS__>::registered

VANTRY_DECLARE_STATIC_FACTORY(float, float);
VANTRY_DECLARE_STATIC_FACTORY(double, double);
VANTRY_DECLARE_STATIC_FACTORY(char, char);

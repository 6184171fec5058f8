// Cost of a message send through the trampoline against a C++ virtual call.

#include <benchmark/benchmark.h>

#include <objc/message.h>
#include <objc/runtime.h>

#include <string>
#include <vector>

namespace {

struct ICounter
{
    virtual ~ICounter() = default;
    virtual long Add(long value) = 0;
};

struct CCounter : ICounter
{
    long total = 0;
    // Kept out of line, as MakeCounter is, so the compiler cannot see the concrete type at the
    // call and replace the virtual call with a direct one.
    __attribute__((noinline)) long Add(long value) override
    {
        total += value;
        return total;
    }
};

__attribute__((noinline)) ICounter* MakeCounter()
{
    return new CCounter;
}

// Set by MakeClasses once the base class is registered. AddImp relies on it: an offset of 0 would
// add to the object's class pointer.
ptrdiff_t g_totalOffset = 0;

__attribute__((noinline)) long AddImp(id self, SEL, long value)
{
    long& total = *reinterpret_cast<long*>(reinterpret_cast<char*>(self) + g_totalOffset);
    total += value;
    return total;
}

__attribute__((noinline)) long SuperAddImp(id self, SEL sel, long value)
{
    // Right only for direct instances of the derived class, whose superclass is the base with
    // AddImp. An instance of a further subclass would find this same method again and recurse
    // without end.
    objc_super super{self, class_getSuperclass(object_getClass(self))};
    return reinterpret_cast<long (*)(objc_super*, SEL, long)>(objc_msgSendSuper)(&super, sel, value);
}

using AddSend = long (*)(id, SEL, long);

struct Classes
{
    Class base;
    Class derived;
    std::vector<SEL> many;
};

const Classes& MakeClasses()
{
    // Built once and shared, since a class name can be registered only once in a process.
    static const Classes classes = [] {
        Classes made{};
        made.base = objc_allocateClassPair(objc_getClass("NSObject"), "ObjcMessageBenchCounter", 0);
        // Instance variables can be added only before the class is registered. The alignment is
        // given as a power of two, so 3 means 8 bytes.
        class_addIvar(made.base, "total", sizeof(long), 3, "q");
        class_addMethod(made.base, sel_registerName("add:"), reinterpret_cast<IMP>(AddImp), "q@:q");
        // All 64 selectors lead to the same implementation, so only the lookup differs between
        // them.
        for (int i = 0; i < 64; ++i)
        {
            SEL sel = sel_registerName(("add" + std::to_string(i) + ":").c_str());
            class_addMethod(made.base, sel, reinterpret_cast<IMP>(AddImp), "q@:q");
            made.many.push_back(sel);
        }
        objc_registerClassPair(made.base);
        g_totalOffset = ivar_getOffset(class_getInstanceVariable(made.base, "total"));

        made.derived = objc_allocateClassPair(made.base, "ObjcMessageBenchDerived", 0);
        class_addMethod(made.derived, sel_registerName("add:"), reinterpret_cast<IMP>(SuperAddImp), "q@:q");
        objc_registerClassPair(made.derived);
        return made;
    }();
    return classes;
}

void VirtualCall(benchmark::State& state)
{
    ICounter* counter = MakeCounter();
    benchmark::DoNotOptimize(counter);
    // Each argument depends on the previous result, so the calls cannot overlap freely. The mask
    // also keeps the total small: it runs 1, 2, 4, 8 and then stays at 8, because 8 & 7 is 0.
    long value = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(value = counter->Add(value & 7));
    delete counter;
}
BENCHMARK(VirtualCall);

void MessageSend(benchmark::State& state)
{
    id counter = class_createInstance(MakeClasses().base, 0);
    SEL add = sel_registerName("add:");
    // objc_msgSend has to be called through the method's exact signature, so that the arguments
    // and result are passed correctly.
    auto send = reinterpret_cast<AddSend>(objc_msgSend);
    benchmark::DoNotOptimize(counter);
    long value = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(value = send(counter, add, value & 7));
    object_dispose(counter);
}
BENCHMARK(MessageSend);

// 64 selectors in turn: probes spread over a larger cache.
void MessageSendManySelectors(benchmark::State& state)
{
    id counter = class_createInstance(MakeClasses().base, 0);
    const std::vector<SEL>& many = MakeClasses().many;
    auto send = reinterpret_cast<AddSend>(objc_msgSend);
    long value = 1;
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(value = send(counter, many[next], value & 7));
        // Wraps from 63 back to 0, which relies on the list holding exactly 64 selectors.
        next = (next + 1) & 63;
    }
    object_dispose(counter);
}
BENCHMARK(MessageSendManySelectors);

// A subclass method that calls up: two sends, one through objc_msgSendSuper.
void MessageSendWithSuper(benchmark::State& state)
{
    id counter = class_createInstance(MakeClasses().derived, 0);
    SEL add = sel_registerName("add:");
    auto send = reinterpret_cast<AddSend>(objc_msgSend);
    long value = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(value = send(counter, add, value & 7));
    object_dispose(counter);
}
BENCHMARK(MessageSendWithSuper);

void MessageToNil(benchmark::State& state)
{
    id nothing = nullptr;
    // Hides the nil from the compiler, so the send is really made. A message to nil returns 0, so
    // value is 0 from the first send on and needs no mask.
    benchmark::DoNotOptimize(nothing);
    SEL add = sel_registerName("add:");
    auto send = reinterpret_cast<AddSend>(objc_msgSend);
    long value = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(value = send(nothing, add, value));
}
BENCHMARK(MessageToNil);

} // namespace

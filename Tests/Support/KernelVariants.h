#pragma once

// The builds of a kernel chosen at run time (portable, AVX2, ...) that this program can run,
// so that a test runs each against the portable one and against a reference. A build this
// compiler or processor has not is named in a line of the output ("variant skipped"), once.

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

template <class F>
struct TKernelVariant
{
    const char* name;
    F kernel;
};

// Why a build that answers null is missing.
inline const char* MissingVariantReason()
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    return "this processor cannot run it";
#else
    return "this build has none (the instruction-set builds are GCC's, on x86-64)";
#endif
}

inline void ReportMissingVariant(const char* pKernel, const char* pVariant)
{
    static std::mutex s_Mutex;
    static std::set<std::string> s_Reported;
    const std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Reported.insert(std::string(pKernel) + "/" + pVariant).second)
        std::printf("variant skipped: %s %s: %s\n", pKernel, pVariant, MissingVariantReason());
}

// The variants given, those that are present (present(kernel) true) in the order given; the
// others are reported as skipped.
template <class F, class Present>
std::vector<TKernelVariant<F>> RunnableVariants(const char* pKernel, const std::vector<TKernelVariant<F>>& all,
    Present present)
{
    std::vector<TKernelVariant<F>> runnable;
    for (const TKernelVariant<F>& variant : all)
    {
        if (present(variant.kernel))
            runnable.push_back(variant);
        else
            ReportMissingVariant(pKernel, variant.name);
    }
    return runnable;
}

// Function pointers: a null one is missing.
template <class F>
std::vector<TKernelVariant<F>> RunnableVariants(const char* pKernel, const std::vector<TKernelVariant<F>>& all)
{
    return RunnableVariants(pKernel, all, [](const F& kernel) { return kernel != nullptr; });
}

} // namespace TestSupport

/*
 * Checks that compiled formulas survive a round trip through preset text, and that function trees
 * nested past the reader's bound fail to read without leaving an object behind. Store, read,
 * evaluation and cloning run on a thread with a small stack, so recursion that takes too much
 * stack per level shows up as a crash. The formulas are built from the compiler's own limits, and
 * the deep trees from chained proxies, so both tests follow those constants when they change.
 */
#include "Vantry/AppEngine/Formula/CFormulaCompilation.h"
#include "Vantry/AppEngine/Formula/CFunctionFormulaBuilder.h"
#include "Vantry/Math/CFunctionProxy.h"
#include "Vantry/Serialization/CStoredFormDepthGuard.h"
#include "Vantry/Serialization/CTypeSerializer.h"
#include "Vantry/Serialization/CXmlDataObject.h"
#include "Vantry/Serialization/TRuntimeDeSerializer.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <memory>
#include <string>

using Vantry::AppEngine::Formula::CFormulaCompilation;
using Vantry::Math::CFunctionProxy;
using Vantry::Math::IFunction;
using namespace Vantry::Serialization;

namespace {

// Runs the work on a thread whose stack is 512 KB.
#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer's instrumentation takes several times the stack per frame.
constexpr size_t kSmallStackSize = 4 * 512 * 1024;
#elif defined(__SANITIZE_ADDRESS__) && defined(__clang__)
// Clang's AddressSanitizer pads every local of an unoptimised frame with red zones.
constexpr size_t kSmallStackSize = 2 * 512 * 1024;
#else
constexpr size_t kSmallStackSize = 512 * 1024;
#endif

// Joins the thread before returning, so work may capture the caller's locals by reference. The
// function returns void because the ASSERT macros need that.
void RunOnSmallStack(const std::function<void()>& work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, kSmallStackSize), 0);
    pthread_t thread;
    auto run = [](void* pWork) -> void* {
        (*static_cast<const std::function<void()>*>(pWork))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

std::string Repeat(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// Writes the curve into a preset document as text and reads it back from a new document.
std::unique_ptr<IFunction> StoreAndReadBack(const IFunction& curve, std::string& text)
{
    CXmlDataObject preset("Preset");
    EXPECT_TRUE(preset.WriteInt32("version", 1));
    EXPECT_TRUE(preset.WriteObject("curve", CTypeSerializer(&curve)));
    char* saved = nullptr;
    // SaveToString sets saved to a buffer that the caller releases with delete[], so the text is
    // copied out first.
    EXPECT_TRUE(preset.SaveToString(saved));
    text = saved;
    delete[] saved;

    CXmlDataObject loaded("Preset");
    EXPECT_TRUE(loaded.LoadFromString(text.c_str()));
    // Stays null unless the reader stores an object, so a failed read comes back as an empty
    // pointer.
    IFunction* pRead = nullptr;
    TRuntimeDeSerializer<IFunction> reader(&pRead);
    EXPECT_TRUE(loaded.ReadObject("curve", reader));
    return std::unique_ptr<IFunction>(pRead);
}

TEST(FormulaStoredForm, FormulasAtTheCompilersLimitsStoreAndReadBackOnASmallStack)
{
    const int depth = CFormulaCompilation::kMaxDepth;
    const int nesting = CFormulaCompilation::kMaxNesting;
    // Each term or wrapper adds a level, and depth - 2 repeats is the most that compiles: with a
    // limit of 10, "x" and eight "+x" pass while nine are refused. The last formula is long but
    // shallow in brackets; by usual precedence it equals 25.5x + 0.5.
    const std::string formulas[] = {
        "x" + Repeat("+x", depth - 2),
        Repeat("abs(", depth - 2) + "x" + std::string(static_cast<size_t>(depth - 2), ')'),
        Repeat("-(", depth - 2) + "x" + std::string(static_cast<size_t>(depth - 2), ')'),
        Repeat("(", nesting) + "x*2" + std::string(static_cast<size_t>(nesting), ')'),
        "1" + Repeat("*x+0.5", 50),
    };
    for (const std::string& formula : formulas)
    {
        SCOPED_TRACE(formula.substr(0, 24));
        std::unique_ptr<IFunction> curve(CreateFunctionFromFormula(formula.c_str(), "x"));
        ASSERT_NE(curve, nullptr);
        // Compilation stays on the normal stack. The copies made inside are also destroyed on the
        // small one.
        RunOnSmallStack([&] {
            std::string text;
            std::unique_ptr<IFunction> read = StoreAndReadBack(*curve, text);
            ASSERT_NE(read, nullptr);
            // Compared exactly, so the stored text must not round constants.
            for (const double x : {-1.5, 0.25, 2.0})
                EXPECT_EQ(read->GetValue(x), curve->GetValue(x)) << x;
            // Storing the read curve again must give identical text, so repeated saves do not
            // drift.
            std::string again;
            const std::unique_ptr<IFunction> second = StoreAndReadBack(*read, again);
            EXPECT_EQ(again, text);
            const std::unique_ptr<IFunction> clone(read->Clone());
            EXPECT_EQ(clone->GetValue(0.25), curve->GetValue(0.25));
        });
    }
    // One level more is refused by the compiler.
    EXPECT_EQ(CreateFunctionFromFormula(("x" + Repeat("+x", depth - 1)).c_str(), "x"), nullptr);
}

// Proxies of proxies around the identity: a tree of levels functions from top to bottom.
std::unique_ptr<IFunction> MakeProxyChain(int levels)
{
    // The identity is level one, so levels = 3 gives it two proxies. release() gives up the
    // pointer before the new proxy replaces it in chain.
    std::unique_ptr<IFunction> chain(CFunctionProxy::GetDefaultFunction().Clone());
    for (int i = 1; i < levels; ++i)
        chain = std::make_unique<CFunctionProxy>(chain.release(), 1);
    return chain;
}

TEST(FormulaStoredForm, FunctionTreesPastTheReadersBoundFailCleanly)
{
    for (const int levels : {kMaxStoredFormDepth, kMaxStoredFormDepth + 1, 3 * kMaxStoredFormDepth})
    {
        SCOPED_TRACE(levels);
        const std::unique_ptr<IFunction> chain = MakeProxyChain(levels);
        CXmlDataObject document("Root");
        // Kept rather than asserted, because the expectation for the read below depends on it.
        const bool written = document.WriteObject("curve", CTypeSerializer(chain.get()));
        char* saved = nullptr;
        ASSERT_TRUE(document.SaveToString(saved));
        CXmlDataObject loaded("Root");
        ASSERT_TRUE(loaded.LoadFromString(saved));
        delete[] saved;

        // Reading up to the bound fits a small stack too.
        RunOnSmallStack([&] {
            IFunction* pRead = nullptr;
            TRuntimeDeSerializer<IFunction> reader(&pRead);
            const bool read = loaded.ReadObject("curve", reader);
            EXPECT_EQ(read, levels <= kMaxStoredFormDepth && written);
            if (read)
            {
                EXPECT_EQ(pRead->GetValue(3.0), 3.0);
            }
            else
            {
                // A refused read must not hand out a partly built tree.
                EXPECT_EQ(pRead, nullptr);
            }
            delete pRead;
        });
    }
}

} // namespace

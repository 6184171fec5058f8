/*
 * Times the skin parser on a document full of includes, definitions, variables and repeats, and
 * compares it with a plain Xerces reader given the same content already expanded. The global new
 * and delete operators are replaced, so both benchmarks can read the heap in use and its peak from
 * two shared atomic counters. One skin object, built at first use, writes the included template to
 * a temporary folder and holds both texts. Each iteration sets the peak back to the current heap
 * level before parsing and then keeps the largest rise seen.
 */
#include <benchmark/benchmark.h>

#include "Vantry/AppEngine/CSkinParser.h"
#include "Vantry/CoreUtilities/CMemMessageLog.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

// Heap bytes in use through operator new, and their peak since the last reset.
namespace {
std::atomic<long> g_nHeapBytes{0};
std::atomic<long> g_nHeapPeak{0};

// Counts the usable size of the block rather than the size asked for, because TrackedFree has only
// the pointer and must subtract exactly what was added here. A request of zero becomes one byte,
// so that a null from malloc can only mean failure.
void* TrackedAllocation(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (p == nullptr)
        throw std::bad_alloc();
    // fetch_add returns the total before the addition, so the size is added once more to get the
    // total that includes this block.
    const long now = g_nHeapBytes.fetch_add(static_cast<long>(malloc_usable_size(p))) + static_cast<long>(malloc_usable_size(p));
    long peak = g_nHeapPeak.load();
    // A failed exchange reloads peak with the current value, so the loop either stores this total
    // or stops once another thread has recorded one at least as high.
    while (now > peak && !g_nHeapPeak.compare_exchange_weak(peak, now))
    {
    }
    return p;
}

void TrackedFree(void* p)
{
    if (p != nullptr)
        g_nHeapBytes.fetch_sub(static_cast<long>(malloc_usable_size(p)));
    std::free(p);
}
} // namespace

// The array and sized forms are replaced along with the plain ones, so a block is added and
// subtracted by the same pair of functions whichever form releases it.
void* operator new(std::size_t size) { return TrackedAllocation(size); }
void* operator new[](std::size_t size) { return TrackedAllocation(size); }
void operator delete(void* p) noexcept { TrackedFree(p); }
void operator delete[](void* p) noexcept { TrackedFree(p); }
void operator delete(void* p, std::size_t) noexcept { TrackedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { TrackedFree(p); }

namespace {

using Vantry::AppEngine::CSkinParser;
using Vantry::Containers::IConstNamedAttributes;

constexpr int kRepeats = 1000;
// The tags left after expansion: KNOB_CELL and LABEL are defined on CELL and TEXT, so handlers are
// registered for the base names only.
const char* const kTags[] = {"SKIN", "TEMPLATES", "CELL", "TEXT", "IMAGE_PARAM_KNOB", "PARAM_TEXT", "ROW_SPACER"};

class CCountStart : public CSkinParser::IStartCommand
{
public:
    explicit CCountStart(long& count) : m_count(count) {}
    bool Execute(const IConstNamedAttributes& attributes) override
    {
        benchmark::DoNotOptimize(attributes.GetValue("width"));
        ++m_count;
        return true;
    }

private:
    // Refers to the benchmark's local counter, which must stay alive as long as the parser can
    // call this handler.
    long& m_count;
};

class CCountEnd : public CSkinParser::IEndCommand
{
public:
    bool Execute() override { return true; }
};

// A skin of about 5,000 elements: 1,000 REPEAT iterations of a 5-element template instance
// that uses variables and two definitions, the template coming from one INCLUDE.
class CLargeSkin
{
public:
    CLargeSkin()
    {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/skinbenchXXXXXX";
        m_folder = mkdtemp(pattern);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before a parse includes it.
        std::ofstream(m_folder + "/templates.xml")
            << "<TEMPLATES><TEMPLATE id=\"KNOB\" param_id=\"gain\" label=\"Gain\">"
               "<KNOB_CELL id=\"$param_id$_cell\"><LABEL text=\"$label$\"/>"
               "<IMAGE_PARAM_KNOB param_id=\"$param_id$\" width=\"$size$\" height=\"$size$\" image=\"knob.png\" "
               "images_count=\"64\"/><PARAM_TEXT param_id=\"$param_id$\" width=\"$size$\"/></KNOB_CELL>"
               "<ROW_SPACER width=\"4\"/></TEMPLATE></TEMPLATES>";
        // With i at 7 the instance gets param_id "p7" and label "Param 7", so the cell id becomes
        // "p7_cell", while $size$ takes 48 from the VARIABLE element.
        m_skin = "<SKIN><DEFINE><KNOB_CELL base_type=\"CELL\" width=\"32\"/><LABEL base_type=\"TEXT\" font_size=\"10\"/>"
                 "</DEFINE><INCLUDE file=\"templates.xml\"/><VARIABLE id=\"size\" value=\"48\"/>"
                 "<REPEAT count=\"" + std::to_string(kRepeats) + "\" index_name=\"i\">"
                 "<KNOB param_id=\"p$i$\" label=\"Param $i$\"/></REPEAT></SKIN>";
        // Written by hand to match the expansion, so a change to the template or the definitions
        // above has to be repeated here. It holds SKIN, TEMPLATES and 5 elements for each repeat,
        // 5,002 in total.
        m_expanded = "<SKIN><TEMPLATES/>";
        for (int i = 0; i < kRepeats; ++i)
        {
            const std::string n = std::to_string(i);
            m_expanded.append("<CELL id=\"p").append(n).append("_cell\" width=\"32\" base_type=\"CELL\"><TEXT text=\"Param ");
            m_expanded.append(n).append("\" font_size=\"10\" base_type=\"TEXT\"/><IMAGE_PARAM_KNOB param_id=\"p").append(n);
            m_expanded.append("\" width=\"48\" height=\"48\" image=\"knob.png\" images_count=\"64\"/><PARAM_TEXT param_id=\"p");
            m_expanded.append(n).append("\" width=\"48\"/></CELL><ROW_SPACER width=\"4\"/>");
        }
        m_expanded += "</SKIN>";
    }
    ~CLargeSkin() { std::filesystem::remove_all(m_folder); }

    std::string m_folder;
    std::string m_skin;
    std::string m_expanded;
};

// Built on the first call and shared by both benchmarks. They call it ahead of their loops, so
// writing the file and building the texts is not timed, and the folder is removed when the program
// exits.
const CLargeSkin& LargeSkin()
{
    static const CLargeSkin s_skin;
    return s_skin;
}

void BM_SkinParserLargeSkin(benchmark::State& state)
{
    const CLargeSkin& skin = LargeSkin();
    Vantry::CoreUtilities::CMemMessageLog log;
    CSkinParser parser(&log);
    long elements = 0;
    for (const char* tag : kTags)
    {
        parser.SetElementStartHandler(tag, new CCountStart(elements));
        parser.SetElementEndHandler(tag, new CCountEnd);
    }
    long peak = 0;
    for (auto _ : state)
    {
        // Reset for each parse, so the counter reports the elements of one document however many
        // iterations run.
        elements = 0;
        const long base = g_nHeapBytes.load();
        // Starting the peak at the current level makes the later difference the extra heap of this
        // parse alone, without the skin texts and handlers already allocated.
        g_nHeapPeak.store(base);
        parser.SetRootPath(skin.m_folder.c_str());
        if (!parser.ParseString(skin.m_skin.c_str()))
            state.SkipWithError("parse failed");
        peak = std::max(peak, g_nHeapPeak.load() - base);
    }
    state.counters["elements"] = static_cast<double>(elements);
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_SkinParserLargeSkin)->Unit(benchmark::kMillisecond);

// The same document written out expanded, read by a bare SAX2 reader with an empty handler.
void BM_BareReaderExpandedSkin(benchmark::State& state)
{
    const CLargeSkin& skin = LargeSkin();
    Vantry::CoreUtilities::CMemMessageLog log;
    // Xerces must be initialised before its reader factory is used, and this function makes no
    // such call itself. The parser is therefore created first and kept until the loop is over,
    // though nothing is parsed with it.
    const CSkinParser initialiser(&log);
    xercesc::DefaultHandler handler;
    long peak = 0;
    for (auto _ : state)
    {
        const long base = g_nHeapBytes.load();
        g_nHeapPeak.store(base);
        // Created inside the loop, so the cost of building and destroying a reader is part of both
        // the time and the peak.
        const std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        // The final false leaves the buffer with the string, so the source reads it in place and
        // does not free it.
        const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(skin.m_expanded.data()),
                                                skin.m_expanded.size(), "", false);
        reader->parse(source);
        peak = std::max(peak, g_nHeapPeak.load() - base);
    }
    state.counters["peak_heap_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_BareReaderExpandedSkin)->Unit(benchmark::kMillisecond);

} // namespace

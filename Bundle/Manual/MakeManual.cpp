// Typesets the user manual from its text into a PDF: A4 pages through cairo's PDF surface, the
// fonts found by fontconfig. The text is plain: "# " starts the title, "## " a section, "- " an
// item of a list (its following lines indented by two spaces), a line indented by four spaces
// is shown as it is (a command), and blank lines end paragraphs.
//
// Usage: makemanual TEXT PDF

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPageWidth = 595.0; // A4 in points
constexpr double kPageHeight = 842.0;
// Applied on all four sides, which leaves 595 - 128 = 467 points of width and 714 of height for
// text.
constexpr double kMargin = 64.0;
constexpr double kBodySize = 10.5;
constexpr double kIndent = 14.0;

enum class EKind
{
    kTitle,
    kSection,
    kParagraph,
    kItem,
    kCode,
};

// The text is held without its marker: "## Setup" becomes a kSection with "Setup".
struct SBlock
{
    EKind kind;
    std::string text;
};

// The blocks of the text, the lines of a paragraph or an item joined by spaces.
std::vector<SBlock> ReadBlocks(std::istream& in)
{
    std::vector<SBlock> blocks;
    // True while the last block is a paragraph or an item that the next line may continue. It is
    // set only after a block was added, so blocks.back() exists whenever it is true.
    bool open = false;
    std::string line;
    while (std::getline(in, line))
    {
        // getline leaves the carriage return of a CRLF line; with it, a blank line would not be
        // recognised below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos)
        {
            open = false;
            continue;
        }
        // Markers count only at the start of the line, so "  - x" inside an item joins the item's
        // text as "- x". Four leading spaces make a code block even straight after a paragraph
        // line, but inside an open item they only continue it. Each code line becomes a block of
        // its own.
        if (line.rfind("## ", 0) == 0)
            blocks.push_back({EKind::kSection, line.substr(3)}), open = false;
        else if (line.rfind("# ", 0) == 0)
            blocks.push_back({EKind::kTitle, line.substr(2)}), open = false;
        else if (line.rfind("    ", 0) == 0 && !(open && blocks.back().kind == EKind::kItem))
            blocks.push_back({EKind::kCode, line.substr(4)}), open = false;
        else if (line.rfind("- ", 0) == 0)
            blocks.push_back({EKind::kItem, line.substr(2)}), open = true;
        else if (open)
            blocks.back().text.append(1, ' ').append(line, line.find_first_not_of(' '));
        else
            blocks.push_back({EKind::kParagraph, line}), open = true;
    }
    return blocks;
}

// Owns the surface and the drawing context, hence no copying. Call Set for each block in order,
// then Finish once. Cairo objects keep their first error and ignore later drawing, so a path that
// cannot be opened needs no check here and shows up in Finish.
class CTypesetter
{
public:
    explicit CTypesetter(const char* pPath)
        : m_pSurface(cairo_pdf_surface_create(pPath, kPageWidth, kPageHeight)), m_pCairo(cairo_create(m_pSurface))
    {
        // A fixed date keeps the file the same from build to build.
        cairo_pdf_surface_set_metadata(m_pSurface, CAIRO_PDF_METADATA_TITLE, "Morlin Multi User Manual");
        cairo_pdf_surface_set_metadata(m_pSurface, CAIRO_PDF_METADATA_AUTHOR, "Quillon Audio");
        cairo_pdf_surface_set_metadata(m_pSurface, CAIRO_PDF_METADATA_CREATE_DATE, "2026-01-01T00:00:00Z");
        m_y = kMargin;
    }
    ~CTypesetter()
    {
        cairo_destroy(m_pCairo);
        cairo_surface_destroy(m_pSurface);
    }
    CTypesetter(const CTypesetter&) = delete;
    CTypesetter& operator=(const CTypesetter&) = delete;

    void Set(const SBlock& block)
    {
        switch (block.kind)
        {
        case EKind::kTitle:
            Space(0);
            Lines(block.text, "DejaVu Sans", CAIRO_FONT_WEIGHT_BOLD, 20, 0, 0, 0.12, 0.37, 0.82);
            Space(10);
            break;
        case EKind::kSection:
            // The test below asks for four body lines, 4 * 10.5 * 1.45 = 60.9 points, so a heading
            // moves to a new page once m_y exceeds 717.1. The heading takes 20.3 and its gap 4,
            // which leaves room for two body lines of 15.2 each.
            Space(12);
            // A heading is not left alone at the foot of a page.
            if (m_y + 4 * kBodySize * 1.45 > kPageHeight - kMargin)
                NewPage();
            Lines(block.text, "DejaVu Sans", CAIRO_FONT_WEIGHT_BOLD, 14, 0, 0, 0.12, 0.37, 0.82);
            Space(4);
            break;
        case EKind::kParagraph:
            Lines(block.text, "DejaVu Sans", CAIRO_FONT_WEIGHT_NORMAL, kBodySize, 0, 0, 0.1, 0.1, 0.1);
            Space(6);
            break;
        case EKind::kItem:
            // The text starts at x = 64 + 14 = 78 on every line, with the bullet to its left at 78
            // - 11.2 = 66.8.
            Lines(block.text, "DejaVu Sans", CAIRO_FONT_WEIGHT_NORMAL, kBodySize, kIndent, kIndent, 0.1, 0.1, 0.1,
                  true);
            Space(3);
            break;
        case EKind::kCode:
            Lines(block.text, "DejaVu Sans Mono", CAIRO_FONT_WEIGHT_NORMAL, kBodySize - 1, 2 * kIndent, 2 * kIndent,
                  0.2, 0.2, 0.2);
            Space(6);
            break;
        }
    }

    bool Finish()
    {
        // The last page is still open and has to be emitted. Finishing the surface writes out the
        // rest of the file, so the status is read only afterwards, when write errors are known.
        cairo_show_page(m_pCairo);
        cairo_surface_finish(m_pSurface);
        return cairo_surface_status(m_pSurface) == CAIRO_STATUS_SUCCESS;
    }

private:
    // May move past the bottom margin without breaking the page; the next line drawn does that, so
    // a gap after the last block adds no empty page.
    void Space(double points) { m_y += points; }

    void NewPage()
    {
        // Font and colour survive the page change, so a block split across pages goes on in the
        // same style.
        cairo_show_page(m_pCairo);
        m_y = kMargin;
    }

    // The text broken into lines at spaces, each as wide as the page allows.
    void Lines(const std::string& text, const char* pFamily, cairo_font_weight_t weight, double size, double first,
               double indent, double r, double g, double b, bool bullet = false)
    {
        cairo_select_font_face(m_pCairo, pFamily, CAIRO_FONT_SLANT_NORMAL, weight);
        cairo_set_font_size(m_pCairo, size);
        cairo_set_source_rgb(m_pCairo, r, g, b);
        const double lineHeight = size * 1.45;
        std::istringstream words(text);
        std::string word;
        std::string line;
        double left = first;
        bool firstLine = true;
        // Sets the collected line and starts an empty one. The page is checked before m_y
        // advances, and m_y then is the baseline: the first body line of a page sits at 64 +
        // 15.225 = 79.225.
        auto flush = [&] {
            if (m_y + lineHeight > kPageHeight - kMargin)
                NewPage();
            m_y += lineHeight;
            if (bullet && firstLine)
            {
                cairo_move_to(m_pCairo, kMargin + left - kIndent * 0.8, m_y);
                cairo_show_text(m_pCairo, "\xE2\x80\xA2");
            }
            cairo_move_to(m_pCairo, kMargin + left, m_y);
            cairo_show_text(m_pCairo, line.c_str());
            line.clear();
            left = indent;
            firstLine = false;
        };
        // Greedy filling: a line is set when the next word would make it too wide, which for an
        // item means over 467 - 14 = 453 points. A single word wider than that is never split and
        // gets a line to itself.
        while (words >> word)
        {
            const std::string candidate = line.empty() ? word : line + " " + word;
            cairo_text_extents_t extents;
            cairo_text_extents(m_pCairo, candidate.c_str(), &extents);
            if (!line.empty() && extents.x_advance > kPageWidth - 2 * kMargin - left)
                flush();
            line = line.empty() ? word : line + " " + word;
        }
        if (!line.empty())
            flush();
    }

    // Declared before m_pCairo because members are initialised in this order and the context is
    // created from the surface.
    cairo_surface_t* m_pSurface;
    cairo_t* m_pCairo;
    double m_y;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: makemanual TEXT PDF\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in)
    {
        std::fprintf(stderr, "makemanual: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<SBlock> blocks = ReadBlocks(in);
    // Checked before the typesetter exists, since creating the PDF surface opens the output file;
    // an input without text leaves an earlier PDF as it was.
    if (blocks.empty())
    {
        std::fprintf(stderr, "makemanual: %s holds no text\n", argv[1]);
        return 1;
    }
    CTypesetter typesetter(argv[2]);
    for (const SBlock& block : blocks)
        typesetter.Set(block);
    if (!typesetter.Finish())
    {
        std::fprintf(stderr, "makemanual: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

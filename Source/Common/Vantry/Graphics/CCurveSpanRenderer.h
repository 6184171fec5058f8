#pragma once

// Draws the lines, bars and fills of function graphs straight into the pixels of an image
// target: a function of x covers, in each device pixel column, one span from its lowest to its
// highest point there, so a graph is composed column by column from antialiased spans instead of
// going through the path rasterizer.
//
// The road is taken only when the surface's cairo context draws into an ARGB32 or RGB24 image
// (an image surface, or the platform's surface straight over a context's pixels), its user space
// maps to device pixels by a scale plus translation, optionally with a quarter turn, the clip is
// a set of pixel-aligned rectangles and the operator is "over"; Begin answers false otherwise and
// the caller draws its path instead.
//
// Geometry (user space; points come in increasing x):
// - lines: a stroke of the line width with butt ends and round joins, so that no ink stands
//   further than half the width from the line. Its cross-section at any x is one interval, bounded above and below by the stroke's
//   outline (the sides of the segments, their ends and the outer sides of the joins): the outline
//   is sampled at fixed steps of each pixel column (at the column centres without antialiasing),
//   and each column's coverage is the exact area between the sampled bounds;
// - bars: a vertical stroke per bar from the base to the value;
// - fills: the area between the line and the base, closed at the last point.
// Several samples of a line inside one device column are reduced to the first, lowest, highest and
// last; several bars to one from the base to their extremes.

#include "Vantry/Graphics/IDrawSurface.h"
#include "Vantry/Graphics/RGBColor.h"

#include <vector>

// cairo's, as cairo.h declares them.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace Vantry::Graphics {

class CCurveSpanRenderer
{
public:
    enum EKind
    {
        kLines,
        kBars,
        kFill,
    };

    CCurveSpanRenderer() = default;
    CCurveSpanRenderer(const CCurveSpanRenderer&) = delete;
    CCurveSpanRenderer& operator=(const CCurveSpanRenderer&) = delete;
    ~CCurveSpanRenderer();

    // Takes the road for the surface as it stands (transform, clip, target); false leaves
    // everything untouched. lineWidth is in user units; a fill has no line width.
    bool Begin(IDrawSurface& surface, EKind kind, const RGBColor& color, double opacity, double lineWidth,
               bool antialias);
    // Lines and fills: the next point of the line. Fills start at the base under the first point.
    void AddPoint(double x, double y);
    // Bars: one bar at x from the base to the value.
    void AddBar(double x, double base, double value);
    // Fills: the base level, before the first point.
    void SetBase(double base) { m_UserBase = base; }
    // Fills: the points added so far end the part over the base; the path closes from the last
    // point added after this call (if any) straight back to the base under the last point before it.
    void MarkClose();
    // Composes what is left and hands the pixels back to cairo.
    void End();

private:
    struct SPoint
    {
        double u = 0;
        double v = 0;
    };
    struct SClipRect
    {
        int u0, u1, v0, v1;
    };
    // Which bound of the stroke's cross-section an outline edge may give.
    enum ESide
    {
        kUpper = 1,
        kLower = 2,
    };

    SPoint ToDevice(double x, double y) const;
    // Lines
    void AddReduced(const SPoint& point);
    void FlushColumn();
    void LineVertex(const SPoint& point);
    void OutlineEdge(SPoint a, SPoint b, int sides);
    void OutlineJoin(const SPoint& vertex, double start, double sweep, int side);
    void LineColumns();
    // Fills
    void FillVertex(const SPoint& point);
    void FillPiece(const SPoint& p, const SPoint& q, double base0, double base1);
    // Bars
    void BarSpan(double u0, double u1, double vLow, double vHigh);
    // The column in work: coverage as differences down the column
    void SelectColumn(int column);
    void AccumulateEdge(double du, double va, double vb, double weight);
    void AddRowPair(double v, double mean, float weight);
    void HardColumns(int firstColumn, int endColumn);
    void AddRows(int column, int r0, int r1);
    void ComposeColumn();
    // Composes rows [from, to) of the column from the coverage in m_Acc, which it clears.
    void Blend(int column, int from, int to);

    // Target
    cairo_t* m_pCairo = nullptr;
    cairo_surface_t* m_pTarget = nullptr;
    cairo_surface_t* m_pImage = nullptr;
    unsigned char* m_pData = nullptr;
    int m_Stride = 0;
    bool m_bArgb = true;
    bool m_bTransposed = false;
    // user (x, y) -> device (u, v)
    double m_Su = 1, m_Ou = 0, m_Sv = 1, m_Ov = 0;
    std::vector<SClipRect> m_Clip;
    int m_U0 = 0, m_U1 = 0, m_V0 = 0, m_V1 = 0; // bounds of the clip

    // Drawing
    EKind m_Kind = kLines;
    bool m_bHard = false;
    double m_Width = 1;
    int m_JoinCorners = 4;
    unsigned m_R = 0, m_G = 0, m_B = 0;
    double m_Opacity = 1;
    double m_UserBase = 0;
    double m_Base = 0;
    bool m_bCloseMarked = false;
    bool m_bHaveExtension = false;

    // Column reduction of lines
    bool m_bHaveColumn = false;
    int m_Column = 0;
    SPoint m_First, m_Min, m_Max, m_Last;
    int m_nInColumn = 0;
    int m_MinIndex = 0, m_MaxIndex = 0;
    // The last vertex of the line or fill
    bool m_bHaveVertex = false;
    SPoint m_Vertex;
    // The last segment of a line: its direction and left normal (half the width long)
    bool m_bHaveDirection = false;
    double m_DirU = 0, m_DirV = 0, m_NormalU = 0, m_NormalV = 0;
    // The stroke's leftmost and rightmost corners
    SPoint m_StrokeStart, m_StrokeEnd;
    // The bounds of the stroke's cross-section at the sampling places m_QU0 + k / m_Steps
    int m_Steps = 1;
    double m_QU0 = 0;
    std::vector<double> m_Upper;
    std::vector<double> m_Lower;
    // Bars of the current column
    bool m_bHaveBars = false;
    int m_BarColumn = 0;
    double m_BarU0 = 0, m_BarU1 = 0, m_BarLow = 0, m_BarHigh = 0;

    // The column in work and its dirty rows
    std::vector<float> m_Acc;
    int m_AccColumn = 0;
    int m_AccLow = 0, m_AccHigh = 0;
    int m_Rows = 0;
    bool m_bActive = false;
};

} // namespace Vantry::Graphics

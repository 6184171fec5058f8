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
// - lines: a stroke of the line width, butt ends; each segment is a band of the width around
//   its centre line, cut at the columns (or, for steep segments, the rows) of its end points;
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

    SPoint ToDevice(double x, double y) const;
    void AddReduced(const SPoint& point);
    void FlushColumn();
    void EmitVertex(const SPoint& point);
    void LineSegment(const SPoint& p, const SPoint& q);
    void FillSegment(const SPoint& p, const SPoint& q, double base0, double base1);
    void BarSpan(double u0, double u1, double vLow, double vHigh);
    // A closed polygon, turned to the common orientation.
    void AddPolygon(const SPoint* points, int count);
    // One edge into the running-sum coverage of the columns it crosses.
    void AddEdge(SPoint p0, SPoint p1);
    int SlotOf(int column) const;
    float* ColumnOf(int column);
    void Compose(int slot);
    void ComposeAll();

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
    double m_VLow = 0, m_VHigh = 0;             // the minor range worth computing

    // Drawing
    EKind m_Kind = kLines;
    bool m_bHard = false;
    double m_Width = 1;
    unsigned m_R = 0, m_G = 0, m_B = 0;
    double m_Opacity = 1;
    double m_UserBase = 0;
    double m_Base = 0;
    bool m_bCloseMarked = false;
    bool m_bHaveExtension = false;
    // The direction of the last segment of a line, for its join with the next
    bool m_bHaveDirection = false;
    double m_DirU = 0, m_DirV = 0;

    // Column reduction
    bool m_bHaveColumn = false;
    int m_Column = 0;
    SPoint m_First, m_Min, m_Max, m_Last;
    int m_nInColumn = 0;
    int m_MinIndex = 0, m_MaxIndex = 0;
    // The last vertex handed to the segments
    bool m_bHaveVertex = false;
    SPoint m_Vertex;
    // Bars of the current column
    bool m_bHaveBars = false;
    int m_BarColumn = 0;
    double m_BarU0 = 0, m_BarU1 = 0, m_BarLow = 0, m_BarHigh = 0;

    // Coverage of the columns in work: a ring of columns, each with its dirty rows
    int m_Slots = 0;
    int m_Rows = 0;
    std::vector<float> m_Coverage;
    std::vector<int> m_SlotColumn;
    std::vector<int> m_DirtyLow;
    std::vector<int> m_DirtyHigh;
    bool m_bActive = false;
};

} // namespace Vantry::Graphics

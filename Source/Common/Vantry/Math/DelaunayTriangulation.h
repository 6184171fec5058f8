#pragma once

#include <cstdint>
#include <vector>

namespace Vantry::Math {

// Delaunay triangulation of points in the plane, computed once by the constructor with
// an incremental sweep: a seed triangle near the middle, the other points inserted by
// distance from its circumcentre, each joined to the hull edges it sees and made locally
// Delaunay by edge flips. Triangles and their adjacency are flat arrays of half-edges:
// half-edge e belongs to triangle e / 3 and runs from triangles[e] to the start of the
// next half-edge of its triangle.
class DelaunayTriangulation
{
public:
    using Index = uint64_t;
    // "None" in every index list.
    static constexpr Index kNone = ~Index{0};

    struct SPoint
    {
        double x;
        double y;
    };

    // Triangulates the points (x0, y0, x1, y1, ...). The list is referenced, not copied:
    // it must outlive the object unchanged. Points that admit no triangle (fewer than
    // three distinct finite points, or all on one line) leave every output empty.
    // Non-finite points are left out, and so are points within 2^-52 of an earlier point
    // in sweep order or of a seed point. Work is bounded by the input: more triangles than n
    // points make (2n - 5), or a hull walk longer than n steps (both only when rounding breaks
    // the geometric tests), also leave every output empty. Throws
    // std::runtime_error("Cannot link edge") on an inconsistent half-edge index.
    explicit DelaunayTriangulation(const std::vector<double>& coordinates);
    DelaunayTriangulation(const DelaunayTriangulation&) = delete;
    DelaunayTriangulation& operator=(const DelaunayTriangulation&) = delete;

    // Three point indices per triangle, every triangle with Orient >= 0.
    const std::vector<Index>& GetTriangles() const { return m_triangles; }
    // For each half-edge the half-edge running the other way in the neighbouring
    // triangle, or kNone on the hull.
    const std::vector<Index>& GetOpposite() const { return m_opposite; }
    // Per point: hull neighbours and the half-edge to the successor, meaningful for points
    // on the hull (a point removed from the hull is its own successor).
    const std::vector<Index>& GetHullPredecessors() const { return m_hullPrev; }
    const std::vector<Index>& GetHullSuccessors() const { return m_hullNext; }
    const std::vector<Index>& GetHullEdges() const { return m_hullTri; }
    Index GetHullStart() const { return m_hullStart; }

    // Appends the triangle (i0, i1, i2), links its half-edges with a, b and c and returns
    // its first half-edge.
    Index AddTriangle(Index i0, Index i1, Index i2, Index a, Index b, Index c);
    // Makes a and b opposite (b may be kNone); an index past the end of the list throws
    // std::runtime_error("Cannot link edge").
    void LinkHalfEdges(Index a, Index b);
    // Restores the Delaunay property around half-edge a by flips; returns the predecessor
    // of the last half-edge examined. A hull walk longer than the points marks the
    // triangulation abandoned.
    Index LegalizeEdge(Index a);
    // Bucket of the angle hash for a point, by its angle around the centre.
    Index HashKey(double x, double y) const;

    // Negative when p sees the directed edge q -> r from outside.
    static double Orient(SPoint p, SPoint q, SPoint r);
    // Negative when d lies inside the circle through a, b and c.
    static double InCircle(SPoint a, SPoint b, SPoint c, SPoint d);

private:
    SPoint GetPoint(Index i) const { return {m_coordinates[2 * i], m_coordinates[2 * i + 1]}; }
    void Triangulate();
    // Whether the triangles made pass what the points allow; marks the triangulation abandoned.
    bool IsPastBound();
    // Empties every output.
    void Abandon();

    const std::vector<double>& m_coordinates;
    std::vector<Index> m_triangles;
    std::vector<Index> m_opposite;
    std::vector<Index> m_hullPrev;
    std::vector<Index> m_hullNext;
    std::vector<Index> m_hullTri;
    Index m_hullStart = kNone;
    std::vector<Index> m_hash;
    SPoint m_centre{0.0, 0.0};
    Index m_hashSize = 0;
    std::vector<Index> m_edgeStack;
    Index m_maxTriangles = kNone;
    bool m_bAbandoned = false;
};

} // namespace Vantry::Math

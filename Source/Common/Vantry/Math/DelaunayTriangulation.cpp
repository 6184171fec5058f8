/*
 * Builds the Delaunay triangulation of points given as alternating x and y values. Triangulate
 * picks a seed triangle, sorts the points by distance from its circumcentre and adds them one by
 * one to the growing hull, while LegalizeEdge flips edges that fail the circle test. Three
 * consecutive entries of m_triangles form a triangle; entry e is also the half-edge starting at
 * that corner, and m_opposite holds its twin, or kNone on the hull. If rounding breaks the
 * structure, m_bAbandoned stops the work and the constructor empties the result.
 */
#include "Vantry/Math/DelaunayTriangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Vantry::Math {

namespace {

using Index = DelaunayTriangulation::Index;
using SPoint = DelaunayTriangulation::SPoint;
constexpr Index kNone = DelaunayTriangulation::kNone;
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kMaxDouble = std::numeric_limits<double>::max();

// Half-edges 3, 4 and 5 belong to one triangle: 3 leads to 4, and 5 leads back to 3.
Index NextHalfEdge(Index e)
{
    return e - e % 3 + (e + 1) % 3;
}

Index PrevHalfEdge(Index e)
{
    return e - e % 3 + (e + 2) % 3;
}

bool IsNear(SPoint p, SPoint q)
{
    return std::fabs(p.x - q.x) <= kEpsilon && std::fabs(p.y - q.y) <= kEpsilon;
}

double SquaredDistance(SPoint p, SPoint q)
{
    const double dx = p.x - q.x;
    const double dy = p.y - q.y;
    return dx * dx + dy * dy;
}

// Circumcentre of (a, b, c) relative to a; false when it does not exist.
bool RelativeCircumcentre(SPoint a, SPoint b, SPoint c, SPoint& centre)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double ex = c.x - a.x;
    const double ey = c.y - a.y;
    const double bl = dx * dx + dy * dy;
    const double cl = ex * ex + ey * ey;
    const double d = dx * ey - dy * ex;
    // d is twice the signed area, so it is 0 for points on one line; the negated test also refuses
    // a NaN in cl.
    if (d == 0 || !(cl > 0))
        return false;
    centre.x = (ey * bl - dy * cl) * 0.5 / d;
    centre.y = (dx * cl - ex * bl) * 0.5 / d;
    return true;
}

double SquaredCircumradius(SPoint a, SPoint b, SPoint c)
{
    SPoint centre{};
    // No circle counts as the largest radius, which the strict comparison in the seed search does
    // not pick, so points all on one line give no triangle.
    if (!RelativeCircumcentre(a, b, c, centre))
        return kMaxDouble;
    return centre.x * centre.x + centre.y * centre.y;
}

SPoint Circumcentre(SPoint a, SPoint b, SPoint c)
{
    SPoint centre{};
    RelativeCircumcentre(a, b, c, centre);
    return {centre.x + a.x, centre.y + a.y};
}

} // namespace

// The sign tells the turning direction: (0,0), (1,0), (1,1) gives 0 * 0 - 1 * 1 = -1, a left turn
// with y pointing up. The hull walk reads a negative value as an edge visible from p.
double DelaunayTriangulation::Orient(SPoint p, SPoint q, SPoint r)
{
    return (q.y - p.y) * (r.x - q.x) - (q.x - p.x) * (r.y - q.y);
}

// Negative when d lies inside the circle through a, b, c, provided their Orient is positive. The
// triangle (0,0), (0,1), (1,0) has Orient 1, and d = (0.5,0.5) gives -0.25 - 0.25 + 0 = -0.5.
double DelaunayTriangulation::InCircle(SPoint a, SPoint b, SPoint c, SPoint d)
{
    const double dx = a.x - d.x;
    const double dy = a.y - d.y;
    const double ex = b.x - d.x;
    const double ey = b.y - d.y;
    const double fx = c.x - d.x;
    const double fy = c.y - d.y;
    const double ap = dx * dx + dy * dy;
    const double bp = ex * ex + ey * ey;
    const double cp = fx * fx + fy * fy;
    return dx * (ey * cp - bp * fy) - dy * (ex * cp - bp * fx) + ap * (ex * fy - ey * fx);
}

DelaunayTriangulation::DelaunayTriangulation(const std::vector<double>& coordinates) : m_coordinates(coordinates)
{
    Triangulate();
    if (m_bAbandoned)
        Abandon();
}

bool DelaunayTriangulation::IsPastBound()
{
    if (m_triangles.size() / 3 > m_maxTriangles)
        m_bAbandoned = true;
    return m_bAbandoned;
}

void DelaunayTriangulation::Abandon()
{
    m_triangles.clear();
    m_opposite.clear();
    m_hullPrev.clear();
    m_hullNext.clear();
    m_hullTri.clear();
    m_hullStart = kNone;
    m_hash.clear();
    m_edgeStack.clear();
}

void DelaunayTriangulation::Triangulate()
{
    const Index n = m_coordinates.size() / 2;

    // Non-finite points take no part: they would break the geometric tests.
    std::vector<Index> ids;
    ids.reserve(n);
    for (Index i = 0; i < n; ++i)
    {
        const SPoint p = GetPoint(i);
        if (std::isfinite(p.x) && std::isfinite(p.y))
            ids.push_back(i);
    }

    double minX = kMaxDouble;
    double minY = kMaxDouble;
    double maxX = std::numeric_limits<double>::lowest();
    double maxY = std::numeric_limits<double>::lowest();
    for (const Index i : ids)
    {
        const SPoint p = GetPoint(i);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    const SPoint boxCentre{(minX + maxX) * 0.5, (minY + maxY) * 0.5};

    // Seed triangle: the point nearest the box centre, its nearest distinct neighbour, and
    // the point making the smallest circumcircle with both.
    Index i0 = kNone;
    double minDistance = kMaxDouble;
    for (const Index i : ids)
    {
        const double distance = SquaredDistance(boxCentre, GetPoint(i));
        // The kNone test takes the first point even when its squared distance overflows to
        // infinity, which is below no minimum.
        if (i0 == kNone || distance < minDistance)
        {
            i0 = i;
            minDistance = distance;
        }
    }
    if (i0 == kNone)
        return;
    const SPoint p0 = GetPoint(i0);

    Index i1 = kNone;
    minDistance = kMaxDouble;
    for (const Index i : ids)
    {
        if (i == i0)
            continue;
        const double distance = SquaredDistance(p0, GetPoint(i));
        if (distance > 0 && (i1 == kNone || distance < minDistance))
        {
            i1 = i;
            minDistance = distance;
        }
    }
    if (i1 == kNone)
        return;
    SPoint p1 = GetPoint(i1);

    Index i2 = kNone;
    double minRadius = kMaxDouble;
    for (const Index i : ids)
    {
        if (i == i0 || i == i1)
            continue;
        const double radius = SquaredCircumradius(p0, p1, GetPoint(i));
        if (radius < minRadius)
        {
            i2 = i;
            minRadius = radius;
        }
    }
    if (i2 == kNone)
        return;
    SPoint p2 = GetPoint(i2);

    // The visibility and circle tests rely on one winding for the triangles, so a seed that turns
    // the other way is swapped.
    if (Orient(p0, p1, p2) < 0)
    {
        std::swap(i1, i2);
        std::swap(p1, p2);
    }
    m_centre = Circumcentre(p0, p1, p2);

    std::vector<double> distances(n, 0.0);
    for (const Index i : ids)
        distances[i] = SquaredDistance(GetPoint(i), m_centre);
    // Growing distance is what puts a new point outside the hull built so far. Ties are ordered by
    // coordinates so that equal points become neighbours, which the comparison with previous
    // needs.
    std::sort(ids.begin(), ids.end(), [&](Index a, Index b) {
        if (distances[a] != distances[b])
            return distances[a] < distances[b];
        const SPoint pa = GetPoint(a);
        const SPoint pb = GetPoint(b);
        if (pa.x != pb.x)
            return pa.x < pb.x;
        return pa.y < pb.y;
    });

    m_hashSize = static_cast<Index>(std::ceil(std::sqrt(static_cast<double>(n))));
    m_hash.assign(m_hashSize, kNone);
    m_hullPrev.assign(n, kNone);
    m_hullNext.assign(n, kNone);
    m_hullTri.assign(n, kNone);

    // The hull is a ring linked in both directions. m_hullTri[p] is the hull half-edge that starts
    // at point p; 0, 1 and 2 are the numbers AddTriangle is about to give the seed.
    m_hullStart = i0;
    m_hullNext[i0] = m_hullPrev[i2] = i1;
    m_hullNext[i1] = m_hullPrev[i0] = i2;
    m_hullNext[i2] = m_hullPrev[i1] = i0;
    m_hullTri[i0] = 0;
    m_hullTri[i1] = 1;
    m_hullTri[i2] = 2;
    m_hash[HashKey(p0.x, p0.y)] = i0;
    m_hash[HashKey(p1.x, p1.y)] = i1;
    m_hash[HashKey(p2.x, p2.y)] = i2;

    // A triangulation of n points has at most 2n - 5 triangles, 5 for n = 5, and IsPastBound takes
    // more as a sign of a broken hull. The test for 3 keeps the unsigned difference from wrapping.
    m_maxTriangles = n >= 3 ? 2 * n - 5 : 1;
    m_triangles.reserve(m_maxTriangles * 3);
    m_opposite.reserve(m_maxTriangles * 3);
    AddTriangle(i0, i1, i2, kNone, kNone, kNone);

    SPoint previous{0.0, 0.0};
    for (size_t k = 0; k < ids.size(); ++k)
    {
        const Index i = ids[k];
        const SPoint p = GetPoint(i);

        if (k > 0 && IsNear(p, previous))
            continue;
        previous = p;
        if (IsNear(p, p0) || IsNear(p, p1) || IsNear(p, p2))
            continue;

        // A visible hull edge, starting from the hull point of the nearest angle.
        Index start = kNone;
        const Index key = HashKey(p.x, p.y);
        for (Index j = 0; j < m_hashSize; ++j)
        {
            const Index s = m_hash[(key + j) % m_hashSize];
            // A point that has left the hull is its own successor. Buckets may still name it, so
            // it is passed over and the next bucket tried.
            if (s != kNone && s != m_hullNext[s])
            {
                start = s;
                break;
            }
        }
        if (start == kNone)
            continue;

        start = m_hullPrev[start];
        Index e = start;
        Index q = m_hullNext[e];
        bool visible = true;
        Index steps = 0;
        while (!(Orient(p, GetPoint(e), GetPoint(q)) < 0))
        {
            e = q;
            // After a full round without a visible edge the point does not lie outside the hull as
            // computed, and it is left out.
            if (e == start)
            {
                visible = false;
                break;
            }
            q = m_hullNext[e];
            if (++steps > n || q == kNone)
            {
                m_bAbandoned = true;
                return;
            }
        }
        if (!visible)
            continue;

        // Half-edge t + 2 runs along the old hull edge and becomes its twin; t and t + 1 are the
        // new outer edges, starting at e and i. LegalizeEdge returns the half-edge that leaves i
        // after the flips.
        Index t = AddTriangle(e, i, m_hullNext[e], kNone, kNone, m_hullTri[e]);
        m_hullTri[i] = LegalizeEdge(t + 2);
        m_hullTri[e] = t;
        if (IsPastBound())
            return;

        // Forward along the hull.
        Index next = m_hullNext[e];
        q = m_hullNext[next];
        while (Orient(p, GetPoint(next), GetPoint(q)) < 0)
        {
            t = AddTriangle(next, i, q, m_hullTri[i], kNone, m_hullTri[next]);
            m_hullTri[i] = LegalizeEdge(t + 2);
            if (IsPastBound())
                return;
            // Both hull edges of next are covered now, and pointing it at itself marks it as
            // removed for the bucket search.
            m_hullNext[next] = next;
            next = q;
            q = m_hullNext[next];
        }

        // Backward, when the walk started at the first visible edge.
        if (e == start)
        {
            q = m_hullPrev[e];
            while (Orient(p, GetPoint(q), GetPoint(e)) < 0)
            {
                t = AddTriangle(q, i, e, kNone, m_hullTri[e], m_hullTri[q]);
                // The result is not stored: the new outer edge starts at q, and the hull half-edge
                // leaving i belongs to the forward side.
                LegalizeEdge(t + 2);
                if (IsPastBound())
                    return;
                m_hullTri[q] = t;
                m_hullNext[e] = e;
                e = q;
                q = m_hullPrev[e];
            }
        }

        // The old start may have been removed, while e is still on the hull, where LegalizeEdge
        // can begin its walk.
        m_hullStart = e;
        m_hullPrev[i] = e;
        m_hullNext[e] = i;
        m_hullPrev[next] = i;
        m_hullNext[i] = next;

        m_hash[HashKey(p.x, p.y)] = i;
        const SPoint pe = GetPoint(e);
        m_hash[HashKey(pe.x, pe.y)] = e;
    }
}

DelaunayTriangulation::Index DelaunayTriangulation::AddTriangle(Index i0, Index i1, Index i2, Index a, Index b,
                                                                Index c)
{
    const Index t = m_triangles.size();
    m_triangles.push_back(i0);
    m_triangles.push_back(i1);
    m_triangles.push_back(i2);
    LinkHalfEdges(t, a);
    LinkHalfEdges(t + 1, b);
    LinkHalfEdges(t + 2, c);
    return t;
}

void DelaunayTriangulation::LinkHalfEdges(Index a, Index b)
{
    const auto link = [this](Index from, Index to) {
        // AddTriangle links its three half-edges in rising order, so m_opposite grows by
        // appending, in step with m_triangles; an index beyond the end would leave a gap and
        // throws.
        if (from == m_opposite.size())
            m_opposite.push_back(to);
        else if (from < m_opposite.size())
            m_opposite[from] = to;
        else
            throw std::runtime_error("Cannot link edge");
    };
    link(a, b);
    if (b != kNone)
        link(b, a);
}

// Tests half-edge a against its twin b and, after a flip, goes on with the two outer edges facing
// p0: a again with its new twin, then br from the stack. The explicit stack replaces recursion;
// m_edgeStack keeps its storage between calls, while top counts the entries in use.
DelaunayTriangulation::Index DelaunayTriangulation::LegalizeEdge(Index a)
{
    size_t top = 0;
    Index ar = 0;
    // Flips made for one inserted point are at most its final degree.
    const Index maxFlips = 2 * m_hullPrev.size() + 3;
    Index flips = 0;
    while (true)
    {
        const Index b = m_opposite[a];
        ar = PrevHalfEdge(a);

        bool legal = b == kNone;
        if (!legal)
        {
            const Index al = NextHalfEdge(a);
            const Index bl = PrevHalfEdge(b);
            const Index p0 = m_triangles[ar];
            const Index pr = m_triangles[a];
            const Index pl = m_triangles[al];
            const Index p1 = m_triangles[bl];
            // Four points on one circle give 0 and are left alone, so such a pair is not flipped
            // back and forth; a NaN counts as legal too.
            legal = !(InCircle(GetPoint(p0), GetPoint(pr), GetPoint(pl), GetPoint(p1)) < 0);
            if (!legal && ++flips > maxFlips)
            {
                m_bAbandoned = true;
                return ar;
            }
            if (!legal)
            {
                m_triangles[a] = p1;
                m_triangles[b] = p0;

                const Index hbl = m_opposite[bl];
                // bl was on the hull: the hull point whose edge it was now has edge a. The
                // walk follows predecessors: a point removed during this insertion is its
                // own successor, but its predecessor still leads back into the hull.
                if (hbl == kNone)
                {
                    Index e = m_hullStart;
                    Index steps = 0;
                    do
                    {
                        if (m_hullTri[e] == bl)
                        {
                            m_hullTri[e] = a;
                            break;
                        }
                        e = m_hullPrev[e];
                        // A walk that never returns: rounding broke the hull.
                        if (++steps > m_hullPrev.size() || e == kNone)
                        {
                            m_bAbandoned = true;
                            return ar;
                        }
                    } while (e != m_hullStart);
                }
                // After the swap a runs from p1 to pl and takes the old twin of bl, b runs from p0
                // to pr and takes that of ar, and ar with bl forms the new diagonal. The twin of
                // ar must be read before the last link overwrites it.
                LinkHalfEdges(a, hbl);
                LinkHalfEdges(b, m_opposite[ar]);
                LinkHalfEdges(ar, bl);

                const Index br = NextHalfEdge(b);
                if (top < m_edgeStack.size())
                    m_edgeStack[top] = br;
                else
                    m_edgeStack.push_back(br);
                ++top;
            }
        }

        if (legal)
        {
            if (top == 0)
                break;
            a = m_edgeStack[--top];
        }
    }
    return ar;
}

// Maps the direction from m_centre to a number from 0 to 4 without trigonometry, rising around the
// circle. With 8 buckets, down gives angle 1 and bucket 2, right 2 and 4, up (dy > 0) 3 and 6.
DelaunayTriangulation::Index DelaunayTriangulation::HashKey(double x, double y) const
{
    const double dx = x - m_centre.x;
    const double dy = y - m_centre.y;
    const double p = dx / (std::fabs(dx) + std::fabs(dy));
    const double angle = dy > 0 ? 3 - p : 1 + p;
    // A point on the centre itself (0 / 0) goes to bucket 0.
    if (!(angle >= 0))
        return 0;
    const Index key = static_cast<Index>(std::floor(static_cast<double>(m_hashSize) * 0.25 * angle));
    // An angle of 4, reached just above the left direction, would fall one past the last bucket
    // and wraps to 0.
    return key >= m_hashSize && m_hashSize > 0 ? key % m_hashSize : key;
}

} // namespace Vantry::Math

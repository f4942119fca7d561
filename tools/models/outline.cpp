// SPDX-License-Identifier: MIT
// Plane outline helpers of the model generator. Everything is in double precision and
// deterministic: the same input gives the same points on every run.
#include "tools/models/outline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Plane-geometry helpers over P2 points that model outlines are built from: signed area and
// orientation, sampled circles and arcs, rounded corners, inward offsets, convex hulls, arc-length
// resampling and ear-clipping triangulation. The small vector helpers at the top serve all of
// them, and no function keeps state between calls. insetOutline and triangulateOutline take their
// input as counter-clockwise, which outlineCounterClockwise provides. filletOutline can also
// report a crease flag per point, and triangulateOutline returns indices into its input rather
// than new points.
static P2 sub(P2 a, P2 b) {
    return {a.x - b.x, a.y - b.y};
}

static P2 add(P2 a, P2 b) {
    return {a.x + b.x, a.y + b.y};
}

static P2 mul(P2 a, double s) {
    return {a.x * s, a.y * s};
}

static double cross(P2 a, P2 b) {
    return a.x * b.y - a.y * b.x;
}

static double length(P2 a) {
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// A zero-length vector, as between two repeated points, gives (0, 0) rather than a division by
// zero and NaN components.
static P2 unit(P2 a) {
    double l = length(a);
    return l > 0 ? mul(a, 1.0 / l) : P2{0, 0};
}

// The left-hand normal: inward for a counter-clockwise outline.
static P2 left(P2 d) {
    return {-d.y, d.x};
}

// Shoelace sum, where the modulo closes the last edge back to the first point. For the square
// (0,0), (1,0), (1,1), (0,1) the terms are 0, 1, 1 and 0, giving 2, twice its area. An empty
// outline gives 0.
double outlineArea2(const std::vector<P2>& outline) {
    double sum = 0;
    for (size_t i = 0; i < outline.size(); i++)
        sum += cross(outline[i], outline[(i + 1) % outline.size()]);
    return sum;
}

std::vector<P2> outlineCounterClockwise(std::vector<P2> outline) {
    // A zero sum, as for a degenerate outline, keeps the given order.
    if (outlineArea2(outline) < 0) std::reverse(outline.begin(), outline.end());
    return outline;
}

std::vector<P2> circleOutline(P2 c, double r, int count, double phase) {
    std::vector<P2> out;
    for (int i = 0; i < count; i++) {
        // Dividing by count stops one step short of a full turn, so the first point is not
        // repeated: count 4 and phase 0 give angles 0, π/2, π and 3π/2.
        double a = phase + 2 * M_PI * i / count;
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return out;
}

std::vector<P2> arcPoints(P2 c, double r, double a0, double a1, int count) {
    std::vector<P2> out;
    for (int i = 0; i <= count; i++) {
        // Running i up to count includes the end angle: a0 0, a1 π and count 2 give 0, π/2 and π.
        double a = a0 + (a1 - a0) * i / count;
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return out;
}

std::vector<P2> filletOutline(const std::vector<P2>& outline, const std::vector<double>& radii,
                              int steps, std::vector<char>* creases) {
    std::vector<P2> out;
    std::vector<char> flags;
    size_t n = outline.size();
    for (size_t i = 0; i < n; i++) {
        P2 prev = outline[(i + n - 1) % n], p = outline[i], next = outline[(i + 1) % n];
        // Corners without a radius entry stay sharp.
        double r = i < radii.size() ? radii[i] : 0;
        P2 d1 = unit(sub(p, prev)), d2 = unit(sub(next, p));
        // Signed angle from the incoming to the outgoing direction, from atan2 of their cross and
        // dot products; it is positive for a left turn.
        double turn = std::atan2(cross(d1, d2), d1.x * d2.x + d1.y * d2.y);
        if (r <= 0 || std::fabs(turn) < 1e-9) {
            out.push_back(p);
            // Only a corner with no radius is flagged as a crease; a point with a radius where the
            // outline runs straight on is kept with flag 0, since nothing bends there.
            flags.push_back(r <= 0 ? 1 : 0);
            continue;
        }
        double reach = std::min(length(sub(p, prev)), length(sub(next, p))) * 0.5;
        // Distance from the corner to each tangent point. Capping it at half the shorter edge
        // keeps neighbouring fillets from overlapping, and scaling r by the same ratio keeps the
        // arc tangent. A 90-degree turn with r 1 needs 1; with unit edges the cap is 0.5, so r
        // becomes 0.5.
        double tangent = r * std::tan(std::fabs(turn) / 2);
        if (tangent > reach) {
            r *= reach / tangent;
            tangent = reach;
        }
        P2 start = sub(p, mul(d1, tangent));
        // The centre lies on the inner side of the turn.
        P2 side = turn > 0 ? left(d1) : mul(left(d1), -1);
        P2 centre = add(start, mul(side, r));
        P2 from = sub(start, centre);
        // The arc starts at the tangent point on the incoming edge and sweeps through the turn in
        // steps + 1 points, the last landing on the tangent point of the outgoing edge.
        double a0 = std::atan2(from.y, from.x);
        for (int k = 0; k <= steps; k++) {
            double a = a0 + turn * k / steps;
            out.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
            flags.push_back(0);
        }
    }
    // The flags match the returned points one for one.
    if (creases) *creases = flags;
    return out;
}

std::vector<P2> insetOutline(const std::vector<P2>& outline, double d) {
    std::vector<P2> out;
    size_t n = outline.size();
    for (size_t i = 0; i < n; i++) {
        P2 prev = outline[(i + n - 1) % n], p = outline[i], next = outline[(i + 1) % n];
        P2 n1 = left(unit(sub(p, prev))), n2 = left(unit(sub(next, p)));
        // Scaling n1 + n2 by d / k puts the corner d away from both edges, since the squared
        // length of n1 + n2 is 2k. At a square corner k is 1 and the point moves d along each
        // normal; on a straight run k is 2 and it moves d along the shared normal.
        double k = 1 + n1.x * n2.x + n1.y * n2.y;
        // Very sharp corners are cut back to a mitre of four times the inset.
        P2 mitre = k > 0.125 ? mul(add(n1, n2), d / k) : mul(unit(add(n1, n2)), 4 * d);
        out.push_back(add(p, mitre));
    }
    return out;
}

// Monotone chain: after sorting by x then y, the lower hull is built left to right and the upper
// hull right to left, each popping points that do not make a strict left turn, so collinear and
// duplicate points drop out.
std::vector<P2> convexHull(std::vector<P2> points) {
    std::sort(points.begin(), points.end(),
              [](P2 a, P2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // The two chains together never hold more than 2n points.
    std::vector<P2> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); i++) {
        while (k >= 2 && cross(sub(hull[k - 1], hull[k - 2]), sub(points[i], hull[k - 2])) <= 0)
            k--;
        hull[k++] = points[i];
    }
    // lower keeps the upper pass from popping back into the finished lower chain; this pass ends
    // on the first point again.
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(sub(hull[k - 1], hull[k - 2]), sub(points[i], hull[k - 2])) <= 0)
            k--;
        hull[k++] = points[i];
    }
    // Drops that repeated first point.
    hull.resize(k - 1);
    return hull;
}

std::vector<P2> resampleClosed(const std::vector<P2>& outline, int count) {
    size_t n = outline.size();
    // at[i] is the distance along the outline to point i; at[n] is the whole perimeter, closing
    // edge included.
    std::vector<double> at(n + 1, 0);
    for (size_t i = 0; i < n; i++)
        at[i + 1] = at[i] + length(sub(outline[(i + 1) % n], outline[i]));
    std::vector<P2> out;
    size_t segment = 0;
    for (int k = 0; k < count; k++) {
        double s = at[n] * k / count;
        // s only grows, so the segment search resumes where it left off and the pass stays linear.
        // For a unit square and count 8, s steps by 0.5 and the points land on the corners and
        // edge midpoints.
        while (segment + 1 < n && at[segment + 1] <= s)
            segment++;
        double span = at[segment + 1] - at[segment];
        // A zero-length segment from repeated points gives its start point instead of a division
        // by zero.
        double f = span > 0 ? (s - at[segment]) / span : 0;
        P2 a = outline[segment], b = outline[(segment + 1) % n];
        out.push_back(add(a, mul(sub(b, a), f)));
    }
    return out;
}

// True when p lies inside or on the triangle (a, b, c), which runs counter-clockwise.
static bool inTriangle(P2 p, P2 a, P2 b, P2 c) {
    return cross(sub(b, a), sub(p, a)) >= 0 && cross(sub(c, b), sub(p, b)) >= 0 &&
           cross(sub(a, c), sub(p, c)) >= 0;
}

std::vector<int> triangulateOutline(const std::vector<P2>& outline) {
    // Indices of the points not yet clipped off, so emitted triangles refer to the caller's
    // outline.
    std::vector<int> left;
    for (size_t i = 0; i < outline.size(); i++)
        left.push_back(int(i));
    std::vector<int> out;
    while (left.size() > 3) {
        size_t n = left.size();
        size_t best = n;
        double bestScore = -1;
        // Of all ears, clip the one whose smallest angle is largest: fewer slivers.
        for (size_t i = 0; i < n; i++) {
            P2 a = outline[left[(i + n - 1) % n]], b = outline[left[i]],
               c = outline[left[(i + 1) % n]];
            // Skips reflex and straight vertices, which cannot be ears of a counter-clockwise
            // outline.
            if (cross(sub(b, a), sub(c, b)) <= 1e-12) continue;
            bool empty = true;
            for (size_t j = 0; j < n && empty; j++) {
                if (j == i || j == (i + 1) % n || j == (i + n - 1) % n) continue;
                P2 p = outline[left[j]];
                // Points at the same place as a corner of the candidate do not block it, so
                // repeated coordinates in the outline do not stall clipping.
                bool corner = (p.x == a.x && p.y == a.y) || (p.x == b.x && p.y == b.y) ||
                              (p.x == c.x && p.y == c.y);
                if (!corner && inTriangle(p, a, b, c)) empty = false;
            }
            if (!empty) continue;
            double la = length(sub(b, a)), lb = length(sub(c, b)), lc = length(sub(a, c));
            double area = cross(sub(b, a), sub(c, a));
            // area is twice the triangle's area, so an equilateral triangle of side 1 scores 0.866
            // / 3, about 0.289, and a right isosceles one with legs 1 scores 1 / 4 = 0.25.
            double score = area / (la * la + lb * lb + lc * lc);
            if (score > bestScore) {
                bestScore = score;
                best = i;
            }
        }
        if (best == n) {
            // Only collinear runs are left: drop a flat vertex, or give up.
            size_t flat = n;
            for (size_t i = 0; i < n && flat == n; i++) {
                P2 a = outline[left[(i + n - 1) % n]], b = outline[left[i]],
                   c = outline[left[(i + 1) % n]];
                if (std::fabs(cross(sub(b, a), sub(c, b))) <= 1e-12) flat = i;
            }
            // Neither an ear nor a straight vertex is left, so the program exits with status 1.
            if (flat == n) {
                fprintf(stderr, "make-models: outline cannot be triangulated\n");
                exit(1);
            }
            left.erase(left.begin() + flat);
            continue;
        }
        // Emitting previous, ear, next keeps the outline's counter-clockwise winding.
        out.push_back(left[(best + n - 1) % n]);
        out.push_back(left[best]);
        out.push_back(left[(best + 1) % n]);
        left.erase(left.begin() + best);
    }
    // The last three points make a triangle only if they turn left; a straight remainder adds
    // nothing.
    if (left.size() == 3 && cross(sub(outline[left[1]], outline[left[0]]),
                                  sub(outline[left[2]], outline[left[1]])) > 1e-12) {
        out.insert(out.end(), left.begin(), left.end());
    }
    return out;
}

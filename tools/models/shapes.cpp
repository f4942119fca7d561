// SPDX-License-Identifier: MIT
// Primitive builders of the model generator. Every primitive is built in its own
// coordinates and placed by an affine map; a mirroring map flips the winding back.
#include "tools/models/shapes.h"

#include "tools/models/outline.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

// Builds indexed triangle meshes in a Shape from primitives placed by Xform affine maps. Every
// point goes through addPoint, which applies the placement, and every triangle through
// addTriangle, which drops degenerate ones and reverses the winding under a mirroring map.
// addSweep turns a grid of rings into quads and underlies extrusions, lathes, ellipsoids,
// cylinders and tubes, with addPolygon supplying flat caps. Afterwards shapeTransform can rotate
// the finished points, shapeVolume6 sums a signed volume, and shapeToObject checks the 3ds limits
// and exports vertices, faces and texture coordinates.
static P3 add(P3 a, P3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

static P3 sub(P3 a, P3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

static P3 mul(P3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}

static double dot(P3 a, P3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

static P3 cross(P3 a, P3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

static P3 unit(P3 a) {
    double l = std::sqrt(dot(a, a));
    return l > 0 ? mul(a, 1.0 / l) : P3{0, 0, 0};
}

Xform xformIdentity() {
    return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
}

Xform xformTranslate(double x, double y, double z) {
    return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {x, y, z}};
}

Xform xformScale(double sx, double sy, double sz) {
    return {{sx, 0, 0}, {0, sy, 0}, {0, 0, sz}, {0, 0, 0}};
}

// Each braced row is where a unit axis goes, so a positive angle turns +y toward +z; the Y and Z
// versions turn +z toward +x and +x toward +y.
Xform xformRotateX(double degrees) {
    double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {{1, 0, 0}, {0, c, s}, {0, -s, c}, {0, 0, 0}};
}

Xform xformRotateY(double degrees) {
    double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {{c, 0, -s}, {0, 1, 0}, {s, 0, c}, {0, 0, 0}};
}

Xform xformRotateZ(double degrees) {
    double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return {{c, s, 0}, {-s, c, 0}, {0, 0, 1}, {0, 0, 0}};
}

// The linear part only.
static P3 xformVector(const Xform& m, P3 v) {
    return add(add(mul(m.ax, v.x), mul(m.ay, v.y)), mul(m.az, v.z));
}

P3 xformApply(const Xform& m, P3 p) {
    return add(m.origin, xformVector(m, p));
}

// The result applies inner first: xformApply(xformMul(o, i), p) equals xformApply(o, xformApply(i,
// p)).
Xform xformMul(const Xform& outer, const Xform& inner) {
    return {xformVector(outer, inner.ax), xformVector(outer, inner.ay),
            xformVector(outer, inner.az), xformApply(outer, inner.origin)};
}

// A negative determinant, the triple product of the axes, means the map mirrors.
static bool mirrors(const Xform& m) {
    return dot(m.ax, cross(m.ay, m.az)) < 0;
}

static int addPoint(Shape& shape, const Xform& place, P3 p) {
    shape.points.push_back(xformApply(place, p));
    return int(shape.points.size()) - 1;
}

static void addTriangle(Shape& shape, const Xform& place, int a, int b, int c) {
    // Repeated indices arise where sweeps merge pole vertices; such triangles have no area and are
    // dropped.
    if (a == b || b == c || a == c) return;
    // A mirroring map turns each triangle's winding around, so swapping two corners restores it.
    if (mirrors(place)) std::swap(a, b); // c stays last
    shape.triangles.insert(shape.triangles.end(), {a, b, c});
}

static bool samePoint(P3 a, P3 b) {
    P3 d = sub(a, b);
    // Points within 1e-10 of each other count as the same.
    return dot(d, d) <= 1e-20;
}

void addSweep(Shape& shape, const Sweep& sweep, const Xform& place) {
    const auto& rings = sweep.rings;
    // Every ring is read with the length of the first ring, so all rings need that many points.
    int ringCount = int(rings.size()), profileCount = int(rings[0].size());
    auto ringCrease = [&](int i) {
        return sweep.ringCreases.empty() ? false : sweep.ringCreases[i] != 0;
    };
    auto profileCrease = [&](int j) {
        return sweep.profileCreases.empty() ? false : sweep.profileCreases[j] != 0;
    };
    // A ring that collapses to one point, like a dome tip, or a profile point that stays put in
    // every ring, like a lathe point on the axis, becomes one shared vertex that closes the mesh
    // there; triangles collapsing with it are dropped in addTriangle.
    std::vector<char> ringPole(ringCount, 1), columnPole(profileCount, 1);
    for (int i = 0; i < ringCount; i++)
        for (int j = 0; j < profileCount; j++) {
            if (!samePoint(rings[i][j], rings[i][0])) ringPole[i] = 0;
            if (!samePoint(rings[i][j], rings[0][j])) columnPole[j] = 0;
        }

    // Vertex (ring i, copy ic, profile point j, copy jc); copy 1 starts a band or
    // segment, copy 0 ends one, and the two only differ across a crease.
    std::map<std::array<int, 4>, int> ids;
    auto vertex = [&](int i, int ic, int j, int jc) {
        // The modulo wraps i + 1 and j + 1 back to 0 for closed rings and profiles, so the seam
        // reuses the first vertices.
        i %= ringCount;
        j %= profileCount;
        std::array<int, 4> key;
        // The copy number is kept only where that ring or profile point is a crease, so elsewhere
        // both copies share one vertex.
        if (ringPole[i])
            key = {i, ringCrease(i) ? ic : 0, -1, 0};
        else if (columnPole[j])
            key = {-1, 0, j, profileCrease(j) ? jc : 0};
        else
            key = {i, ringCrease(i) ? ic : 0, j, profileCrease(j) ? jc : 0};
        auto found = ids.find(key);
        if (found != ids.end()) return found->second;
        int id = addPoint(shape, place, rings[i][j]);
        ids[key] = id;
        return id;
    };

    // A closed direction gets one more band or segment, joining the last ring or point back to the
    // first.
    int bands = sweep.closedRings ? ringCount : ringCount - 1;
    int segments = sweep.closedProfile ? profileCount : profileCount - 1;
    for (int i = 0; i < bands; i++)
        for (int j = 0; j < segments; j++) {
            // a and b lie on ring i, c and d on ring i + 1, and each takes the copy for the side
            // of the quad it sits on.
            int a = vertex(i, 1, j, 1), b = vertex(i, 1, j + 1, 0);
            int c = vertex(i + 1, 0, j + 1, 0), d = vertex(i + 1, 0, j, 1);
            // Both triangles end on c, the vertex whose normal flat shading uses, so
            // that a flat-shaded quad comes out in one shade.
            addTriangle(shape, place, a, b, c);
            addTriangle(shape, place, d, a, c);
        }
}

// The outline's corners, at height z in local coordinates, are shared between triangles by index,
// and down reverses the winding so the face points toward -z. triangulateOutline needs the outline
// counter-clockwise.
void addPolygon(Shape& shape, const std::vector<P2>& outline, double z, bool down,
                const Xform& place) {
    std::vector<int> corners = triangulateOutline(outline);
    std::map<int, int> ids;
    auto vertex = [&](int k) {
        auto found = ids.find(k);
        if (found != ids.end()) return found->second;
        int id = addPoint(shape, place, {outline[k].x, outline[k].y, z});
        ids[k] = id;
        return id;
    };
    for (size_t t = 0; t + 2 < corners.size(); t += 3) {
        int a = vertex(corners[t]), b = vertex(corners[t + 1]), c = vertex(corners[t + 2]);
        if (down)
            addTriangle(shape, place, a, c, b);
        else
            addTriangle(shape, place, a, b, c);
    }
}

static std::vector<P3> ringAt(const std::vector<P2>& outline, double z) {
    std::vector<P3> ring;
    for (P2 p : outline)
        ring.push_back({p.x, p.y, z});
    return ring;
}

// The walls of an extrusion from z0 to z1 (bevelled from `cap` to `outline` and back
// when bevel > 0) and its two caps.
static void addCappedSweep(Shape& shape, Sweep& sweep, const std::vector<P2>& outline,
                           const std::vector<P2>& cap, double z0, double z1, double bevel,
                           const Xform& place) {
    if (bevel > 0) {
        // With a bevel the walls run through four rings: the cap outline at z0, the full outline
        // bevel above it, the full outline bevel below z1, and the cap at z1; every ring is a
        // crease, so each bevel face gets its own vertices.
        sweep.rings = {ringAt(cap, z0), ringAt(outline, z0 + bevel), ringAt(outline, z1 - bevel),
                       ringAt(cap, z1)};
        sweep.ringCreases = {1, 1, 1, 1};
    } else {
        sweep.rings = {ringAt(outline, z0), ringAt(outline, z1)};
    }
    addSweep(shape, sweep, place);
    // The top cap faces +z and the bottom one -z.
    addPolygon(shape, cap, z1, false, place);
    addPolygon(shape, cap, z0, true, place);
}

void addExtrusion(Shape& shape, const std::vector<P2>& outline, const std::vector<char>& creases,
                  double z0, double z1, double bevel, const Xform& place) {
    Sweep sweep;
    // Without creases every outline corner stays sharp.
    sweep.profileCreases = creases.empty() ? std::vector<char>(outline.size(), 1) : creases;
    std::vector<P2> cap = outline;
    if (bevel > 0) cap = insetOutline(outline, bevel);
    addCappedSweep(shape, sweep, outline, cap, z0, z1, bevel, place);
}

void addRoundedExtrusion(Shape& shape, const std::vector<P2>& corners,
                         const std::vector<double>& radii, int steps, double z0, double z1,
                         double bevel, const Xform& place) {
    Sweep sweep;
    // The walls take the crease flags of the filleted outline: 1 at sharp corners, 0 along arcs.
    std::vector<P2> outline = filletOutline(corners, radii, steps, &sweep.profileCreases);
    std::vector<P2> cap = outline;
    if (bevel > 0) {
        // Insetting an arc by more than its radius would turn it inside out, so the
        // inset corners get the smaller radius (a sliver of one where none is left).
        std::vector<double> smaller;
        for (double r : radii)
            smaller.push_back(r > 0 ? std::fmax(r - bevel, 0.02 * bevel) : 0);
        cap = filletOutline(insetOutline(corners, bevel), smaller, steps, nullptr);
    }
    addCappedSweep(shape, sweep, outline, cap, z0, z1, bevel, place);
}

void addBox(Shape& shape, P3 size, double bevel, const Xform& place) {
    // With a bevel the footprint is an octagon whose corners are cut back by b along each side,
    // and the extrusion bevels the top and bottom edges by the same amount. The box is centred on
    // the origin.
    double x = size.x / 2, y = size.y / 2, b = bevel;
    std::vector<P2> outline;
    if (b > 0)
        outline = {{-x + b, -y}, {x - b, -y}, {x, -y + b}, {x, y - b},
                   {x - b, y},   {-x + b, y}, {-x, y - b}, {-x, -y + b}};
    else
        outline = {{-x, -y}, {x, -y}, {x, y}, {-x, y}};
    addExtrusion(shape, outline, {}, -size.z / 2, size.z / 2, bevel, place);
}

void addLathe(Shape& shape, const std::vector<P2>& profile, const std::vector<char>& creases,
              int segments, const Xform& place) {
    Sweep sweep;
    // Profile points are (radius, height); a point at radius 0 lies on the axis and merges into
    // one vertex across all rings.
    sweep.closedProfile = false;
    sweep.closedRings = true;
    sweep.profileCreases = creases;
    for (int i = 0; i < segments; i++) {
        // Rings run clockwise about z, so that (radial, z, clockwise) is right-handed.
        double a = -2 * M_PI * i / segments, c = std::cos(a), s = std::sin(a);
        std::vector<P3> ring;
        for (P2 p : profile)
            ring.push_back({p.x * c, p.x * s, p.y});
        sweep.rings.push_back(ring);
    }
    addSweep(shape, sweep, place);
}

void addEllipsoid(Shape& shape, P3 radii, int segments, int stacks, const Xform& place) {
    std::vector<P2> profile;
    for (int k = 0; k <= stacks; k++) {
        double a = M_PI * k / stacks;
        // The two ends are set to radius exactly 0, which sin(π) is not, so they merge into pole
        // vertices. The profile runs from height -1 to +1 of a unit sphere.
        profile.push_back({k == 0 || k == stacks ? 0.0 : std::sin(a), -std::cos(a)});
    }
    // The scale is the inner map, so it stretches the unit sphere before place is applied.
    addLathe(shape, profile, {}, segments, xformMul(place, xformScale(radii.x, radii.y, radii.z)));
}

void addCylinder(Shape& shape, double r, double z0, double z1, int segments, const Xform& place) {
    // From the axis at z0 out to the rim, up to z1 and back to the axis; the two rim points are
    // creases, keeping the side and the caps apart, and the axis points merge into poles.
    addLathe(shape, {{0, z0}, {r, z0}, {r, z1}, {0, z1}}, {0, 1, 1, 0}, segments, place);
}

// Catmull-Rom curve through the points: each span from points[i] to points[i + 1] gives steps
// samples starting at t = 0, the end points stand in as their own missing neighbours, and the last
// point closes it. Three points with steps 4 give 9 points.
std::vector<P3> smoothPath(const std::vector<P3>& points, int steps) {
    int n = int(points.size());
    std::vector<P3> out;
    for (int i = 0; i + 1 < n; i++) {
        P3 p0 = points[i > 0 ? i - 1 : 0], p1 = points[i], p2 = points[i + 1],
           p3 = points[i + 2 < n ? i + 2 : n - 1];
        for (int k = 0; k < steps; k++) {
            double t = double(k) / steps, t2 = t * t, t3 = t2 * t;
            P3 a = mul(p1, 2), b = mul(sub(p2, p0), t);
            P3 c = mul(add(sub(mul(p0, 2), mul(p1, 5)), sub(mul(p2, 4), p3)), t2);
            P3 d = mul(add(sub(mul(p1, 3), p0), sub(p3, mul(p2, 3))), t3);
            out.push_back(mul(add(add(a, b), add(c, d)), 0.5));
        }
    }
    out.push_back(points[n - 1]);
    return out;
}

// The tube under addTube and addLoop; `ends` hold the start's and the end's style.
static void sweepTube(Shape& shape, const std::vector<P3>& path, const std::vector<double>& radii,
                      int sides, const TubeEnd ends[2], bool closedPath, const Xform& place) {
    int n = int(path.size());
    std::vector<P3> tangents(n);
    for (int i = 0; i < n; i++) {
        // Each tangent averages the incoming and outgoing directions; at the ends of an open path
        // only one of them counts.
        bool first = i == 0 && !closedPath, last = i == n - 1 && !closedPath;
        P3 in = first ? P3{0, 0, 0} : unit(sub(path[i], path[(i + n - 1) % n]));
        P3 out = last ? P3{0, 0, 0} : unit(sub(path[(i + 1) % n], path[i]));
        tangents[i] = unit(add(in, out));
    }
    // Parallel transport of a normal along the path keeps the rings from twisting.
    P3 t0 = tangents[0];
    // A unit vector cannot have all three components of size 0.6 or more, since their squares
    // would sum to at least 1.08, so the chosen axis is never near the tangent and the projection
    // below is not near zero.
    P3 axis = std::fabs(t0.x) < 0.6   ? P3{1, 0, 0}
              : std::fabs(t0.y) < 0.6 ? P3{0, 1, 0}
                                      : P3{0, 0, 1};
    std::vector<P3> normals(n);
    normals[0] = unit(sub(axis, mul(t0, dot(axis, t0))));
    for (int i = 1; i < n; i++)
        normals[i] = unit(sub(normals[i - 1], mul(tangents[i], dot(normals[i - 1], tangents[i]))));

    auto ring = [&](P3 centre, P3 u, P3 v, double r) {
        std::vector<P3> points;
        for (int j = 0; j < sides; j++) {
            double a = 2 * M_PI * j / sides;
            points.push_back(add(centre, add(mul(u, r * std::cos(a)), mul(v, r * std::sin(a)))));
        }
        return points;
    };
    // Round ends use a quarter as many rings as sides, at least 2.
    const int domeSteps = std::max(2, sides / 4);
    Sweep sweep;
    sweep.closedRings = closedPath;
    auto dome = [&](int i, double direction) {
        std::vector<std::vector<P3>> cap;
        P3 v = cross(tangents[i], normals[i]);
        // From k = domeSteps, a ring of radius 0 one tube radius beyond the path end, down to k =
        // 1 just short of the end ring; the path's own ring finishes the dome. direction -1 puts
        // the start dome behind the path.
        for (int k = domeSteps; k >= 1; k--) {
            double a = M_PI / 2 * k / domeSteps;
            P3 centre = add(path[i], mul(tangents[i], direction * radii[i] * std::sin(a)));
            cap.push_back(ring(centre, normals[i], v, k == domeSteps ? 0 : radii[i] * std::cos(a)));
        }
        return cap;
    };
    if (!closedPath && ends[0] == tubeRound) sweep.rings = dome(0, -1);
    for (int i = 0; i < n; i++)
        sweep.rings.push_back(ring(path[i], normals[i], cross(tangents[i], normals[i]), radii[i]));
    if (!closedPath && ends[1] == tubeRound) {
        auto cap = dome(n - 1, 1);
        // The end dome is added reversed so its rings run from the path outward to the tip.
        sweep.rings.insert(sweep.rings.end(), cap.rbegin(), cap.rend());
    }
    addSweep(shape, sweep, place);
    if (closedPath) return;
    for (int end = 0; end < 2; end++) {
        if (ends[end] != tubeFlat) continue;
        int i = end == 0 ? 0 : n - 1;
        Xform frame = {normals[i], cross(tangents[i], normals[i]), tangents[i], path[i]};
        // A flat end is a disc in the end ring's frame, with z along the tangent; the start disc
        // faces back along the path.
        addPolygon(shape, circleOutline({0, 0}, radii[i], sides), 0, end == 0,
                   xformMul(place, frame));
    }
}

void shapeTransform(Shape& shape, const Xform& rotation) {
    // Points move without rewinding their triangles, so a mirroring map would turn the shape
    // inside out; it exits with status 1 instead.
    if (mirrors(rotation)) {
        fprintf(stderr, "make-models: %s: a mirroring map\n", shape.name.c_str());
        exit(1);
    }
    for (P3& p : shape.points)
        p = xformApply(rotation, p);
}

void addTube(Shape& shape, const std::vector<P3>& path, const std::vector<double>& radii, int sides,
             TubeEnd start, TubeEnd end, const Xform& place) {
    const TubeEnd ends[2] = {start, end};
    sweepTube(shape, path, radii, sides, ends, false, place);
}

void addLoop(Shape& shape, const std::vector<P3>& path, double radius, int sides,
             const Xform& place) {
    const TubeEnd ends[2] = {tubeOpen, tubeOpen};
    sweepTube(shape, path, std::vector<double>(path.size(), radius), sides, ends, true, place);
}

double shapeVolume6(const Shape& shape, size_t firstTriangle) {
    double sum = 0;
    // Each triangle adds a·(b × c), six times the signed volume of its tetrahedron with the
    // origin; over a closed mesh the sum is six times the enclosed volume, positive when triangles
    // wind counter-clockwise seen from outside. Starting at firstTriangle measures only the
    // triangles after that count.
    for (size_t t = firstTriangle; 3 * t + 2 < shape.triangles.size(); t++) {
        P3 a = shape.points[shape.triangles[3 * t]], b = shape.points[shape.triangles[3 * t + 1]],
           c = shape.points[shape.triangles[3 * t + 2]];
        sum += dot(a, cross(b, c));
    }
    return sum;
}

static void fail(const Shape& shape, const char* what) {
    fprintf(stderr, "make-models: %s: %s\n", shape.name.c_str(), what);
    exit(1);
}

Object3ds shapeToObject(const Shape& shape) {
    size_t triangles = shape.triangles.size() / 3;
    // Faces are stored as 16-bit indices, hence the vertex limit; every failure exits with status
    // 1 after naming the shape.
    if (shape.points.size() > 65535) fail(shape, "more than 65535 vertices");
    if (triangles >= 30000) fail(shape, "30000 triangles or more");
    std::vector<char> used(shape.points.size(), 0);
    for (int index : shape.triangles)
        used[index] = 1;
    // A vertex that no triangle uses is an error; it is not dropped.
    for (char u : used)
        if (!u) fail(shape, "a vertex no triangle uses");

    P3 lo = shape.points[0], hi = shape.points[0];
    for (P3 p : shape.points) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
    double extent = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
    // A shape with all points at one place gets extent 1 to avoid dividing by zero.
    if (extent <= 0) extent = 1;

    Object3ds object;
    object.name = shape.name;
    // Both coordinates are divided by the same largest extent, so the mapping keeps proportions
    // and stays within 0 to 1.
    for (P3 p : shape.points) {
        object.vertices.insert(object.vertices.end(), {float(p.x), float(p.y), float(p.z)});
        // Mapping seen from the side: u along x, v along z.
        object.texCoords.insert(object.texCoords.end(),
                                {float((p.x - lo.x) / extent), float((p.z - lo.z) / extent)});
    }
    for (int index : shape.triangles)
        object.faces.push_back(uint16_t(index));
    return object;
}

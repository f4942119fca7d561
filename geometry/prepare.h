// SPDX-License-Identifier: MIT
// Mesh preparation: fitting a model to unit size around the origin, and smooth vertex
// normals with texture coordinates derived from them.
#pragma once
#include "geometry/mesh.h"

// Widens the box [min, max] (x, y, z) by every vertex of the mesh; strict comparisons.
void meshGrowBounds(const Mesh* mesh, Vec4* min, Vec4* max);
// Replaces every position p by (p + offset) * factor in x, y and z; w stays. Does not
// mark the mesh dirty.
void meshTranslateScale(Mesh* mesh, const Vec4* offset, float factor);
// Centres the common box of all meshes (started at +-500000) on the origin and
// divides by its x or z extent when x is the wider of x and y, else by its y extent.
// A divisor of zero (or one whose inverse overflows float) leaves the scale at 1.
void meshListFitUnit(MeshList* list);
// Area-weighted smooth normals summed over the triangles, normalised, and texture
// coordinates u = (0.8 nx + 1 + 0.6 nz) / 2, v = (1 + ny) / 2 from them. A vertex no
// triangle reaches (or whose faces cancel) keeps a zero normal and gets (0.5, 0.5).
void meshComputeNormals(Mesh* mesh);

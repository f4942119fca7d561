// SPDX-License-Identifier: MIT
// Fitting and normal computation, in place on the mesh arrays. Both are linear in
// vertices plus triangles and never produce infinities from a flat model or a lone vertex.
#include "geometry/prepare.h"

#include <cmath>

void meshGrowBounds(const Mesh* mesh, Vec4* min, Vec4* max) {
    for (int32_t i = 0; i < mesh->vertexCount; i++) {
        const Vec4& p = mesh->vertices[i];
        if (p.x < min->x) min->x = p.x;
        if (p.y < min->y) min->y = p.y;
        if (p.z < min->z) min->z = p.z;
        if (p.x > max->x) max->x = p.x;
        if (p.y > max->y) max->y = p.y;
        if (p.z > max->z) max->z = p.z;
    }
}

void meshTranslateScale(Mesh* mesh, const Vec4* offset, float factor) {
    for (int32_t i = 0; i < mesh->vertexCount; i++) {
        Vec4& p = mesh->vertices[i];
        p.x = float((double(p.x) + offset->x) * factor);
        p.y = float((double(p.y) + offset->y) * factor);
        p.z = float((double(p.z) + offset->z) * factor);
    }
}

void meshListFitUnit(MeshList* list) {
    Vec4 min = {500000, 500000, 500000, 0};
    Vec4 max = {-500000, -500000, -500000, 0};
    for (MeshNode* node = list->first; node; node = node->next)
        meshGrowBounds(node->mesh, &min, &max);
    Vec4 offset = {float(-(double(min.x) + max.x) * 0.5), float(-(double(min.y) + max.y) * 0.5),
                   float(-(double(min.z) + max.z) * 0.5), 0};
    Vec4 size = {float(double(max.x) - min.x), float(double(max.y) - min.y),
                 float(double(max.z) - min.z), 0};
    float d;
    if (size.x > size.y)
        d = size.x > size.z ? size.x : size.z;
    else
        d = size.y;
    float factor = float(1.0 / d);
    // A flat or point-like model: centre it but keep its scale.
    if (d == 0 || std::isinf(factor)) factor = 1.0f;
    for (MeshNode* node = list->first; node; node = node->next)
        meshTranslateScale(node->mesh, &offset, factor);
}

void meshComputeNormals(Mesh* mesh) {
    for (int32_t i = 0; i < mesh->vertexCount; i++) {
        Vec4& n = mesh->normals[i];
        n.x = n.y = n.z = 0;
    }
    for (int32_t t = 0; t < mesh->triangleCount; t++) {
        const int32_t* corner = mesh->triangles + 3 * size_t(t);
        bool inside = true;
        for (int k = 0; k < 3; k++)
            if (corner[k] < 0 || corner[k] >= mesh->vertexCount) inside = false;
        // Only a mesh grown without its vertices has such triangles; they draw nothing.
        if (!inside) continue;
        const Vec4* a = &mesh->vertices[corner[0]];
        Vec4 e1 = mesh->vertices[corner[1]];
        Vec4 e2 = mesh->vertices[corner[2]];
        vecSub(&e1, a);
        vecSub(&e2, a);
        Vec4 n;
        vecCross(&n, &e1, &e2);
        for (int k = 0; k < 3; k++)
            vecAdd(&mesh->normals[corner[k]], &n);
    }
    for (int32_t i = 0; i < mesh->vertexCount; i++) {
        const Vec4* n = vecNormalize(&mesh->normals[i]);
        float u = float((n->x * 0.8 + 1.0 + n->z * 0.6) * 0.5);
        float v = float((1.0 + n->y) * 0.5);
        meshSetTexCoord(mesh, i, u, v);
    }
}

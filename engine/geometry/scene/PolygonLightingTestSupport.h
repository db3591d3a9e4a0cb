#pragma once
// Test helpers for scenes built from nodes that render: polygon meshes filled in place, and the
// closed form of a rectangular light's irradiance that lighting tests measure against.

#include <cmath>
#include <vector>

#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/Node.h"
#include "nodetypes/GeometryTestSupport.h"

namespace sceneNodesTest
{
using Vec3f = Zizuza::Vec3<float>;

// Gives a mesh node its polygons and one material name ("material"), then evaluates it so that
// its material pin exists.
inline void setPolygons(Node& mesh, const std::vector<Vec3f>& vertices, const std::vector<int>& perPoly,
                        const std::vector<int>& indices)
{
    AttributeContainer& values = mesh.attributes();
    values.valueById(A_VERTICES).setFloat3Array(ConstRefArray<Vec3f>::copyOf(vertices.data(), vertices.size()));
    values.valueById(A_VERTICES_PER_POLY).setIntArray(ConstRefArray<int>::copyOf(perPoly.data(), perPoly.size()));
    values.valueById(A_POLY_VERTEX_INDICES).setIntArray(ConstRefArray<int>::copyOf(indices.data(), indices.size()));
    geometryTest::setNames(mesh, A_MATERIAL_NAMES, {"material"});
    mesh.evaluate(false);
}

// The irradiance at the point below the centre of a w × h rectangle of radiance 1 at distance d:
// four corner form factors (the differential area to rectangle formula), times π.
inline double rectangleIrradianceAtCentre(double width, double height, double distance)
{
    const double a = width / 2, b = height / 2;
    const double ra = std::sqrt(a * a + distance * distance), rb = std::sqrt(b * b + distance * distance);
    const double cornerFactor = (a / ra * std::atan(b / ra) + b / rb * std::atan(a / rb)) / (2.0 * M_PI);
    return 4.0 * M_PI * cornerFactor;
}
} // namespace sceneNodesTest

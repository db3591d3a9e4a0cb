#pragma once
// Test scenes of the emitter tables: a tent of four triangles of unequal areas (its apex inside
// the unit square, slots 0, 1, 0, 1) and a plate of unit squares (slot 2), each placed by its
// own transforms, so that instances, triangles and materials all weigh differently.

#include <vector>

#include "geometry/scene/MeshAttributesTestSupport.h"

namespace emitterTestScenes {

struct TentsAndPlates
{
    sceneTest::MeshAttributes tent;
    sceneTest::MeshAttributes plate;
    RefPtr<MeshSceneGraphNode> tentNode;
    RefPtr<MeshSceneGraphNode> plateNode;
    RefPtr<GroupSceneGraphNode> root;

    TentsAndPlates(const sceneTest::Vec3f& apex, int plateSquares, const std::vector<sceneTest::Matrix>& tentPlaces,
                   const std::vector<sceneTest::Matrix>& platePlaces)
        : tent({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, apex}, {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4}, {0, 1, 0, 1}),
          plate(sceneTest::grid(plateSquares, 1)), tentNode(sceneTest::meshNode(tent, 0)),
          plateNode(sceneTest::meshNode(plate, 2))
    {
        std::vector<RefPtr<TransformSceneGraphNode>> places;
        for (const sceneTest::Matrix& place : tentPlaces)
            places.push_back(sceneTest::transformNode(tentNode.get(), {place}));
        for (const sceneTest::Matrix& place : platePlaces)
            places.push_back(sceneTest::transformNode(plateNode.get(), {place}));
        std::vector<SceneGraphNode*> children;
        for (const RefPtr<TransformSceneGraphNode>& place : places)
            children.push_back(place.get());
        root = sceneTest::groupNode(children);
    }
};

} // namespace emitterTestScenes

/*
 * Runs the light export against a live engine and checks the graphs, nodes and pins it leaves
 * behind. The fixture starts the plug-in, builds a document of three area lights and hands chosen
 * ones to the global collector as records. The collector keeps its lights between calls, so the
 * first test calls it four times on one group to follow lights that stay, leave and run out, while
 * the second clears it before each case. Teardown empties the collector before the document goes.
 */
#include "export/LightCollector.h"

#include <gtest/gtest.h>

#include "PluginTagIds.h"
#include "core/ApiChecker.h"
#include "core/PluginIds.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

using namespace Zizuza;

class LightCollectorTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        ASSERT_NE(lightCollector, nullptr);
        SceneBuilder scene;
        for (const char* name : {"A", "B", "C"})
            scene.light(name, LIGHT_TYPE_AREA).at(Vector64(0, 100, 0));
        names_ = {"A", "B", "C"};
        for (const std::string& n : names_)
            objects_.push_back(scene.objectNamed(n));
        // The object pointers are looked up first because release hands the document over; from
        // here the fixture holds it and frees it in TearDown.
        doc_ = scene.release();
        sceneScale = 0.01;
    }
    void TearDown() override
    {
        // The collector is global and its lights keep raw pointers to the document's objects, so
        // the lights have to go before the document does.
        lightCollector->clear();
        BaseDocument::Free(doc_);
    }

    // The numbers index objects_, so {1, 2} gives records for B and C, in that order.
    GeDynamicArray<HierarchyData> records(std::initializer_list<int> which)
    {
        GeDynamicArray<HierarchyData> list;
        for (int i : which)
        {
            HierarchyData rec(1);
            rec.object = objects_[size_t(i)];
            rec.matrix = rec.object->GetMg();
            list.Push(rec);
        }
        return list;
    }

    std::vector<std::string> names_;
    std::vector<BaseObject*> objects_;
    BaseDocument* doc_ = nullptr;
};

TEST_F(LightCollectorTest, ALightLeavingTheListIsDestroyedAndTheGroupShrinks)
{
    GeDynamicArray<HierarchyData> three = records({0, 1, 2});
    Int32 flags = 0;
    ApiNode* group = lightCollector->createLightMeshes(doc_, nullptr, three, 0.01f, flags);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->name(), "Light Group");
    EXPECT_EQ(group->getInt(A_PIN_COUNT), 3);
    EXPECT_EQ(flags & 2, 2);
    // Kept with its id: a graph made later may take the address of the destroyed one.
    const KeptGraph graphOfA = lightCollector->light(0)->lightGraph;
    ASSERT_NE(graphOfA, nullptr);
    EXPECT_STREQ(graphOfA->name(), "A");
    ApiNode* mesh = lightCollector->light(0)->meshNode;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->connectedNodeIx(0), lightCollector->light(0)->materialOutput) << "the light's material on the shape";
    ApiNode* emission = lightCollector->light(0)->materialNode->inputNode(P_EMISSION);
    ASSERT_NE(emission, nullptr);
    EXPECT_EQ(emission->type(), NT_EMIS_TEXTURE) << "without a light tag the host light's colour emits";

    // The same lights again: nothing changed, nothing rebuilt.
    flags = 0;
    // flags is zeroed before each call, so that a bit found afterwards was set by that call and
    // not by an earlier one.
    EXPECT_EQ(lightCollector->createLightMeshes(doc_, group, three, 0.01f, flags), group);
    EXPECT_EQ(flags, 0);

    GeDynamicArray<HierarchyData> two = records({1, 2});
    flags = 0;
    EXPECT_EQ(lightCollector->createLightMeshes(doc_, group, two, 0.01f, flags), group);
    EXPECT_EQ(group->getInt(A_PIN_COUNT), 2);
    EXPECT_EQ(flags & 2, 2);
    EXPECT_FALSE(itemIsValid(ApiProjectManager::rootNodeGraph(), graphOfA)) << "A's graph is gone";
    ASSERT_EQ(lightCollector->getLightCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        // The pins close up after a removal: pin 0 now leads to B, which is names_[1], and pin 1
        // to C, names_[2].
        ApiNode* output = group->connectedNodeIx(unsigned(i));
        ASSERT_NE(output, nullptr);
        EXPECT_STREQ(output->graphOwner()->name(), names_[size_t(1 + i)].c_str());
    }
    ApiNodeArray graphs;
    // Counts the geometry outputs instead of trusting the group's pin count, which would not show
    // a graph that was disconnected but still exists.
    ApiProjectManager::rootNodeGraph()->findNodes(NT_OUT_GEOMETRY, graphs, true);
    EXPECT_EQ(graphs.size(), 2u) << "no light graph is left behind";

    // An empty list drops the remaining lights but leaves the group itself in place, with no pins.
    GeDynamicArray<HierarchyData> none;
    flags = 0;
    lightCollector->createLightMeshes(doc_, group, none, 0.01f, flags);
    EXPECT_EQ(group->getInt(A_PIN_COUNT), 0);
    EXPECT_EQ(lightCollector->getLightCount(), 0);
}

// A light seen less than fully, or hidden from the camera or from shadows, shows through an
// object layer whose pins are the tag's: each case holds values that a pin read from another
// pin's source would get wrong.
TEST_F(LightCollectorTest, AVisibilityTagGivesTheLightALayerWithItsOwnPins)
{
    struct Case
    {
        float visibility;
        bool camera, shadow, layerMap;
    };
    // Only the first case may go without a layer; 0.999 shows that a value just below one already
    // needs it. In the third case a camera pin filled from the shadow setting would read true
    // where false is expected.
    const Case cases[] = {{1.0f, true, true, false},
                          {0.999f, true, true, true},
                          {1.0f, false, true, true},
                          {1.0f, true, false, true},
                          {0.5f, false, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.visibility << (c.camera ? " seen" : " unseen")
                                        << (c.shadow ? " casting shadows" : " casting none"));
        // Without this the light of the previous case would be kept and updated, and the case
        // would not test a fresh build.
        lightCollector->clear();
        BaseTag* tag = objects_[0]->MakeTag(ID_ZIZUZA_LIGHT_TAG);
        ASSERT_NE(tag, nullptr);
        tag->GetDataInstance()->SetFloat(1162, c.visibility);
        tag->GetDataInstance()->SetBool(LIGHTTAG_CAMERA_VISIBILITY, c.camera);
        tag->GetDataInstance()->SetBool(LIGHTTAG_SHADOW_VISIBILITY, c.shadow);
        GeDynamicArray<HierarchyData> one = records({0});
        Int32 flags = 0;
        lightCollector->createLightMeshes(doc_, nullptr, one, 0.01f, flags);
        myLight* light = lightCollector->light(0);
        ApiNode* geometry = light->scatterNode->connectedNode(P_GEOMETRY);
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->type() == NT_OBJECTLAYER_MAP, c.layerMap);
        EXPECT_EQ(light->materialNode->inputNode(P_EMISSION)->type(), NT_EMIS_BLACKBODY) << "the tag's emission";
        if (c.layerMap)
        {
            // On a layer map, input 1 is where the object layer is expected.
            ApiNode* layer = geometry->connectedNodeIx(1);
            ASSERT_NE(layer, nullptr);
            // Exact comparison works here: a float such as 0.999f survives the trip through the
            // tag's wider Float unchanged.
            EXPECT_EQ(layer->getPinFloat(P_GENERAL_VISIBILITY), c.visibility);
            EXPECT_EQ(layer->getPinBool(P_CAMERA_VISIBILITY), c.camera);
            EXPECT_EQ(layer->getPinBool(P_SHADOW_VISIBILITY), c.shadow);
        }
        // The object outlives the case, so its tag is detached and freed here and the next case
        // starts with a single new one.
        tag->Remove();
        BaseTag::Free(tag);
    }
}

} // namespace plugintest

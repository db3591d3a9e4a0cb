#include "project/RvsWriter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "nodes/LiveGraphTestSupport.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectTestSupport.h"
#include "project/SceneFileTestSupport.h"

namespace rvsWriterTest
{
using namespace sceneFileTest;

class RvsWriterTest : public liveGraphTest::LiveGraphTest
{
protected:
    RootNodeGraph scene;
    projectTest::TemporaryFolder folder;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        registerSceneFileTypes();
    }
};

TEST_F(RvsWriterTest, DumpRich)
{
    buildRichScene(scene);
    std::cout << sceneText(scene);
    RootNodeGraph empty;
    std::cout << sceneText(empty);
}
} // namespace rvsWriterTest

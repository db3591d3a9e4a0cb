#pragma once
// Test helpers of the render target: a project whose scene holds a render target node with its
// default settings nodes, the render target following it, and edits flushed as an editor does.

#include <gtest/gtest.h>

#include <memory>

#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/LiveGraphTestSupport.h"
#include "nodes/NodesTestSupport.h"
#include "nodes/ProjectSettingsGraph.h"
#include "nodes/RootNodeGraph.h"
#include "project/ProjectManager.h"
#include "render/RenderEngine.h"
#include "render/RenderTarget.h"

namespace renderTargetTest
{

// Evaluate and announce the change, as interactive edits do.
constexpr EvaluationMode editMode = 3;

class RenderTargetTest : public liveGraphTest::LiveGraphTest
{
protected:
    RenderEngine engine;
    std::unique_ptr<RenderTarget> target;
    Node* renderTargetNode = nullptr;

    void SetUp() override
    {
        LiveGraphTest::SetUp();
        ProjectManager::createInstance();
        ProjectManager::instance()->newProject();
        target = std::make_unique<RenderTarget>(engine);
        renderTargetNode = scene().createNode(NT_RENDERTARGET, 0, "", false, true, {0, 0});
        ASSERT_NE(renderTargetNode, nullptr);
    }

    void TearDown() override
    {
        target.reset();
        ProjectManager::deleteInstance();
        LiveGraphTest::TearDown();
    }

    static RootNodeGraph& scene() { return *ProjectManager::instance()->project->sceneGraph; }
    static Node* projectSettings() { return ProjectManager::instance()->project->settingsGraph->projectSettingsNode(); }

    // The settings node the render target node owns at that input.
    Node* settingsNodeAt(PinId pin)
    {
        NodeItem* item = renderTargetNode->pin(pin).ownedItem();
        return item != nullptr && item->isNode() ? static_cast<Node*>(item) : nullptr;
    }

    Node* create(NodeType type) { return scene().createNode(type, 0, "", false, true, {0, 0}); }

    static void flush() { ChangeManager::update(); }

    static void setProjectOption(AttributeId id, float value)
    {
        AttributeValue changed(projectSettings()->attributes().valueById(id));
        changed.setFloat(value);
        projectSettings()->setAttrValue(id, changed, editMode);
    }

    static void setProjectOption(AttributeId id, int value)
    {
        AttributeValue changed(projectSettings()->attributes().valueById(id));
        changed.setInt(value);
        projectSettings()->setAttrValue(id, changed, editMode);
    }

    static void setValue(Node* node, Zizuza::Vec2<int> value)
    {
        AttributeValue changed(node->attributes().valueById(A_VALUE));
        changed.setInt2(value);
        node->setAttrValue(A_VALUE, changed, editMode);
    }

    // A snapshot built against the level before an edit tells whether the edit restarts.
    bool restartsSince(std::uint64_t level)
    {
        RenderTargetData snapshot;
        target->buildRenderData(level, snapshot);
        return snapshot.restart;
    }
};

} // namespace renderTargetTest

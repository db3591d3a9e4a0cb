#pragma once
// The fixture of the item interface's tests: a client root graph to build in, the change
// manager that selections and events need, the log lines, and the log flag apiNodeSystem
// (switched on by the tests that check its lines, always off again afterwards).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ApiTestTypes.h"
#include "api/zizuza.h"
#include "base/LogFlags.h"
#include "nodes/ChangeManager.h"
#include "nodes/NodeItem.h"
#include "nodes/NodesTestSupport.h"

namespace apiItemTest
{
class ApiItemTest : public ::testing::Test
{
protected:
    NodesTestLog log;
    Zizuza::ApiRootNodeGraph* root = nullptr;
    // A handle that is null at run time, as clients pass them; calls through it are the contract.
    Zizuza::ApiItem* nullHandle = nullptr;

    void SetUp() override
    {
        ChangeManager::createInstance();
        root = Zizuza::ApiRootNodeGraph::create(2250000);
        // The first use registers the test types, whose lines are no business of the tests.
        apiTestTypes::valuesType();
        log.clear();
    }

    void TearDown() override
    {
        LogFlags::apiNodeSystem = 0;
        root->destroy();
        ChangeManager::deleteInstance();
    }

    Zizuza::ApiItem* node(Zizuza::NodeType type, Zizuza::ApiNodeGraph* graph = nullptr)
    {
        return Zizuza::ApiNode::create(type, graph ? *graph : *root, false);
    }

    // The node system's log text of the item behind a handle.
    static std::string describe(const Zizuza::ApiItem* item)
    {
        return describeItem(reinterpret_cast<const NodeItem*>(item));
    }

    // Whether a line written since the last clear holds the text.
    static bool logged(const std::string& text)
    {
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    // The lines written since the last clear, with the layout's prefix column cut off. The test
    // types have no enumerator names, so describing their items adds a line that is left out.
    static std::vector<std::string> lines()
    {
        std::vector<std::string> texts;
        for (const std::string& line : NodesTestLog::lines())
        {
            if (line.find("Unknown node type 19") != std::string::npos)
                continue;
            const size_t colon = line.find(": ");
            texts.push_back(colon != std::string::npos && colon < 12 ? line.substr(colon + 2) : line);
        }
        return texts;
    }
};
// With a node of every value type and a mesh-like node in the root graph.
class ApiItemNodesTest : public ApiItemTest
{
protected:
    Zizuza::ApiItem* values = nullptr;
    Zizuza::ApiItem* mesh = nullptr;

    void SetUp() override
    {
        ApiItemTest::SetUp();
        values = node(apiTestTypes::valuesType());
        mesh = node(apiTestTypes::meshType());
    }
};
} // namespace apiItemTest

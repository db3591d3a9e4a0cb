// Test support: a text dump of the engine nodes that feed a node, through the exported
// interface only, and its comparison with a golden file of materials/testdata/.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "api/zizuza.h"

namespace plugintest {

inline std::string dumpNumber(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", double(v) == 0.0 ? 0.0 : double(v));
    return text;
}

// Every node once, numbered in the order met: its type, its single-valued attributes, then each
// pin with what feeds it (a node met before is named by its number).
class GraphDump
{
public:
    std::string of(Zizuza::ApiNode* node)
    {
        out_.str(std::string());
        numbers_.clear();
        write(node, 0);
        return out_.str();
    }

private:
    void attributes(Zizuza::ApiNode* node, const std::string& pad)
    {
        for (unsigned i = 0; i < node->attrCount(); ++i)
        {
            const Zizuza::ApiAttributeInfo* info = node->attrInfoIx(i);
            if (info != nullptr && info->isArray)
                continue;
            std::string value;
            switch (node->attrTypeIx(i))
            {
            case AT_BOOL: value = node->getBoolIx(i) ? "true" : "false"; break;
            case AT_INT: value = std::to_string(node->getIntIx(i)); break;
            case AT_FLOAT: value = dumpNumber(node->getFloatIx(i)); break;
            case AT_FLOAT2:
            {
                const Zizuza::Vec2<float> v = node->getFloat2Ix(i);
                value = "(" + dumpNumber(v.x) + ", " + dumpNumber(v.y) + ")";
                break;
            }
            case AT_FLOAT3:
            {
                const Zizuza::Vec3<float> v = node->getFloat3Ix(i);
                value = "(" + dumpNumber(v.x) + ", " + dumpNumber(v.y) + ", " + dumpNumber(v.z) + ")";
                break;
            }
            case AT_STRING: value = std::string("\"") + node->getStringIx(i) + "\""; break;
            default: continue;
            }
            out_ << pad << "  ." << node->attrNameIx(i) << " = " << value << "\n";
        }
    }

    void write(Zizuza::ApiNode* node, int depth)
    {
        const std::string pad(size_t(depth) * 2, ' ');
        if (node == nullptr)
        {
            out_ << "-\n";
            return;
        }
        const auto seen = numbers_.find(node);
        if (seen != numbers_.end())
        {
            out_ << "#" << seen->second << "\n";
            return;
        }
        const int number = int(numbers_.size()) + 1;
        numbers_[node] = number;
        out_ << "#" << number << " " << Zizuza::ApiInfo::getNodeTypeName(node->type()) << (node->graphOwned() ? "" : " (in pin)") << "\n";
        attributes(node, pad);
        for (unsigned i = 0; i < node->pinCount(); ++i)
        {
            out_ << pad << "  " << node->pinNameIx(i) << ": ";
            write(node->connectedNodeIx(i), depth + 2);
        }
    }

    std::ostringstream out_;
    std::map<const Zizuza::ApiNode*, int> numbers_;
};

inline std::string graphDump(Zizuza::ApiNode* node)
{
    return GraphDump().of(node);
}

// The dump equals materials/testdata/<name>.txt; otherwise the test fails and the dump is left
// beside the test's temporary files as <name>.txt to look at.
inline void expectGolden(const std::string& name, const std::string& dump)
{
    std::ifstream golden(std::string(ZIZUZA_SOURCE_DIR "/plugin/materials/testdata/") + name + ".txt");
    std::stringstream expected;
    expected << golden.rdbuf();
    if (expected.str() == dump)
        return;
    const std::string actual = ::testing::TempDir() + name + ".txt";
    std::ofstream(actual) << dump;
    ADD_FAILURE() << "the graph of " << name << " differs from its golden dump; this run's dump: " << actual;
}

} // namespace plugintest

#pragma once
// Test helpers of the shader system: material graphs built in a live graph (so edits send their
// events), program entries read back as eight words, and value edits as a user makes them.

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/LiveGraphTestSupport.h"
#include "shaders/ShaderProgramCheck.h"
#include "shaders/ShaderSystem.h"

namespace shaderTest
{
using Words = std::array<uint16_t, 8>;
constexpr uint16_t N = noneOperand;

inline Words entryWords(const ShaderSystem& system, uint16_t index)
{
    Words words;
    for (int w = 0; w < 8; ++w)
        words[size_t(w)] = system.wordAt(index, w);
    return words;
}

// Counts the log lines that contain a text while it lives.
class LogLineCount
{
public:
    explicit LogLineCount(const char* text)
    {
        state() = {text, 0};
        Log::addCallback(&LogLineCount::line);
    }
    ~LogLineCount() { Log::removeCallback(&LogLineCount::line); }
    LogLineCount(const LogLineCount&) = delete;
    LogLineCount& operator=(const LogLineCount&) = delete;
    int count() const { return state().second; }

private:
    static std::pair<const char*, int>& state()
    {
        static std::pair<const char*, int> watched{"", 0};
        return watched;
    }
    static void line(const char* text)
    {
        if (std::strstr(text, state().first))
            ++state().second;
    }
};

// Records the slots it is told of, in order.
class RecordingShaderObserver : public ShaderSystemObserver
{
public:
    std::vector<uint64_t> slots;
    void materialDataChanged(uint64_t materialSlot, MaterialRecord*) override { slots.push_back(materialSlot); }
};

class ShaderTest : public liveGraphTest::LiveGraphTest
{
protected:
    Node* make(NodeType type) { return root->createNode(type, 0, "", false, true, Vec2f{0.0f, 0.0f}); }

    // A new node of the type owned by the pin (replacing what it held).
    static Node* put(Node& node, PinId pin, NodeType type)
    {
        return node.pin(pin).createNode(type, 0, "", false, true, Vec2f{0.0f, 0.0f});
    }
    static Node* held(Node& node, PinId pin) { return node.pin(pin).connectedItem(); }
    static void clearPin(Node& node, PinId pin) { node.pin(pin).connectTo(nullptr, 0); }

    // Edits as the interface makes them: the value changes and the change is announced.
    static void setValue(Node& valueNode, const std::function<void(AttributeValue&)>& change)
    {
        AttributeValue value(valueNode.attributes().valueById(A_VALUE));
        change(value);
        valueNode.setAttrValue(A_VALUE, value, 2);
    }
    static void setFloat(Node& valueNode, float v)
    {
        // Float value nodes hold three floats, float textures one.
        const bool triple = valueNode.type() == NT_FLOAT;
        setValue(valueNode, [v, triple](AttributeValue& value) {
            if (triple)
                value.setFloat3({v, v, v});
            else
                value.setFloat(v);
        });
    }
    static void setColour(Node& valueNode, float r, float g, float b)
    {
        setValue(valueNode, [=](AttributeValue& value) { value.setFloat3({r, g, b}); });
    }
    static void setBool(Node& valueNode, bool on)
    {
        setValue(valueNode, [on](AttributeValue& value) { value.setBool(on); });
    }

    static std::vector<std::string> faultsOf(ShaderSystem& system)
    {
        const ShaderData data = system.snapshot();
        return ShaderProgramCheck::validate(ShaderProgramView::of(data, system.environmentIndex()));
    }
};
} // namespace shaderTest

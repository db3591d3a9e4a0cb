// Random material graphs of every node type the compilers handle: each compiles to a program
// that passes the validator, and after random value edits the incrementally updated program
// equals a fresh full compile of the edited graph word for word.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "image/ImageType.h"
#include "nodes/NodeGraph.h"
#include "nodetypes/GradientTextureNode.h"
#include "shaders/ShaderTestSupport.h"

namespace shaderRandomGraphsTest
{
// Builds one random scene of materials, textures, emission, media and object layers inside a
// graph of its own.
class GraphGenerator
{
public:
    // Both arguments are held by reference and must outlive the generator. The test draws its
    // edits from the same engine after build(), so one seed fixes the scene and the edits made to
    // it.
    GraphGenerator(NodeGraph& graph, std::mt19937& random) : graph(graph), random(random) {}

    // A slot may repeat an earlier one or be null. Both shader systems get these lists in the same
    // order, so slot i of one can be compared with slot i of the other.
    std::vector<Node*> materialSlots;
    std::vector<Node*> objectLayerSlots;

    void build()
    {
        // At least one material is made, so the pick from 0 to size - 1 for a repeated slot has a
        // valid range.
        const int materials = pick(1, 4);
        for (int i = 0; i < materials; ++i)
            materialSlots.push_back(material(0));
        // Repeated slots, textures and nothing on material pins.
        if (chance(30))
            materialSlots.push_back(materialSlots[size_t(pick(0, int(materialSlots.size()) - 1))]);
        if (chance(20))
            materialSlots.push_back(texture(1));
        if (chance(10))
            materialSlots.push_back(nullptr);
        // The count is drawn once, when the loop starts: zero to two layers, about one in five of
        // them null.
        for (int i = pick(0, 2); i > 0; --i)
            objectLayerSlots.push_back(chance(80) ? make(NT_OBJECTLAYER) : nullptr);
    }

    // Every node of the scene that holds a value an edit can change.
    std::vector<Node*> valueNodes() const
    {
        // Ordering by pointer, the default of std::set, could differ from run to run. The order
        // matters because the test picks nodes to edit by their position in the returned list.
        std::set<Node*, ItemIdLess> seen;
        // The walk starts at the nodes recorded here and follows their static pins, which also
        // finds value nodes that came with a pin and never went through make(). Textures on a
        // gradient's dynamic pins are not reached that way, but they are in the start list
        // already.
        std::vector<Node*> pending(created.begin(), created.end());
        while (!pending.empty())
        {
            Node* node = pending.back();
            pending.pop_back();
            // Unconnected pins give null, and shared nodes turn up once per pin that uses them. A
            // failed insert means the node's pins have been followed already.
            if (!node || !seen.insert(node).second)
                continue;
            for (uint32_t i = 0; i < node->staticPinCount(); ++i)
                pending.push_back(node->pinByIndex(i)->connectedItem());
        }
        std::vector<Node*> values;
        for (Node* node : seen)
            if (isValueType(node->type()))
                values.push_back(node);
        return values;
    }

    // Keep this in step with editValue(): a type added here without a case there is written as
    // three equal floats.
    static bool isValueType(NodeType type)
    {
        return type == NT_FLOAT || type == NT_INT || type == NT_BOOL || type == NT_ENUM || type == NT_TEX_FLOAT ||
               type == NT_TEX_RGB;
    }

private:
    NodeGraph& graph;
    std::mt19937& random;
    // Start list for valueNodes(). It holds nodes that ended up unconnected too, so some edits
    // touch nodes that no slot uses.
    std::vector<Node*> created;
    // This pool and the two below let later pins share earlier nodes. A node enters its pool only
    // after its inputs are connected, so it can never be picked as its own input, directly or
    // through others, and the graph stays free of cycles.
    std::vector<Node*> textures;
    std::vector<Node*> emissions;
    std::vector<Node*> materials;
    // The last pixel arrays of RGB and of greyscale images.
    RefPtr<ConstRefArray<unsigned char>> pixels[2];

    // Both bounds are inclusive, so chance(30) is true for the draws 0 to 29. The standard does
    // not fix how the distribution maps engine output to numbers, so a seed can give another scene
    // with another standard library.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    bool chance(int percent) { return pick(0, 99) < percent; }

    Node* make(NodeType type)
    {
        Node* node = graph.createNode(type, 0, "", false, true, Vec2f{0.0f, 0.0f});
        created.push_back(node);
        return node;
    }

    // Now and then a new node of the type inside a graph of its own, reached through the graph's
    // output linker; else the node itself.
    Node* maybeLinked(Node* node, NodePinType type, NodeType inner)
    {
        // When the one in ten case is taken, the node passed in is not used at this place, though
        // it stays in the graph and in its pool. The caller connects the linker instead, and the
        // new inner node keeps its initial inputs.
        if (!chance(10))
            return node;
        NodeGraph* wrapper = graph.createGraph(GT_STANDARD, 0, "", false, Vec2f{0.0f, 0.0f});
        Node* output = wrapper->createNode(linkerType(true, type), 0, "", false, false, Vec2f{0.0f, 0.0f});
        Node* value = wrapper->createNode(inner, 0, "", false, true, Vec2f{0.0f, 0.0f});
        created.push_back(value);
        output->pin(P_INPUT).connectTo(value, 0);
        return output;
    }

    // A null item disconnects the pin. Types without the pin are skipped, so callers can use one
    // pin list for several types.
    void connect(Node& node, PinId pin, Node* item)
    {
        if (node.findPin(pin))
            node.pin(pin).connectTo(item, 0);
    }

    // From depth 3 on a new node is a leaf: texture(1) can make a combiner, whose inputs at depth
    // 2 can be combiners with leaves below. Reuse comes before the depth check, so a deep call can
    // still return an earlier combiner and chains can grow longer than that.
    Node* texture(int depth)
    {
        if (!textures.empty() && chance(25))
            return textures[size_t(pick(0, int(textures.size()) - 1))];
        static const NodeType leaves[] = {NT_TEX_RGB, NT_TEX_FLOAT};
        static const NodeType combiners[] = {
            NT_TEX_MIX,       NT_TEX_MULTIPLY,  NT_TEX_COSINEMIX, NT_TEX_CLAMP,     NT_TEX_INVERT,
            NT_TEX_GAUSSIANSPECTRUM, NT_TEX_COLORCORRECTION, NT_TEX_CHECKS, NT_TEX_TURBULENCE, NT_TEX_NOISE,
            NT_TEX_SINEWAVE,  NT_TEX_MARBLE,    NT_TEX_DIRT,      NT_TEX_GRADIENT,  NT_TEX_FALLOFF,
            NT_TEX_IMAGE,     NT_TEX_FLOATIMAGE};
        const bool leaf = depth > 2 || chance(60);
        Node* node = make(leaf ? leaves[pick(0, 1)] : combiners[pick(0, int(std::size(combiners)) - 1)]);
        if (!leaf)
        {
            // The pin is looked up before texture() is called, so pins the type lacks create no
            // stray nodes and draw no numbers.
            for (PinId pin : {P_AMOUNT, P_TEXTURE1, P_TEXTURE2, P_INPUT, P_MIN, P_MAX, P_TEXTURE, P_BRIGHTNESS,
                              P_OFFSET, P_OMEGA, P_VARIANCE})
                if (node->findPin(pin) && chance(60))
                    connect(*node, pin, texture(depth + 1));
            shape(*node);
        }
        // Added only now, after the recursive calls, so that none of the inputs above could choose
        // this unfinished node.
        textures.push_back(node);
        return node;
    }

    // Control points, pixels and projections for the types that have them.
    void shape(Node& node)
    {
        if (node.type() == NT_TEX_GRADIENT)
            for (int i = pick(0, 3); i > 0; --i)
            {
                // Each added point puts its pins at the end of the dynamic list, so the list is
                // read after the call and its last two pins belong to the new point.
                static_cast<GradientTextureNode&>(node).addControlPoint(false);
                const std::vector<NodePin*>& pins = node.dynamicPinList();
                // The number runs from 0 to 1.25 in steps of 0.125: a draw of 10 gives 10 / 8 =
                // 1.25. Points can therefore coincide, come out of order or lie beyond 1.
                pins[pins.size() - 2]->writeFloat(float(pick(0, 10)) / 8.0f, 0);
                NodePin* value = pins.back();
                if (chance(50))
                    value->connectTo(texture(3), 0);
            }
        if (node.findPin(P_PROJECTION) && chance(40))
        {
            // The projection is made inside the pin and not through make(), so valueNodes() finds
            // its value nodes only by following the pins.
            static const NodeType projections[] = {NT_PROJ_SPHERICAL, NT_PROJ_UVW, NT_PROJ_BOX, NT_PROJ_LINEAR};
            node.pin(P_PROJECTION).createNode(projections[pick(0, 3)], 0, "", false, true, Vec2f{0.0f, 0.0f});
        }
        // The border mode pin picks out the image textures. About three in ten of them keep the
        // attributes they were created with.
        if (node.findPin(P_BORDER_MODE) && chance(70))
        {
            const bool grey = node.type() == NT_TEX_FLOATIMAGE;
            const int side = pick(1, 3);
            // One byte per pixel for greyscale and four for colour: side 3 gives 9 or 36 bytes.
            const size_t bytes = size_t(side * side) * (grey ? 1 : 4);
            const std::vector<unsigned char> zeros(bytes, 0);
            // Images of one scene share their pixels now and then.
            if (!pixels[grey] || chance(50))
                pixels[grey] = new ConstRefArray<unsigned char>(zeros.data(), bytes);
            AttributeContainer& attributes = node.attributes();
            attributes.valueById(A_BUFFER).setByteArray(pixels[grey]);
            // A shared array may have been made with another side than the one just drawn, so the
            // side is worked out from the bytes held. For 36 colour bytes that is 36 / 4 = 9
            // pixels and a side of 3. Using the fresh draw could give a size that does not match
            // the buffer.
            const size_t held = pixels[grey]->size() / (grey ? 1 : 4);
            const int heldSide = int(std::lround(std::sqrt(double(held))));
            attributes.valueById(A_SIZE).setInt2({heldSide, heldSide});
            attributes.valueById(A_TYPE).setInt(grey ? LDR_MONO : LDR_RGBA);
            attributes.valueById(A_CAN_WRAP_X).setBool(chance(50));
            attributes.valueById(A_CAN_WRAP_Y).setBool(chance(50));
        }
    }

    // For each pin the type has, draws 0 to 3 leave it alone, 4 disconnects it, and 5 to 9 connect
    // a texture, now and then through a linker. Owned, missing and connected inputs thus all
    // occur.
    void textureInputs(Node& node, std::initializer_list<PinId> pins)
    {
        for (PinId pin : pins)
        {
            if (!node.findPin(pin))
                continue;
            const int what = pick(0, 9);
            if (what < 4)
                continue; // the pin keeps what it owns
            if (what == 4)
                connect(node, pin, nullptr);
            else
                connect(node, pin, maybeLinked(texture(1), PT_TEXTURE, chance(50) ? NT_TEX_RGB : NT_TEX_FLOAT));
        }
    }

    // Emission nodes are pooled like textures, so several materials and scattering media can share
    // one.
    Node* emission()
    {
        if (!emissions.empty() && chance(30))
            return emissions[size_t(pick(0, int(emissions.size()) - 1))];
        Node* node = make(chance(50) ? NT_EMIS_BLACKBODY : NT_EMIS_TEXTURE);
        textureInputs(*node, {P_TEX_OR_EFF, P_DISTRIBUTION});
        emissions.push_back(node);
        return node;
    }

    // Media have no pool, so each call makes a new one. A medium is still shared when the material
    // that holds it is reused.
    Node* medium()
    {
        Node* node = make(chance(50) ? NT_MED_ABSORPTION : NT_MED_SCATTERING);
        textureInputs(*node, {P_ABSORPTION, P_SCATTERING});
        if (node->type() == NT_MED_SCATTERING)
        {
            if (chance(30))
                connect(*node, P_EMISSION, emission());
            if (chance(20))
                connect(*node, P_PHASE, nullptr);
        }
        return node;
    }

    // The first three types take no material inputs, and from depth 2 on only those are drawn. A
    // mix at depth 0 can hold a mix at depth 1, whose inputs are then new plain materials or
    // reused ones, so the recursion ends.
    Node* material(int depth)
    {
        if (!materials.empty() && chance(20))
            return materials[size_t(pick(0, int(materials.size()) - 1))];
        static const NodeType types[] = {NT_MAT_DIFFUSE, NT_MAT_GLOSSY, NT_MAT_SPECULAR, NT_MAT_MIX, NT_MAT_PORTAL};
        const NodeType type = types[pick(0, depth > 1 ? 2 : 4)];
        Node* node = make(type);
        if (type == NT_MAT_MIX)
        {
            connect(*node, P_MATERIAL1, maybeLinked(material(depth + 1), PT_MATERIAL, NT_MAT_DIFFUSE));
            connect(*node, P_MATERIAL2, material(depth + 1));
            textureInputs(*node, {P_AMOUNT});
        }
        else if (type != NT_MAT_PORTAL)
        {
            // One list serves the diffuse, glossy and specular types, since textureInputs() passes
            // over the pins a type does not have.
            textureInputs(*node, {P_ROUGHNESS, P_DIFFUSE, P_TRANSMISSION, P_SPECULAR, P_REFLECTION, P_FILM_WIDTH,
                                  P_OPACITY, P_BUMP, P_NORMAL});
            if (node->findPin(P_EMISSION) && chance(40))
                connect(*node, P_EMISSION, emission());
            if (chance(40))
                connect(*node, P_MEDIUM, maybeLinked(medium(), PT_MEDIUM, NT_MED_SCATTERING));
            if (chance(30))
                connect(*node, P_EDGES_ROUNDING, nullptr);
        }
        // This applies to mix and portal materials too. If the type has no displacement pin,
        // connect() does nothing and the displacement node stays unconnected in the graph.
        if (chance(20))
        {
            Node* displacement = make(NT_DISPLACEMENT);
            connect(*displacement, P_TEXTURE, texture(2));
            connect(*node, P_DISPLACEMENT, displacement);
        }
        materials.push_back(node);
        return node;
    }
};

// Changes a local value and hands it to setAttrValue(), leaving all connections as they are. The
// caller must run update() before the compiled program is compared. The new value may equal the
// old one, except for booleans, which are flipped.
void editValue(Node& node, std::mt19937& random)
{
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Exactly 0 and exactly 1 each come up in at least a quarter of the draws, the rest are
    // hundredths from 0 to 10. Repeated edits therefore often move a value onto or off these two.
    auto level = [&]() {
        const int which = pick(0, 3);
        return which == 0 ? 0.0f : which == 1 ? 1.0f : float(pick(0, 1000)) / 100.0f;
    };
    AttributeValue value(node.attributes().valueById(A_VALUE));
    switch (node.type())
    {
    case NT_BOOL:
        value.setBool(!value.getBool());
        break;
    case NT_INT:
        value.setInt3({pick(0, 9), 0, 0});
        break;
    case NT_ENUM:
        value.setInt(pick(0, 14));
        break;
    case NT_TEX_FLOAT:
        value.setFloat(level());
        break;
    case NT_TEX_RGB:
        value.setFloat3({level(), pick(0, 1) ? 1.0f : level(), 1.0f});
        break;
    // Of the types valueNodes() returns, only NT_FLOAT arrives here. All three components get the
    // same number.
    default:
    {
        const float v = level();
        value.setFloat3({v, v, v});
        break;
    }
    }
    node.setAttrValue(A_VALUE, value, 2);
}

// Returns a copy. A null reference gives an empty vector, so a missing array and an empty one
// count as equal.
template <typename T>
std::vector<T> elements(const VersionedRef<RefVector<T>>& array)
{
    return array.ref ? static_cast<const std::vector<T>&>(*array.ref) : std::vector<T>();
}

// Compares raw memory, so 0.0 and -0.0 differ while equal NaN patterns match. The empty case is
// tested first because data() may then be null, which memcmp does not accept even for zero bytes.
// T must be plain data without pointers to separately allocated contents.
template <typename T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The compiled arrays and the material records of two shader systems, compared word for word.
std::string differences(ShaderSystem& incremental, ShaderSystem& fresh)
{
    const ShaderData a = incremental.snapshot();
    const ShaderData b = fresh.snapshot();
    std::string found;
    // Every mismatch adds its name and the checks go on, so one failure lists all the arrays that
    // differ. An empty result means equal.
    if (!sameBytes(elements(a.shaderNodes), elements(b.shaderNodes)))
        found += " program";
    if (!sameBytes(elements(a.floatData), elements(b.floatData)))
        found += " floats";
    if (!sameBytes(elements(a.vec4Data), elements(b.vec4Data)))
        found += " colours";
    if (!sameBytes(elements(a.matrixData), elements(b.matrixData)))
        found += " matrices";
    if (!sameBytes(elements(a.tableData), elements(b.tableData)))
        found += " tables";
    if (!sameBytes(elements(a.imageLinks), elements(b.imageLinks)))
        found += " image links";
    const std::vector<ShaderImage> imagesA = elements(a.images);
    const std::vector<ShaderImage> imagesB = elements(b.images);
    // Images refer to their pixels, so they are compared field by field. The pixel pointers must
    // be identical: both systems have to refer to the very array the node holds, not to equal
    // copies.
    bool sameImages = imagesA.size() == imagesB.size();
    for (size_t i = 0; sameImages && i < imagesA.size(); ++i)
        sameImages = imagesA[i].pixels.get() == imagesB[i].pixels.get() && imagesA[i].size == imagesB[i].size &&
                     imagesA[i].type == imagesB[i].type && imagesA[i].wrapX == imagesB[i].wrapX &&
                     imagesA[i].wrapY == imagesB[i].wrapY;
    if (!sameImages)
        found += " images";
    if (elements(a.materialIndices) != elements(b.materialIndices) || elements(a.materialIds) != elements(b.materialIds))
        found += " material slots";
    if (elements(a.objectLayerIndices) != elements(b.objectLayerIndices) ||
        elements(a.objectLayerIds) != elements(b.objectLayerIds))
        found += " object layer slots";
    const auto& slotsA = incremental.materialSlotList();
    const auto& slotsB = fresh.materialSlotList();
    // Stops at the shorter list, which keeps the indexing valid when the slot counts differ.
    for (size_t i = 0; i < slotsA.size() && i < slotsB.size(); ++i)
    {
        const MaterialRecord* ra = slotsA[i].entry->material.get();
        const MaterialRecord* rb = slotsB[i].entry->material.get();
        if (!ra || !rb)
            continue;
        const EmitterMaterialData& ea = ra->emitter;
        const EmitterMaterialData& eb = rb->emitter;
        // The two floats are compared by their bits, so even a rounding difference between the
        // incremental and the full calculation is reported.
        if (ea.kind != eb.kind || !sameBits(ea.power, eb.power) || ea.surfaceBrightness != eb.surfaceBrightness ||
            !sameBits(ea.samplingRate, eb.samplingRate))
            found += " emitter of slot " + std::to_string(i) + " (power " + std::to_string(ra->emitter.power) +
                     " and " + std::to_string(rb->emitter.power) + ")";
        if (!ra->displacement.identical(rb->displacement))
            found += " displacement of slot " + std::to_string(i);
        if (ra->roundedEdges != rb->roundedEdges)
            found += " rounded edges of slot " + std::to_string(i);
    }
    // The two program dumps are built only for a mismatch, which spares the cost for every scene
    // that passes.
    if (found.empty())
        return found;
    return found + "\n" + ShaderProgramCheck::dump(ShaderProgramView::of(a, incremental.environmentIndex())) +
           "--- fresh\n" + ShaderProgramCheck::dump(ShaderProgramView::of(b, fresh.environmentIndex()));
}

// Entries are numbered in the order they are compiled, so both systems must go through the same
// steps in the same order or equal graphs would give different words. Starting at level 1 leaves 2
// and 3 for the two update rounds.
void compileSlots(ShaderSystem& system, const GraphGenerator& generator)
{
    system.reset(1);
    for (Node* material : generator.materialSlots)
        system.addMaterialSlot(material, nullptr);
    for (Node* layer : generator.objectLayerSlots)
        system.addObjectLayerSlot(layer, nullptr);
}

using ShaderRandomGraphsTest = shaderTest::ShaderTest;
} // namespace shaderRandomGraphsTest

using shaderRandomGraphsTest::ShaderRandomGraphsTest;

// Each seed gets a scene, a validated first compile and up to two rounds of edits. The comparison
// comes once, after the last round, so errors that build up over several updates show as well. The
// seed in the message is enough to repeat a failing scene.
TEST_F(ShaderRandomGraphsTest, ValueEditsEqualAFreshCompile)
{
    constexpr int graphs = 2000;
    for (int seed = 1; seed <= graphs; ++seed)
    {
        // The product wraps at 32 bits and spreads neighbouring seeds far apart: seed 1 gives
        // 2654435761, seed 2 gives 1013904226.
        std::mt19937 random(uint32_t(seed) * 2654435761u);
        NodeGraph* graph = root->createGraph(GT_STANDARD, 0, "scene", false, {0, 0});
        shaderRandomGraphsTest::GraphGenerator generator(*graph, random);
        generator.build();
        {
            // Both systems live in this inner block so that they are gone before the graph they
            // were compiled from is destroyed below.
            ShaderSystem incremental;
            shaderRandomGraphsTest::compileSlots(incremental, generator);
            const std::vector<std::string> faults = faultsOf(incremental);
            ASSERT_TRUE(faults.empty()) << "seed " << seed << ": " << faults.front();

            const std::vector<Node*> values = generator.valueNodes();
            // A scene without value nodes skips the edits, which also avoids a pick from an empty
            // list, and is still compared with a fresh compile.
            for (int round = 0; round < 2 && !values.empty(); ++round)
            {
                // One node can be drawn several times in a round. update() runs after all edits of
                // the round, so only the last value counts.
                const int edits = std::uniform_int_distribution<int>(1, 4)(random);
                for (int i = 0; i < edits; ++i)
                    shaderRandomGraphsTest::editValue(
                        *values[size_t(std::uniform_int_distribution<int>(0, int(values.size()) - 1)(random))],
                        random);
                incremental.update(uint64_t(round) + 2);
            }
            ASSERT_FALSE(incremental.fullRecompilePending()) << "seed " << seed;

            // Compiled from the graph as edited, at level 1, while the incremental system has
            // usually reached level 3. This is why differences() leaves the change levels out.
            ShaderSystem fresh;
            shaderRandomGraphsTest::compileSlots(fresh, generator);
            const std::string found = shaderRandomGraphsTest::differences(incremental, fresh);
            ASSERT_TRUE(found.empty()) << "seed " << seed << ":" << found;
        }
        // Removes the scene from the shared root, so that finished scenes do not pile up over the
        // 2000 seeds.
        root->destroyItem(graph, false);
    }
}

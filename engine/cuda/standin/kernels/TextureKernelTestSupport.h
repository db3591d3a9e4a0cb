#pragma once
// Test support for the texture kernels: shader programs compiled by the real shader system from
// nodes in a live graph, uploaded into the data textures of a bound device, with their images
// placed by hand in a slot, in the image pointer table or out of core, as the device would place
// them. Evaluations then read the texture references exactly as a kernel of a launch reads them.

#include "cuda/CudaTestSupport.h"
#include "cuda/OutOfCoreMemory.h"
#include "cuda/TextureReference.h"
#include "cuda/standin/DriverControl.h"
#include "cuda/standin/ModuleDescriptor.h"
#include "cuda/standin/ModuleInstance.h"
#include "cuda/standin/kernels/ImageTextures.h"
#include "image/ImageTypeInfo.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ChangeManager.h"
#include "nodes/EngineVersion.h"
#include "nodes/Node.h"
#include "nodes/NodeGraph.h"
#include "nodes/NodeTypeRegistry.h"
#include "shaders/ShaderSystem.h"

#include <Imath/half.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace textureKernelTest {

using Pixels = RefPtr<ConstRefArray<unsigned char>>;

inline Pixels pixelBytes(const void* data, std::size_t bytes)
{
    return Pixels(new ConstRefArray<unsigned char>(static_cast<const unsigned char*>(data), bytes));
}

// The change manager and a graph to build nodes in, for the life of the holder.
class NodeScene
{
public:
    NodeScene()
    {
        ChangeManager::createInstance();
        ChangeManager::setProjectLink(&link);
        root = std::make_unique<NodeGraph>(*NodeTypeRegistry::instance().graphInfo(GT_STANDARD), "root",
                                           int32_t(currentEngineVersion));
    }
    ~NodeScene()
    {
        root.reset();
        ChangeManager::removeProjectLink(&link);
        ChangeManager::deleteInstance();
    }
    NodeScene(const NodeScene&) = delete;
    NodeScene& operator=(const NodeScene&) = delete;

    Node* make(NodeType type) { return root->createNode(type, 0, "", false, true, Vec2f{0.0f, 0.0f}); }

    // An image texture node of the node type holding the pixels, gamma 1, nothing on its
    // projection pin (UV set 1).
    Node* image(NodeType nodeType, ImageType type, int width, int height, const Pixels& pixels)
    {
        Node* node = make(nodeType);
        node->pin(P_PROJECTION).connectTo(nullptr, 0);
        node->pin(P_GAMMA).writeFloat(1.0f, 0);
        AttributeContainer& attributes = node->attributes();
        AttributeValue buffer(attributes.valueById(A_BUFFER));
        buffer.setByteArray(pixels);
        AttributeValue size(attributes.valueById(A_SIZE));
        size.setInt2({width, height});
        AttributeValue imageType(attributes.valueById(A_TYPE));
        imageType.setInt(type);
        node->setAttrValue(A_BUFFER, buffer, 0);
        node->setAttrValue(A_TYPE, imageType, 0);
        node->setAttrValue(A_SIZE, size, 0);
        return node;
    }

    static void setWrap(Node& node, bool x, bool y)
    {
        node.attributes().valueById(A_CAN_WRAP_X).setBool(x);
        node.attributes().valueById(A_CAN_WRAP_Y).setBool(y);
    }

private:
    struct Link : ProjectLink
    {
        void itemChanged(NodeItem*) override {}
    } link;
    std::unique_ptr<NodeGraph> root;
};

enum class Placement
{
    Slot,
    PointerTable,
    OutOfCore,
};

inline const char* placementName(Placement placement)
{
    switch (placement)
    {
    case Placement::Slot: return "slot";
    case Placement::PointerTable: return "pointer table";
    default: return "out of core";
    }
}

// The bytes a device keeps of an image: 8-bit channels as they are, float channels as halves.
inline std::vector<unsigned char> deviceBytes(const ShaderImage& image)
{
    const ImageTypeInfo& info = imageTypeInfo(ImageType(image.type));
    const std::size_t values = std::size_t(image.size.x) * std::size_t(image.size.y) * info.channels;
    const unsigned char* source = image.pixels->data();
    if (!info.isHdr)
        return std::vector<unsigned char>(source, source + values);
    std::vector<unsigned char> halves(values * 2);
    for (std::size_t i = 0; i < values; ++i)
    {
        float value;
        std::memcpy(&value, source + 4 * i, 4);
        const std::uint16_t bits = Imath::half(value).bits();
        std::memcpy(halves.data() + 2 * i, &bits, 2);
    }
    return halves;
}

inline int tableKind(const ShaderImage& image)
{
    return image.type;
}

// A device's data textures and images, filled by hand; everything is released at the end.
class TextureBench
{
public:
    explicit TextureBench(CudaDevice& device) : device(device) {}
    ~TextureBench()
    {
        for (auto& binding : bindings)
            device.unbindTexture(*binding, false);
        for (DeviceMemory& memory : memories)
            device.freeMemory(memory);
        for (DeviceArray2D& array : arrays)
            device.freeArray2D(array);
        for (OutOfCoreHandle& handle : outOfCore)
            device.unregisterOutOfCoreMemory(handle);
        releaseDeviceOutOfCoreMemory(device.index());
        device.freeMemory(scanData);
        device.freeMemory(scanSums);
    }
    TextureBench(const TextureBench&) = delete;
    TextureBench& operator=(const TextureBench&) = delete;

    // Places image `index` of the program; its entries read it from there once uploaded.
    bool place(const ShaderData& data, std::size_t index, Placement where, int slot = 0)
    {
        const ShaderImage& image = (*data.images.ref)[index];
        const ImageTypeInfo& info = imageTypeInfo(ImageType(image.type));
        const std::vector<unsigned char> bytes = deviceBytes(image);
        if (where == Placement::Slot)
        {
            const TextureReference& reference = imageTextureTable(tableKind(image)).references[slot];
            DeviceArray2D array = device.allocArray2D(std::uint32_t(image.size.x), std::uint32_t(image.size.y),
                                                      info.isHdr ? CU_AD_FORMAT_HALF : CU_AD_FORMAT_UNSIGNED_INT8,
                                                      std::uint32_t(info.channels));
            if (array.empty())
                return false;
            arrays.push_back(array);
            if (!device.copyToArray2D(bytes.data(), 0, array))
                return false;
            TextureBinding& binding = bind(reference);
            textureIndex[index] = std::uint16_t(slot);
            return device.bindTextureToArray2D(binding, array, image.wrapX ? 0 : 1, image.wrapY ? 0 : 1, true, 1);
        }
        std::uint64_t address = 0;
        if (where == Placement::PointerTable)
        {
            DeviceMemory memory;
            if (!device.uploadMemory(memory, bytes.data(), bytes.size()))
                return false;
            memories.push_back(memory);
            address = memory.ptr;
        }
        else
        {
            OutOfCoreHandle handle = device.registerOutOfCoreMemory(pixelBytes(bytes.data(), bytes.size()));
            if (!handle)
                return false;
            outOfCore.push_back(handle);
            address = outOfCoreDevicePointer(handle);
        }
        const std::uint32_t record[4] = {std::uint32_t(address), std::uint32_t(address >> 32),
                                         std::uint32_t(image.size.x & 0xFFFF) | std::uint32_t(image.size.y & 0xFFFF) << 16,
                                         std::uint32_t(image.wrapX ? 1 : 0) | std::uint32_t(image.wrapY ? 1 : 0) << 8};
        textureIndex[index] = std::uint16_t(imagePointerBase + pointerRecords.size() / 4);
        pointerRecords.insert(pointerRecords.end(), record, record + 4);
        return true;
    }

    // The program's arrays into their data textures, each image entry pointing at where its
    // image was placed (nowhere: none).
    bool upload(const ShaderData& data)
    {
        std::vector<ShaderNode> nodes(data.shaderNodes.ref->begin(), data.shaderNodes.ref->end());
        if (const auto* links = data.imageLinks.ref.get())
            for (const ImageLink& link : *links)
            {
                const auto placed = textureIndex.find(link.imageIndex);
                nodes[link.entryIndex][imageWord::textureIndex] =
                    placed == textureIndex.end() ? noneOperand : placed->second;
            }
        return uploadData(11, nodes) && uploadArray(14, data.vec4Data) && uploadArray(15, data.floatData) &&
               uploadArray(16, data.matrixData) && uploadArray(17, data.tableData) && uploadData(20, pointerRecords);
    }

    // Makes the driver build the views of every texture reference, as it does for a launch.
    cudaStandIn::ModuleInstance* snapshot()
    {
        KernelEntry scan{"do_cumsum_scan_blocks", "cumsum_scan"};
        if (scanData.empty() && (!device.uploadMemory(scanData, nullptr, 256 * 4) ||
                                 !device.uploadMemory(scanSums, nullptr, 4)))
            return nullptr;
        std::uint64_t sums = scanSums.ptr, values = scanData.ptr;
        void* arguments[] = {&sums, &values};
        if (!device.initKernel(scan) || !device.launchKernel(scan, 1, 128, 1024, arguments, true))
            return nullptr;
        return bindings.empty() ? nullptr : bindings.front()->texref->module;
    }

    CudaDevice& device;
    std::map<std::size_t, std::uint16_t> textureIndex;

private:
    std::vector<std::unique_ptr<TextureBinding>> bindings;
    std::vector<DeviceMemory> memories;
    std::vector<DeviceArray2D> arrays;
    std::vector<OutOfCoreHandle> outOfCore;
    std::vector<std::uint32_t> pointerRecords;
    DeviceMemory scanData, scanSums;

    TextureBinding& bind(const TextureReference& reference)
    {
        bindings.push_back(std::make_unique<TextureBinding>(reference));
        device.initTexture(*bindings.back());
        return *bindings.back();
    }

    template <typename T>
    bool uploadData(int dataTexture, const std::vector<T>& values)
    {
        TextureBinding& binding = bind(dataTextures[dataTexture]);
        if (values.empty())
            return true;
        DeviceMemory memory;
        if (!device.uploadMemory(memory, values.data(), values.size() * sizeof(T)))
            return false;
        memories.push_back(memory);
        return device.bindTextureToMemory(binding, memory, 1);
    }

    template <typename T>
    bool uploadArray(int dataTexture, const VersionedRef<RefVector<T>>& array)
    {
        std::vector<T> values;
        if (array.ref)
            values.assign(array.ref->begin(), array.ref->end());
        return uploadData(dataTexture, values);
    }
};

// A device of the 5.2 model bound to the test's thread with its module loaded, and a graph to
// build shader nodes in.
class TextureKernelTest : public cudaTest::DriverTest
{
protected:
    void SetUp() override
    {
        cudaTest::DriverTest::SetUp();
        ASSERT_TRUE(initCudaDriver());
        bound = std::make_unique<cudaTest::BoundDevice>();
        ASSERT_TRUE(bound->bindAndLoad(cudaStandIn::encodeModuleDescriptor({52, 0})));
    }

    void TearDown() override
    {
        bound.reset();
        cudaTest::DriverTest::TearDown();
    }

    // Uploads the program (its first image, if any, into slot 0) and runs the check on what a
    // kernel of the next launch reads.
    template <typename Check>
    void withUploadedProgram(ShaderSystem& system, Check check);

    NodeScene scene;
    std::unique_ptr<cudaTest::BoundDevice> bound;
};

// Evaluates on the test's thread what a kernel of the last launch would read.
class KernelReads
{
public:
    explicit KernelReads(cudaStandIn::ModuleInstance& module) : context(module, faulted), textures(context) {}

    bool faulted = false;
    cudaStandIn::BlockContext context;
    cudaStandIn::TextureEvaluator textures;
};

template <typename Check>
void TextureKernelTest::withUploadedProgram(ShaderSystem& system, Check check)
{
    const ShaderData data = system.snapshot();
    TextureBench bench(bound->device);
    if (data.images.ref && !data.images.ref->empty())
    {
        ASSERT_TRUE(bench.place(data, 0, Placement::Slot));
    }
    ASSERT_TRUE(bench.upload(data));
    cudaStandIn::ModuleInstance* module = bench.snapshot();
    ASSERT_NE(module, nullptr);
    KernelReads reads(*module);
    check(reads);
    EXPECT_FALSE(reads.faulted);
}

} // namespace textureKernelTest

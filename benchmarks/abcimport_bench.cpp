// The Alembic import's per-frame work over an animated archive: every mesh gets its geometry
// reader and mesh animator and every transform its transform reader, as a load gives them; then
// each frame updates all of them. Reports the time and the archive bytes read per frame: after
// the first frame only positions, transforms and visibility should be read.
//
//   abcimport_bench [archive] [frames per second]
//   (default: usd/testUsdAbcIsConstant.abc of the shared data beside the checkout, 24)

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "import/AlembicArchive.h"
#include "import/AlembicGeometryReader.h"
#include "import/AlembicMeshAnimator.h"
#include "import/AlembicTransformReader.h"
#include "import/GeometryImportPreferences.h"
#include "import/abcreader/IArchive.h"
#include "import/abcreader/IPolyMeshSchema.h"
#include "import/abcreader/IXformSchema.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/EngineVersion.h"

namespace abcimportBench
{
using namespace AbcReader;

// The file's bytes in memory, handed out through reads that are counted.
class CountingBuffer : public std::streambuf
{
public:
    explicit CountingBuffer(std::vector<char> bytes) : data(std::move(bytes)) {}
    size_t bytesRead = 0;

protected:
    std::streamsize xsgetn(char* out, std::streamsize count) override
    {
        const std::streamsize available = std::streamsize(data.size()) - std::streamsize(position);
        const std::streamsize n = std::max<std::streamsize>(0, std::min(count, available));
        std::memcpy(out, data.data() + position, size_t(n));
        position += size_t(n);
        bytesRead += size_t(n);
        return n;
    }
    int_type underflow() override
    {
        return position < data.size() ? traits_type::to_int_type(data[position]) : traits_type::eof();
    }
    int_type uflow() override
    {
        if (position >= data.size())
            return traits_type::eof();
        ++bytesRead;
        return traits_type::to_int_type(data[position++]);
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override
    {
        const off_type base = direction == std::ios_base::beg ? 0
                              : direction == std::ios_base::cur ? off_type(position)
                                                                : off_type(data.size());
        if (base + offset < 0 || base + offset > off_type(data.size()))
            return pos_type(off_type(-1));
        position = size_t(base + offset);
        return pos_type(off_type(position));
    }
    pos_type seekpos(pos_type target, std::ios_base::openmode mode) override
    {
        return seekoff(off_type(target), std::ios_base::beg, mode);
    }

private:
    std::vector<char> data;
    size_t position = 0;
};

struct Scene
{
    std::vector<RefPtr<AlembicMeshAnimator>> meshes;
    std::vector<RefPtr<AlembicTransformReader>> transforms;
    float lastTime = 0.0f;
};

void collect(const RefPtr<AlembicArchive>& archive, const IObject& object, const AttributeContainer& attributes,
             Scene& scene)
{
    if (IPolyMesh::matches(object.getHeader()))
    {
        const IPolyMeshSchema schema(object);
        RefPtr<AlembicGeometryReader> reader = AlembicGeometryReader::create(attributes);
        reader->chooseUvSets(schema, schema.getArbGeomParams());
        scene.meshes.emplace_back(new AlembicMeshAnimator(archive, reader, schema));
        scene.lastTime = std::max(scene.lastTime, scene.meshes.back()->timeSpan().y);
    }
    else if (IXform::matches(object.getHeader()))
    {
        RefPtr<AlembicTransformReader> reader(new AlembicTransformReader(1.0f));
        reader->addSchema(IXformSchema(object));
        scene.transforms.push_back(reader);
        scene.lastTime = std::max(scene.lastTime, reader->timeSpan().y);
    }
    for (size_t i = 0; i < object.getNumChildren(); ++i)
        collect(archive, object.getChild(i), attributes, scene);
}
} // namespace abcimportBench

int main(int argc, char** argv)
{
    using namespace abcimportBench;
    const std::string path =
        argc > 1 ? argv[1] : std::string(ZIZUZA_SOURCE_DIR) + "/../shared/data/alembic/usd/testUsdAbcIsConstant.abc";
    const double fps = argc > 2 ? std::atof(argv[2]) : 24.0;
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
    {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    auto buffer = std::make_unique<CountingBuffer>(std::move(bytes));
    CountingBuffer* counter = buffer.get();
    auto stream = std::make_unique<std::istream>(counter);
    RefPtr<AlembicArchive> archive(new AlembicArchive(IArchive::openStream(std::move(stream), path)));
    if (!archive->isOpen())
        return 1;
    const std::vector<AttributeInfo> infos =
        joinAttributeInfos({&meshAttributeInfos(), &geometryImportAttributeInfos()});
    const AttributeInfoSet set(infos.data(), uint32_t(infos.size()));
    const AttributeContainer attributes(set.layoutForVersion(currentEngineVersion));
    Scene scene;
    const size_t openBytes = counter->bytesRead;
    collect(archive, archive->topObject(), attributes, scene);
    const size_t walkBytes = counter->bytesRead - openBytes;

    const int frames = int(scene.lastTime * fps + 0.5) + 1;
    std::vector<double> milliseconds;
    std::vector<size_t> frameBytes;
    std::vector<Zizuza::Matrix<float>> matrices;
    for (int frame = 0; frame < frames; ++frame)
    {
        const float time = float(frame / fps);
        const size_t before = counter->bytesRead;
        const auto start = std::chrono::steady_clock::now();
        for (const auto& mesh : scene.meshes)
            mesh->update(time);
        for (const auto& transform : scene.transforms)
        {
            matrices.clear();
            transform->evaluateMatrices(time, matrices);
        }
        milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        frameBytes.push_back(counter->bytesRead - before);
    }
    double laterMs = 0;
    size_t laterBytes = 0;
    for (int frame = 1; frame < frames; ++frame)
    {
        laterMs += milliseconds[frame];
        laterBytes += frameBytes[frame];
    }
    const int later = std::max(frames - 1, 1);
    std::printf("| archive | meshes | transforms | frames | open+walk bytes | frame 0 ms | frame 0 bytes | later ms/frame | later bytes/frame |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    std::printf("| %s | %zu | %zu | %d | %zu | %.3f | %zu | %.3f | %.0f |\n", path.substr(path.rfind('/') + 1).c_str(),
                scene.meshes.size(), scene.transforms.size(), frames, openBytes + walkBytes, milliseconds[0],
                frameBytes[0], laterMs / later, double(laterBytes) / later);
    return 0;
}

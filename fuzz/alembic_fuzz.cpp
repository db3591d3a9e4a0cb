// The Ogawa archive reader over arbitrary bytes: everything an archive holds is walked (objects,
// properties, samples and the schemas on them, as the archive tests' walk reads it), and every
// mesh, subdivision surface and curves object is read into mesh attributes as the import does.
#include <memory>
#include <vector>

// The walk's folder of test archives is not used here.
#define ZIZUZA_ALEMBIC_DATA ""

#include "FuzzSupport.h"
#include "import/AbcImportTestSupport.h"
#include "import/AlembicGeometryReader.h"

namespace alembicFuzz
{
using namespace AbcReader;

// Enough samples to reach a property's later sample records, few enough to keep inputs quick.
constexpr size_t samplesRead = 16;

void readGeometry(const IObject& object)
{
    const MetaData& header = object.getMetaData();
    if (!namesSchema(header, kPolyMeshInfo) && !namesSchema(header, kSubDInfo) && !namesSchema(header, kCurvesInfo))
        return;
    abcImportTest::MeshAttributes attributes;
    RefPtr<AlembicGeometryReader> reader = AlembicGeometryReader::create(attributes.container);
    if (reader->readNames(object) == AlembicGeometryReader::readLibraryError)
        return;
    for (const float time : {0.0f, 1.0f, 1e9f})
        reader->readAt(object, time);
}

void readObjects(const IObject& object, abcTestSupport::Walk& walk)
{
    walk.guarded([&] { readGeometry(object); });
    for (size_t i = 0; i < object.getNumChildren(); ++i)
        walk.guarded([&] { readObjects(object.getChild(i), walk); });
}
} // namespace alembicFuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    using namespace AbcReader;
    auto copy = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + size);
    IArchive archive;
    try
    {
        archive = IArchive::openMemory(copy, "fuzz.abc");
    }
    catch (const Exception&)
    {
        return 0;
    }
    abcTestSupport::Walk walk;
    walk.describe = false;
    walk.maxSamples = alembicFuzz::samplesRead;
    walk.archive(archive);
    walk.guarded([&] { alembicFuzz::readObjects(archive.getTop(), walk); });
    return 0;
}

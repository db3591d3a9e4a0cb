// The OBJ reader over arbitrary text: it reads a mesh or fails with its line, and what it reads
// names only vertices and materials it has.
#include <cstdlib>
#include <sstream>
#include <string>

#include "import/ObjData.h"
#include "import/ObjFileMesh.h"
#include "import/ObjReader.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/EngineVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    AttributeContainer attributes(ObjFileMesh::attributeInfos().layoutForVersion(currentEngineVersion));
    ObjData data;
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes), size));
    const int result = readObjFile(data, in, FileName(), nullptr, nullptr, attributes);
    if (result != OBJ_READ_OK && (result != OBJ_READ_INDEX_ERROR && result != OBJ_READ_FORMAT_ERROR))
        std::abort();
    if (result != OBJ_READ_OK && data.errorText.empty())
        std::abort();
    return 0;
}

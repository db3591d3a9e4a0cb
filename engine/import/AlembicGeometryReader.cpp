#include "import/AlembicGeometryReader.h"

#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>
#include <vector>

#include "base/Log.h"
#include "import/GeometryImportPreferences.h"
#include "import/abcreader/AbcException.h"
#include "import/abcreader/IFaceSetSchema.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/NodeItem.h"
#include "nodes/NullObjects.h"

namespace alembicGeometryReaderDetail
{
using namespace AbcReader;

// A sample whose counts do not fit what they index: the read takes its failure path with this
// text as its error line instead of building arrays from the file's counts.
class SampleRejected : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

RefPtr<ConstRefArray<int>> intsOf(const AttributeContainer& attributes, AttributeId id)
{
    const AttributeValue* value = attributes.find(id);
    return value && value->info->isArray && value->info->type == AT_INT ? value->getIntArray()
                                                                         : ConstRefArray<int>::sharedEmpty();
}

size_t countOf(const AttributeContainer& attributes, AttributeId id)
{
    const AttributeValue* value = attributes.find(id);
    if (!value || !value->info->isArray || !value->storage.array)
        return 0;
    switch (value->info->type)
    {
    case AT_INT: return value->getIntArray()->size();
    case AT_FLOAT: return value->getFloatArray()->size();
    case AT_FLOAT2: return value->getFloat2Array()->size();
    case AT_FLOAT3: return value->getFloat3Array()->size();
    case AT_STRING: return value->getStringArray()->size();
    default: return 0;
    }
}

// The sum of the counts, negative ones included, as the checks take it.
int64_t signedSum(const ConstRefArray<int>& counts)
{
    int64_t sum = 0;
    for (int count : counts)
        sum += count;
    return sum;
}

// The sum of the positive counts; the per-element arrays built from them hold that many entries.
uint64_t positiveSum(const ConstRefArray<int>& counts)
{
    uint64_t sum = 0;
    for (int count : counts)
        if (count > 0)
            sum += uint64_t(count);
    return sum;
}

std::string scopeText(const MetaData& metaData)
{
    return metaData.get("geoScope");
}

ISampleSelector byIndex(int64_t index)
{
    return ISampleSelector(index);
}

// The nearest sample of the time among n samples of the sampling.
int64_t nearestIndex(const TimeSamplingPtr& sampling, size_t numSamples, float time)
{
    if (!sampling || numSamples == 0)
        return 0;
    return sampling->getNearIndex(double(time), index_t(numSamples)).first;
}
} // namespace alembicGeometryReaderDetail

using namespace alembicGeometryReaderDetail;

RefPtr<AlembicGeometryReader> AlembicGeometryReader::create(const AttributeContainer& attributes)
{
    return RefPtr<AlembicGeometryReader>(new AlembicGeometryReader(attributes));
}

AlembicGeometryReader::AlembicGeometryReader(const AttributeContainer& attributes)
    : container(attributes)
{
    sampleKeys.max_load_factor(1.0f);
    sampleKeys.reserve(16);
    for (uint32_t i = 0; i < container.count(); ++i)
        if (container.at(i).info->isArray)
            sampleKeys[int(container.at(i).info->id)];
}

SampleKeyEntry& AlembicGeometryReader::keyEntry(AttributeId id)
{
    return sampleKeys[int(id)];
}

AttributeValue& AlembicGeometryReader::valueFor(AttributeId id)
{
    return container.valueById(id);
}

const AttributeValue& AlembicGeometryReader::value(AttributeId id) const
{
    return const_cast<AttributeContainer&>(container).valueById(id);
}

bool AlembicGeometryReader::holdsArray(AttributeId id) const
{
    const AttributeValue* value = container.find(id);
    return value && value->info->isArray && value->storage.array != nullptr;
}

void AlembicGeometryReader::copyAttributeToNode(NodeItem* node, AttributeId id) const
{
    const std::lock_guard<std::recursive_mutex> guard(readerLock);
    NodeItem& target = node ? *node : static_cast<NodeItem&>(nullNode());
    target.setAttrValue(id, value(id), 0);
}

void AlembicGeometryReader::fetchAttribute(AttributeValue& target) const
{
    const std::lock_guard<std::recursive_mutex> guard(readerLock);
    target.assign(value(target.info->id));
}

void AlembicGeometryReader::resetMeshAttributes()
{
    const AttributeInfoSet& mesh = meshAttributeInfos();
    for (uint32_t i = 0; i < mesh.count(); ++i)
    {
        AttributeValue* value = container.find(mesh.data()[i].id);
        if (!value)
        {
            reportInvalidAttributeId(mesh.data()[i].id);
            continue;
        }
        value->reset();
        noteStored(*value);
    }
}

void AlembicGeometryReader::storeInts(AttributeId id, const std::vector<int>& values)
{
    AttributeValue& target = valueFor(id);
    target.setIntArray(RefPtr<ConstRefArray<int>>(new ConstRefArray<int>(values.data(), values.size())));
    noteStored(target);
}

// ---- choosing UV sets and reading names ----

void AlembicGeometryReader::chooseUvSets(const ICompoundProperty& schema, const ICompoundProperty& arbGeomParams)
{
    const std::lock_guard<std::recursive_mutex> guard(readerLock);
    uvSetsOnSchema = false;
    std::set<std::string> names;
    if (arbGeomParams.valid())
        for (size_t i = 0; i < arbGeomParams.getNumProperties(); ++i)
            if (isUV(arbGeomParams.getPropertyHeader(i)))
                names.insert(arbGeomParams.getPropertyHeader(i).getName());
    if (names.empty() && schema.valid())
    {
        for (size_t i = 0; i < schema.getNumProperties(); ++i)
        {
            const PropertyHeader& header = schema.getPropertyHeader(i);
            if (header.getName() != "uv" && isUV(header))
                names.insert(header.getName());
        }
        uvSetsOnSchema = !names.empty();
    }
    const char* preferred2 = uvSetsOnSchema ? "uv1" : "uv2";
    const char* preferred3 = uvSetsOnSchema ? "uv2" : "uv3";
    if (names.erase(preferred2))
        uvSet2 = preferred2;
    if (names.erase(preferred3))
        uvSet3 = preferred3;
    auto next = names.begin();
    if (uvSet2.empty() && next != names.end())
        uvSet2 = *next++;
    if (uvSet3.empty() && next != names.end())
        uvSet3 = *next;
}

int AlembicGeometryReader::readNames(const IObject& object)
{
    const std::lock_guard<std::recursive_mutex> guard(readerLock);
    try
    {
        ICompoundProperty arbGeomParams;
        bool haveMaterials = false;
        auto readMeshMaterials = [&](const IMeshSchemaBase& schema) {
            arbGeomParams = schema.getArbGeomParams();
            std::vector<std::string> faceSets;
            schema.getFaceSetNames(faceSets);
            if (!faceSets.empty())
            {
                AttributeValue& names = valueFor(A_MATERIAL_NAMES);
                names.setStringArray(copyStringArray(faceSets.data(), faceSets.size()));
                noteStored(names);
                haveMaterials = true;
                return;
            }
            const PropertyHeader* ids = schema.getPropertyHeader(".materialids");
            const PropertyHeader* texts = schema.getPropertyHeader(".materialnames");
            if (ids && texts && IUInt32ArrayProperty::matches(*ids) && IStringArrayProperty::matches(*texts))
            {
                const IUInt32ArrayProperty idProperty(schema, ".materialids");
                const IStringArrayProperty nameProperty(schema, ".materialnames");
                Dimensions idDims, nameDims;
                if (idProperty.getNumSamples() > 0 && nameProperty.getNumSamples() > 0)
                {
                    idProperty.getDimensions(idDims, byIndex(0));
                    nameProperty.getDimensions(nameDims, byIndex(0));
                    if (idDims.rank() == 1 && nameDims.rank() == 1)
                    {
                        setArrayAttribute(nameProperty, byIndex(0), A_MATERIAL_NAMES, ArrayKind::strings);
                        haveMaterials = true;
                    }
                }
            }
        };
        const ObjectHeader& header = object.getHeader();
        if (IPolyMesh::matches(header))
            readMeshMaterials(IPolyMeshSchema(object));
        else if (ISubD::matches(header))
            readMeshMaterials(ISubDSchema(object));
        else if (ICurves::matches(header))
            arbGeomParams = ICurvesSchema(object).getArbGeomParams();
        auto readNamesParam = [&](const char* parameter, AttributeId target) {
            if (!arbGeomParams.valid())
                return;
            const PropertyHeader* found = arbGeomParams.getPropertyHeader(parameter);
            if (!found || !IStringGeomParam::matches(*found))
                return;
            const IStringGeomParam param(arbGeomParams, parameter);
            if (!param.valid() || !param.isIndexed() || param.getScope() != kUniformScope
                || param.getValueProperty().getNumSamples() == 0)
                return;
            Dimensions dims;
            param.getValueProperty().getDimensions(dims, byIndex(0));
            if (dims.rank() == 1)
                setArrayAttribute(param.getValueProperty(), byIndex(0), target, ArrayKind::strings);
        };
        if (!haveMaterials)
            readNamesParam("vazivudodaro_materialids", A_MATERIAL_NAMES);
        readNamesParam("vazivudodaro_objectids", A_OBJECT_NAMES);
        return readOk;
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
        return readLibraryError;
    }
}

// ---- reading one sample ----

int AlembicGeometryReader::readAt(const IObject& object, float time)
{
    const std::lock_guard<std::recursive_mutex> guard(readerLock);
    if (object.valid())
    {
        const ObjectHeader& header = object.getHeader();
        if (ICurves::matches(header))
            return readCurves(object, time);
        if (IPolyMesh::matches(header))
            return readPolyMeshSample(object, time);
        if (ISubD::matches(header))
            return readSubDSample(object, time);
    }
    reportError("Not a mesh or curves object.");
    return readNotGeometry;
}

int AlembicGeometryReader::meshFailure(const IObject& object)
{
    Log::error("Parsing of mesh failed: %s", object.getFullName().c_str());
    resetMeshAttributes();
    return readFailed;
}

int AlembicGeometryReader::curvesFailure(const IObject& object)
{
    Log::error("Parsing of curves failed: %s", object.getFullName().c_str());
    resetMeshAttributes();
    return readFailed;
}

int AlembicGeometryReader::readPolyMeshSample(const IObject& object, float time)
{
    try
    {
        return readMeshSample(object, IPolyMeshSchema(object), time);
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
        return meshFailure(object);
    }
}

int AlembicGeometryReader::readSubDSample(const IObject& object, float time)
{
    try
    {
        return readMeshSample(object, ISubDSchema(object), time);
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
        return meshFailure(object);
    }
}

bool AlembicGeometryReader::beginSample(MeshTopologyVariance variance, const IP3fArrayProperty& positions,
                                        size_t numSamples, const TimeSamplingPtr& sampling, float time,
                                        AttributeId positionsId, int64_t& sampleIndex)
{
    sampleIndex = variance == kConstantTopology ? 0 : nearestIndex(sampling, numSamples, time);
    if (lastSampleIndex == noSample)
        resetMeshAttributes();
    AttributeValue& constantTopology = valueFor(A_CONSTANT_TOPOLOGY);
    constantTopology.setBool(variance != kHeterogeneousTopology);
    noteStored(constantTopology);
    // Positions follow the time between samples on every call.
    const bool interpolated = variance != kHeterogeneousTopology && !positions.isConstant();
    if (interpolated)
        interpolatePositions(positionsId, numSamples, sampling, positions, time);
    if (lastSampleIndex != noSample && sampleIndex == lastSampleIndex)
        return false;
    if (!interpolated)
        setArrayAttribute(positions, byIndex(sampleIndex), positionsId, ArrayKind::float3);
    return true;
}

template <class Schema>
int AlembicGeometryReader::readMeshSample(const IObject& object, const Schema& schema, float time)
{
    constexpr bool isSubD = std::is_same_v<Schema, ISubDSchema>;
    const MeshTopologyVariance variance = schema.getTopologyVariance();
    const IP3fArrayProperty& positions = schema.getPositionsProperty();
    const size_t numSamples = isSubD ? schema.getNumSamples() : positions.getNumSamples();
    const TimeSamplingPtr& sampling = isSubD ? schema.getTimeSampling() : positions.getTimeSampling();
    int64_t sampleIndex = 0;
    if (!beginSample(variance, positions, numSamples, sampling, time, A_VERTICES, sampleIndex))
        return readOk;
    const ISampleSelector selector = byIndex(sampleIndex);

    setArrayAttribute(schema.getFaceCountsProperty(), selector, A_VERTICES_PER_POLY, ArrayKind::ints);
    setArrayAttribute(schema.getFaceIndicesProperty(), selector, A_POLY_VERTEX_INDICES, ArrayKind::ints);
    if (schema.getVelocitiesProperty().valid())
        setArrayAttribute(schema.getVelocitiesProperty(), selector, A_POLY_VERTEX_SPEED, ArrayKind::float3);

    if constexpr (isSubD)
        readSubDProperties(schema, selector);
    else
        readNormals(schema, selector);

    readUvParam(schema.getUVsParam(), A_POLY_UVW_INDICES, A_UVWS, selector);
    const ICompoundProperty uvCompound = uvSetsOnSchema ? ICompoundProperty(schema) : schema.getArbGeomParams();
    const ISampleSelector timeSelector{double(time)};
    if (!uvSet2.empty() && uvCompound.valid())
        readUvParam(IV2fGeomParam(uvCompound, uvSet2), A_POLY_UVW_INDICES_2, A_UVWS_2, timeSelector);
    if (!uvSet3.empty() && uvCompound.valid())
        readUvParam(IV2fGeomParam(uvCompound, uvSet3), A_POLY_UVW_INDICES_3, A_UVWS_3, timeSelector);

    if (keyEntry(A_POLY_MATERIAL_INDICES).animated || !holdsArray(A_POLY_MATERIAL_INDICES))
        readFaceSetMaterials(schema, selector);
    readIdParam(A_OBJECT_NAMES, A_POLY_OBJECT_INDICES, "vazivudodaro_objectids", schema.getArbGeomParams(), selector);

    lastSampleIndex = sampleIndex;
    if (!checkMeshAttributes(container))
        return meshFailure(object);
    return readOk;
}

void AlembicGeometryReader::readNormals(const IPolyMeshSchema& schema, const ISampleSelector& selector)
{
    const IN3fGeomParam& normals = schema.getNormalsParam();
    if (!value(A_GEOIMP_LOAD_VERTEX_NORMALS).getBool() || !normals.valid())
        return;
    setArrayAttribute(normals.getValueProperty(), selector, A_NORMALS, ArrayKind::float3);
    expandIndices(normals.isIndexed() ? normals.getIndexProperty() : IUInt32ArrayProperty(), selector,
                  A_POLY_NORMAL_INDICES, GetGeometryScope(normals.getValueProperty().getMetaData()));
}

void AlembicGeometryReader::readSubDProperties(const ISubDSchema& schema, const ISampleSelector& selector)
{
    setArrayAttribute(schema.getCornerIndicesProperty(), selector, A_SUBD_CORNER_INDICES, ArrayKind::ints);
    setArrayAttribute(schema.getCornerSharpnessesProperty(), selector, A_SUBD_CORNER_SHARPNESS, ArrayKind::floats);
    setArrayAttribute(schema.getCreaseIndicesProperty(), selector, A_SUBD_CREASE_INDICES, ArrayKind::ints);
    setArrayAttribute(schema.getCreaseLengthsProperty(), selector, A_SUBD_CREASE_LENGTH, ArrayKind::ints);
    setArrayAttribute(schema.getCreaseSharpnessesProperty(), selector, A_SUBD_CREASE_SHARPNESS, ArrayKind::floats);
    // The file counts boundary rules from 0, the import settings from 1.
    for (const auto& [property, id] : {std::pair{&schema.getFaceVaryingInterpolateBoundaryProperty(), A_SUBD_FVR_BOUND_INTERP},
                                       std::pair{&schema.getInterpolateBoundaryProperty(), A_SUBD_BOUND_INTERP}})
        if (property->valid() && property->getNumSamples() > 0)
        {
            const int32_t stored = property->getValue(selector);
            AttributeValue& target = valueFor(id);
            target.setInt(stored == std::numeric_limits<int32_t>::max() ? stored : stored + 1);
            noteStored(target);
        }
    setScalarAttribute(schema.getFaceVaryingPropagateCornersProperty(), selector, A_SUBD_FVR_PROPAGATE_CORNERS);
    const IStringProperty& scheme = schema.getSubdivisionSchemeProperty();
    if (scheme.valid() && scheme.getNumSamples() > 0)
    {
        static const std::pair<const char*, int32_t> schemes[] = {{"catmull-clark", 1}, {"loop", 2}, {"subdiv", 3}};
        const std::string text = scheme.getValue(selector);
        for (const auto& [name, number] : schemes)
            if (text == name)
            {
                AttributeValue& target = valueFor(A_SUBD_SCHEME);
                target.setInt(number);
                noteStored(target);
            }
    }
    const ICompoundProperty user = schema.getUserProperties();
    const PropertyHeader* level = user.valid() ? user.getPropertyHeader("vazivudodaro_subdiv_level") : nullptr;
    if (level && IInt32Property::matches(*level))
    {
        const IInt32Property property(user, "vazivudodaro_subdiv_level");
        if (property.getNumSamples() > 0)
        {
            // The compile refines this many times: bounded by the levels the settings offer.
            AttributeValue& target = valueFor(A_SUBD_LEVEL);
            target.setInt(std::clamp(property.getValue(selector), int32_t(0), maxSubdivisionLevel));
            noteStored(target);
        }
    }
}

void AlembicGeometryReader::readFaceSetMaterials(const IMeshSchemaBase& schema, const ISampleSelector& selector)
{
    std::vector<std::string> names;
    schema.getFaceSetNames(names);
    if (!names.empty())
    {
        const size_t faces = intsOf(container, A_VERTICES_PER_POLY)->size();
        const int unassigned = int(std::min(names.size(), size_t(std::numeric_limits<int>::max())));
        std::vector<int> indices(faces, unassigned);
        bool animated = false;
        for (size_t set = 0; set < names.size(); ++set)
        {
            const IFaceSet faceSet = schema.getFaceSet(names[set]);
            animated = animated || !faceSet.getSchema().isConstant();
            const auto members = faceSet.getSchema().getFaces(selector);
            // A face the mesh does not have names nothing.
            for (size_t i = 0; i < members->size(); ++i)
                if (members->get()[i] >= 0 && size_t(members->get()[i]) < faces)
                    indices[size_t(members->get()[i])] = int(set);
        }
        if (std::find(indices.begin(), indices.end(), unassigned) != indices.end())
            names.emplace_back();
        AttributeValue& materialNames = valueFor(A_MATERIAL_NAMES);
        materialNames.setStringArray(copyStringArray(names.data(), names.size()));
        noteStored(materialNames);
        storeInts(A_POLY_MATERIAL_INDICES, indices);
        keyEntry(A_POLY_MATERIAL_INDICES).animated = animated;
        return;
    }
    const PropertyHeader* ids = schema.getPropertyHeader(".materialids");
    const PropertyHeader* texts = schema.getPropertyHeader(".materialnames");
    if (!ids || !texts || !IUInt32ArrayProperty::matches(*ids) || !IStringArrayProperty::matches(*texts))
        return;
    const IUInt32ArrayProperty idProperty(schema, ".materialids");
    const IStringArrayProperty nameProperty(schema, ".materialnames");
    if (idProperty.getNumSamples() == 0 || nameProperty.getNumSamples() == 0)
        return;
    Dimensions idDims, nameDims;
    idProperty.getDimensions(idDims, byIndex(0));
    nameProperty.getDimensions(nameDims, byIndex(0));
    if (idDims.rank() != 1 || nameDims.rank() != 1)
        return;
    setArrayAttribute(idProperty, selector, A_POLY_MATERIAL_INDICES, ArrayKind::ints);
    setArrayAttribute(nameProperty, selector, A_MATERIAL_NAMES, ArrayKind::strings);
}

// ---- curves ----

int AlembicGeometryReader::readCurves(const IObject& object, float time)
{
    try
    {
        const ICurvesSchema schema(object);
        const MeshTopologyVariance variance = schema.getTopologyVariance();
        const IP3fArrayProperty& positions = schema.getPositionsProperty();
        const size_t numSamples = positions.getNumSamples();
        const TimeSamplingPtr& sampling = positions.getTimeSampling();
        int64_t sampleIndex = 0;
        if (!beginSample(variance, positions, numSamples, sampling, time, A_HAIR_VERTICES, sampleIndex))
            return readOk;
        const ISampleSelector selector = byIndex(sampleIndex);

        const CurvesSample curves = schema.getValue(byIndex(0));
        if (curves.getWrap() == kPeriodic)
            reportWarning("Zizuza only handles non periodic hair segments, found periodic segments.");
        if (curves.getType() != kLinear)
            reportWarning("Zizuza only handles linear hair segments, found cubic segments.");

        setArrayAttribute(schema.getNumVerticesProperty(), selector, A_VERTICES_PER_HAIR, ArrayKind::ints);
        // Per-vertex arrays are built from these counts: a hair without vertices has no place.
        for (int count : *intsOf(container, A_VERTICES_PER_HAIR))
            if (count <= 0)
            {
                lastSampleIndex = sampleIndex;
                throw SampleRejected("Hair vertex count " + std::to_string(count) + " is not positive.");
            }
        if (schema.getVelocitiesProperty().valid())
            setArrayAttribute(schema.getVelocitiesProperty(), selector, A_HAIR_VERTEX_SPEED, ArrayKind::float3);

        if (schema.getWidthsParam().valid())
            setCurvesVertexWidth(schema.getWidthsParam(), selector, A_HAIR_THICKNESS);
        else
        {
            const float scale = geometryImportScaleFactor(value(A_GEOIMP_SCALE_UNIT).getInt());
            const float thickness = value(A_GEOIMP_DEFAULT_HAIR_THICKNESS).getFloat() / scale;
            AttributeValue& target = valueFor(A_HAIR_THICKNESS);
            target.setFloatArray(RefPtr<ConstRefArray<float>>(new ConstRefArray<float>(&thickness, 1)));
            noteStored(target);
        }
        if (schema.getUVsParam().valid())
            setCurvesPerStrandUv(schema.getUVsParam(), selector, A_HAIR_UVS);
        const ICompoundProperty arbGeomParams = schema.getArbGeomParams();
        readIdParam(A_MATERIAL_NAMES, A_HAIR_MATERIAL_INDICES, "vazivudodaro_materialids", arbGeomParams, selector);
        readIdParam(A_OBJECT_NAMES, A_HAIR_OBJECT_INDICES, "vazivudodaro_objectids", arbGeomParams, selector);

        lastSampleIndex = sampleIndex;
        if (!checkHairAttributes(container))
            return curvesFailure(object);
        return readOk;
    }
    catch (const std::exception& failure)
    {
        Log::error("%s", failure.what());
        return curvesFailure(object);
    }
}

void AlembicGeometryReader::setCurvesVertexWidth(const IFloatGeomParam& widths, const ISampleSelector& selector,
                                                 AttributeId id)
{
    SampleKeyEntry& entry = keyEntry(id);
    if (!entry.animated && holdsArray(id))
        return;
    AttributeValue& target = valueFor(id);
    auto store = [&](const std::vector<float>& values) {
        target.setFloatArray(RefPtr<ConstRefArray<float>>(new ConstRefArray<float>(values.data(), values.size())));
        noteStored(target);
    };
    switch (GetGeometryScope(widths.getValueProperty().getMetaData()))
    {
    case kConstantScope:
    {
        const auto values = widths.getValueProperty().getValue(selector);
        if (values->size() == 0)
            throw SampleRejected("Constant hair width without a value.");
        if (!widths.isConstant())
            entry.animated = true;
        store({values->get()[0]});
        return;
    }
    case kUniformScope:
    {
        const auto values = widths.getValueProperty().getValue(selector);
        const auto counts = intsOf(container, A_VERTICES_PER_HAIR);
        if (keyEntry(A_VERTICES_PER_HAIR).animated || !widths.isConstant())
            entry.animated = true;
        std::vector<uint32_t> chosen(counts->size());
        if (widths.isIndexed())
        {
            const auto indices = widths.getIndexProperty().getValue(selector);
            if (indices->size() != counts->size())
                return;
            std::copy(indices->get(), indices->get() + indices->size(), chosen.begin());
        }
        else
            for (size_t i = 0; i < chosen.size(); ++i)
                chosen[i] = uint32_t(std::min(i, size_t(UINT32_MAX)));
        // Checked before the per-vertex array is built: every width a hair names must exist and
        // the hairs cannot have more vertices than the positions hold.
        for (uint32_t index : chosen)
            if (index >= values->size())
                throw SampleRejected("Hair width list is shorter than the hairs need.");
        if (positiveSum(*counts) > countOf(container, A_HAIR_VERTICES))
            throw SampleRejected("Hair vertex and hair count list mismatch.");
        std::vector<float> perVertex;
        perVertex.reserve(size_t(positiveSum(*counts)));
        for (size_t i = 0; i < counts->size(); ++i)
            perVertex.insert(perVertex.end(), size_t(std::max((*counts)[i], 0)), values->get()[chosen[i]]);
        store(perVertex);
        return;
    }
    case kFacevaryingScope:
        reportError("TODO: implementation missing (%s)",
                    "void AlembicGeometryReader::setCurvesVertexWidth(const IFloatGeomParam&, const "
                    "ISampleSelector&, AttributeId)");
        [[fallthrough]];
    case kVaryingScope:
    case kVertexScope:
    case kUnknownScope:
    {
        if (!widths.isConstant())
            entry.animated = true;
        const auto expanded = widths.getExpandedValue(selector);
        if (expanded->size() > 0)
            store(std::vector<float>(expanded->get(), expanded->get() + expanded->size()));
        return;
    }
    }
}

void AlembicGeometryReader::setCurvesPerStrandUv(const IV2fGeomParam& uvs, const ISampleSelector& selector,
                                                 AttributeId id)
{
    SampleKeyEntry& entry = keyEntry(id);
    if (!entry.animated && holdsArray(id))
        return;
    AttributeValue& target = valueFor(id);
    const size_t hairs = intsOf(container, A_VERTICES_PER_HAIR)->size();
    auto store = [&](const V2f* values, size_t count) {
        std::vector<Zizuza::Vec2<float>> converted(count);
        for (size_t i = 0; i < count; ++i)
            converted[i] = {values[i].x, values[i].y};
        target.setFloat2Array(RefPtr<ConstRefArray<Zizuza::Vec2<float>>>(
            new ConstRefArray<Zizuza::Vec2<float>>(converted.data(), converted.size())));
        noteStored(target);
    };
    switch (GetGeometryScope(uvs.getValueProperty().getMetaData()))
    {
    case kUniformScope:
    {
        if (!uvs.isConstant())
            entry.animated = true;
        const auto expanded = uvs.getExpandedValue(selector);
        if (expanded->size() == 0)
            return;
        if (expanded->size() < hairs)
            throw SampleRejected("Fewer hair UVs than hairs.");
        store(expanded->get(), expanded->size());
        return;
    }
    case kFacevaryingScope:
        reportError("TODO: implementation missing (%s)",
                    "void AlembicGeometryReader::setCurvesPerStrandUv(const IV2fGeomParam&, const "
                    "ISampleSelector&, AttributeId)");
        [[fallthrough]];
    case kVaryingScope:
    case kVertexScope:
    case kUnknownScope:
    {
        const auto values = uvs.getValueProperty().getValue(selector);
        const auto counts = intsOf(container, A_VERTICES_PER_HAIR);
        if (keyEntry(A_VERTICES_PER_HAIR).animated || !uvs.isConstant())
            entry.animated = true;
        std::vector<uint32_t> indexOf;
        if (uvs.isIndexed())
        {
            const auto indices = uvs.getIndexProperty().getValue(selector);
            if (int64_t(indices->size()) != signedSum(*counts))
                return;
            indexOf.assign(indices->get(), indices->get() + indices->size());
        }
        std::vector<V2f> perStrand;
        perStrand.reserve(counts->size());
        uint64_t offset = 0;
        for (int count : *counts)
        {
            const uint64_t index = uvs.isIndexed() ? (offset < indexOf.size() ? indexOf[offset] : UINT64_MAX) : offset;
            if (index >= values->size())
                throw SampleRejected("Hair UV list is shorter than the hairs need.");
            perStrand.push_back(values->get()[index]);
            offset += uint64_t(std::max(count, 0));
        }
        store(perStrand.data(), perStrand.size());
        return;
    }
    case kConstantScope:
        return;
    }
}

// ---- shared steps ----

void AlembicGeometryReader::interpolatePositions(AttributeId id, size_t numSamples, const TimeSamplingPtr& sampling,
                                                 const IP3fArrayProperty& positions, float time)
{
    if (!sampling || numSamples == 0)
        return;
    const auto floor = sampling->getFloorIndex(double(time), index_t(numSamples));
    const auto ceil = sampling->getCeilIndex(double(time), index_t(numSamples));
    if (floor.first == ceil.first)
    {
        setArrayAttribute(positions, byIndex(floor.first), id, ArrayKind::float3);
        return;
    }
    const auto a = positions.getValue(byIndex(floor.first));
    const auto b = positions.getValue(byIndex(ceil.first));
    const size_t count = std::min(a->size(), b->size());
    const float w = float((double(time) - floor.second) / (ceil.second - floor.second));
    std::unique_ptr<Zizuza::Vec3<float>[]> blended(new Zizuza::Vec3<float>[std::max<size_t>(count, 1)]);
    for (size_t i = 0; i < count; ++i)
        blended[i] = {(*a)[i].x * (1 - w) + (*b)[i].x * w, (*a)[i].y * (1 - w) + (*b)[i].y * w,
                      (*a)[i].z * (1 - w) + (*b)[i].z * w};
    AttributeValue& target = valueFor(id);
    target.setFloat3Array(RefPtr<ConstRefArray<Zizuza::Vec3<float>>>(
        new ConstRefArray<Zizuza::Vec3<float>>(std::move(blended), count, std::max<size_t>(count, 1))));
    noteStored(target);
    keyEntry(id).key = ArraySampleKey();
}

int AlembicGeometryReader::readUvParam(const IV2fGeomParam& uvs, AttributeId indicesId, AttributeId valuesId,
                                       const ISampleSelector& selector)
{
    if (!uvs.valid())
        return readOk;
    setArrayAttribute(uvs.getValueProperty(), selector, valuesId, ArrayKind::uv);
    expandIndices(uvs.isIndexed() ? uvs.getIndexProperty() : IUInt32ArrayProperty(), selector, indicesId,
                  GetGeometryScope(uvs.getValueProperty().getMetaData()));
    return readOk;
}

void AlembicGeometryReader::expandIndices(const IUInt32ArrayProperty& indices, const ISampleSelector& selector,
                                          AttributeId target, GeometryScope scope)
{
    SampleKeyEntry& entry = keyEntry(target);
    if (!entry.animated && holdsArray(target))
        return;
    const auto corners = intsOf(container, A_POLY_VERTEX_INDICES);
    const auto faces = intsOf(container, A_VERTICES_PER_POLY);
    switch (scope)
    {
    case kConstantScope:
        if (keyEntry(A_POLY_VERTEX_INDICES).animated)
            entry.animated = true;
        if (countOf(container, target) != corners->size())
            storeInts(target, std::vector<int>(corners->size(), 0));
        return;
    case kUniformScope:
    {
        if (keyEntry(A_VERTICES_PER_POLY).animated || (indices.valid() && !indices.isConstant()))
            entry.animated = true;
        // One index per corner: the faces must not claim more corners than there are.
        if (positiveSum(*faces) > corners->size())
            return;
        std::vector<int> perFace(faces->size());
        if (indices.valid())
        {
            const auto stored = indices.getValue(selector);
            if (stored->size() != faces->size())
                return;
            for (size_t f = 0; f < perFace.size(); ++f)
                perFace[f] = int(stored->get()[f]);
        }
        else
            for (size_t f = 0; f < perFace.size(); ++f)
                perFace[f] = int(std::min(f, size_t(std::numeric_limits<int>::max())));
        std::vector<int> expanded;
        expanded.reserve(size_t(positiveSum(*faces)));
        for (size_t f = 0; f < faces->size(); ++f)
            expanded.insert(expanded.end(), size_t(std::max((*faces)[f], 0)), perFace[f]);
        storeInts(target, expanded);
        return;
    }
    case kVaryingScope:
    case kVertexScope:
    {
        if (!indices.valid())
        {
            AttributeValue& value = valueFor(target);
            value.setIntArray(corners);
            noteStored(value);
            entry = keyEntry(A_POLY_VERTEX_INDICES);
            return;
        }
        if (keyEntry(A_POLY_VERTEX_INDICES).animated || !indices.isConstant())
            entry.animated = true;
        const auto stored = indices.getValue(selector);
        std::vector<int> expanded(corners->size());
        for (size_t j = 0; j < expanded.size(); ++j)
        {
            const uint32_t corner = uint32_t((*corners)[j]);
            expanded[j] = corner < stored->size() ? int(stored->get()[corner]) : 0;
        }
        storeInts(target, expanded);
        return;
    }
    case kFacevaryingScope:
    case kUnknownScope:
        if (indices.valid())
            setArrayAttribute(indices, selector, target, ArrayKind::ints);
        return;
    }
}

void AlembicGeometryReader::readIdParam(AttributeId namesId, AttributeId indicesId, const std::string& name,
                                        const ICompoundProperty& arbGeomParams, const ISampleSelector& selector)
{
    if (!keyEntry(indicesId).animated && holdsArray(indicesId))
        return;
    if (!arbGeomParams.valid())
        return;
    const PropertyHeader* header = arbGeomParams.getPropertyHeader(name);
    if (!header || !IStringGeomParam::matches(*header))
        return;
    const IStringGeomParam param(arbGeomParams, name);
    if (!param.valid() || !param.isIndexed() || param.getScope() != kUniformScope)
        return;
    Dimensions dims;
    param.getValueProperty().getDimensions(dims, selector);
    if (dims.rank() != 1)
        return;
    setArrayAttribute(param.getIndexProperty(), selector, indicesId, ArrayKind::ints);
    setArrayAttribute(param.getValueProperty(), selector, namesId, ArrayKind::strings);
}

void AlembicGeometryReader::setArrayAttribute(const IArrayProperty& property, const ISampleSelector& selector,
                                              AttributeId id, ArrayKind kind)
{
    if (!property.valid())
        return;
    SampleKeyEntry& entry = keyEntry(id);
    if (!property.isConstant())
        entry.animated = true;
    AttributeValue* target = container.find(id);
    if (!target)
        reportInvalidAttributeId(id);
    const bool stored = holdsArray(id);
    if (property.isConstant() && stored)
        return;
    ArraySampleKey key;
    property.getKey(key, selector);
    if (stored && key == entry.key)
        return;
    if (target)
    {
        ArraySamplePtr sample;
        property.get(sample, selector);
        switch (kind)
        {
        case ArrayKind::float3: target->setFloat3Array(constRefArrayFromSample<Zizuza::Vec3<float>>(*sample)); break;
        case ArrayKind::uv: target->setFloat3Array(uvSampleToVec3Array(*sample)); break;
        case ArrayKind::ints: target->setIntArray(constRefArrayFromSample<int>(*sample)); break;
        case ArrayKind::floats: target->setFloatArray(constRefArrayFromSample<float>(*sample)); break;
        case ArrayKind::strings: target->setStringArray(stringSampleToArray(*sample)); break;
        }
        noteStored(*target);
    }
    else
        reportInvalidAttributeId(id);
    entry.key = key;
}

void AlembicGeometryReader::setScalarAttribute(const IInt32Property& property, const ISampleSelector& selector,
                                               AttributeId id)
{
    if (!property.valid() || property.getNumSamples() == 0)
        return;
    AttributeValue* target = container.find(id);
    if (!target)
    {
        reportInvalidAttributeId(id);
        return;
    }
    target->setInt(property.getValue(selector));
    noteStored(*target);
}

// ---- checks ----

bool checkIndexedVertexAttribute(const AttributeContainer& attributes, size_t faceVertexCount, AttributeId valuesId,
                                 AttributeId indicesId)
{
    const size_t values = countOf(attributes, valuesId);
    const auto indices = intsOf(attributes, indicesId);
    if (indices->empty())
    {
        if (values == 0 || values == faceVertexCount)
            return true;
        Log::error("Normal list size mismatch");
        return false;
    }
    if (indices->size() != faceVertexCount)
    {
        Log::error("Normal index size mismatch.");
        return false;
    }
    for (int index : *indices)
        if (uint32_t(index) >= values)
        {
            Log::error("Normal index out of range.");
            return false;
        }
    return true;
}

bool checkHairAttributes(const AttributeContainer& attributes)
{
    const auto counts = intsOf(attributes, A_VERTICES_PER_HAIR);
    const size_t hairs = counts->size();
    const size_t materials = countOf(attributes, A_HAIR_MATERIAL_INDICES);
    const size_t objects = countOf(attributes, A_HAIR_OBJECT_INDICES);
    const size_t widths = countOf(attributes, A_HAIR_THICKNESS);
    const size_t vertices = countOf(attributes, A_HAIR_VERTICES);
    const char* failure = nullptr;
    if (materials != 0 && materials < hairs)
        failure = "Material index size mismatch.";
    else if (objects != 0 && objects < hairs)
        failure = "Object index size mismatch.";
    else if (widths != 1 && widths != vertices)
        failure = "Hair vertex and hair width mismatch.";
    else if (int64_t(vertices) < signedSum(*counts))
        failure = "Hair vertex and hair count list mismatch.";
    if (failure)
        Log::error("%s", failure);
    return failure == nullptr;
}

bool checkMeshAttributes(const AttributeContainer& attributes)
{
    const auto faces = intsOf(attributes, A_VERTICES_PER_POLY);
    const auto corners = intsOf(attributes, A_POLY_VERTEX_INDICES);
    const size_t points = countOf(attributes, A_VERTICES);
    const size_t materials = countOf(attributes, A_POLY_MATERIAL_INDICES);
    const size_t objects = countOf(attributes, A_POLY_OBJECT_INDICES);
    const char* failure = nullptr;
    if (int64_t(corners->size()) < signedSum(*faces))
        failure = "Face index and face count list mismatch.";
    else if (std::any_of(corners->begin(), corners->end(), [&](int index) { return uint32_t(index) >= points; }))
        failure = "Vertex index out of bounds.";
    else if (materials != 0 && materials < faces->size())
        failure = "Material index size mismatch.";
    else if (objects != 0 && objects < faces->size())
        failure = "Object index size mismatch.";
    if (failure)
    {
        Log::error("%s", failure);
        return false;
    }
    for (const auto& [values, indices] : {std::pair{A_NORMALS, A_POLY_NORMAL_INDICES}, std::pair{A_UVWS, A_POLY_UVW_INDICES},
                                          std::pair{A_UVWS_2, A_POLY_UVW_INDICES_2}, std::pair{A_UVWS_3, A_POLY_UVW_INDICES_3}})
        if (!checkIndexedVertexAttribute(attributes, corners->size(), values, indices))
            return false;
    const size_t speeds = countOf(attributes, A_POLY_VERTEX_SPEED);
    if (speeds != 0 && speeds != points)
    {
        Log::error("Vertex speed and vertex list mismatch.");
        return false;
    }
    return true;
}

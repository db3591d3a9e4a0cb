#pragma once
// The mesh arrays of one archive object (polygon mesh, subdivision surface or curves as hair),
// read sample by sample into a working copy of the mesh node's attributes. It remembers the
// sample index it read last and, per array attribute, the key of the sample it stored last, so
// that unchanged samples are neither read nor stored again.
//
// Instances of one geometry share a reader: every read and every look at the attributes holds
// the reader's own lock.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "import/AlembicSampleConversion.h"
#include "import/abcreader/ICompoundProperty.h"
#include "import/abcreader/ICurvesSchema.h"
#include "import/abcreader/IMeshSchemaBase.h"
#include "import/abcreader/IObject.h"
#include "import/abcreader/IPolyMeshSchema.h"
#include "import/abcreader/ISubDSchema.h"
#include "import/abcreader/TimeSampling.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/RefCounter.h"

class NodeItem;

class AlembicGeometryReader : public RefCounter
{
public:
    // Read results.
    static constexpr int readOk = 0;
    static constexpr int readLibraryError = 2;
    static constexpr int readNotGeometry = 4;
    static constexpr int readFailed = 5;
    // The subdivision levels the import settings offer.
    static constexpr int32_t maxSubdivisionLevel = 10;

    static RefPtr<AlembicGeometryReader> create(const AttributeContainer& attributes);
    explicit AlembicGeometryReader(const AttributeContainer& attributes);

    // Picks the second and third UV set among the arbitrary geometry parameters, else among the
    // schema's own UV properties other than "uv".
    void chooseUvSets(const AbcReader::ICompoundProperty& schema, const AbcReader::ICompoundProperty& arbGeomParams);
    // Material and object names of sample 0; readLibraryError after an archive error.
    int readNames(const AbcReader::IObject& object);
    // Reads the sample for the time: readOk, readNotGeometry or readFailed.
    int readAt(const AbcReader::IObject& object, float time);

    // Held by every read; holders that look at the attributes take it too.
    std::recursive_mutex& lock() const { return readerLock; }
    const AttributeContainer& attributes() const { return container; }
    // The container's value of id, or the null value after the lookup's error line.
    const AttributeValue& value(AttributeId id) const;
    bool changed() const { return changedFlag; }
    void clearChanged() { changedFlag = false; }
    const std::string& secondUvSet() const { return uvSet2; }
    const std::string& thirdUvSet() const { return uvSet3; }
    bool uvSetsFromSchema() const { return uvSetsOnSchema; }
    // Copies the value of id into the node (mode 0); a null node stands for the null node.
    void copyAttributeToNode(NodeItem* node, AttributeId id) const;
    void fetchAttribute(AttributeValue& target) const;

private:
    static constexpr int64_t noSample = INT64_MAX;

    // The element kinds samples are stored as.
    enum class ArrayKind
    {
        float3,
        uv,
        ints,
        floats,
        strings,
    };

    SampleKeyEntry& keyEntry(AttributeId id);
    // The container's value, or the null value after the lookup's error line.
    AttributeValue& valueFor(AttributeId id);
    bool holdsArray(AttributeId id) const;
    void noteStored(const AttributeValue& value) { changedFlag = changedFlag || value.dirty; }

    // The steps every read starts with: the sample index, the reset before the first read, the
    // topology flag and the positions. False when only the positions had to move.
    bool beginSample(AbcReader::MeshTopologyVariance variance, const AbcReader::IP3fArrayProperty& positions,
                     size_t numSamples, const AbcReader::TimeSamplingPtr& sampling, float time,
                     AttributeId positionsId, int64_t& sampleIndex);
    int readCurves(const AbcReader::IObject& object, float time);
    int readPolyMeshSample(const AbcReader::IObject& object, float time);
    int readSubDSample(const AbcReader::IObject& object, float time);
    template <class Schema>
    int readMeshSample(const AbcReader::IObject& object, const Schema& schema, float time);
    int meshFailure(const AbcReader::IObject& object);
    int curvesFailure(const AbcReader::IObject& object);

    void setArrayAttribute(const AbcReader::IArrayProperty& property, const AbcReader::ISampleSelector& selector,
                           AttributeId id, ArrayKind kind);
    void setScalarAttribute(const AbcReader::IInt32Property& property, const AbcReader::ISampleSelector& selector,
                            AttributeId id);
    void interpolatePositions(AttributeId id, size_t numSamples, const AbcReader::TimeSamplingPtr& sampling,
                              const AbcReader::IP3fArrayProperty& positions, float time);
    int readUvParam(const AbcReader::IV2fGeomParam& uvs, AttributeId indicesId, AttributeId valuesId,
                    const AbcReader::ISampleSelector& selector);
    void expandIndices(const AbcReader::IUInt32ArrayProperty& indices, const AbcReader::ISampleSelector& selector,
                       AttributeId target, AbcReader::GeometryScope scope);
    void readIdParam(AttributeId namesId, AttributeId indicesId, const std::string& name,
                     const AbcReader::ICompoundProperty& arbGeomParams, const AbcReader::ISampleSelector& selector);
    void readFaceSetMaterials(const AbcReader::IMeshSchemaBase& schema, const AbcReader::ISampleSelector& selector);
    void readSubDProperties(const AbcReader::ISubDSchema& schema, const AbcReader::ISampleSelector& selector);
    void readNormals(const AbcReader::IPolyMeshSchema& schema, const AbcReader::ISampleSelector& selector);
    void setCurvesVertexWidth(const AbcReader::IFloatGeomParam& widths, const AbcReader::ISampleSelector& selector,
                              AttributeId id);
    void setCurvesPerStrandUv(const AbcReader::IV2fGeomParam& uvs, const AbcReader::ISampleSelector& selector,
                              AttributeId id);
    void resetMeshAttributes();
    void storeInts(AttributeId id, const std::vector<int>& values);

    mutable std::recursive_mutex readerLock;
    AttributeContainer container;
    bool changedFlag = false;
    std::unordered_map<int, SampleKeyEntry> sampleKeys;
    int64_t lastSampleIndex = noSample;
    bool uvSetsOnSchema = false;
    std::string uvSet2;
    std::string uvSet3;
};

// Consistency of the arrays read; the first failure writes its error line.
bool checkHairAttributes(const AttributeContainer& attributes);
bool checkMeshAttributes(const AttributeContainer& attributes);
bool checkIndexedVertexAttribute(const AttributeContainer& attributes, size_t faceVertexCount, AttributeId valuesId,
                                 AttributeId indicesId);

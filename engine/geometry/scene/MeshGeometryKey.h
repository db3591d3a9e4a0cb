#pragma once
// Identity of one mesh geometry (its arrays by identity, its settings by value), and a handle
// on the process-wide table that shares what is compiled from it. A probe key describes a geometry (it borrows the caller's attributes and
// tables and touches no table entry); a handle uses one table entry, and the entry lives while
// any handle uses it, so an unchanged geometry keeps its compiled mesh and its id across scene
// rebuilds and is compiled once for all mesh nodes and instances that share its arrays.
// An entry keeps its attributes in a compact form (most of them are arrays, kept as their
// objects alone); readers see them through MeshGeometryAttributes.

#include <cstdint>
#include <memory>
#include <optional>

#include "base/ApiRecords.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeIds.h"
#include "nodes/ConstRefArray.h"
#include "nodes/RefCounter.h"

class AttributeValue;
struct DisplacementMaterialData;
struct MeshGeometryEntry;
namespace meshGeometryKeyDetail
{
struct KeySide;
}

// What the scene compile samples and builds for one geometry. Only the render data compiler
// thread writes it.
struct MeshGeometryValue
{
    using Positions = RefPtr<ConstRefArray<Zizuza::Vec3<float>>>;

    // What only moving, subdivided or hair geometry has, apart: every distinct geometry has a
    // value, and most are static polygons, for which these would be five null pointers.
    struct Rare
    {
        Positions verticesClose;
        std::unique_ptr<AttributeContainer> subdivided;
        Positions subdividedClose;
        Positions hairOpen;
        Positions hairClose;

        Rare();
        ~Rare();
    };

    Positions verticesOpen;
    // The compiled triangle mesh.
    RefPtr<RefCounter> mesh;
    // Null while the geometry has none of the rare parts.
    std::unique_ptr<Rare> rare;

    MeshGeometryValue();
    ~MeshGeometryValue();

    // The rare parts, made at the first write.
    Rare& rareParts();
    // The rare parts, or a record of none.
    const Rare& rareOrNone() const;
};

class MeshGeometryKey
{
public:
    // The empty key: a handle on nothing.
    MeshGeometryKey() = default;
    // A copy of a handle is one more use of its entry; a copy of a probe is a probe.
    MeshGeometryKey(const MeshGeometryKey& other);
    // Releases the old use and takes one of the other's entry, unless both use the same entry.
    MeshGeometryKey& operator=(const MeshGeometryKey& other);
    ~MeshGeometryKey();

    // Fills a probe. displacement and roundedEdges point at one entry per material slot, or are
    // null. The container and tables must outlive the probe.
    void init(const AttributeContainer& attributes, const DisplacementMaterialData* displacement,
              const uint8_t* roundedEdges, float shutterOpen, float shutterClose);
    // Makes this handle use the entry of the probe's geometry, creating it when there is none.
    void assign(const MeshGeometryKey& probe);
    // Drops this handle's use; the last use removes the entry with all it holds.
    void release();
    // The entry's value record, or null when no entry has this geometry (none is created).
    MeshGeometryValue* value() const;

    bool isEmpty() const { return !keyAttributes && !tables.entry; }
    bool isHandle() const { return !keyAttributes && tables.entry; }
    // A handle reads these from its entry.
    const DisplacementMaterialData* displacement() const;
    const uint8_t* roundedEdges() const;
    uint64_t hash() const { return keyHash; }
    float shutterOpen() const;
    float shutterClose() const;
    // 0 for probes; handles get 1, 2, 3 ... in the order their entries were created.
    int32_t geometryId() const { return isHandle() ? times.id : 0; }
    bool hasMotion() const;

    // The same geometry: equal hash, motion and shutter, the same arrays (and their animators),
    // equal settings (every single value the stored copy keeps: subdivision, winding, smoothing
    // angle, scale unit, constant topology ...), equal slot tables.
    bool operator==(const MeshGeometryKey& other) const;
    bool operator!=(const MeshGeometryKey& other) const { return !(*this == other); }

    // The attributes a reader sees of a stored key leave out the arrays the geometry lacks and
    // the settings at their defaults. A setting of stored attributes: the kept value or the
    // default (the null value after the lookup's error line for an id that is no setting).
    static const AttributeValue& storedSetting(const AttributeContainer& stored, AttributeId id);
    // A copy with every attribute a stored key can keep (left-out ones at their defaults), for
    // work that writes them.
    static std::unique_ptr<AttributeContainer> fullCopyOf(const AttributeContainer& stored);

    // Number of entries in the table, and the uses of the entry this handle uses (0 for none).
    static size_t entryCount();
    int32_t useCount() const;

private:
    friend struct MeshGeometryTable;
    friend class MeshGeometryAttributes;

    void clearFields();
    void takeFields(const MeshGeometryKey& other);
    // What a comparison reads of this key.
    meshGeometryKeyDetail::KeySide side() const;

    // A key is a probe, a handle or empty; each holds in a union what only it has, as a mesh
    // node, its scene node and its compile hold a key each: 40 bytes, not 56.
    // A probe's slot tables; a handle's entry, which keeps the geometry's own and counts this
    // key as one use (copies, releases and value reads need no lookup).
    union Tables
    {
        MeshGeometryEntry* entry;
        const DisplacementMaterialData* displacement;
    };
    // A probe's shutter; a handle's geometry id (its entry keeps the shutter).
    union Times
    {
        float shutter[2];
        int32_t id;
    };

    // A probe's borrowed attributes; null for a handle and for the empty key, told apart by the
    // entry (null for the empty key).
    const AttributeContainer* keyAttributes = nullptr;
    Tables tables{nullptr};
    const uint8_t* keyRoundedEdges = nullptr;
    uint64_t keyHash = 0;
    Times times{{0.0f, 0.0f}};
};

static_assert(sizeof(MeshGeometryKey) == 40, "a mesh node, its scene node and its compile hold a key each");

// The attributes of a key, to read: a probe's own container, or for a handle a container of its
// entry's values (the arrays by identity, the settings by value) made for this read, with the
// layout that leaves out the arrays the geometry lacks and the settings at their defaults (read
// those through MeshGeometryKey::storedSetting). Entries never change their values, so a read
// needs no lock; the key must keep its entry while this lives.
class MeshGeometryAttributes
{
public:
    explicit MeshGeometryAttributes(const MeshGeometryKey& key);
    MeshGeometryAttributes(const MeshGeometryAttributes&) = delete;
    MeshGeometryAttributes& operator=(const MeshGeometryAttributes&) = delete;
    ~MeshGeometryAttributes();

    // Null for the empty key.
    const AttributeContainer* get() const { return read; }
    explicit operator bool() const { return read != nullptr; }
    const AttributeContainer& operator*() const { return *read; }
    const AttributeContainer* operator->() const { return read; }

private:
    std::optional<AttributeContainer> made;
    const AttributeContainer* read = nullptr;
};

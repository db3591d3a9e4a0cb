#include "geometry/scene/MeshGeometryKey.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/unordered_map.hpp>

#include "base/NeverDestroyed.h"
#include "import/GeometryImportPreferences.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeInfoSet.h"
#include "nodes/DataAttributeInfos.h"
#include "nodes/EngineVersion.h"
#include "nodes/NodeBlockAllocator.h"
#include "shaders/DisplacementMaterialData.h"

MeshGeometryValue::Rare::Rare() = default;
MeshGeometryValue::Rare::~Rare() = default;
MeshGeometryValue::MeshGeometryValue() = default;
MeshGeometryValue::~MeshGeometryValue() = default;

MeshGeometryValue::Rare& MeshGeometryValue::rareParts()
{
    if (!rare)
        rare = std::make_unique<Rare>();
    return *rare;
}

const MeshGeometryValue::Rare& MeshGeometryValue::rareOrNone() const
{
    static const NeverDestroyed<Rare> none;
    return rare ? *rare : *none;
}

namespace meshGeometryKeyDetail
{
const RefCounter* arrayObject(const AttributeContainer& attributes, AttributeId id)
{
    const AttributeValue* value = attributes.find(id);
    return value && value->info->isArray ? value->storage.array : nullptr;
}

bool hasAnimator(const AttributeContainer& attributes, AttributeId id)
{
    const AttributeValue* value = attributes.find(id);
    return value && value->animator;
}

bool containerHasMotion(const AttributeContainer& attributes)
{
    return arrayObject(attributes, A_POLY_VERTEX_SPEED) || hasAnimator(attributes, A_VERTICES)
           || arrayObject(attributes, A_HAIR_VERTEX_SPEED) || hasAnimator(attributes, A_HAIR_VERTICES);
}

uint64_t addressMix(const void* address)
{
    const auto a = uint64_t(reinterpret_cast<uintptr_t>(address));
    return a + (a >> 3);
}

// A zero time, also -0, adds nothing, so that both zeros give one key.
uint64_t timeBits(float time)
{
    if (time == 0.0f)
        return 0;
    uint32_t bits;
    std::memcpy(&bits, &time, sizeof bits);
    return bits;
}

// The arrays whose identity decides whether two keys name the same geometry.
const AttributeLayout& meshArrayLayout()
{
    return *meshAttributeInfos().layoutForVersion(currentEngineVersion);
}

const AttributeLayout* storedLayout()
{
    static const AttributeInfo windingOrder[] = {AttributeInfo::makeInt(
        A_WINDING_ORDER,
        "The order of the vertices in polygons, as seen from the side where the normal is pointing.", 1)};
    // The compiler thread reads these until the library's stop at process exit has joined it.
    static const NeverDestroyed<AttributeInfoSet> windingSet(windingOrder, 1u);
    static const NeverDestroyed<AttributeInfoSet> meshAndImport(meshAttributeInfos(), geometryImportAttributeInfos());
    static const NeverDestroyed<AttributeInfoSet> stored(*meshAndImport, *windingSet);
    return stored->layoutForVersion(currentEngineVersion);
}

bool sameSetting(const AttributeValue& a, const AttributeValue& b);
const AttributeValue& defaultSetting(AttributeId id);

// The stored copy leaves out what stands for its default: the arrays the geometry does not have
// (most of a mesh's layout is optional arrays) and the settings left at their defaults, so a
// distinct small mesh does not pay for a value of each. Readers take a left-out array as the
// empty array and a setting through MeshGeometryKey::storedSetting. Layouts are shared by every
// entry that leaves out the same attributes.
bool isLeftOut(const AttributeContainer& source, const AttributeInfo& info)
{
    const AttributeValue* value = source.find(info.id);
    if (!value)
        return true;
    if (value->animator || value->info->isArray != info.isArray || value->info->type != info.type)
        return false;
    return info.isArray ? !value->storage.array : sameSetting(*value, defaultSetting(info.id));
}

// Whether a kept attribute of the source is an array the entry keeps as its object alone: what
// a copy of the value would hold is the layout's default with that array (no animator).
bool isPlainArray(const AttributeContainer& source, const AttributeInfo& info)
{
    const AttributeValue* value = source.find(info.id);
    return info.isArray && value && value->info->isArray && value->info->type == info.type && !value->animator
           && value->storage.array;
}

// How the stored attributes of the entries that keep the same attributes in the same way lie.
struct StoredShape
{
    // Every kept attribute: the layout of what a reader sees.
    const AttributeLayout* layout = nullptr;
    // The kept attributes that are no plain array (settings, arrays with an animator), copied
    // whole into a container of their own; null when there are none.
    const AttributeLayout* restLayout = nullptr;
    // Bit i: index i of the layout is a plain array, kept as its object alone, in layout order.
    uint64_t plainMask = 0;
    uint32_t plainCount = 0;

    // The place among the plain arrays of the layout's index i, a plain one.
    uint32_t plainSlot(uint32_t index) const
    {
        return uint32_t(__builtin_popcountll(plainMask & ((uint64_t(1) << index) - 1)));
    }
    bool isPlain(uint32_t index) const { return index < 64 && (plainMask >> index & 1); }
};

struct CompactLayouts
{
    std::unordered_map<uint64_t, std::unique_ptr<AttributeLayout>> byLeftOut;
    std::map<std::pair<uint64_t, uint64_t>, std::unique_ptr<StoredShape>> shapes;

    // Called under the table's lock.
    const StoredShape& shapeFor(const AttributeContainer& source)
    {
        const AttributeLayout& full = *storedLayout();
        if (full.count() > 64)
        {
            // Every attribute is kept whole.
            std::unique_ptr<StoredShape>& whole = shapes[{~uint64_t(0), 0}];
            if (!whole)
            {
                whole = std::make_unique<StoredShape>();
                whole->layout = whole->restLayout = &full;
            }
            return *whole;
        }
        uint64_t leftOut = 0, plain = 0;
        for (uint32_t i = 0; i < full.count(); ++i)
        {
            if (isLeftOut(source, *full.info(i)))
                leftOut |= uint64_t(1) << i;
            else if (isPlainArray(source, *full.info(i)))
                plain |= uint64_t(1) << i;
        }
        std::unique_ptr<StoredShape>& shape = shapes[{leftOut, plain}];
        if (!shape)
        {
            auto made = std::make_unique<StoredShape>();
            made->layout = layoutLeavingOut(leftOut);
            const uint64_t allLeftOut = full.count() == 64 ? ~uint64_t(0) : (uint64_t(1) << full.count()) - 1;
            if ((leftOut | plain) != allLeftOut)
                made->restLayout = layoutLeavingOut(leftOut | plain);
            for (uint32_t i = 0; i < made->layout->count(); ++i)
                if (plain >> full.findIndex(made->layout->info(i)->id) & 1)
                    made->plainMask |= uint64_t(1) << i;
            made->plainCount = uint32_t(__builtin_popcountll(made->plainMask));
            shape = std::move(made);
        }
        return *shape;
    }

    const AttributeLayout* layoutLeavingOut(uint64_t leftOut)
    {
        const AttributeLayout& full = *storedLayout();
        std::unique_ptr<AttributeLayout>& layout = byLeftOut[leftOut];
        if (!layout)
        {
            std::vector<const AttributeInfo*> kept;
            for (uint32_t i = 0; i < full.count(); ++i)
                if (!(leftOut >> i & 1))
                    kept.push_back(full.info(i));
            layout = std::make_unique<AttributeLayout>(full.set(), std::move(kept), false);
        }
        return layout.get();
    }
};

// The single values a stored key keeps (subdivision, winding, smoothing, scale, topology ...):
// the compile reads them from the stored copy, so they are part of the geometry's identity.
// A container without one of them stands for its default, as the stored copy would hold.
struct Settings
{
    std::vector<const AttributeInfo*> infos;
    std::vector<AttributeValue> defaults;

    Settings()
    {
        const AttributeLayout& layout = *storedLayout();
        for (uint32_t i = 0; i < layout.count(); ++i)
            if (!layout.info(i)->isArray)
                infos.push_back(layout.info(i));
        defaults.reserve(infos.size());
        for (const AttributeInfo* info : infos)
            defaults.emplace_back(info);
    }

    static const Settings& instance()
    {
        static const NeverDestroyed<Settings> settings;
        return *settings;
    }

    // The default of a setting, or null for an id that is none.
    const AttributeValue* defaultOf(AttributeId id) const
    {
        for (size_t i = 0; i < infos.size(); ++i)
            if (infos[i]->id == id)
                return &defaults[i];
        return nullptr;
    }

    const AttributeValue& valueOf(const AttributeContainer& attributes, size_t i) const
    {
        const AttributeValue* value = attributes.find(infos[i]->id);
        const bool usable = value && !value->info->isArray && value->info->type == infos[i]->type;
        return usable ? *value : defaults[i];
    }
};

bool isText(const AttributeValue& value)
{
    return value.info->type == AT_STRING || value.info->type == AT_FILENAME;
}

// Bit patterns, not float equality: a NaN setting still equals itself, so an unchanged geometry
// keeps its entry.
bool sameSetting(const AttributeValue& a, const AttributeValue& b)
{
    if (isText(a))
        return std::strcmp(a.getString(), b.getString()) == 0;
    if (a.info->type == AT_MATRIX)
    {
        const Zizuza::Matrix<float> ma = a.getMatrix(), mb = b.getMatrix();
        return std::memcmp(&ma, &mb, sizeof ma) == 0;
    }
    return std::memcmp(&a.storage, &b.storage, sizeof a.storage) == 0;
}

const AttributeValue& defaultSetting(AttributeId id)
{
    return *Settings::instance().defaultOf(id);
}

uint64_t settingHash(const AttributeValue& value)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value.storage);
    size_t size = sizeof value.storage;
    Zizuza::Matrix<float> matrix;
    if (isText(value))
    {
        bytes = reinterpret_cast<const unsigned char*>(value.getString());
        size = std::strlen(value.getString());
    }
    else if (value.info->type == AT_MATRIX)
    {
        matrix = value.getMatrix();
        bytes = reinterpret_cast<const unsigned char*>(&matrix);
        size = sizeof matrix;
    }
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

uint64_t settingsHash(const AttributeContainer& attributes)
{
    const Settings& settings = Settings::instance();
    uint64_t hash = 0;
    for (size_t i = 0; i < settings.infos.size(); ++i)
        hash = hash * 31 + settingHash(settings.valueOf(attributes, i));
    return hash;
}

const AttributeAnimator* animatorOf(const AttributeContainer& attributes, AttributeId id)
{
    const AttributeValue* value = attributes.find(id);
    return value ? value->animator.get() : nullptr;
}

std::atomic<int32_t> nextGeometryId{1};
} // namespace meshGeometryKeyDetail

// What few stored geometries have: displacement or rounded edges in a slot, a shutter that
// is not the one from zero to zero, kept attributes that are no plain array, a time of its own.
struct MeshGeometryExtras
{
    std::unique_ptr<DisplacementMaterialData[]> displacement;
    std::unique_ptr<uint8_t[]> roundedEdges;
    // The kept settings and arrays with an animator, with the shape's rest layout.
    std::unique_ptr<AttributeContainer> rest;
    float shutter[2] = {0.0f, 0.0f};
    // The time at which the source's animators were last applied.
    float time = 0.0f;
};

namespace meshGeometryKeyDetail
{
using ArrayObject = const RefCounter*;

// Blocks of array objects of up to pooledArrays come from the node pools at their own size,
// the rest from the heap: every distinct geometry holds one, and the heap's header and size
// rounding would cost it 8 to 16 bytes beside its 8 a kept array.
constexpr uint32_t pooledArrays = 16;

template <size_t Count>
struct ArrayBlock
{
    ArrayObject objects[Count];
};

template <size_t... Counts>
ArrayObject* takePooled(uint32_t count, std::index_sequence<Counts...>)
{
    using Take = ArrayObject* (*)();
    static const Take takes[] = {[]() -> ArrayObject* {
        return NodeBlockAllocator<ArrayBlock<Counts + 1>>().allocate(1)->objects;
    }...};
    return takes[count - 1]();
}

template <size_t... Counts>
void givePooled(ArrayObject* objects, uint32_t count, std::index_sequence<Counts...>)
{
    using Give = void (*)(ArrayObject*);
    static const Give gives[] = {[](ArrayObject* block) {
        NodeBlockAllocator<ArrayBlock<Counts + 1>>().deallocate(reinterpret_cast<ArrayBlock<Counts + 1>*>(block), 1);
    }...};
    gives[count - 1](objects);
}

ArrayObject* takeArrayBlock(uint32_t count)
{
    if (count > pooledArrays)
        return new ArrayObject[count];
    return takePooled(count, std::make_index_sequence<pooledArrays>());
}

void giveArrayBlock(ArrayObject* objects, uint32_t count)
{
    if (count > pooledArrays)
        delete[] objects;
    else
        givePooled(objects, count, std::make_index_sequence<pooledArrays>());
}
} // namespace meshGeometryKeyDetail

// How a stored geometry's attributes lie, and its plain arrays: one counted reference to each
// array object, as many as the shape has.
class StoredArrays
{
public:
    StoredArrays() = default;
    StoredArrays(const StoredArrays&) = delete;
    StoredArrays& operator=(const StoredArrays&) = delete;
    ~StoredArrays()
    {
        if (!objects)
            return;
        for (uint32_t i = 0; i < storedShape->plainCount; ++i)
            objects[i]->release();
        meshGeometryKeyDetail::giveArrayBlock(objects, storedShape->plainCount);
    }

    // Takes the shape and a reference to each plain array of the source, in the shape's layout
    // order.
    void hold(const meshGeometryKeyDetail::StoredShape& shape, const AttributeContainer& source)
    {
        meshGeometryKeyDetail::ArrayObject* made = nullptr;
        if (shape.plainCount != 0)
        {
            made = meshGeometryKeyDetail::takeArrayBlock(shape.plainCount);
            uint32_t slot = 0;
            for (uint32_t i = 0; i < shape.layout->count(); ++i)
            {
                if (!shape.isPlain(i))
                    continue;
                const RefCounter* array = source.find(shape.layout->info(i)->id)->storage.array;
                array->addReference();
                made[slot++] = array;
            }
        }
        storedShape = &shape;
        objects = made;
    }

    const meshGeometryKeyDetail::StoredShape& shape() const { return *storedShape; }
    const RefCounter* operator[](uint32_t slot) const { return objects[slot]; }

private:
    const meshGeometryKeyDetail::StoredShape* storedShape = nullptr;
    // Owned: a block of the shape's count, from takeArrayBlock.
    meshGeometryKeyDetail::ArrayObject* objects = nullptr;
};

// One stored geometry. The value record goes after the key's owned data (members are destroyed
// in reverse order), since compiled data may refer to the arrays the key keeps alive. The entry
// lives in the table's node: nodes never move, so handles keep the entry's address. Beyond its
// own data and the map's hash, the entry keeps only what a key over it adds (the id, and in
// extras of their own the shutter, the slot tables and what is no plain array): the attributes
// as a container of values would take 32 bytes of each kept array, most of which is the array's
// info and an animator a stored array seldom has.
struct MeshGeometryEntry
{
    StoredArrays arrays;
    // Null for a geometry without any of them.
    std::unique_ptr<MeshGeometryExtras> extras;
    int32_t id = 0;
    int32_t uses = 0;
    MeshGeometryValue value;

    const meshGeometryKeyDetail::StoredShape& shape() const { return arrays.shape(); }

    // The kept array object of the attribute, or null (left out, or none).
    const RefCounter* arrayObject(AttributeId attribute) const
    {
        const uint32_t index = shape().layout->findIndex(attribute);
        if (index == AttributeLayout::notFound)
            return nullptr;
        if (shape().isPlain(index))
            return arrays[shape().plainSlot(index)];
        const AttributeValue* value = rest() ? rest()->find(attribute) : nullptr;
        return value && value->info->isArray ? value->storage.array : nullptr;
    }

    const AttributeAnimator* animatorOf(AttributeId attribute) const
    {
        const AttributeValue* value = rest() ? rest()->find(attribute) : nullptr;
        return value ? value->animator.get() : nullptr;
    }

    const AttributeContainer* rest() const { return extras ? extras->rest.get() : nullptr; }
};

static_assert(sizeof(MeshGeometryEntry) <= 56, "every distinct geometry holds an entry: it takes at most 56 bytes");

namespace meshGeometryKeyDetail
{
// Lays the entry's values out in a container of the shape's layout, for a reader.
void makeReadable(const MeshGeometryEntry& entry, std::optional<AttributeContainer>& made);

// What a comparison reads of one key: a probe's container and tables, or a handle's entry.
struct KeySide
{
    const AttributeContainer* container;
    const MeshGeometryEntry* entry;
    const DisplacementMaterialData* displacement;
    const uint8_t* roundedEdges;
    float shutter[2];
    uint64_t hash;

    static KeySide ofEntry(const MeshGeometryEntry& entry, uint64_t hash)
    {
        const MeshGeometryExtras* extras = entry.extras.get();
        return {nullptr,
                &entry,
                extras ? extras->displacement.get() : nullptr,
                extras ? extras->roundedEdges.get() : nullptr,
                {extras ? extras->shutter[0] : 0.0f, extras ? extras->shutter[1] : 0.0f},
                hash};
    }

    bool isEmpty() const { return !container && !entry; }
    const RefCounter* arrayOf(AttributeId id) const
    {
        return container ? arrayObject(*container, id) : entry->arrayObject(id);
    }
    const AttributeAnimator* animatorFor(AttributeId id) const
    {
        return container ? animatorOf(*container, id) : entry->animatorOf(id);
    }
    const AttributeValue& setting(size_t i) const
    {
        const Settings& settings = Settings::instance();
        const AttributeContainer* values = container ? container : entry->rest();
        return values ? settings.valueOf(*values, i) : settings.defaults[i];
    }
    bool hasMotion() const
    {
        return arrayOf(A_POLY_VERTEX_SPEED) || animatorFor(A_VERTICES) || arrayOf(A_HAIR_VERTEX_SPEED)
               || animatorFor(A_HAIR_VERTICES);
    }
    uint32_t slotCount() const
    {
        if (container)
            return materialNamesOf(*container);
        std::optional<AttributeContainer> made;
        makeReadable(*entry, made);
        return materialNamesOf(*made);
    }
};

bool sameSettings(const KeySide& a, const KeySide& b)
{
    const Settings& settings = Settings::instance();
    for (size_t i = 0; i < settings.infos.size(); ++i)
        if (!sameSetting(a.setting(i), b.setting(i)))
            return false;
    return true;
}

// The same geometry: see MeshGeometryKey::operator==.
bool sameGeometry(const KeySide& a, const KeySide& b)
{
    if (a.hash != b.hash || a.isEmpty() != b.isEmpty())
        return false;
    if (a.isEmpty())
        return true;
    const bool motion = a.hasMotion();
    if (motion != b.hasMotion())
        return false;
    if (motion && (a.shutter[0] != b.shutter[0] || a.shutter[1] != b.shutter[1]))
        return false;
    const AttributeLayout& arrays = meshArrayLayout();
    for (uint32_t i = 0; i < arrays.count(); ++i)
    {
        const AttributeInfo* info = arrays.info(i);
        if (info->isArray
            && (a.arrayOf(info->id) != b.arrayOf(info->id) || a.animatorFor(info->id) != b.animatorFor(info->id)))
            return false;
    }
    if (!sameSettings(a, b))
        return false;
    if (!a.displacement != !b.displacement || !a.roundedEdges != !b.roundedEdges)
        return false;
    if (!a.displacement && !a.roundedEdges)
        return true;
    // Equal arrays: both have the same material names.
    const uint32_t slots = (a.container ? a : b).slotCount();
    for (uint32_t i = 0; a.displacement && i < slots; ++i)
        if (a.displacement[i] != b.displacement[i])
            return false;
    for (uint32_t i = 0; a.roundedEdges && i < slots; ++i)
        if (a.roundedEdges[i] != b.roundedEdges[i])
            return false;
    return true;
}

const AttributeContainer& emptyContainer()
{
    static const NeverDestroyed<AttributeLayout> none(storedLayout()->set(), std::vector<const AttributeInfo*>(), false);
    static const NeverDestroyed<AttributeContainer> empty(&*none);
    return *empty;
}

void makeReadable(const MeshGeometryEntry& entry, std::optional<AttributeContainer>& made)
{
    const StoredShape& shape = entry.shape();
    const AttributeContainer* rest = entry.rest();
    made.emplace(shape.layout, rest ? *rest : emptyContainer());
    made->time = entry.extras ? entry.extras->time : 0.0f;
    made->anyDirty = false;
    for (uint32_t i = 0; i < shape.layout->count(); ++i)
    {
        if (!shape.isPlain(i))
            continue;
        // A fresh value of the layout's default, which holds no array: it takes a reference.
        AttributeValue& value = made->at(i);
        value.freeStorage();
        const RefCounter* array = entry.arrays[shape.plainSlot(i)];
        array->addReference();
        value.storage.array = array;
    }
}
} // namespace meshGeometryKeyDetail

struct MeshGeometryTable
{
    // Every distinct geometry holds a node of 80 bytes: from the node pool at that size, not a
    // heap block of 96. Two nodes a bucket on average: a lookup compares hashes along a chain
    // of a few nodes, and the bucket array takes half the bytes of one a node.
    using Map = boost::unordered_multimap<uint64_t, MeshGeometryEntry, boost::hash<uint64_t>, std::equal_to<uint64_t>,
                                          NodeBlockAllocator<std::pair<const uint64_t, MeshGeometryEntry>>>;

    std::recursive_mutex lock;
    Map map{16};
    meshGeometryKeyDetail::CompactLayouts layouts;

    MeshGeometryTable() { map.max_load_factor(2.0f); }

    static MeshGeometryTable& instance()
    {
        static NeverDestroyed<MeshGeometryTable> table;
        return *table;
    }

    MeshGeometryEntry* find(const MeshGeometryKey& key)
    {
        using meshGeometryKeyDetail::KeySide;
        const KeySide probe = key.side();
        const auto range = map.equal_range(key.keyHash);
        for (auto it = range.first; it != range.second; ++it)
            if (sameGeometry(KeySide::ofEntry(it->second, it->first), probe))
                return &it->second;
        return nullptr;
    }

    // The entry a handle uses.
    Map::iterator entryOf(const MeshGeometryKey& handle)
    {
        const auto range = map.equal_range(handle.keyHash);
        for (auto it = range.first; it != range.second; ++it)
            if (&it->second == handle.tables.entry)
                return it;
        return map.end();
    }

    MeshGeometryEntry& insertCopyOf(const MeshGeometryKey& probe)
    {
        const Map::iterator made = map.emplace(std::piecewise_construct, std::forward_as_tuple(probe.keyHash),
                                               std::forward_as_tuple());
        try
        {
            fillCopy(made->second, probe);
        }
        catch (...)
        {
            // No handle has seen the entry yet: it leaves the table as it came.
            map.erase(made);
            throw;
        }
        return made->second;
    }

    void fillCopy(MeshGeometryEntry& entry, const MeshGeometryKey& probe)
    {
        const AttributeContainer& source = *probe.keyAttributes;
        const meshGeometryKeyDetail::StoredShape& shape = layouts.shapeFor(source);
        entry.arrays.hold(shape, source);
        // By bits: a shutter that opens at -0 is kept as it came, as is a time of -0.
        static const float noShutter[2] = {0.0f, 0.0f};
        static const float noTime = 0.0f;
        const float* shutter = probe.times.shutter;
        const DisplacementMaterialData* displacement = probe.tables.displacement;
        const bool shutterOfItsOwn = std::memcmp(shutter, noShutter, sizeof noShutter) != 0;
        const bool timeOfItsOwn = std::memcmp(&source.time, &noTime, sizeof noTime) != 0;
        if (displacement || probe.keyRoundedEdges || shutterOfItsOwn || timeOfItsOwn || shape.restLayout)
        {
            entry.extras = std::make_unique<MeshGeometryExtras>();
            MeshGeometryExtras& extras = *entry.extras;
            const uint32_t slots = materialNamesOf(source);
            if (displacement)
            {
                extras.displacement.reset(new DisplacementMaterialData[slots]);
                std::copy(displacement, displacement + slots, extras.displacement.get());
            }
            if (probe.keyRoundedEdges)
            {
                extras.roundedEdges.reset(new uint8_t[slots]);
                std::copy(probe.keyRoundedEdges, probe.keyRoundedEdges + slots, extras.roundedEdges.get());
            }
            if (shape.restLayout)
                extras.rest = std::make_unique<AttributeContainer>(shape.restLayout, source);
            extras.shutter[0] = shutter[0];
            extras.shutter[1] = shutter[1];
            extras.time = source.time;
        }
        entry.id = meshGeometryKeyDetail::nextGeometryId.fetch_add(1);
    }

    void acquire(MeshGeometryKey& handle, const MeshGeometryKey& probe)
    {
        MeshGeometryEntry* entry = find(probe);
        if (!entry)
            entry = &insertCopyOf(probe);
        handle.clearFields();
        handle.keyHash = probe.keyHash;
        handle.tables.entry = entry;
        handle.times.id = entry->id;
        ++entry->uses;
    }

    void release(MeshGeometryKey& handle)
    {
        MeshGeometryEntry* entry = handle.tables.entry;
        if (--entry->uses <= 0)
        {
            // Only the last use looks the entry up, to take it out of the map.
            const auto it = entryOf(handle);
            if (it != map.end())
                map.erase(it);
        }
        handle.clearFields();
    }

    static void addUse(const MeshGeometryKey& handle) { ++handle.tables.entry->uses; }
};

MeshGeometryKey::MeshGeometryKey(const MeshGeometryKey& other)
{
    if (!other.isHandle())
    {
        takeFields(other);
        return;
    }
    MeshGeometryTable& table = MeshGeometryTable::instance();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    takeFields(other);
    table.addUse(*this);
}

MeshGeometryKey& MeshGeometryKey::operator=(const MeshGeometryKey& other)
{
    if (this == &other)
        return *this;
    MeshGeometryTable& table = MeshGeometryTable::instance();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    if (isHandle() && other.isHandle() && tables.entry == other.tables.entry)
        return *this;
    release();
    takeFields(other);
    if (isHandle())
        table.addUse(*this);
    return *this;
}

MeshGeometryKey::~MeshGeometryKey()
{
    release();
}

void MeshGeometryKey::clearFields()
{
    keyAttributes = nullptr;
    tables.entry = nullptr;
    keyRoundedEdges = nullptr;
    keyHash = 0;
    times.shutter[0] = times.shutter[1] = 0.0f;
}

void MeshGeometryKey::takeFields(const MeshGeometryKey& other)
{
    keyAttributes = other.keyAttributes;
    tables = other.tables;
    keyRoundedEdges = other.keyRoundedEdges;
    keyHash = other.keyHash;
    times = other.times;
}

meshGeometryKeyDetail::KeySide MeshGeometryKey::side() const
{
    using meshGeometryKeyDetail::KeySide;
    if (isHandle())
        return KeySide::ofEntry(*tables.entry, keyHash);
    return {keyAttributes, nullptr, tables.displacement, keyRoundedEdges, {times.shutter[0], times.shutter[1]}, keyHash};
}

void MeshGeometryKey::init(const AttributeContainer& attributes, const DisplacementMaterialData* displacement,
                           const uint8_t* roundedEdges, float shutterOpen, float shutterClose)
{
    using namespace meshGeometryKeyDetail;
    release();
    keyHash = addressMix(arrayObject(attributes, A_VERTICES)) ^ addressMix(arrayObject(attributes, A_HAIR_VERTICES))
              ^ settingsHash(attributes);
    times.shutter[0] = shutterOpen;
    times.shutter[1] = shutterClose;
    keyAttributes = &attributes;

    const uint32_t slots = materialNamesOf(attributes);
    bool anyRounded = false;
    for (uint32_t i = 0; roundedEdges && i < slots; ++i)
        anyRounded = anyRounded || (roundedEdges[i] & 1) != 0;
    keyRoundedEdges = anyRounded ? roundedEdges : nullptr;

    bool anyDisplaced = false;
    for (uint32_t i = 0; displacement && i < slots; ++i)
    {
        if (!displacement[i].enabled || !displacement[i].pixels)
            continue;
        anyDisplaced = true;
        keyHash ^= i + displacement[i].hash();
        if (keyRoundedEdges && keyRoundedEdges[i])
            keyHash ^= uint64_t(1) << (i % 64);
    }
    tables.displacement = anyDisplaced ? displacement : nullptr;

    if (containerHasMotion(attributes))
        keyHash ^= timeBits(shutterOpen) ^ timeBits(shutterClose);
}

void MeshGeometryKey::assign(const MeshGeometryKey& probe)
{
    MeshGeometryTable& table = MeshGeometryTable::instance();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    if (isHandle() && !probe.isEmpty() && *this == probe)
        return;
    release();
    if (!probe.isEmpty())
        table.acquire(*this, probe);
}

void MeshGeometryKey::release()
{
    if (!isHandle())
    {
        clearFields();
        return;
    }
    MeshGeometryTable& table = MeshGeometryTable::instance();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    table.release(*this);
}

MeshGeometryValue* MeshGeometryKey::value() const
{
    if (isEmpty())
        return nullptr;
    MeshGeometryTable& table = MeshGeometryTable::instance();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    MeshGeometryEntry* found = isHandle() ? tables.entry : table.find(*this);
    return found ? &found->value : nullptr;
}

const DisplacementMaterialData* MeshGeometryKey::displacement() const
{
    return side().displacement;
}

const uint8_t* MeshGeometryKey::roundedEdges() const
{
    return side().roundedEdges;
}

float MeshGeometryKey::shutterOpen() const
{
    return side().shutter[0];
}

float MeshGeometryKey::shutterClose() const
{
    return side().shutter[1];
}

bool MeshGeometryKey::hasMotion() const
{
    return !isEmpty() && side().hasMotion();
}

bool MeshGeometryKey::operator==(const MeshGeometryKey& other) const
{
    return meshGeometryKeyDetail::sameGeometry(side(), other.side());
}

const AttributeValue& MeshGeometryKey::storedSetting(const AttributeContainer& stored, AttributeId id)
{
    if (const AttributeValue* value = stored.find(id))
        return *value;
    if (const AttributeValue* standing = meshGeometryKeyDetail::Settings::instance().defaultOf(id))
        return *standing;
    reportInvalidAttributeId(id);
    return nullAttributeValue();
}

std::unique_ptr<AttributeContainer> MeshGeometryKey::fullCopyOf(const AttributeContainer& stored)
{
    return std::make_unique<AttributeContainer>(meshGeometryKeyDetail::storedLayout(), stored);
}

size_t MeshGeometryKey::entryCount()
{
    MeshGeometryTable& table = MeshGeometryTable::instance();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    return table.map.size();
}

int32_t MeshGeometryKey::useCount() const
{
    if (!isHandle())
        return 0;
    MeshGeometryTable& table = MeshGeometryTable::instance();
    std::lock_guard<std::recursive_mutex> guard(table.lock);
    return tables.entry->uses;
}

MeshGeometryAttributes::MeshGeometryAttributes(const MeshGeometryKey& key)
{
    if (!key.isHandle())
    {
        read = key.keyAttributes;
        return;
    }
    meshGeometryKeyDetail::makeReadable(*key.tables.entry, made);
    read = &*made;
}

MeshGeometryAttributes::~MeshGeometryAttributes() = default;

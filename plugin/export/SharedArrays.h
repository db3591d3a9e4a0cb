// Small arrays that many per-object meshes hold alike (a triangle's corner, normal and UVW
// index lists, its material index and names, the normals and UVWs of objects of one shape) are
// kept once in the engine: a mesh whose array equals one that a living shared mesh holds copies
// that mesh's attribute, and the engine's attributes share the storage of the arrays they copy.
// Without it every distinct one-triangle object kept some 600 bytes of such arrays of its own.
// The lenders are remembered in a fixed table of slots by the array's digest: arrays that are
// never alike (the points of distinct objects) cost no memory per object, only a slot's turn.
#pragma once

#include <array>
#include <cstddef>

#include "api/zizuza.h"
#include "core/KeptItem.h"

class SharedMeshes;

class SharedArrays
{
public:
    // Lenders are the meshes that table holds: a mesh leaves it when the engine or the pass
    // deletes it, and is no lender from then on.
    explicit SharedArrays(const SharedMeshes& meshes) : meshes_(meshes) {}

    // Writes the array into the mesh, as ApiItem::set does, from a lender's attribute when one
    // holds the same elements.
    void send(Zizuza::ApiNode* mesh, AttributeId id, const int* data, size_t count, bool evaluate);
    void send(Zizuza::ApiNode* mesh, AttributeId id, const Zizuza::Vec3<float>* data, size_t count, bool evaluate);
    void send(Zizuza::ApiNode* mesh, AttributeId id, const char* const* data, size_t count, bool evaluate);
    void clear() { slots_ = {}; }
    // How many arrays were taken from a lender (tests and benchmarks).
    size_t lent() const { return lent_; }

    // Arrays longer than this are sent as they are: they are seldom alike, and a compare with a
    // lender's would cost a read of the whole array.
    static constexpr size_t kLargestShared = 64;

private:
    struct Slot
    {
        AttributeId id {};
        size_t digest = 0;
        KeptNode lender;
    };
    template <class Same>
    bool copyFromLender(Zizuza::ApiNode* mesh, AttributeId id, size_t digest, bool evaluate, Same same);
    const SharedMeshes& meshes_;
    std::array<Slot, 256> slots_ {};
    size_t lent_ = 0;
};

// Through shared when given, else as ApiItem::set writes it.
template <typename T>
void sendArray(SharedArrays* shared, Zizuza::ApiNode* mesh, AttributeId id, const T* data, size_t count, bool evaluate)
{
    if (shared != nullptr)
        shared->send(mesh, id, data, count, evaluate);
    else
        mesh->set(id, data, count, evaluate);
}

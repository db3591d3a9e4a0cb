// Two helpers of the collectors. myUVWTexMap: the UVW coordinates that a host texture tag gives
// a polygon object (the object's own UVW tag for a UVW projection, otherwise a UVW tag the host
// generates for the tag's projection). MeshData: a host primitive built once in a private
// document and kept as engine-ready arrays, written into engine meshes on demand (area-light
// shapes, the default particle).
#pragma once

#include "MeshArrays.h"
#include "api/zizuza.h"
#include "c4d.h"

class myUVWTexMap
{
public:
    // tag may be null; texMatrix is the matrix of the tag's object, handed to the projection.
    myUVWTexMap(TextureTag* tag, const Matrix64& texMatrix) : textureTag_(tag), textureMatrix_(texMatrix) {}
    ~myUVWTexMap() { finish(); }
    myUVWTexMap(const myUVWTexMap&) = delete;
    myUVWTexMap& operator=(const myUVWTexMap&) = delete;

    // Finds or generates the UVW tag for the object with its matrix (what an earlier init
    // generated goes first).
    void init(PolygonObject* op, const Matrix64& opMatrix, BaseView* view);
    // Frees a generated UVW tag; a found one stays the object's.
    void finish();

    // The result of init; null when there is none.
    UVWTag* uvwTag() const { return uvw_; }
    Bool owned() const { return owned_; }

private:
    UVWTag* uvw_ = nullptr;
    TextureTag* textureTag_;
    Matrix64 textureMatrix_;
    Bool owned_ = false;
};

class MeshData
{
public:
    MeshData() = default;
    ~MeshData() { freeBuffer(); }
    MeshData(const MeshData&) = delete;
    MeshData& operator=(const MeshData&) = delete;

    // Builds a primitive of the host type (plane, cube, cylinder, sphere and disc get their
    // light-shape sizes) and caches its polygons times scale; false when nothing was cached.
    Bool make(Int32 type, Float scale);
    // Caches the polygons of the object's cache (else of the object), UVWs from the tag.
    Bool genAndCachePolygons(BaseObject* op, BaseTag* textureTag, Float32 scale);
    // The cached mesh with each axis scaled by scale times the size object's parameters 100010
    // to 100012, its pin 0 on the material.
    void sendDataToZizuza(BaseObject* sizeObject, Zizuza::ApiNode* mesh, Zizuza::ApiNode* material, Float scale);
    // The cached mesh unscaled; pin 0 only with a material.
    void setDataToZizuza(Zizuza::ApiNode* mesh, Zizuza::ApiNode* material);
    void freeBuffer() { arrays.release(); }
    Bool empty() const { return arrays.polygonOffset == 0; }

    MeshArrays arrays;

private:
    void send(Zizuza::ApiNode* mesh, const Zizuza::Vec3<float>* vertices, Zizuza::ApiNode* material, bool connectAlways);
};

// UVW coordinates of a polygon object: one set of four corner coordinates per polygon.
#pragma once

#include <vector>

#include "BaseTag.h"
#include "Matrix64.h"

class PolygonObject;
class TextureTag;
class BaseDraw;

struct UVWStruct
{
    Vector64 a, b, c, d;
};

using ConstUVWHandle = const UVWStruct*;
using UVWHandle = UVWStruct*;

class UVWTag : public BaseTag
{
public:
    // A tag with count zeroed entries; null for a negative count.
    static UVWTag* Alloc(Int32 count);
    static void Free(UVWTag*& tag) { BaseList2D::Free(tag); }
    Int32 GetDataCount() const;
    // Null when the tag holds no entries.
    ConstUVWHandle GetDataAddressR() const;
    UVWHandle GetDataAddressW();
    static void Get(ConstUVWHandle data, Int32 i, UVWStruct& res) { res = data[i]; }
    static void Set(UVWHandle data, Int32 i, const UVWStruct& s) { data[i] = s; }
    // New count; kept entries stay. False for a negative count.
    Bool Resize(Int32 count);

protected:
    UVWTag() = default;
};

// A new UVW tag (the caller frees it) with the coordinates that the texture tag's projection
// gives the object's polygons, seen from the tag's space (texture matrix times the tag's own
// matrix). Stand-in choice of the projections modelled: 6 (UVW) copies the object's first UVW
// tag; 2 (flat) maps the tag space's x and y from -1..1 onto 0..1 (v downwards); 0
// (spherical) maps longitude and latitude around the tag's centre. Without a texture tag the
// projection is UVW. Null for the other projections, and for UVW without a UVW tag.
UVWTag* GenerateUVW(const PolygonObject* op, const Matrix64& opmg, const TextureTag* tp, const Matrix64& texopmg, const BaseDraw* view);

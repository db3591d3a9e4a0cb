// The UVW coordinates that a host texture tag gives a polygon object: the object's own UVW tag
// for a UVW projection, otherwise a UVW tag the host generates for the tag's projection.
#pragma once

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

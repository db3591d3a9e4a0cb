#pragma once
// The attribute sets of shared geometry and image data: every item that holds a mesh or an image
// carries these attributes, which is how its data is recognised.

#include "nodes/AttributeInfoSet.h"

// The mesh geometry arrays: polygons, normals, UV sets, material and object names and indices,
// hair, subdivision creases and corners (30 attributes). Built on first use.
const AttributeInfoSet& meshAttributeInfos();
// The image data attributes: buffer, size, type, wrapping and source text. Built on first use.
const AttributeInfoSet& imageAttributeInfos();

// The shader trees of host nodes: a material, tag or shader links a shader at a parameter, and
// that shader may link further shaders. Materials and tags keep their shaders in their shader
// list, shaders (and every other owner) keep theirs as children. These helpers make a plug-in
// shader and link it at a parameter in place of what was linked there, remove shaders, and
// list what a node holds. Main thread only; no undo steps.
#pragma once

#include "c4d.h"

// Appends shader to the owner's shader list (standard, main and mix materials, tags) or as the
// owner's last child (any other owner), then sends the owner the update message.
void insertOurNode(BaseList2D* owner, BaseShader* shader);

// A new shader of the plug-in type linked at paramId in place of the shaders reachable from
// the one linked there, which are freed. Nothing changes when the owner is null or the new
// shader cannot be made.
C4DAtom* addZizuzaShaderToNode(GeListNode* owner, long paramId, int shaderType);
// The same with a FloatTexture holding value.
void addFloatTextureToNode(GeListNode* owner, int paramId, double value);
// The same with an RgbSpectrum holding colour.
void addRgbSpectrumToNode(GeListNode* owner, long paramId, Vector64 colour);
// The same with an ImageTexture of the file; null (and the old shaders still linked) when the
// owner has no container or the texture cannot be made.
GeListNode* addImageTextureToNode(GeListNode* owner, long paramId, String fileName);
// A new Transform (TextureProjection) linked at paramId after the owner's shaders of that type
// are freed (see removeShaders).
C4DAtomGoal* addTransformToNode(GeListNode* owner, int paramId);
BaseList2D* addProjectionToNode(GeListNode* owner, long paramId);

// Takes node and the shaders it links, directly or through others, out of the owner's shader
// tree and frees them, with the line "Remove " + name + " from:" + node's name for each. Only
// shaders of the owner's tree are followed, never an object, material or tag a parameter
// links. 1 when anything was taken out.
int removeLinkedShadersFromNode(BaseList2D* node, GeListNode* owner);
// Frees the shaders of the type that the node holds (in its shader list, and a shader's or a
// portal's children), except those another shader of the node links: a projection keeps the
// transform it links at 1365 when the texture above it gets a new transform. A shader below
// one that is freed goes with it.
void removeShaders(GeListNode* node, int shaderType);
// Takes every shader the node holds out of its tree and frees it.
void removeShaders(GeListNode* node);
// Takes shader out of its tree, without freeing it, when it is in the node's shader tree; 1
// when it was found.
int removeShaderFromNode(BaseList2D* node, BaseList2D* shader);

// Appends a shader tree depth first, parents before their children, siblings in list order:
// from the node's first shader when fromShaderList is not 0, else from node itself and its
// following siblings.
void collectAllShaders(GeDynamicArray<GeListNode*>& list, GeListNode* node, int fromShaderList);
// Appends node and every node its link parameters lead to, each once, depth first; flag has
// no effect.
void collectLinkedShaders(GeDynamicArray<BaseList2D*>& list, BaseList2D* node, int flag);
// 1 when shader is in the node's shader tree.
int findShaderInMaterial(BaseList2D* node, BaseList2D* shader);
// node when shader is in its shader list, else the shader of node's tree that holds it as a
// child; null when none does.
BaseList2D* findOwnerofShd(BaseList2D* node, BaseList2D* shader);
// The links of the node's container ("id:name:0xaddress ") and, after "  Idle:", the shaders of
// its tree that it does not link ("n:name ").
String getShadersInMaterial(BaseList2D* node);

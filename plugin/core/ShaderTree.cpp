/*
 * Works on the shaders a host node owns and on the links in its container, which are two separate
 * relations: a shader can sit in the tree without being linked, and a link can lead outside the
 * tree. The add functions allocate and fill a new shader first, then free what it replaces, then
 * link and insert it. The remove functions first collect what they will touch and only then change
 * the tree, because removing or freeing a node invalidates a walk in progress. Linked nodes are
 * found by scanning the container's alias links.
 */
#include "ShaderTree.h"

#include <set>
#include <vector>

#include "Logging.h"
#include "PluginIds.h"

namespace {

// An unchecked cast: the caller must know that the node is a BaseList2D.
BaseList2D* asList2D(GeListNode* node)
{
    return static_cast<BaseList2D*>(node);
}

// Also unchecked; ask isShader first when the node's type is open.
BaseShader* asShader(GeListNode* node)
{
    return static_cast<BaseShader*>(node);
}

// Null counts as no shader, so the result of GetDown can be passed in directly.
bool isShader(const C4DAtom* node)
{
    return node != nullptr && const_cast<C4DAtom*>(node)->IsInstanceOf(Xbase);
}

// Standard, main and mix materials and tags keep new shaders in their shader list.
bool keepsShaderList(BaseList2D* owner)
{
    // The material types are compared exactly, while any kind of tag passes. A portal material is
    // not among them, so its new shaders become children.
    const Int32 type = owner->GetType();
    return type == Mmaterial || type == ID_ZIZUZA_MATERIAL || type == ID_ZIZUZA_MIX_MATERIAL || owner->IsInstanceOf(Tbase);
}

// Depth first below and after node: node, its children, then its next siblings.
void collectFrom(GeDynamicArray<GeListNode*>& list, GeListNode* node)
{
    // Siblings are walked by the loop and only children by recursion, so the call depth grows with
    // the nesting alone. A with child A1, followed by B, gives A, A1, B.
    for (GeListNode* n = node; n != nullptr; n = n->GetNext())
    {
        list.Push(n);
        if (n->GetDown() != nullptr)
            collectFrom(list, n->GetDown());
    }
}

// What the owner holds: its shader list with the shaders' children and, where the owner keeps
// shaders as children (a shader, a portal material), those children with theirs.
std::vector<BaseShader*> heldShaders(GeListNode* owner)
{
    GeDynamicArray<GeListNode*> found;
    collectAllShaders(found, owner, 1);
    // Children of the owner itself are not reached from its shader list. The first child decides
    // for all of them, and nodes that are not shaders are filtered out below.
    if (owner != nullptr && isShader(owner->GetDown()))
        collectFrom(found, owner->GetDown());
    std::vector<BaseShader*> shaders;
    for (GeListNode* n : found)
        if (isShader(n))
            shaders.push_back(asShader(n));
    return shaders;
}

// The nodes the container's link entries resolve to, in container order.
std::vector<BaseList2D*> linkedNodes(BaseList2D* node)
{
    std::vector<BaseList2D*> nodes;
    const BaseContainer* bc = node->GetDataInstance();
    if (bc == nullptr)
        return nodes;
    const BaseDocument* doc = node->GetDocument();
    for (Int32 i = 0; i < bc->GetDataCount(); ++i)
    {
        const GeData* data = bc->GetIndexData(i);
        // Links that no longer resolve in the document are left out. A node linked from two
        // parameters appears twice.
        if (data != nullptr && data->GetType() == DA_ALIASLINK)
            if (BaseList2D* linked = data->GetLink(doc))
                nodes.push_back(linked);
    }
    return nodes;
}

// Like collectLinkedShaders, following only links to the shaders of within.
void collectLinkedWithin(std::vector<BaseList2D*>& list, BaseList2D* node, const std::set<const C4DAtom*>& within)
{
    // The list doubles as the record of visited nodes, which ends the recursion when shaders link
    // each other in a circle.
    for (BaseList2D* seen : list)
        if (seen == node)
            return;
    list.push_back(node);
    for (BaseList2D* linked : linkedNodes(node))
        if (within.count(linked) > 0)
            collectLinkedWithin(list, linked, within);
}

// The first node linked at paramId, resolved in the owner's document.
BaseList2D* linkAt(GeListNode* owner, Int32 paramId)
{
    const BaseContainer* bc = asList2D(owner)->GetDataInstance();
    return bc == nullptr ? nullptr : bc->GetLink(paramId, owner->GetDocument());
}

// Links the new shader at paramId and takes it into the owner's tree.
void linkIn(GeListNode* owner, Int32 paramId, BaseShader* shader)
{
    if (BaseContainer* bc = asList2D(owner)->GetDataInstance())
        bc->SetLink(paramId, shader);
    // Inserted after the link is set, so the update message that insertOurNode sends finds the
    // owner with its new link.
    insertOurNode(asList2D(owner), shader);
    EventAdd();
}

// The replacement of what paramId links by the new shader: the old shaders go first.
void replaceLinked(GeListNode* owner, Int32 paramId, BaseShader* shader)
{
    // Something linked but not held by the owner, such as an object, is left alone by the removal;
    // only the link to it is overwritten.
    if (BaseList2D* old = linkAt(owner, paramId))
        removeLinkedShadersFromNode(old, owner);
    linkIn(owner, paramId, shader);
}

// Frees the shaders of the type the owner holds but those another held shader links; a shader
// below a freed one is not freed again.
void freeShadersOfType(GeListNode* owner, Int32 type)
{
    // Only links between the held shaders protect a shader. The owner's own link does not, which
    // lets a replacement free the shader the owner links now.
    const std::vector<BaseShader*> held = heldShaders(owner);
    std::set<const C4DAtom*> linkedByOthers;
    for (BaseShader* s : held)
        for (BaseList2D* linked : linkedNodes(s))
            if (linked != s)
                linkedByOthers.insert(linked);
    std::set<const C4DAtom*> doomed;
    for (BaseShader* s : held)
        if (s->GetType() == type && linkedByOthers.count(s) == 0)
            doomed.insert(s);
    // Chosen before the first free: a freed shader takes its children with it.
    std::vector<BaseShader*> tops;
    for (BaseShader* s : held)
    {
        bool belowDoomed = false;
        // Looks through all ancestors, not only the parent: if A holds B, B holds C, and A and C
        // are doomed, only A is freed here and C goes with it. Freeing C as well would free it
        // twice.
        for (GeListNode* up = static_cast<GeListNode*>(s)->GetUp(); up != nullptr && !belowDoomed; up = up->GetUp())
            belowDoomed = doomed.count(up) > 0;
        if (doomed.count(s) > 0 && !belowDoomed)
            tops.push_back(s);
    }
    for (BaseShader* s : tops)
        BaseShader::Free(s);
}

template <typename Shader>
Shader* newShader(Int32 type)
{
    // The cast is unchecked, so type must be the id of a plug-in class that fits Shader.
    return static_cast<Shader*>(BaseShader::Alloc(type));
}

// A new shader by type for the by-type replacements; null when it or its container is missing.
BaseShader* replaceByType(GeListNode* owner, Int32 paramId, Int32 type)
{
    if (owner == nullptr)
        return nullptr;
    // Allocated before anything is freed, so a failure leaves the owner as it was. The new shader
    // is not in the tree yet and so cannot be among those freed.
    BaseShader* shader = newShader<BaseShader>(type);
    if (shader == nullptr)
        return nullptr;
    if (shader->GetDataInstance() == nullptr)
    {
        BaseShader::Free(shader);
        return nullptr;
    }
    // Frees by type, not by what paramId links: a shader of another type linked there stays in the
    // tree, and only the link changes.
    freeShadersOfType(owner, type);
    linkIn(owner, paramId, shader);
    return shader;
}

} // namespace

void insertOurNode(BaseList2D* owner, BaseShader* shader)
{
    if (owner == nullptr || shader == nullptr)
        return;
    if (keepsShaderList(owner))
    {
        // Finds the last shader so that the new one goes behind it; in an empty list last stays
        // null and the new shader becomes the first.
        BaseShader* last = owner->GetFirstShader();
        while (last != nullptr && last->GetNext() != nullptr)
            last = last->GetNext();
        owner->InsertShader(shader, last);
    }
    else
        shader->InsertUnderLast(owner);
    owner->Message(MSG_UPDATE);
}

C4DAtom* addZizuzaShaderToNode(GeListNode* owner, long paramId, int shaderType)
{
    if (owner == nullptr)
        return nullptr;
    BaseShader* shader = newShader<BaseShader>(shaderType);
    if (shader == nullptr)
        return nullptr;
    replaceLinked(owner, Int32(paramId), shader);
    return shader;
}

void addFloatTextureToNode(GeListNode* owner, int paramId, double value)
{
    if (owner == nullptr || asList2D(owner)->GetDataInstance() == nullptr)
        return;
    BaseShader* shader = newShader<BaseShader>(ID_FLOAT_TEXTURE);
    if (shader == nullptr)
        return;
    if (shader->GetDataInstance() == nullptr)
    {
        BaseShader::Free(shader);
        return;
    }
    // The value is set before the shader is linked, so the owner never links a texture without it.
    shader->SetParameter(DescID(FLOATTEXTURE_VALUE), GeData(Float(value)), DESCFLAGS_SET_0);
    replaceLinked(owner, paramId, shader);
}

void addRgbSpectrumToNode(GeListNode* owner, long paramId, Vector64 colour)
{
    if (owner == nullptr)
        return;
    BaseShader* shader = newShader<BaseShader>(ID_RGB_SPECTRUM);
    if (shader == nullptr)
        return;
    if (BaseContainer* bc = shader->GetDataInstance())
        bc->SetVector(RGBSPECTRUM_COLOR, colour);
    if (asList2D(owner)->GetDataInstance() == nullptr)
    {
        // Nothing owns the new shader yet, so it has to be freed here when the owner cannot hold a
        // link.
        BaseShader::Free(shader);
        return;
    }
    replaceLinked(owner, Int32(paramId), shader);
}

GeListNode* addImageTextureToNode(GeListNode* owner, long paramId, String fileName)
{
    if (owner == nullptr || asList2D(owner)->GetDataInstance() == nullptr)
        return nullptr;
    // Made before anything is removed, so that a failure leaves the old texture in place.
    BaseShader* shader = newShader<BaseShader>(ID_IMAGE_TEXTURE);
    if (shader == nullptr)
        return nullptr;
    BaseContainer* bc = shader->GetDataInstance();
    if (bc == nullptr)
    {
        BaseShader::Free(shader);
        return nullptr;
    }
    bc->SetString(IMAGETEXTURE_FILE, fileName);
    replaceLinked(owner, Int32(paramId), shader);
    return shader;
}

C4DAtomGoal* addTransformToNode(GeListNode* owner, int paramId)
{
    return replaceByType(owner, paramId, ID_TRANSFORM);
}

BaseList2D* addProjectionToNode(GeListNode* owner, long paramId)
{
    return replaceByType(owner, Int32(paramId), ID_TEXTURE_PROJECTION);
}

int removeLinkedShadersFromNode(BaseList2D* node, GeListNode* owner)
{
    if (node == nullptr || owner == nullptr)
        return 0;
    std::set<const C4DAtom*> held;
    // Collected up front as the limit for the walk: links are followed only to members of this
    // set, and a node outside it is refused altogether.
    for (BaseShader* s : heldShaders(owner))
        held.insert(s);
    if (held.count(node) == 0)
        return 0;
    std::vector<BaseList2D*> linked;
    collectLinkedWithin(linked, node, held);
    for (BaseList2D* n : linked)
    {
        // All nodes are taken out before the first is freed, so node's name can still be read for
        // each line, including those after its own.
        info(String("Remove ") + n->GetName() + String(" from:") + node->GetName());
        n->Remove();
    }
    // Every one is out of its tree now, so each free takes only what it still holds.
    for (BaseList2D* n : linked)
        BaseList2D::Free(n);
    return linked.empty() ? 0 : 1;
}

void removeShaders(GeListNode* node, int shaderType)
{
    if (node != nullptr)
        freeShadersOfType(node, shaderType);
}

void removeShaders(GeListNode* node)
{
    if (node == nullptr)
        return;
    // A copy of the pointers, since Remove cuts the sibling and child links that a walk over the
    // tree would need.
    const std::vector<BaseShader*> held = heldShaders(node);
    // Once every shader is detached, none is freed as the child of another and then again by its
    // own turn in the second loop.
    for (BaseShader* s : held)
        s->Remove();
    for (BaseShader* s : held)
        BaseShader::Free(s);
}

int removeShaderFromNode(BaseList2D* node, BaseList2D* shader)
{
    if (node == nullptr || shader == nullptr)
        return 0;
    GeDynamicArray<GeListNode*> tree;
    collectAllShaders(tree, node, 1);
    if (tree.Find(shader) < 0)
        return 0;
    // No tree owns the shader after this, so the caller must insert it again or free it. Links to
    // it in containers are not cleared here.
    shader->Remove();
    return 1;
}

void collectAllShaders(GeDynamicArray<GeListNode*>& list, GeListNode* node, int fromShaderList)
{
    if (node == nullptr)
        return;
    // A node without shaders gives a null start, and nothing is appended.
    collectFrom(list, fromShaderList != 0 ? asList2D(node)->GetFirstShader() : node);
}

void collectLinkedShaders(GeDynamicArray<BaseList2D*>& list, BaseList2D* node, int flag)
{
    // An already listed node ends the walk, which stops circles and also lets several calls share
    // one list without duplicates.
    if (node == nullptr || list.Find(node) >= 0)
        return;
    list.Push(node);
    // Follows links of every kind, so materials and objects can end up in the list too, unlike in
    // collectLinkedWithin.
    for (BaseList2D* linked : linkedNodes(node))
        collectLinkedShaders(list, linked, flag);
}

int findShaderInMaterial(BaseList2D* node, BaseList2D* shader)
{
    if (node == nullptr)
        return 0;
    GeDynamicArray<GeListNode*> tree;
    collectAllShaders(tree, node, 1);
    // A null shader gives 0, because the tree list never contains null.
    return tree.Find(shader) >= 0 ? 1 : 0;
}

BaseList2D* findOwnerofShd(BaseList2D* node, BaseList2D* shader)
{
    if (node == nullptr || shader == nullptr)
        return nullptr;
    // The top level is tested first, since those shaders have no parent shader and belong to the
    // node itself.
    for (BaseShader* s = node->GetFirstShader(); s != nullptr; s = s->GetNext())
        if (s == shader)
            return node;
    GeDynamicArray<GeListNode*> tree;
    collectAllShaders(tree, node, 1);
    // Compares the direct children of each shader in the tree, so the result is the immediate
    // parent: with A above B above C, asking for C gives B.
    for (GeListNode* n : tree)
        for (GeListNode* child = n->GetDown(); child != nullptr; child = child->GetNext())
            if (child == shader)
                return asList2D(n);
    return nullptr;
}

String getShadersInMaterial(BaseList2D* node)
{
    if (node == nullptr || node->GetDataInstance() == nullptr)
        return String();
    String text;
    const std::vector<BaseList2D*> linked = linkedNodes(node);
    const BaseContainer* bc = node->GetDataInstance();
    const BaseDocument* doc = node->GetDocument();
    for (Int32 i = 0; i < bc->GetDataCount(); ++i)
    {
        const GeData* data = bc->GetIndexData(i);
        // Resolved here again rather than taken from linked, because the text also needs the
        // parameter id of each entry.
        BaseList2D* l = data != nullptr && data->GetType() == DA_ALIASLINK ? data->GetLink(doc) : nullptr;
        if (l != nullptr)
            text += String::IntToString(bc->GetIndexId(i)) + String(":") + l->GetName() + String(":") + String::PtrToString(l) + String(" ");
    }
    text += String("  Idle:");
    GeDynamicArray<GeListNode*> tree;
    collectAllShaders(tree, node, 1);
    Int number = 0;
    for (GeListNode* n : tree)
    {
        bool isLinked = false;
        // Compared with the node's own links only: a shader linked just by another shader is
        // listed as idle.
        for (BaseList2D* l : linked)
            isLinked = isLinked || l == n;
        // The number counts the idle shaders from 0 and is not a position in the tree: if only the
        // second and fourth shaders are idle, they get 0 and 1.
        if (!isLinked)
            text += String::IntToString(number++) + String(":") + asList2D(n)->GetName() + String(" ");
    }
    return text;
}

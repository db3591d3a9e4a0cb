/*
 * Checks how shaders are added to, replaced in, listed from and taken out of the shader tree below
 * a material, a tag or another shader. Such a tree has three sides that can disagree: the owner's
 * shader list, the children below each shader, and the links held in the nodes' containers. The
 * tests build a small tree by hand, call one of the tree functions, then compare list order, links
 * and console lines with what they expect. Raw pointers to shaders that a call may free are not
 * followed afterwards; a Watch made before the call tells whether the node survived.
 */
#include "core/ShaderTree.h"

#include <gtest/gtest.h>

#include "core/ObjectCreation.h"
#include "core/PluginIds.h"
#include "testing/PluginTestFixture.h"

namespace plugintest {

// A link that tells whether its node still exists.
struct Watch
{
    // Must be built while the node still exists; the link then turns null by itself when the node
    // is freed.
    explicit Watch(C4DAtomGoal* node) { link.SetLink(node); }
    // Asks for the link without naming a document, so a shader that was only taken out of its
    // tree, but not freed, still counts as alive.
    bool alive() const { return link.ForceGetLink() != nullptr; }
    BaseLink link;
};

// The name is what the console lines and listings show, so the tests can tell shaders of one type
// apart. A type that cannot be made gives null, and the result belongs to the caller until it is
// inserted somewhere.
BaseShader* namedShader(Int32 type, const char* name)
{
    auto* s = makeNode<BaseShader>(type);
    if (s != nullptr)
        s->SetName(String(name));
    return s;
}

// Walks the top level only: a shader that sits below another one is not in the result, which is
// how the tests tell "in the list" from "as a child".
std::vector<GeListNode*> shaderList(BaseList2D* owner)
{
    std::vector<GeListNode*> list;
    for (BaseShader* s = owner->GetFirstShader(); s; s = s->GetNext())
        list.push_back(s);
    return list;
}

class ShaderTreeTest : public PluginTest
{
protected:
    // Registration comes first because the nodes made below need their types. If it fails, the
    // fatal assertion ends the set-up and the test body does not run.
    void SetUp() override
    {
        ASSERT_TRUE(registerMaterialsAndShaders());
        doc = session->newDocument();
        material = makeNode<BaseMaterial>(ID_ZIZUZA_MATERIAL);
        // From here the document owns the material, and below it the object with its tag, so no
        // test frees them.
        doc->InsertMaterial(material);
        object = BaseObject::Alloc(Onull);
        doc->InsertObject(object, nullptr, nullptr);
        tag = object->MakeTag(Tphong);
    }

    BaseDocument* doc = nullptr;
    BaseMaterial* material = nullptr;
    BaseObject* object = nullptr;
    BaseTag* tag = nullptr;
};

// X links A and B (its children) and an object: the replacement takes out and frees exactly the
// three shaders and appends the new texture to the material's list.
TEST_F(ShaderTreeTest, ReplacingALinkedShaderFreesItAndTheShadersItLinks)
{
    BaseShader* kept = namedShader(ID_RGB_SPECTRUM, "kept");
    BaseShader* x = namedShader(ID_MIX_TEXTURE, "X");
    BaseShader* a = namedShader(ID_FLOAT_TEXTURE, "A");
    BaseShader* b = namedShader(ID_FLOAT_TEXTURE, "B");
    material->InsertShader(kept);
    material->InsertShader(x, kept);
    a->InsertUnderLast(x);
    b->InsertUnderLast(x);
    // A and B are now reachable in two ways, as children of X and through its links, while the
    // third link leads to something that is no shader at all.
    x->GetDataInstance()->SetLink(1131, a);
    x->GetDataInstance()->SetLink(1132, b);
    x->GetDataInstance()->SetLink(1130, object);
    material->GetDataInstance()->SetLink(2517, x);
    const Watch wx(x), wa(a), wb(b);

    addFloatTextureToNode(material, 2517, 0.25);

    // Exactly one line for each shader: one handled both as a child and as a link target would be
    // reported twice. X itself is also reported as removed from X.
    for (const char* line : {"Remove X from:X", "Remove A from:X", "Remove B from:X"})
        EXPECT_EQ(consoleCount(line), 1) << line;
    EXPECT_FALSE(wx.alive() || wa.alive() || wb.alive()) << "taken out and freed";
    EXPECT_EQ(doc->GetFirstObject(), object) << "a linked object is no shader of the tree";
    BaseList2D* linked = material->GetDataInstance()->GetLink(2517, doc);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->GetType(), ID_FLOAT_TEXTURE);
    EXPECT_EQ(linked->GetDataInstance()->GetFloat(FLOATTEXTURE_VALUE), 0.25);
    // The unlinked neighbour keeps its place in front, and the new texture is the only other
    // entry.
    EXPECT_EQ(shaderList(material), (std::vector<GeListNode*> {kept, linked}));
}

TEST_F(ShaderTreeTest, OwnersKeepNewShadersInTheirListOrAsTheirChildren)
{
    BaseMaterial* standard = BaseMaterial::Alloc(Mmaterial);
    BaseMaterial* mix = makeNode<BaseMaterial>(ID_ZIZUZA_MIX_MATERIAL);
    BaseMaterial* portal = makeNode<BaseMaterial>(ID_ZIZUZA_PORTAL_MATERIAL);
    BaseShader* texture = namedShader(ID_CLAMP_TEXTURE, "clamp");
    for (BaseMaterial* m : {standard, mix, portal})
        doc->InsertMaterial(m);
    // Gives the shader case an owner that is itself part of a tree. It also means that the main
    // material's list is not empty when its case runs.
    material->InsertShader(texture);
    struct Case
    {
        // Names the case in failure messages.
        const char* what;
        BaseList2D* owner;
        // True when new shaders go into the owner's shader list, false when they go below the
        // owner as children.
        bool inList;
    };
    const Case cases[] = {{"standard material", standard, true}, {"main material", material, true}, {"mix material", mix, true},
                          {"tag", tag, true}, {"portal material", portal, false}, {"shader", texture, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BaseShader* first = namedShader(ID_FLOAT_TEXTURE, "first");
        BaseShader* second = namedShader(ID_FLOAT_TEXTURE, "second");
        insertOurNode(c.owner, first);
        insertOurNode(c.owner, second);
        if (c.inList)
        {
            const std::vector<GeListNode*> list = shaderList(c.owner);
            // Guards the step back from the end below, which would leave a list shorter than two.
            ASSERT_GE(list.size(), 2u);
            // Only the tail is compared, since the list may hold earlier shaders: the main
            // material's reads clamp, first, second. The order also shows that each insertion
            // appends.
            EXPECT_EQ(std::vector<GeListNode*>(list.end() - 2, list.end()), (std::vector<GeListNode*> {first, second}));
        }
        else
        {
            // Read as a plain list node, because the parent is a material in one case and a shader
            // in the other.
            EXPECT_EQ(static_cast<GeListNode*>(first)->GetUp(), c.owner);
            EXPECT_EQ(c.owner->GetDownLast(), second);
        }
    }
    // With neither owner nor node the call has to return quietly; there is no result to compare.
    insertOurNode(nullptr, nullptr);
}

// The tag's projection at 1150 and an unlinked one go; the projection the image texture links
// stays, and so does the transform it links when the texture gets a new transform.
TEST_F(ShaderTreeTest, ByTypeReplacementKeepsShadersOtherShadersLink)
{
    BaseShader* replaced = namedShader(ID_TEXTURE_PROJECTION, "replaced");
    BaseShader* unlinked = namedShader(ID_TEXTURE_PROJECTION, "unlinked");
    BaseShader* image = namedShader(ID_IMAGE_TEXTURE, "image");
    BaseShader* imageProjection = namedShader(ID_TEXTURE_PROJECTION, "image projection");
    BaseShader* projectionTransform = namedShader(ID_TRANSFORM, "projection transform");
    BaseShader* oldTransform = namedShader(ID_TRANSFORM, "old transform");
    BaseShader* nested = namedShader(ID_TRANSFORM, "nested");
    // The tag's list now reads replaced, unlinked, image; the remaining shaders go below the image
    // texture.
    for (BaseShader* s : {replaced, unlinked, image})
        insertOurNode(tag, s);
    tag->GetDataInstance()->SetLink(1150, replaced);
    tag->GetDataInstance()->SetLink(1151, image);
    for (BaseShader* s : {imageProjection, projectionTransform, oldTransform})
        s->InsertUnderLast(image);
    // A transform below a transform qualifies for removal twice, by its own type and as part of
    // its parent's branch.
    nested->InsertUnderLast(oldTransform);
    image->GetDataInstance()->SetLink(IMAGETEXTURE_PROJECTION, imageProjection);
    image->GetDataInstance()->SetLink(1110, oldTransform);
    // This link alone protects the projection's transform: it is a child of the image texture just
    // like the old one, and of the same type.
    imageProjection->GetDataInstance()->SetLink(1365, projectionTransform);
    const Watch wReplaced(replaced), wUnlinked(unlinked), wImageProjection(imageProjection), wProjectionTransform(projectionTransform),
        wOld(oldTransform), wNested(nested);

    BaseList2D* projection = addProjectionToNode(tag, 1150);
    ASSERT_NE(projection, nullptr);
    EXPECT_FALSE(wReplaced.alive());
    EXPECT_FALSE(wUnlinked.alive());
    EXPECT_TRUE(wImageProjection.alive()) << "linked by the image texture";
    EXPECT_EQ(tag->GetDataInstance()->GetLink(1150, doc), projection);
    // The image texture moves up to the front and the new projection is appended behind it.
    EXPECT_EQ(shaderList(tag), (std::vector<GeListNode*> {image, projection}));

    // The old transform goes with the transform below it, freed once; the projection's stays.
    BaseList2D* transform = static_cast<BaseList2D*>(addTransformToNode(image, 1110));
    ASSERT_NE(transform, nullptr);
    EXPECT_FALSE(wOld.alive());
    EXPECT_FALSE(wNested.alive());
    EXPECT_TRUE(wProjectionTransform.alive());
    EXPECT_EQ(image->GetDataInstance()->GetLink(1110, doc), transform);
    // The owner is a shader this time, so the new node is found among its children and not in a
    // shader list.
    EXPECT_EQ(image->GetDownLast(), transform);
    // A null owner yields null instead of a projection without a home.
    EXPECT_EQ(addProjectionToNode(nullptr, 1111), nullptr);
}

// The set-up of an IES distribution, twice: one image texture with one spherical projection.
TEST_F(ShaderTreeTest, IesSetUpTwiceLeavesOneTextureWithOneProjection)
{
    // The second, identical call meets the texture and projection left by the first and has to
    // replace them; merely adding would leave two textures in the list.
    setIes(tag, 1154);
    setIes(tag, 1154);
    ASSERT_EQ(shaderList(tag).size(), 1u);
    auto* image = static_cast<BaseShader*>(tag->GetDataInstance()->GetLink(1154, doc));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetType(), ID_IMAGE_TEXTURE);
    EXPECT_EQ(image->GetDataInstance()->GetString(IMAGETEXTURE_FILE), String("filename.ies"));
    ASSERT_NE(image->GetDown(), nullptr);
    // No sibling follows, so the projection is the only child, and the link below must lead to
    // that same node.
    EXPECT_EQ(image->GetDown()->GetNext(), nullptr);
    auto* projection = static_cast<BaseList2D*>(image->GetDown());
    EXPECT_EQ(image->GetDataInstance()->GetLink(IMAGETEXTURE_PROJECTION, doc), projection);
    const BaseContainer* p = projection->GetDataInstance();
    EXPECT_EQ(p->GetInt32(PROJECTION_KIND), PROJECTION_KIND_SPHERICAL);
    // Read in ascending order of their ids, so a difference in the printed lists points at the id
    // concerned.
    const std::vector<Float> values = {p->GetFloat(1369), p->GetFloat(1370), p->GetFloat(1371), p->GetFloat(1372), p->GetFloat(1373),
                                       p->GetFloat(1374), p->GetFloat(1375), p->GetFloat(1376), p->GetFloat(1377)};
    EXPECT_EQ(values, (std::vector<Float> {90, 0, 0, 1, 1, 1, 0, 0, 0}));
}

// S links nothing but keeps T as its child: the listing names S as linked and T as idle.
TEST_F(ShaderTreeTest, TreeListingsAndSearches)
{
    BaseShader* s = namedShader(ID_RGB_SPECTRUM, "S");
    BaseShader* t = namedShader(ID_FLOAT_TEXTURE, "T");
    BaseShader* u = namedShader(ID_FLOAT_TEXTURE, "U");
    insertOurNode(tag, s);
    insertOurNode(tag, u);
    t->InsertUnderLast(s);
    tag->GetDataInstance()->SetLink(1150, s);
    // Linked shaders come first as id, name and address; after "Idle:" follow those no link leads
    // to, numbered from 0. T is idle although it sits below the linked S. The address differs from
    // run to run and is therefore built from the pointer.
    EXPECT_EQ(getShadersInMaterial(tag).GetStdString(), "1150:S:" + String::PtrToString(s).GetStdString() + "   Idle:0:T 1:U ");
    EXPECT_EQ(getShadersInMaterial(nullptr), String());

    GeDynamicArray<GeListNode*> all;
    collectAllShaders(all, tag, 1);
    // Depth first: T comes directly after its parent S and before S's neighbour U.
    EXPECT_EQ(std::vector<GeListNode*>(all.begin(), all.end()), (std::vector<GeListNode*> {s, t, u}));
    EXPECT_EQ(findShaderInMaterial(tag, t), 1);
    EXPECT_EQ(findShaderInMaterial(material, t), 0);
    EXPECT_EQ(findOwnerofShd(tag, u), tag);
    // The owner is the direct holder: the tag for U in its list, but S for its child T.
    EXPECT_EQ(findOwnerofShd(tag, t), s);
    EXPECT_EQ(findOwnerofShd(material, t), nullptr);

    // Links that lead round in a circle end the walk.
    s->GetDataInstance()->SetLink(1300, u);
    u->GetDataInstance()->SetLink(1300, s);
    GeDynamicArray<BaseList2D*> linked;
    collectLinkedShaders(linked, tag, 1);
    // The start node is part of the result. S follows through 1150 and U through 1300; U's link
    // back to S adds nothing, and T is absent because nothing links it.
    EXPECT_EQ(std::vector<BaseList2D*>(linked.begin(), linked.end()), (std::vector<BaseList2D*> {tag, s, u}));

    // The node editor keeps a shader it takes out; removeShaders frees the rest.
    EXPECT_EQ(removeShaderFromNode(tag, u), 1);
    EXPECT_EQ(u->GetUp(), nullptr);
    EXPECT_EQ(findShaderInMaterial(tag, u), 0);
    // A second removal finds nothing and says so with 0.
    EXPECT_EQ(removeShaderFromNode(tag, u), 0);
    // Once taken out, U belongs to the caller, so removeShaders below would not free it.
    BaseShader::Free(u);
    const Watch ws(s), wt(t);
    removeShaders(tag);
    EXPECT_EQ(tag->GetFirstShader(), nullptr);
    EXPECT_FALSE(ws.alive() || wt.alive());
}

// Without the image texture type the new texture cannot be made: the old shader stays linked.
TEST_F(PluginTest, AFailedReplacementLeavesTheOldShadersLinked)
{
    // Only the material and the float texture are registered. This is why the test uses the plain
    // PluginTest fixture: the set-up of ShaderTreeTest would register the missing types as well.
    ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr) && RegisterZizuzaDiffuseMaterial() && registerShaderMember(ID_FLOAT_TEXTURE));
    BaseDocument* doc = session->newDocument();
    auto* material = makeNode<BaseMaterial>(ID_ZIZUZA_MATERIAL);
    doc->InsertMaterial(material);
    addFloatTextureToNode(material, 2517, 0.5);
    BaseList2D* old = material->GetDataInstance()->GetLink(2517, doc);
    ASSERT_NE(old, nullptr);
    // Three ways of making a shader, each with a type that is not registered, and all aimed at the
    // link that holds the old texture.
    EXPECT_EQ(addImageTextureToNode(material, 2517, String("a.png")), nullptr);
    EXPECT_EQ(addTransformToNode(material, 2517), nullptr);
    EXPECT_EQ(addZizuzaShaderToNode(material, 2517, ID_NOISE_TEXTURE), nullptr);
    EXPECT_EQ(material->GetDataInstance()->GetLink(2517, doc), old);
    EXPECT_EQ(material->GetFirstShader(), old);
    // No removal was reported either, so the old shader was not taken out first and put back
    // later.
    EXPECT_EQ(consoleCount("Remove  from:"), 0);
}

// The material's list holds X (with A, which holds A1, and B as children), then Y.
TEST_F(PluginTest, ShaderTreesAreCollectedParentsFirstInListOrder)
{
    // Never inserted into a document, so the test frees it at the end, together with the shaders
    // it holds.
    BaseMaterial* owner = BaseMaterial::Alloc(Mmaterial);
    BaseShader* x = namedShader(Xcolor, "X");
    BaseShader* y = namedShader(Xcolor, "Y");
    owner->InsertShader(x);
    owner->InsertShader(y, x);
    BaseShader* a = namedShader(Xcolor, "A");
    a->InsertUnder(x);
    namedShader(Xcolor, "B")->InsertUnderLast(x);
    namedShader(Xcolor, "A1")->InsertUnder(a);
    // Turns nodes into names, so that a failed comparison prints a readable order instead of
    // addresses.
    const auto names = [](const GeDynamicArray<GeListNode*>& list) {
        std::vector<std::string> out;
        for (GeListNode* n : list)
            out.push_back(static_cast<BaseList2D*>(n)->GetName().GetStdString());
        return out;
    };

    GeDynamicArray<GeListNode*> list;
    collectAllShaders(list, owner, 1);
    EXPECT_EQ(names(list), (std::vector<std::string> {"X", "A", "A1", "B", "Y"}));
    // Emptied between calls so that each result stands alone.
    list.FreeArray();
    // With 0 the walk starts at the node itself and goes on to the siblings after it. Y is missing
    // because it is a sibling of X, one level higher.
    collectAllShaders(list, a, 0);
    EXPECT_EQ(names(list), (std::vector<std::string> {"A", "A1", "B"})) << "the node, its siblings and their children";
    list.FreeArray();
    collectAllShaders(list, x, 1);
    // With 1 the walk starts from the node's own shader list, and X has none, although it has
    // children.
    EXPECT_EQ(list.GetCount(), 0) << "a shader keeps its sub-shaders as children";
    collectAllShaders(list, nullptr, 1);
    EXPECT_EQ(list.GetCount(), 0);
    BaseMaterial::Free(owner);
}

} // namespace plugintest

/*
 * Creates objects and materials by keyword in a simulated document and checks what arrives there:
 * type, name, tags, linked shaders, position, selection and undo count. The fixture registers the
 * tag types and makes its scene's document the active one, which the tested functions look up for
 * themselves. New content goes to the front of its list, so the tests find it as the first object
 * or material and read older results further down. Many parameter ids are written as numbers, so a
 * renumbered constant makes a check fail.
 */
#include "core/ObjectCreation.h"

#include <gtest/gtest.h>

#include "core/HostParameters.h"
#include "core/PluginIds.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

class CreationTest : public PluginTest
{
protected:
    // The tag types have to be registered before any object is made, and the document set active
    // before any keyword is used, or the functions would work on another document or none.
    void SetUp() override
    {
        ASSERT_TRUE(registerTagsAndScatter());
        doc = scene.document();
        SetActiveDocument(doc);
    }
    // Walks the top level only, newest object first; children are not listed.
    std::vector<std::string> objectNames() const
    {
        std::vector<std::string> out;
        for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
            out.push_back(op->GetName().GetStdString());
        return out;
    }
    // Initialised from session, a member of the base class, so it is ready before SetUp asks it
    // for the document.
    SceneBuilder scene {session->newDocument()};
    BaseDocument* doc = nullptr;
};

// Each keyword's object: type, name, tags and set-up, first in the document, the only
// selection, one undo step; an unknown keyword and a missing fog volume type make nothing.
TEST_F(CreationTest, EveryKeywordGivesItsObjectInOneUndoStep)
{
    struct Case
    {
        const char* keyword;
        Int32 type;
        const char* name;
        // These tags have to be present; neither their order nor additional ones are checked.
        std::vector<Int32> tags;
    };
    const Case cases[] = {
        {"camera", Ocamera, "ZizuzaCamera", {ID_ZIZUZA_CAMERA_TAG}},
        {"env", Osky, "ZizuzaSky", {ID_ZIZUZA_ENVIRONMENT_TAG}},
        {"env2", Osky, "ZizuzaSky", {ID_ZIZUZA_ENVIRONMENT_TAG}},
        {"daylight", Olight, "ZizuzaDayLight", {Tsunexpression, ID_ZIZUZA_DAYLIGHT_TAG}},
        {"arealight", Olight, "ZizuzaLight", {ID_ZIZUZA_LIGHT_TAG}},
        {"ieslight", Olight, "ZizuzaLight", {ID_ZIZUZA_LIGHT_TAG}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keyword);
        // Counted again for each keyword, so the check below sees the one step of this call alone.
        const Int32 steps = doc->HostUndoStepCount();
        createZizuzaObjects(String(c.keyword));
        BaseObject* op = doc->GetFirstObject();
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->GetType(), c.type);
        EXPECT_EQ(op->GetName().GetStdString(), c.name);
        for (Int32 tag : c.tags)
            EXPECT_NE(op->GetTag(tag), nullptr) << tag;
        EXPECT_EQ(doc->GetActiveObject(), op);
        // The next object is the one made in the round before, which was selected then; it must
        // have lost its active bit. In the first round there is none.
        EXPECT_EQ(op->GetNext() == nullptr || !op->GetNext()->GetBit(BIT_ACTIVE), true) << "the only selection";
        EXPECT_EQ(doc->HostUndoStepCount(), steps + 1);
    }
    // "Camera" fails on its capital letter, and "portal" is a keyword for materials only. Neither
    // the object list nor the undo count may change.
    for (const char* nothing : {"fogvolume", "Camera", "portal", ""})
    {
        const Int32 steps = doc->HostUndoStepCount();
        BaseObject* first = doc->GetFirstObject();
        createZizuzaObjects(String(nothing));
        EXPECT_EQ(doc->GetFirstObject(), first) << nothing;
        EXPECT_EQ(doc->HostUndoStepCount(), steps) << nothing;
    }

    // The set-ups, by keyword, on the objects made above (newest first).
    std::vector<BaseObject*> made;
    // The list runs opposite to the order of the cases: the camera, made first, ends up as made[5]
    // and the IES light as made[0].
    for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
        made.push_back(op);
    // Stops the test here if the count is off, since the fixed indexes below would otherwise go
    // past the end.
    ASSERT_EQ(made.size(), 6u);
    BaseObject* ies = made[0];
    BaseObject* area = made[1];
    BaseObject* day = made[2];
    BaseObject* hdr = made[3];
    BaseObject* grey = made[4];
    BaseObject* camera = made[5];
    // The fallback of -1 tells a stored 0 from an id that was never written.
    EXPECT_EQ(camera->GetTag(ID_ZIZUZA_CAMERA_TAG)->GetDataInstance()->GetInt32(1439, -1), 0);
    auto* hdrTexture = static_cast<BaseList2D*>(getParameterLink(hdr->GetTag(ID_ZIZUZA_ENVIRONMENT_TAG), 1150));
    ASSERT_NE(hdrTexture, nullptr);
    EXPECT_EQ(hdrTexture->GetType(), ID_IMAGE_TEXTURE);
    EXPECT_EQ(hdrTexture->GetDataInstance()->GetString(IMAGETEXTURE_FILE).GetStdString(), "filename.hdr");
    EXPECT_DOUBLE_EQ(hdrTexture->GetDataInstance()->GetFloat(IMAGETEXTURE_GAMMA), 1.0);
    auto* greyColour = static_cast<BaseList2D*>(getParameterLink(grey->GetTag(ID_ZIZUZA_ENVIRONMENT_TAG), 1150));
    ASSERT_NE(greyColour, nullptr);
    EXPECT_EQ(greyColour->GetType(), ID_RGB_SPECTRUM);
    // The type set through SetParameter must end up in the container too: 3 for the distant light,
    // 8 for the area light.
    EXPECT_EQ(day->GetDataInstance()->GetInt32(90002), 3);
    EXPECT_EQ(area->GetDataInstance()->GetInt32(90002), 8);
    EXPECT_EQ(area->GetDataInstance()->GetInt32(90046), 1);
    auto* distribution = static_cast<BaseList2D*>(getParameterLink(ies->GetTag(ID_ZIZUZA_LIGHT_TAG), 1154));
    ASSERT_NE(distribution, nullptr);
    EXPECT_EQ(distribution->GetDataInstance()->GetString(IMAGETEXTURE_FILE).GetStdString(), "filename.ies");
}

// The targetted light: a third of camera plus target, aimed at the target; with nothing selected
// a "LightTarget" null comes first and stays when the light is undone; a selected light refuses.
TEST_F(CreationTest, TargettedLightStandsAtAThirdOfCameraPlusTarget)
{
    // The camera stands at the origin, so only the target contributes to the light's place.
    scene.camera("Cam").at(Vector64(0, 0, 0)).sceneCamera("Cam").null("Target").at(Vector64(100, 0, 0));
    doc->SetActiveObject(scene.objectNamed("Target"));
    createZizuzaObjects(String("tarealight"));
    BaseObject* light = doc->GetFirstObject();
    ASSERT_EQ(light->GetName().GetStdString(), "ZizuzaLight");
    // 0.33 × (0 + 100) = 33; a small tolerance is allowed, as 0.33 has no exact binary form.
    EXPECT_NEAR(light->GetMg().off.x, 33.0, 1e-9);
    EXPECT_NEAR(light->GetMg().off.y, 0.0, 1e-9);
    EXPECT_NEAR(light->GetMg().off.z, 0.0, 1e-9);
    BaseTag* aim = light->GetTag(Ttargetexpression);
    ASSERT_NE(aim, nullptr);
    // The link must lead to the selected object itself, not to a copy of it.
    EXPECT_EQ(getParameterLink(aim, 1001), scene.objectNamed("Target"));
    EXPECT_NE(light->GetTag(ID_ZIZUZA_LIGHT_TAG), nullptr);
    EXPECT_EQ(consoleCount("target:Target"), 1);

    // With no selection the function makes its own target. The null is inserted before the light,
    // so the light ends up in front of it.
    doc->SetActiveObject(nullptr);
    createZizuzaObjects(String("tarealight"));
    EXPECT_EQ(objectNames(), (std::vector<std::string> {"ZizuzaLight", "LightTarget", "ZizuzaLight", "Cam", "Target"}));
    // A single undo removes the light alone; the null was never part of that step.
    EXPECT_TRUE(doc->DoUndo());
    EXPECT_EQ(objectNames(), (std::vector<std::string> {"LightTarget", "ZizuzaLight", "Cam", "Target"}));

    // After the undo the list starts with LightTarget, so its neighbour is the light from the
    // first call, which must be refused as a target.
    doc->SetActiveObject(doc->GetFirstObject()->GetNext());
    const Int32 steps = doc->HostUndoStepCount();
    createZizuzaObjects(String("tarealight"));
    EXPECT_EQ(objectNames().size(), 4u);
    EXPECT_EQ(doc->HostUndoStepCount(), steps);
    // Guards the back() below, which must not be called on an empty list.
    ASSERT_FALSE(session->questions().empty());
    EXPECT_EQ(session->questions().back().second, "Don't select a Light for targetting!");
}

// Without a scene camera the new camera takes the editor camera's place.
TEST_F(CreationTest, CameraCopiesTheViewsCamera)
{
    // No scene camera is set here, so the active camera has to be the editor's own.
    BaseObject* editor = doc->GetRenderBaseDraw()->GetEditorCamera();
    Matrix64 m = editor->GetMg();
    m.off = Vector64(1, 2, 3);
    editor->SetMg(m);
    createZizuzaObjects(String("camera"));
    // The matrix is copied without any arithmetic, so exact equality holds.
    EXPECT_EQ(doc->GetFirstObject()->GetMg().off, Vector64(1, 2, 3));
}

// Materials: start values by keyword, newest first and active, names not made unique, no undo.
TEST_F(CreationTest, MaterialsComeFirstWithTheirStartValues)
{
    // Taken once for the whole test: none of the materials made below may add a step.
    const Int32 steps = doc->HostUndoStepCount();
    BaseMaterial* first = createMaterials(String("diffuse"));
    BaseMaterial* second = createMaterials(String("diffuse"));
    ASSERT_NE(first, nullptr);
    // The second call goes in front of the first, so the list runs from newest to oldest.
    EXPECT_EQ(doc->GetFirstMaterial(), second);
    EXPECT_EQ(second->GetNext(), first);
    EXPECT_EQ(first->GetName(), second->GetName());
    EXPECT_EQ(second->GetName().GetStdString(), "RvlDiffuse");
    EXPECT_EQ(doc->GetActiveMaterial(), second);
    // Id 2509 holds the kind: 2510 for diffuse, 2511 for glossy and 2513 for specular.
    EXPECT_EQ(second->GetDataInstance()->GetInt32(2509), 2510);

    BaseMaterial* specular = createMaterials(String("specular"));
    EXPECT_EQ(specular->GetName().GetStdString(), "RvlSpecular");
    EXPECT_EQ(specular->GetDataInstance()->GetInt32(2509), 2513);
    // These three start values are written for the specular kind alone.
    EXPECT_DOUBLE_EQ(specular->GetDataInstance()->GetFloat(2527), 1.0);
    EXPECT_DOUBLE_EQ(specular->GetDataInstance()->GetFloat(2532), 0.0);
    EXPECT_EQ(specular->GetDataInstance()->GetVector(2554), Vector64(0.9, 0.9, 0.9));
    EXPECT_EQ(createMaterials(String("glossy"))->GetDataInstance()->GetInt32(2509), 2511);

    BaseMaterial* mix = createMaterials(String("mix"));
    EXPECT_EQ(mix->GetType(), ID_ZIZUZA_MIX_MATERIAL);
    // The amount must be a linked node holding 0.5, so the link is followed before the value is
    // read.
    auto* amount = static_cast<BaseList2D*>(getParameterLink(mix, 1270));
    ASSERT_NE(amount, nullptr);
    EXPECT_DOUBLE_EQ(amount->GetDataInstance()->GetFloat(FLOATTEXTURE_VALUE), 0.5);
    EXPECT_EQ(createMaterials(String("portal"))->GetName().GetStdString(), "RvlPortal");
    // Keywords are case-sensitive for materials as well: a capital letter gives null and inserts
    // nothing.
    EXPECT_EQ(createMaterials(String("Diffuse")), nullptr);
    EXPECT_EQ(doc->HostUndoStepCount(), steps);
}

} // namespace plugintest

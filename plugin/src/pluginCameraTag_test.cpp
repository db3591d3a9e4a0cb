#include "src/pluginCameraTag.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/PluginIds.h"
#include "testing/PluginTestFixture.h"
#include "testing/SceneBuilder.h"

namespace plugintest {

// Tags of other plug-ins that keep the camera's target distance their own.
class ForeignFocusTag : public TagData
{
public:
    static NodeData* Alloc() { return new ForeignFocusTag(); }
};

class CameraTagTest : public PluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerTagsAndScatter());
        doc = session->newDocument();
        SceneBuilder scene(doc);
        scene.camera("Camera");
        camera = scene.objectNamed("Camera");
        tag = camera->MakeTag(ID_ZIZUZA_CAMERA_TAG);
        ASSERT_NE(tag, nullptr);
    }

    Float value(Int32 id) const { return tag->GetDataInstance()->GetFloat(id); }

    BaseDocument* doc = nullptr;
    BaseObject* camera = nullptr;
    BaseTag* tag = nullptr;
};

// A new tag is not coupled yet; each edit of the f-stop or the aperture sets its partner, and a
// divisor of 0 or below leaves the partner as it was.
TEST_F(CameraTagTest, FStopAndApertureFollowEachOther)
{
    EXPECT_EQ(value(1412), 0.0);
    EXPECT_DOUBLE_EQ(value(1457), 2.8);
    const struct
    {
        Int32 edited;
        Float to;
        Float aperture, fstop;
    } edits[] = {
        {1457, 2.5, 1.0, 2.5}, {1412, 0.5, 0.5, 5.0}, {1457, 0.0, 0.5, 0.0}, {1412, -1.0, -1.0, 0.0}, {1457, NAN, -1.0, NAN}, {1457, 10.0, 0.25, 10.0},
    };
    for (const auto& e : edits)
    {
        session->setParameter(tag, DescID(e.edited), GeData(e.to));
        EXPECT_DOUBLE_EQ(value(1412), e.aperture) << e.edited << " to " << e.to;
        if (std::isnan(e.fstop))
            EXPECT_TRUE(std::isnan(value(1457)));
        else
            EXPECT_DOUBLE_EQ(value(1457), e.fstop) << e.edited << " to " << e.to;
        EXPECT_FALSE(std::isinf(value(1412)) || std::isinf(value(1457)));
    }
}

// The expression copies a manual focus distance into the camera's target distance only with
// auto focus off, a distance above 0 and no tag of the other plug-ins on the camera.
TEST_F(CameraTagTest, ManualFocusBecomesTheTargetDistance)
{
    ASSERT_TRUE(RegisterTagPlugin(1027742, String("Focus A"), 0, ForeignFocusTag::Alloc, String(), nullptr, 0));
    ASSERT_TRUE(RegisterTagPlugin(1027743, String("Focus B"), 0, ForeignFocusTag::Alloc, String(), nullptr, 0));
    const struct
    {
        const char* what;
        bool autofocus;
        Float distance;
        Int32 foreignTag;
        Float target;
    } cases[] = {
        {"auto focus on", true, 300.0, 0, 1000.0},   {"manual", false, 300.0, 0, 300.0},       {"manual at 0", false, 0.0, 0, 1000.0},
        {"manual below 0", false, -40.0, 0, 1000.0}, {"tag 1027742", false, 300.0, 1027742, 1000.0}, {"tag 1027743", false, 300.0, 1027743, 1000.0},
    };
    for (const auto& c : cases)
    {
        camera->GetDataInstance()->SetFloat(CAMERAOBJECT_TARGETDISTANCE, 1000.0);
        BaseTag* foreign = c.foreignTag != 0 ? camera->MakeTag(c.foreignTag) : nullptr;
        session->setParameter(tag, DescID(1419), GeData(Int32(c.autofocus)));
        session->setParameter(tag, DescID(1418), GeData(c.distance));
        doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
        EXPECT_EQ(camera->GetDataInstance()->GetFloat(CAMERAOBJECT_TARGETDISTANCE), c.target) << c.what;
        if (foreign != nullptr)
            camera->KillTag(c.foreignTag);
    }
    // The expression runs camera-dependent.
    GeData priority;
    ASSERT_TRUE(tag->GetParameter(DescID(EXPRESSION_PRIORITY), priority, DESCFLAGS_GET_0));
    auto* data = static_cast<PriorityData*>(priority.GetCustomDataType(CUSTOMDATATYPE_PRIORITY));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetPriorityValue(2).GetInt32(), 1);
}

// The description shows the groups of the camera type; its help button shows its image and
// opens the camera page.
TEST_F(CameraTagTest, TheDescriptionFollowsTheCameraType)
{
    HelpPages* pages = watchHelpPages();
    ASSERT_NE(pages, nullptr);
    const struct
    {
        Int32 type;
        std::vector<Int32> shown, hidden;
    } cases[] = {
        {0, {1437, 1529, 1534}, {1438, 1532, 1455, 1468}},
        {1, {1455, 1534}, {1437, 1532, 1529, 1468}},
    };
    for (const auto& c : cases)
    {
        session->setParameter(tag, DescID(1439), GeData(c.type));
        std::unique_ptr<Description> d = session->showDescription(tag);
        for (Int32 id : c.shown)
            EXPECT_FALSE(d->HostIsHidden(DescID(id))) << "type " << c.type << " shows " << id;
        for (Int32 id : c.hidden)
            EXPECT_TRUE(d->HostIsHidden(DescID(id))) << "type " << c.type << " hides " << id;
    }
    EXPECT_EQ(session->recorded("bitmap button image").size(), 2u);
    session->pressDescriptionButton(tag, 1447);
    session->runPending();
    EXPECT_EQ(pages->of(18011), (std::vector<std::string> {"cam.html", "cam.html"}));
    EXPECT_EQ(pages->of(18010), (std::vector<std::string> {"cam.html"}));
    GeData button;
    EXPECT_TRUE(tag->GetParameter(DescID(1447), button, DESCFLAGS_GET_0));
    EXPECT_EQ(button.GetType(), CUSTOMDATATYPE_BITMAPBUTTON);
    EXPECT_EQ(tag->GetDataInstance()->GetDataPointer(1447), nullptr) << "the button stores nothing";
}

} // namespace plugintest

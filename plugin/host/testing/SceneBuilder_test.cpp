/*
 * Checks the host's documents through the same object, tag, container and view calls a plug-in
 * would use. Most tests start from the session's "box-room" scene and reach its objects by
 * position, so the top-level order Room, Box, Camera, Light is a precondition for the GetNext
 * chains. The save tests write a file under the session's root, load it back, and also change its
 * bytes on disk to see what the loader does with input it cannot read whole. The last tests cover
 * the messages sent on a time change and the scene builder's own bookkeeping.
 */
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "testing/HostTestFixture.h"
#include "testing/SceneBuilder.h"

namespace hosttest {

// Follows GetNext only, so children are not listed; a null first object gives an empty list.
std::vector<std::string> names(BaseObject* first)
{
    std::vector<std::string> out;
    for (BaseObject* op = first; op; op = op->GetNext())
        out.push_back(op->GetName().GetStdString());
    return out;
}

TEST_F(HostTest, TheNamedScenes)
{
    BaseDocument* empty = session->openScene("empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetFirstObject(), nullptr);
    // An unknown name gives null, while "empty" gives a real document that merely holds no
    // objects.
    EXPECT_EQ(session->openScene("no such scene"), nullptr);

    BaseDocument* room = session->openScene("box-room");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(GetActiveDocument(), room);
    // Comparing whole lists also fixes the order and proves there is no fifth top-level object.
    EXPECT_EQ(names(room->GetFirstObject()), (std::vector<std::string> {"Room", "Box", "Camera", "Light"}));
    auto* box = static_cast<PolygonObject*>(room->GetFirstObject()->GetNext());
    EXPECT_EQ(box->GetPointCount(), 8);
    EXPECT_EQ(box->GetPolygonCount(), 6);
    auto* tag = static_cast<TextureTag*>(box->GetTag(Ttexture));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetMaterial()->GetName(), String("Box"));
    EXPECT_EQ(tag->GetDataInstance()->GetInt32(TEXTURETAG_PROJECTION), TEXTURETAG_PROJECTION_UVW);
    BaseDraw* view = room->GetRenderBaseDraw();
    EXPECT_EQ(view->GetSceneCamera(room), box->GetNext());
    // A 640 x 480 view shows a 320 x 240 render whole.
    Int32 l, t, r, b;
    view->GetSafeFrame(&l, &t, &r, &b);
    // Both sizes are 4:3, so the frame fills the view. The right and bottom values are the last
    // pixels inside it, hence 639 and 479 and not 640 and 480.
    EXPECT_EQ((std::vector<Int32> {l, t, r, b}), (std::vector<Int32> {0, 0, 639, 479}));
    room->GetActiveRenderData()->GetDataInstance()->SetInt32(RDATA_XRES, 1600);
    room->GetActiveRenderData()->GetDataInstance()->SetInt32(RDATA_YRES, 600);
    view->GetSafeFrame(&l, &t, &r, &b);
    // 1600 x 600 scaled to the view's width of 640 is 240 high. The rest, 480 - 240 = 240, is
    // split evenly: the frame starts at row 120 and ends at 120 + 240 - 1 = 359.
    EXPECT_EQ((std::vector<Int32> {l, t, r, b}), (std::vector<Int32> {0, 120, 639, 359}));
}

TEST_F(HostTest, DocumentsSaveAndLoadWithTheirLinks)
{
    BaseDocument* room = session->openScene("box-room");
    BaseObject* boxObject = room->GetFirstObject()->GetNext();
    boxObject->GetDataInstance()->SetLink(5000, room->GetFirstObject());
    // The five bytes not listed are zero; the load is checked on the second one, 8.
    const Char block[8] = {9, 8, 7};
    boxObject->AddUniqueID(1036442, block, 8);
    room->SetTime(BaseTime(12.0, 30.0));
    const Filename file = session->root() + Filename("room.scene");
    ASSERT_TRUE(SaveDocument(room, file, SAVEDOCUMENTFLAGS_0, 0));

    BaseDocument* back = session->load(file);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(names(back->GetFirstObject()), (std::vector<std::string> {"Room", "Box", "Camera", "Light"}));
    BaseObject* box = back->GetFirstObject()->GetNext();
    EXPECT_EQ(box->GetGUID(), boxObject->GetGUID());
    EXPECT_EQ(box->GetMl(), boxObject->GetMl());
    EXPECT_EQ(static_cast<PolygonObject*>(box)->GetPolygonR()[4], static_cast<PolygonObject*>(boxObject)->GetPolygonR()[4]);
    // The link must resolve to the Room of the loaded document, not to the Room it was set to in
    // the document that was saved.
    EXPECT_EQ(box->GetDataInstance()->GetLink(5000, back), back->GetFirstObject()) << "a link among saved nodes";
    EXPECT_EQ(static_cast<TextureTag*>(box->GetTag(Ttexture))->GetMaterial(), back->GetFirstMaterial()->GetNext());
    EXPECT_EQ(back->GetRenderBaseDraw()->GetSceneCamera(back), box->GetNext());
    EXPECT_EQ(back->GetTime(), BaseTime(12.0, 30.0));
    EXPECT_EQ(back->GetActiveRenderData()->GetDataInstance()->GetInt32(RDATA_XRES), 320);
    const Char* mem = nullptr;
    Int bytes = 0;
    ASSERT_TRUE(box->FindUniqueID(1036442, mem, bytes));
    EXPECT_EQ(mem[1], 8);

    // A damaged file loads as nothing.
    std::ifstream in(file.GetString().GetStdString(), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytesOnDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One cut loses most of the file, the other just its last byte. Each pass writes from the copy
    // in memory, so the first cut does not shorten the second.
    for (size_t cut : {bytesOnDisk.size() / 3, bytesOnDisk.size() - 1})
    {
        std::ofstream out(file.GetString().GetStdString(), std::ios::binary | std::ios::trunc);
        out.write(bytesOnDisk.data(), std::streamsize(cut));
        // Closing flushes the bytes to disk before LoadDocument reads the file.
        out.close();
        EXPECT_EQ(LoadDocument(file, SCENEFILTER_0, nullptr), nullptr) << "cut at " << cut;
    }
}

// A node whose type nothing registered makes is left out with the nodes it holds; a link to one
// of those points nowhere after the load, never at the dropped node (the fuzzer's file of a
// mutated type id, whose dropped tag a link still reached, was read after its free).
TEST_F(HostTest, ANodeOfAnUnknownTypeIsLeftOutWithWhatItHoldsAndLinksToThemPointNowhere)
{
    BaseDocument* room = session->openScene("box-room");
    BaseObject* box = room->GetFirstObject()->GetNext();
    BaseObject* light = box->GetNext()->GetNext();
    ASSERT_EQ(light->GetType(), Olight);
    // The tag hangs on the light, so it can only disappear as something the dropped node holds.
    // Link 5000 points at it; link 5001, to the Room, is the control that must survive.
    BaseTag* lightTag = light->MakeTag(Ttexture);
    ASSERT_NE(lightTag, nullptr);
    box->GetDataInstance()->SetLink(5000, lightTag);
    box->GetDataInstance()->SetLink(5001, room->GetFirstObject());
    const Filename file = session->root() + Filename("unknown-type.scene");
    ASSERT_TRUE(SaveDocument(room, file, SAVEDOCUMENTFLAGS_0, 0));

    // The light's record: its type as a 32-bit value, then its block.
    std::vector<char> bytes;
    {
        std::ifstream in(file.GetString().GetStdString(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const Int32 unknownType = 987654;
    // The type is spelled low byte first with its upper two bytes zero, so the pattern works for
    // type ids below 65536.
    const char lightRecord[] = {1, char(Olight & 0xFF), char(Olight >> 8), 0, 0, 12};
    std::vector<size_t> found;
    // Each search resumes one byte after the last hit, so overlapping matches are counted too.
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), lightRecord, lightRecord + 6)) != bytes.end(); ++at)
        found.push_back(size_t(at - bytes.begin()));
    // With a second match the patch below could change bytes that are not the light's type.
    ASSERT_EQ(found.size(), 1u);
    // Skips the leading 1 and overwrites just the four type bytes, so the file keeps its length
    // and the rest of the record stays as saved.
    std::memcpy(&bytes[found[0] + 1], &unknownType, 4);
    {
        std::ofstream out(file.GetString().GetStdString(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    BaseDocument* back = session->load(file);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(names(back->GetFirstObject()), (std::vector<std::string> {"Room", "Box", "Camera"}));
    BaseObject* loadedBox = back->GetFirstObject()->GetNext();
    EXPECT_EQ(loadedBox->GetDataInstance()->GetLink(5000, back), nullptr) << "a link to a dropped node";
    EXPECT_EQ(loadedBox->GetDataInstance()->GetLink(5001, back), back->GetFirstObject()) << "a link to a kept node";
}

TEST_F(HostTest, SettingTheTimeTellsTheHostsReceivers)
{
    // Keeps the ids in order of arrival, so the comparison below fails on a missing, extra or
    // swapped message.
    struct Listener : MessageData
    {
        std::vector<Int32> ids;
        Bool CoreMessage(Int32 id, const BaseContainer&) override
        {
            ids.push_back(id);
            return true;
        }
    };
    auto* listener = new Listener();
    RegisterMessagePlugin(2200001, String(), 0, listener);
    BaseDocument* doc = session->newDocument();
    session->setTime(doc, BaseTime(1.0));
    session->runPending();
    EXPECT_EQ(doc->GetTime(), BaseTime(1.0));
    EXPECT_EQ(listener->ids, (std::vector<Int32> {EVMSG_TIMECHANGED, EVMSG_CHANGE}));
    // The time's evaluation, then the change event's (the document is the active one).
    EXPECT_EQ(session->recorded("BaseDocument::ExecutePasses").size(), 2u);
    // Two evaluations, yet one redraw.
    EXPECT_EQ(session->recorded("DrawViews").size(), 1u);
}

// A test may free the object the builder made last: the next one goes to the end of its level.
TEST_F(HostTest, TheBuilderOutlivesAFreedLastObject)
{
    SceneBuilder b(session->newDocument());
    b.null("First").null("Second");
    BaseObject* second = b.last();
    // The object is taken out of the document's list before it is freed, so no neighbour keeps a
    // pointer to it.
    second->Remove();
    BaseObject::Free(second);
    // The builder must report null here and not the address of the freed object.
    EXPECT_EQ(b.last(), nullptr);
    b.null("Third");
    EXPECT_EQ(b.document()->GetFirstObject()->GetNext(), b.objectNamed("Third"));
}

} // namespace hosttest

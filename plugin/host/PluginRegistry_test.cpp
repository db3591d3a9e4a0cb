#include <filesystem>
#include <fstream>

#include "testing/HostTestFixture.h"

namespace hosttest {

constexpr Int32 kTestMaterial = 2100001;
constexpr Int32 kTestTag = 2100002;
constexpr Int32 kTestHook = 2100003;
constexpr Int32 kTestCommand = 2100004;

struct Calls
{
    std::vector<std::string> log;
    bool failInit = false;
    bool refuseCopy = false;
};
Calls calls;

// A plug-in material that keeps one parameter in itself and hides a group in its description.
class TestMaterial : public MaterialData
{
public:
    static NodeData* Alloc() { return new TestMaterial(); }
    Bool Init(GeListNode* node) override
    {
        calls.log.push_back("Init");
        static_cast<BaseList2D*>(node)->GetDataInstance()->SetFloat(1002, 0.5);
        return !calls.failInit;
    }
    void Free(GeListNode*) override { calls.log.push_back("Free"); }
    Bool CopyTo(NodeData* dest, GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*) override
    {
        static_cast<TestMaterial*>(dest)->own = own;
        return !calls.refuseCopy;
    }
    Bool Message(GeListNode*, Int32 type, void* data) override
    {
        calls.log.push_back("Message " + std::to_string(type));
        if (type == MSG_DESCRIPTION_COMMAND)
            calls.log.push_back("button " + std::to_string(static_cast<DescriptionCommand*>(data)->id[0].id));
        if (type == MSG_DESCRIPTION_GETBITMAP)
        {
            auto* request = static_cast<DescriptionGetBitmap*>(data);
            request->bmp = BaseBitmap::Alloc();
            request->bmp->Init(24, 16);
        }
        if (type == MSG_DESCRIPTION_POSTSETPARAMETER)
            calls.log.push_back("set " + std::to_string((*static_cast<DescriptionPostSetValue*>(data)->descid)[0].id));
        return true;
    }
    Bool GetDParameter(GeListNode*, const DescID& id, GeData& data, DESCFLAGS_GET& flags) override
    {
        if (id[0].id == 2000)
        {
            data = GeData(own);
            flags |= DESCFLAGS_GET_PARAM_GET;
        }
        return true;
    }
    Bool SetDParameter(GeListNode*, const DescID& id, const GeData& data, DESCFLAGS_SET& flags) override
    {
        if (id[0].id == 2000)
        {
            own = data.GetInt32();
            flags |= DESCFLAGS_SET_PARAM_SET;
        }
        return true;
    }
    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override
    {
        if (!description->LoadDescription(node->GetType()))
            return false;
        if (BaseContainer* group = description->GetParameterI(DescID(1000), nullptr))
            group->SetBool(DESC_HIDE, true);
        flags |= DESCFLAGS_DESC_LOADED;
        return true;
    }
    Int32 own = 7;
};

class TestTag : public TagData
{
public:
    static NodeData* Alloc() { return new TestTag(); }
    Bool Message(GeListNode*, Int32 type, void*) override
    {
        calls.log.push_back("tag message " + std::to_string(type));
        return true;
    }
};

class TestHook : public SceneHookData
{
public:
    static NodeData* Alloc() { return new TestHook(); }
};

class TestCommand : public CommandData
{
public:
    Bool Execute(BaseDocument* doc) override
    {
        calls.log.push_back(doc ? "command" : "command without document");
        return true;
    }
    Bool ExecuteSubID(BaseDocument*, Int32 subid) override
    {
        calls.log.push_back("sub " + std::to_string(subid));
        return true;
    }
};

class HostRegistryTest : public HostTest
{
protected:
    void SetUp() override
    {
        calls = Calls();
        namespace fs = std::filesystem;
        const fs::path res = fs::path(HostState::get().pluginFolder.GetString().GetStdString()) / "res";
        fs::create_directories(res / "description");
        std::ofstream(res / "description" / "testmaterial.res") << "# test\n"
                                                                   "GROUP 1000 \"Colour\"\n"
                                                                   "BOOL 1001 \"Enabled\" PARENT 1000\n"
                                                                   "REAL 1002 \"Mix\" PARENT 1000 MIN 0 MAX 1\n"
                                                                   "LONG 1003 \"Kind\" CYCLE 0 \"Plain\" 1 \"Shiny\"\n"
                                                                   "COLOUR 1004 \"misspelt\"\n"
                                                                   "LINK 1005 \"Texture\" ACCEPT 5707\n"
                                                                   "CUSTOM 1007 \"Help\" TYPE 1001053\n"
                                                                   "STRING 1006 \"unterminated\n";
        std::ofstream(res / "strings.str") << "10001 \"Test Material\"\nnot a line\n";
        ASSERT_TRUE(RegisterMaterialPlugin(kTestMaterial, String("Test"), 1, TestMaterial::Alloc, String("TestMaterial"), 0));
        ASSERT_TRUE(RegisterTagPlugin(kTestTag, String("Test Tag"), 137, TestTag::Alloc, String("TestTag"), nullptr, 0));
    }
};

TEST_F(HostRegistryTest, RegisteredTypesAllocAsTheirKindAndAnswerThroughTheirPlugIn)
{
    BaseMaterial* mat = BaseMaterial::Alloc(kTestMaterial);
    ASSERT_NE(mat, nullptr);
    EXPECT_TRUE(mat->IsInstanceOf(Mbase));
    EXPECT_EQ(mat->GetName(), String("Test"));
    EXPECT_EQ(mat->GetDataInstance()->GetFloat(1002), 0.5) << "Init ran";
    EXPECT_NE(mat->GetNodeData<TestMaterial>(), nullptr);
    EXPECT_EQ(BaseTag::Alloc(kTestMaterial), nullptr) << "a material is no tag";
    BaseTag* tag = BaseTag::Alloc(kTestTag);
    ASSERT_NE(tag, nullptr);
    EXPECT_TRUE(tag->IsInstanceOf(Tbase));
    BaseTag::Free(tag);

    GeData d;
    ASSERT_TRUE(mat->GetParameter(DescID(2000), d, DESCFLAGS_GET_0));
    EXPECT_EQ(d.GetInt32(), 7);
    session->setParameter(mat, DescID(2000), GeData(Int32(9)));
    EXPECT_EQ(mat->GetNodeData<TestMaterial>()->own, 9);
    EXPECT_EQ(mat->GetDataInstance()->GetDataPointer(2000), nullptr) << "the plug-in kept it";
    session->setParameter(mat, DescID(1002), GeData(0.75));
    EXPECT_EQ(mat->GetDataInstance()->GetFloat(1002), 0.75) << "the host kept it";
    session->pressDescriptionButton(mat, 1005);
    EXPECT_EQ(calls.log, (std::vector<std::string> {"Init", "Message 19", "set 2000", "Message 17", "Message 19", "set 1002", "Message 17",
                                                    "Message 18", "button 1005"}));

    auto* copy = static_cast<BaseMaterial*>(mat->GetClone(COPYFLAGS_0, nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetNodeData<TestMaterial>()->own, 9);
    calls.refuseCopy = true;
    EXPECT_EQ(mat->GetClone(COPYFLAGS_0, nullptr), nullptr) << "the plug-in refused the copy";
    calls.log.clear();
    BaseMaterial::Free(copy);
    BaseMaterial::Free(mat);
    EXPECT_EQ(calls.log, (std::vector<std::string> {"Free", "Free"}));
    calls.failInit = true;
    EXPECT_EQ(BaseMaterial::Alloc(kTestMaterial), nullptr) << "Init failed";
    EXPECT_EQ(BaseMaterial::Alloc(2109999), nullptr) << "nobody registered it";
}

TEST_F(HostRegistryTest, DescriptionsLoadFromOurResourceFormat)
{
    BaseMaterial* mat = BaseMaterial::Alloc(kTestMaterial);
    AutoAlloc<Description> desc;
    ASSERT_TRUE(mat->GetDescription(desc, DESCFLAGS_DESC_0));
    EXPECT_EQ(desc->HostElementCount(), 7) << "the main group and the six good lines";
    EXPECT_TRUE(desc->HostIsHidden(DescID(1000))) << "the plug-in hid it";
    EXPECT_EQ(desc->HostGroupOf(DescID(1001)), DescID(1000));
    EXPECT_EQ(desc->HostGroupOf(DescID(1003)), DescID(ID_DEFAULT_GROUP));
    BaseContainer kind;
    ASSERT_TRUE(desc->GetParameter(DescID(1003), kind, nullptr));
    EXPECT_EQ(kind.GetContainer(DESC_CYCLE).GetString(1), String("Shiny"));
    BaseContainer mix;
    ASSERT_TRUE(desc->GetParameter(DescID(1002), mix, nullptr));
    EXPECT_EQ(mix.GetFloat(DESC_MAX), 1.0);
    EXPECT_TRUE(consoleHasPrefix(HostState::get().pluginFolder.GetString().GetStdString() + "/res/description/testmaterial.res:6: unknown element kind 'COLOUR'"));
    EXPECT_TRUE(consoleHasPrefix(HostState::get().pluginFolder.GetString().GetStdString() + "/res/description/testmaterial.res:9: unterminated quote"));
    // Shown, the bitmap button asks the node for its image.
    calls.log.clear();
    EXPECT_EQ(session->showDescription(mat)->HostElementCount(), 7);
    EXPECT_EQ(calls.log, std::vector<std::string> {"Message 27"});
    const auto images = session->recorded("bitmap button image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].args, (std::vector<Int64> {1007, 24, 16}));
    BaseMaterial::Free(mat);

    GeResource resource;
    EXPECT_TRUE(resource.Init());
    EXPECT_EQ(GeLoadString(10001), String("Test Material"));
    EXPECT_EQ(GeLoadString(10002), String());
    EXPECT_TRUE(consoleHasPrefix(HostState::get().pluginFolder.GetString().GetStdString() + "/res/strings.str:2: expected an id and a quoted text"));
    EXPECT_FALSE(resource.Init(session->root() + Filename("nowhere")));
}

// Descriptions built in code start from the host's default element of a type.
TEST_F(HostRegistryTest, DefaultElementsOfCustomTypesAndStaticTexts)
{
    EXPECT_EQ(GetCustomDataTypeDefault(CUSTOMDATATYPE_BITMAPBUTTON).GetInt32(DESC_CUSTOMGUI), CUSTOMGUI_BITMAPBUTTON);
    const BaseContainer text = GetCustomDataTypeDefault(DTYPE_STATICTEXT);
    EXPECT_NE(text.GetDataPointer(DESC_NAME), nullptr);
    EXPECT_EQ(text.GetDataPointer(DESC_CUSTOMGUI), nullptr);
    EXPECT_EQ(GetCustomDataTypeDefault(DTYPE_REAL).GetDataCount(), 0) << "no other plain type";
}

TEST_F(HostRegistryTest, RegistrationsCommandsSceneHooksAndMenus)
{
    EXPECT_FALSE(RegisterMaterialPlugin(kTestMaterial, String("Again"), 0, TestMaterial::Alloc, String(), 0));
    EXPECT_TRUE(consoleHasPrefix("Registering the material 2100001 failed: the id is registered already"));
    EXPECT_FALSE(RegisterShaderPlugin(2100009, String("No class"), 0, nullptr, String(), 0));
    BaseDocument* before = session->newDocument();
    BaseObject* op = BaseObject::Alloc(Onull);
    before->InsertObject(op, nullptr, nullptr);
    op->MakeTag(kTestTag);
    calls.log.clear();
    session->objectEdited(op);
    EXPECT_EQ(calls.log, std::vector<std::string> {"tag message 7"});
    ASSERT_TRUE(RegisterSceneHookPlugin(kTestHook, String("Hook"), 6, TestHook::Alloc, 5000, 0));
    EXPECT_NE(before->FindSceneHook(kTestHook), nullptr) << "open documents get the hook";
    EXPECT_NE(session->newDocument()->FindSceneHook(kTestHook), nullptr);
    ASSERT_TRUE(RegisterCommandPlugin(kTestCommand, String("Cmd"), PLUGINFLAG_HIDE, nullptr, String("help"), new TestCommand()));
    calls.log.clear();
    session->callCommand(kTestCommand);
    session->callCommand(kTestCommand, 1000);
    session->callCommand(12104);
    EXPECT_EQ(calls.log, (std::vector<std::string> {"command", "sub 1000"}));
    EXPECT_EQ(session->recorded("CallCommand").size(), 3u);
    const auto registered = session->recorded("Register");
    ASSERT_GE(registered.size(), 4u);
    EXPECT_EQ(registered[1].args, (std::vector<Int64> {Int64(PluginKind::Tag), kTestTag, 137}));
    std::vector<Int32> order;
    for (const PluginEntry* e : PluginsInRegistrationOrder())
        order.push_back(e->id);
    EXPECT_EQ(order, (std::vector<Int32> {kTestMaterial, kTestTag, kTestHook, kTestCommand}));
    EXPECT_STREQ(PluginKindName(PluginKind::Tag), "tag");

    BaseContainer* menu = GetMenuResource(String("M_EDITOR"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(SearchMenuResource(menu, String("IDM_PLUGINS")));
    EXPECT_FALSE(SearchMenuResource(menu, String("PLUGIN_CMD_2100004")));
    EXPECT_NE(SearchPluginMenuResource(), nullptr);
    HostResetMenus(false);
    EXPECT_EQ(SearchPluginMenuResource(), nullptr);
    EXPECT_EQ(GetMenuResource(String("M_OTHER")), nullptr);
}

// The host's delete command: the active document's active objects go with their children, as
// one undo step; other documents and inactive objects stay.
TEST_F(HostRegistryTest, TheDeleteCommandRemovesTheActiveObjectsAsOneUndoStep)
{
    BaseDocument* other = session->newDocument();
    BaseObject* elsewhere = BaseObject::Alloc(Onull);
    other->InsertObject(elsewhere, nullptr, nullptr);
    other->SetActiveObject(elsewhere);
    BaseDocument* doc = session->newDocument();
    ASSERT_EQ(GetActiveDocument(), doc);
    std::vector<BaseObject*> made;
    for (const char* name : {"A", "B", "C"})
    {
        made.push_back(BaseObject::Alloc(Onull));
        made.back()->SetName(String(name));
        doc->InsertObject(made.back(), nullptr, made.size() > 1 ? made[made.size() - 2] : nullptr);
    }
    BaseObject* child = BaseObject::Alloc(Onull);
    doc->InsertObject(child, made[0], nullptr);
    doc->SetActiveObject(made[0], SELECTION_NEW);
    doc->SetActiveObject(made[2], SELECTION_ADD);
    AutoAlloc<BaseLink> childLink;
    childLink->SetLink(child);

    session->callCommand(CMD_DELETE_ACTIVE_OBJECTS);
    ASSERT_EQ(doc->GetFirstObject(), made[1]);
    EXPECT_EQ(made[1]->GetNext(), nullptr);
    EXPECT_EQ(childLink->GetLink(doc), nullptr) << "the child went with its parent";
    EXPECT_EQ(other->GetFirstObject(), elsewhere);
    EXPECT_EQ(doc->HostUndoStepCount(), 1);

    session->callCommand(CMD_DELETE_ACTIVE_OBJECTS);
    EXPECT_EQ(doc->HostUndoStepCount(), 1) << "nothing active, nothing done";

    ASSERT_TRUE(doc->DoUndo());
    std::vector<std::string> names;
    for (BaseObject* op = doc->GetFirstObject(); op != nullptr; op = op->GetNext())
        names.push_back(op->GetName().GetStdString());
    EXPECT_EQ(names, (std::vector<std::string> {"A", "B", "C"}));
    EXPECT_EQ(childLink->GetLink(doc), child);
}

} // namespace hosttest

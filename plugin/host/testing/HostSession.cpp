#include "HostSession.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <iterator>

#include <filesystem>
#include <random>

#include "MainLoop.h"
#include "testing/SceneBuilder.h"

namespace fs = std::filesystem;

namespace {

std::string makeTempRoot()
{
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const fs::path p = fs::temp_directory_path() / ("zizuza-host-" + std::to_string(rd()));
        std::error_code ec;
        if (fs::create_directory(p, ec))
            return p.string();
    }
    return std::string();
}

} // namespace

HostSession::HostSession(HostSessionOptions options) : options_(std::move(options))
{
    HostState& host = HostState::get();
    host.reset();
    MainLoop::get().reset();
    HostResetMenus(true);
    host.setMainThread(std::this_thread::get_id());
    host.setEcho(options_.echoConsole);
    host.setViolationHandler(options_.onViolation);
    host.release = options_.release;
    host.os = options_.os;
    host.showDisplay = options_.showDisplay;
    HostClock::get().setVirtual(options_.virtualClock);
    mainThread_ = std::make_unique<HostClock::Participant>();
    std::string root = options_.root;
    if (root.empty())
        root = ownRoot_ = makeTempRoot();
    std::error_code ec;
    fs::create_directories(root, ec);
    root = fs::weakly_canonical(root, ec).string();
    host.sandboxRoot = Filename(String(root));
    host.prefsFolder = host.sandboxRoot + Filename("prefs");
    host.startupWriteFolder = host.sandboxRoot + Filename("startup");
    host.pluginFolder = host.sandboxRoot + Filename("plugins");
    host.presetFolder = host.sandboxRoot + Filename("presets");
    for (const Filename& f : {host.prefsFolder, host.startupWriteFolder, host.pluginFolder, host.presetFolder})
        fs::create_directories(f.GetString().GetStdString(), ec);
}

HostSession::~HostSession()
{
    if (library_)
    {
        if (started_ && !ended_)
            endActivity();
        unload();
    }
    freeDocuments();
    GeDialog::HostSetModalScript(nullptr);
    UnregisterAllPlugins();
    MainLoop::get().reset();
    mainThread_.reset();
    HostClock::get().setVirtual(false);
    HostState::get().reset();
    if (!ownRoot_.empty())
    {
        std::error_code ec;
        fs::remove_all(ownRoot_, ec);
    }
}

void HostSession::freeDocuments()
{
    while (BaseDocument* doc = GetFirstDocument())
        KillDocument(doc);
}

bool HostSession::loadPlugin(const std::string& libraryPath, std::string* error)
{
    const auto failWith = [error](const std::string& why) {
        if (error)
            *error = why;
        HostState::get().console(why);
        return false;
    };
    std::error_code ec;
    const fs::path lib = fs::absolute(libraryPath, ec);
    if (!fs::is_regular_file(lib, ec))
        return failWith("No plug-in library at " + libraryPath);
    const fs::path folder = fs::path(HostState::get().sandboxRoot.GetString().GetStdString()) / "plugins" / lib.parent_path().filename();
    fs::create_directories(folder, ec);
    fs::copy_file(lib, folder / lib.filename(), fs::copy_options::overwrite_existing, ec);
    if (ec)
        return failWith("Cannot copy the plug-in into the sandbox: " + ec.message());
    if (fs::is_directory(lib.parent_path() / "res", ec))
        fs::copy(lib.parent_path() / "res", folder / "res", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    HostState::get().pluginFolder = Filename(String(folder.string()));
    library_ = dlopen((folder / lib.filename()).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr)
        return failWith(std::string("Cannot load the plug-in: ") + dlerror());
    entry_ = reinterpret_cast<Int32 (*)(Int32, void*, void*, void*)>(dlsym(library_, "c4d_main"));
    if (entry_ == nullptr)
    {
        dlclose(library_);
        library_ = nullptr;
        return failWith("The plug-in exports no c4d_main: " + libraryPath);
    }
    return true;
}

Int32 HostSession::callEntry(Int32 action, void* p1, void* p2)
{
    return entry_ ? entry_(action, p1, p2, nullptr) : 0;
}

bool HostSession::sendPluginMessage(Int32 id, void* data)
{
    return callEntry(C4DMAIN_MESSAGE, reinterpret_cast<void*>(intptr_t(id)), data) != 0;
}

bool HostSession::start()
{
    if (!sendPluginMessage(C4DPL_INIT_SYS, nullptr))
    {
        HostState::get().console("The plug-in did not initialise: message 1 answered false");
        return false;
    }
    if (callEntry(C4DMAIN_START, nullptr, nullptr) == 0)
    {
        HostState::get().console("The plug-in did not start: PluginStart answered false");
        return false;
    }
    started_ = true;
    return true;
}

void HostSession::buildMenu()
{
    sendPluginMessage(C4DPL_BUILDMENU, nullptr);
}

void HostSession::commandLine(std::vector<std::string>& args)
{
    std::vector<std::vector<char>> storage;
    std::vector<char*> argv;
    for (const std::string& a : args)
    {
        storage.emplace_back(a.begin(), a.end());
        storage.back().push_back(0);
    }
    for (auto& s : storage)
        argv.push_back(s.data());
    C4DPL_CommandLineArgs record;
    record.argc = Int32(argv.size());
    record.argv = argv.data();
    sendPluginMessage(C4DPL_COMMANDLINEARGS, &record);
    for (size_t i = 0; i < args.size(); ++i)
        if (argv[i] == nullptr)
            args[i].clear();
}

void HostSession::endActivity()
{
    sendPluginMessage(C4DPL_ENDACTIVITY, nullptr);
    ended_ = true;
    const std::vector<std::string> running = RunningHostThreads();
    if (!running.empty())
    {
        std::string names;
        for (const std::string& n : running)
            names += (names.empty() ? "" : ", ") + n;
        HostState::get().violation("host threads still run after the end of activity: " + names);
    }
}

void HostSession::unload()
{
    if (library_ == nullptr)
        return;
    if (started_ || entry_)
        callEntry(C4DMAIN_END, nullptr, nullptr);
    // Nothing made by the plug-in's code may outlive its library.
    freeDocuments();
    for (GeDialog* d : GeDialog::HostOpenDialogs())
        d->Close();
    UnregisterAllPlugins();
    MainLoop::get().reset();
    dlclose(library_);
    library_ = nullptr;
    entry_ = nullptr;
}

BaseDocument* HostSession::newDocument()
{
    BaseDocument* doc = BaseDocument::Alloc();
    InsertBaseDocument(doc);
    return doc;
}

BaseDocument* HostSession::openScene(const std::string& name)
{
    BaseDocument* doc = BuildNamedScene(name);
    if (doc)
        InsertBaseDocument(doc);
    return doc;
}

BaseDocument* HostSession::load(const Filename& file)
{
    BaseDocument* doc = LoadDocument(file, SCENEFILTER_OBJECTS, nullptr);
    if (doc)
        InsertBaseDocument(doc);
    return doc;
}

void HostSession::callCommand(Int32 id, Int32 subid)
{
    CallCommand(id, subid);
}

bool HostSession::restoreLayout(Int32 commandId, Int32 subId)
{
    const PluginEntry* p = FindPlugin(commandId);
    if (p == nullptr || p->kind != PluginKind::Command || p->command == nullptr)
        return false;
    RestoreLayoutSecret secret;
    secret.subid = subId;
    return p->command->RestoreLayout(&secret);
}

bool HostSession::pressGadget(GeDialog& dialog, Int32 id)
{
    return dialog.HostPress(id);
}

bool HostSession::pickMenu(GeDialog& dialog, Int32 id)
{
    return dialog.HostPickMenu(id);
}

bool HostSession::setGadget(GeDialog& dialog, Int32 id, const GeData& value)
{
    return dialog.HostSetValueAndCommand(id, value);
}

void HostSession::setParameter(BaseList2D* node, const DescID& id, const GeData& value)
{
    if (node == nullptr)
        return;
    node->SetParameter(id, value, DESCFLAGS_SET_USERINTERACTION);
    DescriptionPostSetValue post;
    Bool changed = true;
    post.descid = &id;
    post.changed = &changed;
    node->Message(MSG_DESCRIPTION_POSTSETPARAMETER, &post);
    node->Message(MSG_DESCRIPTION_EDITED, nullptr);
}

void HostSession::pressDescriptionButton(BaseList2D* node, Int32 id)
{
    if (node == nullptr)
        return;
    DescriptionCommand cmd;
    cmd.id = DescID(id);
    node->Message(MSG_DESCRIPTION_COMMAND, &cmd);
}

std::unique_ptr<Description> HostSession::showDescription(BaseList2D* node)
{
    auto description = std::make_unique<Description>();
    if (node == nullptr || !node->GetDescription(description.get(), DESCFLAGS_DESC_0))
        return description;
    std::vector<DescID> buttons;
    description->HostBrowse([&buttons](const DescID& id, const BaseContainer&, const DescID&) {
        if (id[0].dtype == CUSTOMDATATYPE_BITMAPBUTTON)
            buttons.push_back(id);
    });
    for (const DescID& id : buttons)
    {
        DescriptionGetBitmap request;
        request.id = id;
        node->Message(MSG_DESCRIPTION_GETBITMAP, &request);
        if (request.bmp)
            HostState::get().record("bitmap button image", {id[0].id, request.bmp->GetBw(), request.bmp->GetBh()});
    }
    return description;
}

void HostSession::objectEdited(BaseObject* op)
{
    if (op == nullptr)
        return;
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
        tag->Message(MSG_NODE_CHANGED, nullptr);
    EventAdd();
}

Int32 HostSession::dropFile(GeDialog& dialog, const Filename& file, Int32 x, Int32 y)
{
    static const char* const images[] = {"png", "jpg", "jpeg", "tif", "tiff", "tga", "bmp", "exr", "hdr", "psd"};
    std::string suffix = file.GetSuffix().GetStdString();
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    Int32 type = DRAGTYPE_FILENAME_OTHER;
    if (std::find(std::begin(images), std::end(images), suffix) != std::end(images))
        type = DRAGTYPE_FILENAME_IMAGE;
    else if (suffix == "c4d")
        type = DRAGTYPE_FILENAME_SCENE;
    Filename dropped = file;
    dialog.HostDrag(type, &dropped, x, y, false);
    return dialog.HostDrag(type, &dropped, x, y, true);
}

void HostSession::answerNext(bool accept, const std::string& text)
{
    HostState::get().pushAnswer(DialogAnswer {accept, text});
}

void HostSession::onNextModal(std::function<void(GeDialog&)> script)
{
    GeDialog::HostSetModalScript(std::move(script));
}

void HostSession::setTime(BaseDocument* doc, const BaseTime& time)
{
    if (doc == nullptr)
        return;
    doc->SetTime(time);
    doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS_0);
    postCore(EVMSG_TIMECHANGED);
    EventAdd();
    DrawViews(DRAWFLAGS_0);
}

bool HostSession::renderMaterialPreview(BaseMaterial* material, BaseBitmap* bmp)
{
    if (material == nullptr || bmp == nullptr)
        return false;
    MatPreviewGetPreviewId id;
    material->Message(MATPREVIEW_GET_PREVIEW_ID, &id);
    MatPreviewObjectInfo info;
    material->Message(MATPREVIEW_GET_OBJECT_INFO, &info);
    if (info.handlePreview == 0 || !material->Message(MATPREVIEW_CAN_GENERATE, nullptr))
    {
        const Vector64 c = HostState::get().renderColor;
        bmp->Clear(Int32(c.x * 255.0 + 0.5), Int32(c.y * 255.0 + 0.5), Int32(c.z * 255.0 + 0.5));
        HostState::get().record("material preview", {0, id.id, 0});
        return true;
    }
    SceneBuilder scene;
    BaseDocument* doc = scene.document();
    auto* copy = static_cast<BaseMaterial*>(material->GetClone(COPYFLAGS_0, nullptr));
    if (copy)
        doc->InsertMaterial(copy);
    scene.object(Oplane, "Polygon", BaseContainer());
    if (copy)
        if (auto* tag = static_cast<TextureTag*>(scene.last()->MakeTag(Ttexture)))
            tag->SetMaterial(copy);
    if (info.ownScene != 0)
    {
        MatPreviewPrepareScene prepare;
        prepare.doc = doc;
        material->Message(MATPREVIEW_PREPARE_SCENE, &prepare);
    }
    MatPreviewGenerateImage request;
    request.doc = doc;
    request.bmp = bmp;
    const bool ok = material->Message(MATPREVIEW_GENERATE_IMAGE, &request);
    HostState::get().record("material preview", {1, id.id, request.result});
    return ok;
}

bool HostSession::viewportTexture(BaseMaterial* material, BaseBitmap* bmp)
{
    MaterialData* data = material != nullptr ? material->GetNodeData<MaterialData>() : nullptr;
    if (data == nullptr || bmp == nullptr)
        return false;
    BaseDocument* doc = material->GetDocument() != nullptr ? material->GetDocument() : GetActiveDocument();
    return data->InitGLImage(material, doc, nullptr, bmp, 0, true);
}

void HostSession::postCore(Int32 id, UInt p1, UInt p2)
{
    MainLoop::get().postCore(id, p1, p2);
}

bool HostSession::runUntil(const std::function<bool()>& pred, Int64 limitMs)
{
    return MainLoop::get().runUntil(pred, limitMs);
}

void HostSession::runFor(Int64 limitMs)
{
    MainLoop::get().runFor(limitMs);
}

void HostSession::runPending()
{
    // Bounded, so that receivers that post on every message cannot hold the caller.
    for (int round = 0; round < 1000 && MainLoop::get().runOnce() > 0; ++round)
    {
    }
}

bool HostSession::consoleHas(const std::string& line) const
{
    for (const std::string& l : console())
        if (l == line)
            return true;
    return false;
}

RenderRun HostSession::renderFrames(BaseDocument* doc, const std::vector<Int32>& frames, Int32 width, Int32 height)
{
    renderBreak_ = false;
    return HostRenderFrames(doc, frames, width, height, renderBreak_, root() + Filename("render"));
}

namespace {

GeUserArea* areaOf(GeDialog& dialog, Int32 areaId)
{
    C4DGadget* g = dialog.HostGadget(areaId);
    return g && g->kind == GadgetKind::UserArea ? g->userArea : nullptr;
}

} // namespace

bool HostSession::playGesture(GeDialog& dialog, Int32 areaId, Int32 channel, const std::vector<GestureSample>& samples, Int32 qualifier,
                              bool doubleClick)
{
    GeUserArea* area = areaOf(dialog, areaId);
    if (area == nullptr || samples.empty())
        return false;
    std::vector<GestureSample> inWindow = samples;
    for (GestureSample& s : inWindow)
        area->Local2Global(&s.x, &s.y);
    HostInput& input = HostInput::get();
    input.startGesture(channel, qualifier, inWindow);
    HostState::get().record("gesture", {areaId, channel, Int64(samples.size())});
    const bool used =
        area->InputEvent(HostInput::event(BFM_INPUT_MOUSE, channel, inWindow.front().x, inWindow.front().y, 1, qualifier, doubleClick));
    input.endGesture();
    return used;
}

bool HostSession::sendInput(GeDialog& dialog, Int32 areaId, Int32 device, Int32 channel, Int32 value, Int32 x, Int32 y, Int32 qualifier)
{
    GeUserArea* area = areaOf(dialog, areaId);
    if (area == nullptr)
        return false;
    area->Local2Global(&x, &y);
    HostInput& input = HostInput::get();
    input.setPointer(x, y);
    input.setQualifier(qualifier);
    const bool used = area->InputEvent(HostInput::event(device, channel, x, y, value, qualifier));
    input.setQualifier(0);
    return used;
}

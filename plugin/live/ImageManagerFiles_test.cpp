#include <gtest/gtest.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>

#include <algorithm>
#include <cstring>

#include "ImageManager.h"
#include "core/CoreMessages.h"
#include "core/StatisticsTexts.h"
#include "export/updatemanager.h"
#include "live/LiveViewerCommands.h"
#include "live/RenderDialog.h"
#include "settings/Settings.h"
#include "testing/PluginTestFixture.h"

namespace passfilestest {

using namespace plugintest;

std::string toolOutput(const std::string& command)
{
    return hosttest::runAndRead(command + " 2>&1");
}

bool consoleHas(const std::string& part)
{
    const std::vector<std::string> lines = HostState::get().consoleLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// One channel of an EXR file as floats, read by OpenEXR; empty when the file lacks it.
std::vector<float> exrChannel(const std::string& path, const std::string& channel, int& width)
{
    Imf::InputFile file(path.c_str());
    const Imath::Box2i window = file.header().dataWindow();
    width = window.max.x - window.min.x + 1;
    const int height = window.max.y - window.min.y + 1;
    if (file.header().channels().findChannel(channel.c_str()) == nullptr)
        return {};
    std::vector<float> pixels(size_t(width) * size_t(height));
    Imf::FrameBuffer frame;
    frame.insert(channel.c_str(), Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(pixels.data()), sizeof(float), sizeof(float) * size_t(width)));
    file.setFrameBuffer(frame);
    file.readPixels(window.min.y, window.max.y);
    return pixels;
}

// The names of the engine's passes as their layers follow each other: the engine's array
// backwards.
std::vector<std::string> passNamesAsLayered()
{
    Zizuza::ApiArray<Zizuza::ApiRenderImage> images;
    std::vector<std::string> names;
    if (Zizuza::ApiRenderEngine::synchronousTonemapAllRenderPasses(Zizuza::HDR_TONEMAP, images))
        for (size_t i = images.size; i-- > 0;)
            names.push_back(getPassName(long(images.data[i].renderPassId)).GetStdString());
    Zizuza::ApiRenderEngine::freeRenderImages(images);
    return names;
}

BaseContainer actionValue(Int32 value)
{
    BaseContainer msg;
    msg.SetInt32(BFM_ACTION_VALUE, value);
    return msg;
}

// The box room in the Live Viewer with the emit, diffuse direct and Z-depth passes on, as a
// user sets them up in the render settings before starting the render.
class LiveViewerPassFilesTest : public PluginEngineTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PluginMessage(C4DPL_INIT_SYS, nullptr));
        ASSERT_TRUE(PluginStart());
        BaseDocument* doc = session->openScene("box-room");
        ASSERT_NE(doc, nullptr);
        BaseContainer* rd = doc->GetActiveRenderData()->GetDataInstance();
        rd->SetInt32(RDATA_XRES, 24);
        rd->SetInt32(RDATA_YRES, 16);
        mySettings->setDocs(doc, true);
        mySettings->readParametersFromScene(1);
        BaseContainer* storage = doc->GetDataInstance()->GetContainerInstance(ID_SETTINGS_CONTAINER);
        ASSERT_NE(storage, nullptr);
        storage->SetInt32(3003, 8);
        storage->SetInt32(3024, 4);
        storage->SetInt32(3356, 4);
        storage->SetInt32(3280, 1);
        for (Int32 id : {3301, 3303, 3335})
            storage->SetBool(id, true);
        session->callCommand(ID_ZIZUZA_LIVE);
        ASSERT_NE(renderDlg, nullptr);
    }

    // Starts the render and waits until every pass has its samples.
    void renderAllPasses()
    {
        session->postCore(MSG_ZIZUZA_START_RENDER, 0, 0);
        ASSERT_TRUE(waitFor([] {
            float progress = 0.0f;
            return RVLLIVE->getStatus() == RENDERSTATUS_RENDERING && sendThread->isFree() && passNamesAsLayered().size() >= 4 &&
                   renderFinishedAll(progress, nullptr) != 0;
        }));
    }

    std::string inRoot(const std::string& name) const { return session->root().GetString().GetStdString() + "/" + name; }
};

TEST_F(LiveViewerPassFilesTest, SaveAsExrWritesEveryPassAsAFloatLayer)
{
    renderAllPasses();
    // The user picks a file without its suffix: the dialog adds it.
    session->answerNext(true, inRoot("lv-passes"));
    EXPECT_TRUE(renderDlg->HostPickMenu(LV_SAVE_EXR));
    const std::vector<std::pair<std::string, std::string>> asked = session->questions();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), (std::pair<std::string, std::string>("FileSelect", "Save all passes as exr")));

    const std::string file = inRoot("lv-passes.exr");
    const std::string header = toolOutput("exrheader " + file);
    EXPECT_NE(header.find("compression (type compression): zip"), std::string::npos) << header;
    const std::vector<std::string> names = passNamesAsLayered();
    for (const std::string& name : names)
        for (const char* c : {".R", ".G", ".B", ".A"})
            EXPECT_NE(header.find(name + c + ", 32-bit floating-point"), std::string::npos) << name << c << " in\n" << header;

    // The beauty layer holds the engine's beauty image as it is, alpha included.
    Zizuza::ApiRenderImage beauty {};
    ASSERT_TRUE(Zizuza::ApiRenderEngine::synchronousTonemap(Zizuza::RenderPassId(0), Zizuza::HDR_TONEMAP, beauty));
    const std::string layer = getPassName(0).GetStdString();
    int width = 0;
    const std::vector<float> red = exrChannel(file, layer + ".R", width);
    const std::vector<float> alpha = exrChannel(file, layer + ".A", width);
    ASSERT_EQ(red.size(), size_t(24 * 16));
    ASSERT_EQ(width, 24);
    float brightest = 0.0f;
    for (uint32_t y = 0; y < beauty.size.y; ++y)
        for (uint32_t x = 0; x < beauty.size.x; ++x)
        {
            float rgba[4];
            std::memcpy(rgba, static_cast<const unsigned char*>(beauty.buffer) + size_t(y) * beauty.pitch + size_t(x) * 16, sizeof rgba);
            EXPECT_FLOAT_EQ(red[y * 24 + x], rgba[0]) << x << "," << y;
            EXPECT_FLOAT_EQ(alpha[y * 24 + x], rgba[3]) << x << "," << y;
            brightest = std::max(brightest, rgba[0]);
        }
    EXPECT_GT(brightest, 0.05f) << "the room is lit";
    Zizuza::ApiRenderEngine::freeRenderImage(beauty);
}

TEST_F(LiveViewerPassFilesTest, SaveAsPsdListsEveryPassAsALayer)
{
    renderAllPasses();
    session->answerNext(true, inRoot("lv-passes"));
    EXPECT_TRUE(renderDlg->HostPickMenu(LV_SAVE_PSD));
    EXPECT_EQ(session->questions().back(), (std::pair<std::string, std::string>("FileSelect", "Save all passes as psd")));

    const std::string file = inRoot("lv-passes.psd");
    std::string expected = "PSD 24 16 |";
    for (const std::string& name : passNamesAsLayered())
        expected += "PSD 24 16 " + name + "|";
    EXPECT_EQ(toolOutput("identify -format '%m %w %h %l|' " + file), expected);
    // The beauty layer, the top one, shows the lit room; the composite that viewers show is the
    // same picture.
    const auto mean = [&](size_t index) {
        return std::atof(toolOutput("convert '" + file + "[" + std::to_string(index) + "]' -format '%[fx:mean]' info:").c_str());
    };
    const double beauty = mean(passNamesAsLayered().size());
    EXPECT_GT(beauty, 0.02);
    EXPECT_NEAR(mean(0), beauty, 0.002);
}

// What does not save: the dialogs cancelled, nothing rendered, a file outside the host's
// reach, and a render target that is not the engine's. Nothing is written then.
TEST_F(LiveViewerPassFilesTest, NothingIsWrittenWhenTheSaveCannotBeDone)
{
    const auto filesInRoot = [this] {
        return toolOutput("find '" + session->root().GetString().GetStdString() + "' -name '*.exr' -o -name '*.psd'");
    };
    // Before the render the viewer refuses the commands; the actions themselves save nothing
    // and ask for no file.
    EXPECT_FALSE(saveLiveViewerPassesAsExr(Filename(String(inRoot("early.exr").c_str()))));
    EXPECT_TRUE(consoleHas("Image:" + inRoot("early.exr") + " could'nt be saved!!!!"));
    EXPECT_FALSE(saveLiveViewerPassesAsPsd());
    EXPECT_TRUE(session->questions().empty());

    renderAllPasses();
    EXPECT_EQ(CheckCommand(renderDlg, LV_SAVE_EXR, actionValue(0)), 0) << "dialog cancelled";
    renderDlg->HostPickMenu(LV_SAVE_PSD);
    EXPECT_EQ(session->questions().back().first, "FileSelect") << "asked, and cancelled";
    session->answerNext(true, "/nonexistent-folder/passes");
    renderDlg->HostPickMenu(LV_SAVE_PSD);
    EXPECT_TRUE(consoleHas("Image:/nonexistent-folder/passes.psd could'nt be saved!!!!"));

    cImageState state;
    Zizuza::ApiNode* other = Zizuza::ApiNode::create(NT_RENDERTARGET, *Zizuza::ApiProjectManager::rootNodeGraph(), true);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(state.savePassesAsZizuzaEXR(other, String(inRoot("other.exr").c_str()), PassExrCompression::ZIP));
    EXPECT_FALSE(state.savePassesAsZizuzaEXR(nullptr, String(inRoot("none.exr").c_str()), PassExrCompression::ZIP));
    EXPECT_TRUE(consoleHas("Image:" + inRoot("other.exr") + " could'nt be saved!!!!"));
    other->destroy();
    EXPECT_EQ(filesInRoot(), "");
}

} // namespace passfilestest

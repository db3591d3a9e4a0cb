// The render viewport's image drawing with a new 3840 x 2160 image every frame, beside bare
// peers in the same run:
//   - software: the viewport's software drawer taking and painting an 8-bit and a float result,
//     beside a bare component that copies the same 8-bit pixels into a juce::Image and draws it
//     (goals: within 1.5 x for 8-bit results, 3 x for float ones);
//   - OpenGL: the OpenGL drawer's frame (pixel-buffer upload, then drawing), beside a bare
//     OpenGL renderer that uploads the same pixels with a plain texture upload and draws them
//     (goal: no slower).
// The drawers run on a virtual display of the benchmark's own (Xvfb), OpenGL on Mesa's software
// rasteriser. Prints a Markdown table of medians and minima with the load average at the start.
//
//   viewport_image_bench [rounds]   (default 20)

#include <juce_opengl/juce_opengl.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ZizuzaApp.h"
#include "base/ToolkitDisplay.h"
#include "image/RenderResult.h"
#include "nodes/AttributeContainer.h"
#include "nodes/AttributeValue.h"
#include "nodes/ApplicationSettings.h"
#include "nodes/Node.h"
#include "render/RenderEngine.h"
#include "render/RenderResultGroup.h"
#include "render/RenderTarget.h"
#include "ui/viewport/OpenGlRenderComponent.h"
#include "ui/viewport/RenderingComponent.h"

namespace viewportImageBench
{
using Clock = std::chrono::steady_clock;
using namespace juce::gl;

constexpr unsigned width = 3840;
constexpr unsigned height = 2160;

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures
{
    std::vector<double> samples;
    double median() const
    {
        std::vector<double> sorted = samples;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    }
    double minimum() const { return samples.empty() ? 0.0 : *std::min_element(samples.begin(), samples.end()); }
};

// A virtual display of our own, so that nothing reaches a desktop.
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        int channel[2];
        if (pipe(channel) != 0)
            return;
        server = fork();
        if (server == 0)
        {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            close(channel[0]);
            const std::string fd = std::to_string(channel[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "4000x2400x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(channel[1]);
        std::string number;
        char c;
        while (read(channel[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(channel[0]);
        if (number.empty())
            return;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        // The toolkit needs a window manager's atoms before it makes windows.
        windowManager = fork();
        if (windowManager == 0)
        {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int attempt = 0; attempt < 2400 && !ready; ++attempt)
        {
            ready = std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0;
            if (!ready)
                usleep(50000);
        }
    }
    ~VirtualDisplay()
    {
        for (pid_t child : {windowManager, server})
            if (child > 0)
            {
                kill(child, SIGTERM);
                waitpid(child, nullptr, 0);
            }
    }
    bool ready = false;

private:
    pid_t server = -1;
    pid_t windowManager = -1;
};

RefPtr<RenderResult> makeResult(ImageType type, unsigned seed)
{
    RefPtr<RenderResult> result(new RenderResult);
    result->reset(type, false, {width, height});
    for (unsigned y = 0; y < height; ++y)
    {
        unsigned char* row = result->pixels() + std::size_t(y) * result->pitch();
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < 4; ++c)
            {
                const unsigned value = (x + y * 3 + c * 50 + seed * 17) & 0xff;
                if (type == HDR_RGBA)
                    reinterpret_cast<float*>(row)[4 * x + c] = float(value) / 200.0f;
                else
                    row[4 * x + c] = static_cast<unsigned char>(c == 3 ? 255 : value);
            }
    }
    return result;
}

// Puts the result in the target and tells the viewport, as the blend thread does.
void deliver(RenderTarget& target, RenderingComponent& viewport, const RefPtr<RenderResult>& result)
{
    RenderResultGroup& results = target.lockRenderResults();
    results.set(result);
    target.unlockRenderResults();
    viewport.onNewImage();
}

// The bare software peer: the same 8-bit pixels copied into an image of the toolkit, then drawn.
class BareImageComponent : public juce::Component
{
public:
    void show(const RenderResult& result)
    {
        if (!image.isValid())
            image = juce::Image(juce::Image::ARGB, int(result.width()), int(result.height()), false);
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (unsigned y = 0; y < result.height(); ++y)
        {
            const unsigned char* in = result.pixels() + std::size_t(y) * result.pitch();
            unsigned char* out = pixels.getLinePointer(int(y));
            for (unsigned x = 0; x < result.width(); ++x, in += 4, out += 4)
            {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
            }
        }
    }
    void paint(juce::Graphics& g) override { g.drawImageAt(image, 0, 0); }

private:
    juce::Image image;
};

// The bare OpenGL peer: a plain texture upload of the same pixels, then one quad.
class BareTextureRenderer : public juce::OpenGLRenderer
{
public:
    explicit BareTextureRenderer(juce::Component& componentIn) : component(componentIn)
    {
        context.setRenderer(this);
        context.setComponentPaintingEnabled(false);
        context.attachTo(component);
    }
    ~BareTextureRenderer() override { context.detach(); }

    void newOpenGLContextCreated() override
    {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    }
    void renderOpenGL() override
    {
        glViewport(0, 0, component.getWidth(), component.getHeight());
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        if (pixels.load() != nullptr)
        {
            // Tightly packed RGBA rows, as the drawer uploads them.
            std::vector<unsigned char>& rows = *pixels.exchange(nullptr);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE,
                            rows.data());
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(0, component.getWidth(), component.getHeight(), 0, -1, 1);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 1);
            glVertex2f(0, float(height));
            glTexCoord2f(1, 1);
            glVertex2f(float(width), float(height));
            glTexCoord2f(1, 0);
            glVertex2f(float(width), 0);
            glTexCoord2f(0, 0);
            glVertex2f(0, 0);
            glEnd();
            glDisable(GL_TEXTURE_2D);
            ++uploads;
        }
    }
    void openGLContextClosing() override { glDeleteTextures(1, &texture); }

    // The rows of the result, read when the next frame uploads them.
    void upload(const RenderResult& result, std::vector<unsigned char>& rows)
    {
        rows.resize(std::size_t(width) * height * 4);
        for (unsigned y = 0; y < height; ++y)
            std::memcpy(rows.data() + std::size_t(y) * width * 4, result.pixels() + std::size_t(y) * result.pitch(),
                        std::size_t(width) * 4);
        pixels.store(&rows);
        context.triggerRepaint();
    }

    std::atomic<int> uploads{0};

private:
    juce::Component& component;
    juce::OpenGLContext context;
    GLuint texture = 0;
    std::atomic<std::vector<unsigned char>*> pixels{nullptr};
};

void pumpUntil(const std::function<bool()>& condition)
{
    const auto end = Clock::now() + std::chrono::seconds(120);
    while (!condition() && Clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
}

void setViewportMode(int mode)
{
    Node* local = localPreferencesNode();
    if (local == nullptr)
        return;
    AttributeValue& stored = local->attributes().valueById(A_RENDER_VIEWPORT_MODE);
    stored.setInt(mode);
    local->attributes().noteWrite(stored);
    local->evaluate(false);
}

struct Row
{
    std::string what;
    Figures figures;
};

void printTable(const std::vector<Row>& rows, double load)
{
    std::printf("viewport_image_bench: %u x %u, load average %.2f at the start\n\n", width, height, load);
    std::printf("| frame | median ms | min ms |\n|---|---|---|\n");
    for (const Row& row : rows)
        std::printf("| %s | %.1f | %.1f |\n", row.what.c_str(), row.figures.median(), row.figures.minimum());
    std::printf("\n");
    const auto ratio = [&](int a, int b) { return rows[a].figures.median() / rows[b].figures.median(); };
    std::printf("software 8-bit / bare: %.2f (goal at most 1.5)\n", ratio(0, 2));
    std::printf("software float / bare: %.2f (goal at most 3)\n", ratio(1, 2));
    std::printf("OpenGL drawer / plain texture upload: %.2f (goal at most 1)\n", ratio(3, 4));
}

int run(int rounds)
{
    double load = 0.0;
    if (FILE* file = std::fopen("/proc/loadavg", "r"))
    {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = 0.0;
        std::fclose(file);
    }
    VirtualDisplay display;
    if (!display.ready)
    {
        std::fprintf(stderr, "no virtual display (Xvfb)\n");
        return 1;
    }
    std::string error;
    if (!zizuzaApp().start("viewport image bench", error))
    {
        std::fprintf(stderr, "could not start: %s\n", error.c_str());
        return 1;
    }
    // The library connects to a display only once a window is wanted: these are.
    toolkitDisplay::connect();
    {
        const RefPtr<RenderResult> ldr[2] = {makeResult(LDR_RGBA, 0), makeResult(LDR_RGBA, 1)};
        const RefPtr<RenderResult> hdr[2] = {makeResult(HDR_RGBA, 0), makeResult(HDR_RGBA, 1)};
        RenderTarget target(*RenderEngine::instance());
        target.setAsyncTonemapPass(RENDER_PASS_BEAUTY);
        std::vector<Row> rows = {{"software drawer, 8-bit", {}},
                                 {"software drawer, float", {}},
                                 {"bare component, 8-bit", {}},
                                 {"OpenGL drawer, 8-bit", {}},
                                 {"bare OpenGL, plain texture upload", {}}};

        // Software: the drawer paints into an image of its size, off screen.
        setViewportMode(2);
        {
            RenderingComponent viewport;
            viewport.setSize(int(width), int(height));
            viewport.setRenderTarget(&target);
            juce::Image canvas(juce::Image::ARGB, int(width), int(height), true);
            BareImageComponent bare;
            bare.setSize(int(width), int(height));
            for (int round = 0; round < rounds; ++round)
                for (int kind = 0; kind < 3; ++kind)
                {
                    const RefPtr<RenderResult>& result = kind == 1 ? hdr[round % 2] : ldr[round % 2];
                    juce::Graphics g(canvas);
                    const auto start = Clock::now();
                    if (kind < 2)
                    {
                        deliver(target, viewport, result);
                        viewport.drawer()->paintEntireComponent(g, false);
                    }
                    else
                    {
                        bare.show(*result);
                        bare.paintEntireComponent(g, false);
                    }
                    rows[std::size_t(kind)].figures.samples.push_back(milliseconds(Clock::now() - start));
                }
            viewport.setRenderTarget(nullptr);
        }

        // OpenGL: frames on the virtual display, each with a new image.
        setViewportMode(1);
        {
            juce::DocumentWindow window("viewport", juce::Colours::black, 0, true);
            auto viewport = std::make_unique<RenderingComponent>();
            // The view shows part of the image; the whole image is uploaded every frame.
            viewport->setSize(int(width / 2), int(height / 2));
            window.setContentNonOwned(viewport.get(), true);
            window.setTopLeftPosition(0, 0);
            window.setVisible(true);
            auto* drawer = dynamic_cast<OpenGlRenderComponent*>(viewport->drawer());
            viewport->setRenderTarget(&target);
            pumpUntil([&] { return drawer != nullptr && drawer->imageSize().x == width; });
            juce::Component bareComponent;
            bareComponent.setSize(int(width / 2), int(height / 2));
            juce::DocumentWindow bareWindow("bare", juce::Colours::black, 0, true);
            bareWindow.setContentNonOwned(&bareComponent, true);
            bareWindow.setVisible(true);
            BareTextureRenderer bare(bareComponent);
            std::vector<unsigned char> rows8;
            // One peer after the other, so that neither context's deferred work (the drawing the
            // swap completes) falls into the other's frames. A frame ends when its renderer
            // returns; the swap after it delays the next frame, which is measured.
            for (int round = 0; round < rounds && drawer != nullptr; ++round)
            {
                const std::uint32_t frames = drawer->framesDrawn();
                const auto start = Clock::now();
                deliver(target, *viewport, ldr[round % 2]);
                // The frame that took the image has ended.
                pumpUntil([&] { return drawer->framesDrawn() >= frames + 1; });
                rows[3].figures.samples.push_back(milliseconds(Clock::now() - start));
            }
            for (int round = 0; round < rounds; ++round)
            {
                const int uploads = bare.uploads.load();
                const auto start = Clock::now();
                bare.upload(*ldr[round % 2], rows8);
                pumpUntil([&] { return bare.uploads.load() > uploads; });
                rows[4].figures.samples.push_back(milliseconds(Clock::now() - start));
            }
            viewport->setRenderTarget(nullptr);
            viewport.reset();
        }
        printTable(rows, load);
    }
    zizuzaApp().stop();
    return 0;
}

} // namespace viewportImageBench

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    return viewportImageBench::run(rounds);
}

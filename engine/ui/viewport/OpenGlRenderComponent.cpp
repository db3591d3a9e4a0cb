/*
 * Draws the viewport's render image with OpenGL on the context's own thread. A new context gets
 * one pixel buffer and two textures; each frame then clears the view, uploads a changed
 * background, copies a newly marked image through the buffer into its texture, and draws the image
 * and region outlines. The message thread hands over background pixels under a mutex, and change
 * flags decide what is uploaded again. Opening and closing a context both set those flags, since
 * textures do not outlive their context. The size of the uploaded image is published through the
 * base class, and zero there means there is nothing to draw.
 */
#include "ui/viewport/OpenGlRenderComponent.h"

#include <cmath>
#include <cstring>

#include "base/Log.h"
#include "image/ImageBuffer.h"
#include "image/RenderResult.h"
#include "render/RenderResultGroup.h"
#include "render/RenderTarget.h"
#include "ui/viewport/RenderingComponent.h"

using namespace juce::gl;

namespace openGlRenderDetail
{

// Two by two texels, repeated every 16 pixels: 8-pixel squares.
const unsigned char checkerboard[16] = {138, 138, 138, 255, 118, 118, 118, 255,
                                        118, 118, 118, 255, 138, 138, 138, 255};
// One texture repeat per 16 view pixels: a quad 64 pixels wide gets the coordinate 4, so four
// repeats or eight squares.
constexpr float checkerRepeat = 0.0625f;

// Leaves notYet at the first check and then keeps its result, until the test hook sets it back.
enum class Initialisation
{
    notYet,
    working,
    failed,
};

// A local static is built at its first use, so the lock does not depend on the order in which
// globals are constructed.
std::mutex& initialisationMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Both variables are read and written only with initialisationMutex held, since each context may
// run on its own thread.
Initialisation initialisation = Initialisation::notYet;
bool failInitialisation = false;

// The loader leaves a null pointer for a function it did not find. glMapBufferRange is not
// required here: it is optional and checked for each context.
bool entryPointsLoaded()
{
    return glGenBuffers != nullptr && glBindBuffer != nullptr && glBufferData != nullptr && glMapBuffer != nullptr &&
           glUnmapBuffer != nullptr && glDeleteBuffers != nullptr;
}

// The context's version, or its extension for what that version made core.
bool supports(int major, int minor, const char* extension)
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int hasMajor = 0, hasMinor = 0;
    // A string starting with "2.1" gives 2 and 1, which meets 2.1 but not 3.0. A string that does
    // not start with two numbers leaves the answer to the extension list.
    if (version != nullptr && std::sscanf(version, "%d.%d", &hasMajor, &hasMinor) == 2 &&
        (hasMajor > major || (hasMajor == major && hasMinor >= minor)))
        return true;
    return juce::OpenGLHelpers::isExtensionSupported(extension);
}

bool pixelBuffersSupported()
{
    return supports(2, 1, "GL_ARB_pixel_buffer_object");
}

// Once per process: the entry points the drawer calls, and pixel buffer support.
bool initialiseOnce()
{
    // Held through the whole check, so two contexts starting together cannot both run it and log
    // twice.
    const std::lock_guard<std::mutex> lock(initialisationMutex());
    if (initialisation == Initialisation::notYet)
    {
        if (failInitialisation || !entryPointsLoaded())
        {
            Log::error("Could not initialize GLEW.");
            initialisation = Initialisation::failed;
        }
        else
        {
            initialisation = Initialisation::working;
            // Only logged: the state stays working, and the context goes on to create its objects.
            if (!pixelBuffersSupported())
                Log::error("Buffer extension not available.");
        }
    }
    return initialisation == Initialisation::working;
}

// Reads until no error is left, as GL can hold several at once. Called before a group of calls it
// discards older errors, so that the next call reports on that group alone. A context must be
// current.
bool glFailed()
{
    bool failed = false;
    while (glGetError() != GL_NO_ERROR)
        failed = true;
    return failed;
}

// A texture with nearest filtering and the wrapping given; 0 after the error line.
std::uint32_t createTexture(GLint wrap, const char* createError, const char* setUpError)
{
    glFailed();
    GLuint id = 0;
    glGenTextures(1, &id);
    if (glFailed() || id == 0)
    {
        Log::error("%s", createError);
        return 0;
    }
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // No mipmaps are uploaded, and GL's default minifying filter needs them: without this line the
    // texture would count as incomplete and not be drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // On success the texture stays bound; the caller unbinds it.
    if (glFailed())
    {
        Log::error("%s", setUpError);
        glDeleteTextures(1, &id);
        return 0;
    }
    return id;
}

// The first uploaded row has v = 0 and goes to the top edge. Values of u or v above 1 repeat the
// texture if its wrapping is GL_REPEAT.
void texturedQuad(float left, float top, float right, float bottom, float u, float v)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, v);
    glVertex2f(left, bottom);
    glTexCoord2f(u, v);
    glVertex2f(right, bottom);
    glTexCoord2f(u, 0.0f);
    glVertex2f(right, top);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(left, top);
    glEnd();
}

void outline(float left, float top, float right, float bottom)
{
    glBegin(GL_LINE_LOOP);
    glVertex2f(left, top);
    glVertex2f(right, top);
    glVertex2f(right, bottom);
    glVertex2f(left, bottom);
    glEnd();
}

} // namespace openGlRenderDetail

using namespace openGlRenderDetail;

// Attaching comes last, because the context's thread may call back from then on: the renderer and
// the checkerboard pixels must already be in place. The component can be opaque because each frame
// clears the whole view.
OpenGlRenderComponent::OpenGlRenderComponent(RenderingComponent& ownerIn) : RenderComponentBase(ownerIn)
{
    setBufferedToImage(false);
    setOpaque(true);
    backgroundPixels.assign(std::begin(checkerboard), std::end(checkerboard));
    context.setRenderer(this);
    context.setComponentPaintingEnabled(false);
    context.attachTo(*this);
}

OpenGlRenderComponent::~OpenGlRenderComponent()
{
    // The context's thread stops here, while everything it reads still exists.
    context.detach();
}

// Setting the state back to notYet makes the next new context check again; contexts that already
// have their objects keep them.
void OpenGlRenderComponent::setInitialisationFailureForTesting(bool fail)
{
    const std::lock_guard<std::mutex> lock(initialisationMutex());
    failInitialisation = fail;
    initialisation = Initialisation::notYet;
}

void OpenGlRenderComponent::setBackgroundImage(const ImageBuffer* image)
{
    {
        const std::lock_guard<std::mutex> lock(backgroundMutex);
        // Null or an image without area brings the checkerboard back.
        if (image != nullptr && image->width() > 0 && image->height() > 0)
        {
            backgroundWidth = image->width();
            backgroundHeight = image->height();
            // Widened before multiplying, so that a large image does not overflow 32 bits. Four
            // bytes a pixel: 100 by 50 takes 20000.
            backgroundPixels.assign(std::size_t(backgroundWidth) * backgroundHeight * 4, 0);
            image->copyToBgra(backgroundPixels.data(), std::size_t(backgroundWidth) * 4, true, false);
            userBackground = true;
        }
        else
        {
            backgroundPixels.assign(std::begin(checkerboard), std::end(checkerboard));
            backgroundWidth = backgroundHeight = 2;
            userBackground = false;
        }
        backgroundChanged = true;
    }
    repaint();
}

void OpenGlRenderComponent::newOpenGLContextCreated()
{
    // The object names stay 0, which renderOpenGL takes as a reason to show the clear colour only.
    if (!initialiseOnce())
        return;
    glClearColor(0.28f, 0.28f, 0.28f, 1.0f);
    // Rows are width times 4 bytes, thus multiples of 4, and GL expects no padding between them.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glFailed();
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    if (glFailed() || buffer == 0)
    {
        Log::error("Could not create new OpenGL buffer");
        buffer = 0;
    }
    pixelBuffer = buffer;
    // Clamped, so that filtering at an edge does not mix in the opposite one; the background
    // repeats because the checkerboard's coordinates go above 1.
    imageTexture = createTexture(GL_CLAMP_TO_EDGE, "Could not create OpenGL image texture",
                                 "Could not set up OpenGL image texture");
    backgroundTexture = createTexture(GL_REPEAT, "Could not create OpenGL background texture",
                                      "Could not set up OpenGL background texture");
    glBindTexture(GL_TEXTURE_2D, 0);
    // Zero sizes make the first upload allocate storage instead of writing into storage this
    // context does not have.
    textureWidth = textureHeight = 0;
    bufferBytes = 0;
    // The pointer alone is not enough: a loader can return one for a function the context does not
    // support.
    rangeMapping = glMapBufferRange != nullptr && supports(3, 0, "GL_ARB_map_buffer_range");
    {
        const std::lock_guard<std::mutex> lock(backgroundMutex);
        backgroundChanged = true;
    }
    // An image that was shown before this context existed must be uploaded to it as well.
    markNewImage();
}

void OpenGlRenderComponent::openGLContextClosing()
{
    // The background pixels stay: the next context (the component shown again) uploads them.
    if (pixelBuffer != 0)
    {
        const GLuint buffer = pixelBuffer;
        glDeleteBuffers(1, &buffer);
    }
    for (std::uint32_t* texture : {&imageTexture, &backgroundTexture})
        if (*texture != 0)
        {
            const GLuint id = *texture;
            glDeleteTextures(1, &id);
        }
    pixelBuffer = imageTexture = backgroundTexture = 0;
    textureWidth = textureHeight = 0;
    bufferBytes = 0;
    // Asks for a layout if an image was held, since its texture is gone.
    setHeldSize(0, 0);
    markNewImage();
    const std::lock_guard<std::mutex> lock(backgroundMutex);
    backgroundChanged = true;
}

void OpenGlRenderComponent::setHeldSize(std::uint32_t width, std::uint32_t height)
{
    const Zizuza::Vec2<std::uint32_t> held = imageSize();
    setImageSize(width, height);
    // Only a change asks for a layout: the layout repaints, which draws another frame.
    if (held.x != width || held.y != height)
        owner.requestLayout();
}

void OpenGlRenderComponent::uploadBackground()
{
    // Held during the upload too, because GL reads the vector's memory while setBackgroundImage
    // could reallocate it.
    const std::lock_guard<std::mutex> lock(backgroundMutex);
    if (!backgroundChanged || backgroundTexture == 0)
        return;
    // Cleared before the upload, so a failure is logged once and not at every frame.
    backgroundChanged = false;
    glFailed();
    // With a buffer bound here, GL would take the pixel pointer below as an offset into that
    // buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, backgroundTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(backgroundWidth), GLsizei(backgroundHeight), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, backgroundPixels.data());
    // Copied under the lock, so drawImage can read it without locking and it matches the texture's
    // contents.
    textureHoldsUserBackground = userBackground;
    if (glFailed())
        Log::error("Could not use new OpenGL background buffer");
}

// The results stay locked from the lookup until the pixels and flags are read; each way out has to
// unlock them exactly once.
bool OpenGlRenderComponent::uploadImage(RenderTarget& target)
{
    const RenderPassId pass = target.firstAsyncTonemapPass();
    RenderResultGroup& results = target.lockRenderResults();
    const RefPtr<RenderResult> result = displayResult(pass, results);
    if (!result)
    {
        target.unlockRenderResults();
        return false;
    }
    const std::uint32_t width = result->width(), height = result->height();
    const std::size_t bytes = std::size_t(width) * height * 4;
    // resultsHeld says whether the lock is still held: true inside the copying loop, false after
    // it.
    const auto fail = [&](const char* message, bool resultsHeld) {
        if (resultsHeld)
            target.unlockRenderResults();
        Log::error("%s", message);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glDisable(GL_TEXTURE_2D);
        // The next frame tries again.
        markNewImage();
        return false;
    };
    glFailed();
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pixelBuffer);
    bool copied = false;
    // A buffer whose contents were lost while mapped is filled again; a driver that keeps
    // losing them gets a few tries, not an endless loop.
    for (int attempt = 0; attempt < 4 && !copied; ++attempt)
    {
        void* mapped = nullptr;
        // The previous image's storage is given up, since the driver may still be reading it.
        // Where a range can be mapped, invalidating it lets the driver keep storage it is done
        // with: a software driver would otherwise give every frame fresh memory to fault in.
        if (rangeMapping && attempt == 0 && bufferBytes == bytes)
        {
            mapped = glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, GLsizeiptr(bytes),
                                      GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
            // Refused: new storage, as without range mapping.
            if (mapped == nullptr || glFailed())
                continue;
        }
        else
        {
            // Zero while allocating, so that after a failure the next frame does not map a range
            // of storage that may not exist.
            bufferBytes = 0;
            glBufferData(GL_PIXEL_UNPACK_BUFFER, GLsizeiptr(bytes), nullptr, GL_DYNAMIC_DRAW);
            if (glFailed())
                return fail("Could not allocate OpenGL buffer", true);
            bufferBytes = bytes;
            mapped = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
        }
        if (mapped == nullptr || glFailed())
            return fail("Could not copy render image to OpenGL buffer", true);
        copyPixels(*result, static_cast<unsigned char*>(mapped), std::size_t(width) * 4, PixelOrder::rgba,
                   AlphaHandling::copy);
        // False means the contents were lost; the next attempt then takes new storage, as range
        // mapping is for the first attempt only.
        copied = glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER) == GL_TRUE;
    }
    // Read under the lock but kept in locals until the upload succeeds, so the members keep
    // describing the texture that is drawn.
    const bool transparency = showsTransparency(*result);
    const bool premultipliedResult = result->premultipliedAlpha;
    target.unlockRenderResults();
    if (!copied)
        return fail("Could not copy render image to OpenGL buffer", false);
    glBindTexture(GL_TEXTURE_2D, imageTexture);
    // With the pixel buffer bound, the null pointer means offset 0 in it. An unchanged size reuses
    // the texture's storage.
    if (width == textureWidth && height == textureHeight)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    if (glFailed())
    {
        textureWidth = textureHeight = 0;
        setHeldSize(0, 0);
        return fail("Could not use OpenGL buffer", false);
    }
    textureWidth = width;
    textureHeight = height;
    setHeldSize(width, height);
    showTransparency = transparency;
    premultiplied = premultipliedResult;
    return true;
}

void OpenGlRenderComponent::renderOpenGL()
{
    // Counted when the frame ends, on every path out.
    struct FrameCount
    {
        std::atomic<std::uint32_t>& frames;
        // Declared before the target's lock and so destroyed after it: a frame counts only once
        // the target is released.
        ~FrameCount() { ++frames; }
    } counted{frames};
    const float scale = float(context.getRenderingScale());
    const float width = float(getWidth()), height = float(getHeight());
    // The viewport is in physical pixels, the projection below in component units: 300 units at
    // scale 1.5 make 450 pixels.
    glViewport(0, 0, GLsizei(std::lround(width * scale)), GLsizei(std::lround(height * scale)));
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const RenderingComponent::LockedTarget locked(owner);
    RenderTarget* target = locked.get();
    if (target == nullptr || pixelBuffer == 0 || imageTexture == 0)
    {
        setHeldSize(0, 0);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    uploadBackground();
    // Without a new image the upload is skipped and the texture of an earlier frame is drawn
    // again.
    if (takeNewImageFlag() && !uploadImage(*target))
    {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts the origin at the top left with y downwards, one unit per component pixel, like the
    // toolkit's coordinates.
    glOrtho(0.0, double(width), double(height), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // One reading of zoom, pan and region for the whole frame.
    const RenderingComponent::ViewState view = owner.viewState();
    if (imageSize().x > 0 && imageSize().y > 0)
        drawImage(width, height, view);
    // Texturing has to be off for the outlines, or they would take their colour from the bound
    // texture.
    glDisable(GL_TEXTURE_2D);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);

    if (view.regionDragging)
        drawRegion(width, height, view, view.regionMin, view.regionMax, true);
    bool active = false;
    Zizuza::Vec2<std::uint32_t> minimum{0, 0}, maximum{0, 0};
    target->renderRegion(active, minimum, maximum);
    if (active)
        drawRegion(width, height, view, {std::int32_t(minimum.x), std::int32_t(minimum.y)},
                   {std::int32_t(maximum.x), std::int32_t(maximum.y)}, false);
}

void OpenGlRenderComponent::drawImage(float width, float height, const RenderingComponent::ViewState& view)
{
    const float s = RenderingComponent::displayScale(view.zoom);
    const Zizuza::Vec2<std::uint32_t> size = imageSize();
    const float displayWidth = s * float(size.x), displayHeight = s * float(size.y);
    // The offset and the floor below put the edges on whole units. With a width of 300, no pan and
    // 64 displayed pixels, cx is 150.75 and the edges are 118 and 182, still 64 apart.
    const float cx = width * 0.5f + float(view.panX) + 0.75f;
    const float cy = height * 0.5f + float(view.panY) + 0.75f;
    const float left = std::floor(cx - displayWidth / 2.0f), right = std::floor(cx + displayWidth / 2.0f);
    const float top = std::floor(cy - displayHeight / 2.0f), bottom = std::floor(cy + displayHeight / 2.0f);
    bool blending = false;
    if (showTransparency)
    {
        if (backgroundTexture != 0)
        {
            glBindTexture(GL_TEXTURE_2D, backgroundTexture);
            // Measured in displayed pixels, so zooming in adds squares instead of enlarging them;
            // a user's background is stretched once over the image.
            const float u = textureHoldsUserBackground ? 1.0f : displayWidth * checkerRepeat;
            const float v = textureHoldsUserBackground ? 1.0f : displayHeight * checkerRepeat;
            texturedQuad(left, top, right, bottom, u, v);
        }
        glEnable(GL_BLEND);
        // Premultiplied colours already contain their alpha. With alpha 128 over 138, a plain 200
        // and a premultiplied 100 both give about 169.
        glBlendFunc(premultiplied ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        blending = true;
    }
    glBindTexture(GL_TEXTURE_2D, imageTexture);
    // Smooths a reduced image only; magnifying keeps the nearest filter, so enlarged pixels stay
    // sharp.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    texturedQuad(left, top, right, bottom, 1.0f, 1.0f);
    if (blending)
        glDisable(GL_BLEND);
}

// Takes the region in image pixels with an inclusive maximum, hence the + 1 on the far edges. At s
// = 1 in a 300 by 200 view, a 64 by 48 image and the region 8,8 to 40,30 give left 126.5, right
// 160.5, top 83 and bottom 107.
void OpenGlRenderComponent::drawRegion(float width, float height, const RenderingComponent::ViewState& view,
                                       Zizuza::Vec2<std::int32_t> minimum, Zizuza::Vec2<std::int32_t> maximum,
                                       bool highlighted) const
{
    const float s = RenderingComponent::displayScale(view.zoom);
    const Zizuza::Vec2<std::uint32_t> size = imageSize();
    const float halfWidth = s * float(size.x) / 2.0f, halfHeight = s * float(size.y) / 2.0f;
    const float a = width * 0.5f + float(view.panX), b = height * 0.5f + float(view.panY);
    const float left = s * float(minimum.x) + 0.5f - halfWidth + a;
    const float right = s * float(maximum.x + 1) + 1.5f - halfWidth + a;
    const float top = s * float(minimum.y) - 1.0f - halfHeight + b;
    const float bottom = s * float(maximum.y + 1) - halfHeight + b;
    if (highlighted)
    {
        glEnable(GL_BLEND);
        // Where the destination alpha is 1 this adds 0.6 times 0.2, about 31 of 255, so the area
        // under the drag gets lighter.
        glBlendFunc(GL_SRC_ALPHA, GL_DST_ALPHA);
        glColor4f(0.6f, 0.6f, 0.6f, 0.2f);
        glBegin(GL_QUADS);
        glVertex2f(left, bottom);
        glVertex2f(right, bottom);
        glVertex2f(right, top);
        glVertex2f(left, top);
        glEnd();
        glDisable(GL_BLEND);
    }
    // Solid white first, then black dashes over it, so the outline shows on dark and light images
    // alike.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    outline(left, top, right, bottom);
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_LINE_STIPPLE);
    // Alternating bits, each stretched to two pixels: two stay white, two turn black. The
    // attribute stack restores the stipple switch but not the colour, which is set back to white
    // below.
    glLineStipple(2, 0xAAAA);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    outline(left, top, right, bottom);
    glPopAttrib();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

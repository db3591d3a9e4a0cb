// Draws the host plug-in's images into the res/ folder given as the only argument: small
// icons, each a flat badge of its own colour with a lighter ring, so that every image the
// plug-in loads exists and can be told apart in a screenshot; the Live Viewer's toolbar buttons
// with a white symbol of what they do on a rounded square; and the colour sliders' gradients.
#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// What a toolbar button shows; None: the plain badge with its ring.
enum class Glyph { None, Play, Restart, Pause, Stop, Gear, Lock, Clay, Region, Focus, Drop };

struct Icon
{
    const char* file;
    FREE_IMAGE_FORMAT format;
    int size;
    unsigned char red, green, blue;
    Glyph glyph = Glyph::None;
};

// The images the plug-in loads at registration.
const Icon kIcons[] = {
    {"icon.tif", FIF_TIFF, 32, 200, 90, 40},
    {"convCmd.png", FIF_PNG, 32, 60, 140, 200},
    {"setCmd.png", FIF_PNG, 32, 120, 120, 120},
    {"helpWCmd.png", FIF_PNG, 32, 70, 170, 90},
    {"ALghtCmd.png", FIF_PNG, 32, 230, 200, 60},
    {"ALghtICmd.png", FIF_PNG, 32, 230, 120, 40},
    {"envGryCmd.png", FIF_PNG, 32, 150, 150, 150},
    {"envHdrCmd.png", FIF_PNG, 32, 240, 170, 60},
    {"rvlCameraTag.png", FIF_PNG, 32, 60, 90, 200},
    {"rvlLightTag.png", FIF_PNG, 32, 250, 220, 90},
    {"rvlObjectTag.png", FIF_PNG, 32, 110, 180, 110},
    {"rvlEnvTag.png", FIF_PNG, 32, 90, 170, 230},
    {"rvlDayLightTag.png", FIF_PNG, 32, 250, 160, 40},
    {"sctrObj.tif", FIF_TIFF, 32, 126, 171, 58},
    {"nodes_emptypin.png", FIF_PNG, 16, 90, 90, 90},
    {"nodes_conpin.png", FIF_PNG, 16, 248, 169, 0},
    {"node_resize.png", FIF_PNG, 16, 160, 160, 160},
    {"nodeState1.png", FIF_PNG, 16, 120, 200, 120},
    {"nodeState2.png", FIF_PNG, 16, 200, 120, 120},
    // The small commands.
    {"dayLghtCmd.png", FIF_PNG, 32, 250, 190, 70},
    {"camCmd.png", FIF_PNG, 32, 80, 110, 210},
    {"ALghtTCmd.png", FIF_PNG, 32, 220, 180, 90},
    {"ktdb.png", FIF_PNG, 32, 160, 90, 160},
    {"ngCmd.png", FIF_PNG, 32, 90, 200, 200},
    {"texture_man.png", FIF_PNG, 32, 200, 130, 90},
    {"difmat.png", FIF_PNG, 32, 180, 180, 200},
    {"glsmat.png", FIF_PNG, 32, 210, 210, 230},
    {"spcmat.png", FIF_PNG, 32, 140, 200, 230},
    {"mixmat.png", FIF_PNG, 32, 170, 120, 200},
    {"fogvol.png", FIF_PNG, 32, 190, 190, 190},
    {"sendCmd.png", FIF_PNG, 32, 60, 200, 90},
    {"remMats1.png", FIF_PNG, 32, 210, 80, 80},
    {"pauseCmd.png", FIF_PNG, 32, 230, 200, 120},
    {"stopCmd.png", FIF_PNG, 32, 200, 60, 60},
    {"resetCmd.png", FIF_PNG, 32, 160, 60, 100},
    {"testCmd.png", FIF_PNG, 32, 100, 100, 100},
    // The Live Viewer's toolbar and the texture manager's marks.
    {"send1.png", FIF_PNG, 24, 120, 160, 120, Glyph::Play},
    {"send2.png", FIF_PNG, 24, 60, 200, 90, Glyph::Play},
    {"restart.png", FIF_PNG, 24, 90, 170, 210, Glyph::Restart},
    {"pause1.png", FIF_PNG, 24, 230, 200, 120, Glyph::Pause},
    {"pause2.png", FIF_PNG, 24, 250, 150, 40, Glyph::Pause},
    {"reset1.png", FIF_PNG, 24, 200, 60, 60, Glyph::Stop},
    {"set1.png", FIF_PNG, 24, 120, 120, 120, Glyph::Gear},
    {"lock1.png", FIF_PNG, 24, 150, 150, 90, Glyph::Lock},
    {"lock2.png", FIF_PNG, 24, 230, 230, 90, Glyph::Lock},
    {"clay0.png", FIF_PNG, 24, 110, 110, 110, Glyph::Clay},
    {"clay1.png", FIF_PNG, 24, 170, 170, 170, Glyph::Clay},
    {"clay2.png", FIF_PNG, 24, 230, 230, 230, Glyph::Clay},
    {"reg1.png", FIF_PNG, 24, 90, 140, 90, Glyph::Region},
    {"reg2.png", FIF_PNG, 24, 120, 230, 120, Glyph::Region},
    {"pickFcs1.png", FIF_PNG, 24, 140, 90, 90, Glyph::Focus},
    {"pickFcs2.png", FIF_PNG, 24, 240, 90, 90, Glyph::Focus},
    {"pickMat1.png", FIF_PNG, 24, 90, 90, 140, Glyph::Drop},
    {"pickMat2.png", FIF_PNG, 24, 90, 90, 240, Glyph::Drop},
    {"ok.png", FIF_PNG, 16, 60, 190, 60},
    {"cancel.png", FIF_PNG, 16, 210, 50, 50},
};

constexpr double kPi = 3.14159265358979323846;

// Whether the symbol covers the point (u right, v down, both -1 to 1 across the icon).
bool glyphCovers(Glyph glyph, double u, double v)
{
    const double r = std::hypot(u, v);
    const double angle = std::atan2(-v, u) * 180.0 / kPi;  // counter-clockwise from the right
    switch (glyph)
    {
    case Glyph::Play: return u >= -0.45 && u <= 0.6 && std::fabs(v) <= 0.6 * (0.6 - u) / 1.05;
    case Glyph::Restart:
        // A circular arrow: a ring open at the top right, its head at the opening's lower end.
        return (r >= 0.38 && r <= 0.62 && !(angle > 20.0 && angle < 95.0)) ||
               (v >= -0.05 && v <= 0.4 - 2.0 * std::fabs(u - 0.5) && v <= 0.35 && u >= 0.2 && u <= 0.8 && v >= -0.05);
    case Glyph::Pause: return std::fabs(v) <= 0.6 && std::fabs(u) >= 0.15 && std::fabs(u) <= 0.5;
    case Glyph::Stop: return std::fabs(u) <= 0.5 && std::fabs(v) <= 0.5;
    case Glyph::Gear:
    {
        const bool tooth = std::cos(8.0 * std::atan2(v, u)) > 0.0;
        return r >= 0.2 && r <= (tooth ? 0.7 : 0.5);
    }
    case Glyph::Lock:
    {
        const bool body = std::fabs(u) <= 0.5 && v >= 0.0 && v <= 0.65;
        const double shackle = std::hypot(u, v);
        return body || (v < 0.0 && shackle >= 0.3 && shackle <= 0.46);
    }
    case Glyph::Clay: return r <= 0.62 && std::hypot(u + 0.22, v + 0.22) > 0.2;
    case Glyph::Region:
    {
        // The corners of a frame.
        const double edge = std::max(std::fabs(u), std::fabs(v));
        return edge >= 0.5 && edge <= 0.64 && std::fabs(u) >= 0.2 && std::fabs(v) >= 0.2;
    }
    case Glyph::Focus:
        return (r >= 0.36 && r <= 0.48) || (std::fabs(u) <= 0.07 && r <= 0.75 && r >= 0.2) ||
               (std::fabs(v) <= 0.07 && r <= 0.75 && r >= 0.2);
    case Glyph::Drop: return std::hypot(u, v - 0.2) <= 0.42 || (v >= -0.7 && v <= 0.2 && std::fabs(u) <= 0.42 * (v + 0.7) / 0.9);
    case Glyph::None: break;
    }
    return false;
}

// A toolbar button: the symbol in white on a rounded square of the icon's colour.
void drawGlyphIcon(const Icon& icon, FIBITMAP* bitmap)
{
    const double centre = (icon.size - 1) / 2.0;
    for (int y = 0; y < icon.size; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        // FreeImage's rows run bottom up.
        const double v = (icon.size - 1 - y - centre) / centre;
        for (int x = 0; x < icon.size; ++x)
        {
            const double u = (x - centre) / centre;
            const double corner = std::hypot(std::max(std::fabs(u) - 0.7, 0.0), std::max(std::fabs(v) - 0.7, 0.0));
            const bool inside = corner <= 0.3;
            const bool mark = glyphCovers(icon.glyph, u, v);
            BYTE* p = row + 4 * x;
            p[FI_RGBA_RED] = mark ? 255 : icon.red;
            p[FI_RGBA_GREEN] = mark ? 255 : icon.green;
            p[FI_RGBA_BLUE] = mark ? 255 : icon.blue;
            p[FI_RGBA_ALPHA] = inside ? 255 : 0;
        }
    }
}

bool draw(const Icon& icon, const std::string& folder)
{
    FIBITMAP* bitmap = FreeImage_Allocate(icon.size, icon.size, 32);
    if (bitmap == nullptr)
        return false;
    const double centre = (icon.size - 1) / 2.0;
    for (int y = 0; y < icon.size && icon.glyph == Glyph::None; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < icon.size; ++x)
        {
            const double r = std::hypot(x - centre, y - centre) / centre;
            const bool inside = r <= 1.0;
            const bool ring = r > 0.75 && inside;
            BYTE* p = row + 4 * x;
            p[FI_RGBA_RED] = ring ? 255 : icon.red;
            p[FI_RGBA_GREEN] = ring ? 255 : icon.green;
            p[FI_RGBA_BLUE] = ring ? 255 : icon.blue;
            p[FI_RGBA_ALPHA] = inside ? 255 : 0;
        }
    }
    if (icon.glyph != Glyph::None)
        drawGlyphIcon(icon, bitmap);
    const std::string path = folder + "/" + icon.file;
    const bool saved = FreeImage_Save(icon.format, bitmap, path.c_str(), 0) != 0;
    FreeImage_Unload(bitmap);
    if (!saved)
        std::fprintf(stderr, "makepluginres: cannot write %s\n", path.c_str());
    return saved;
}

// The colour GUI's slider tracks: red, green and blue from black to full, and the hue circle.
struct Gradient
{
    const char* file;
    int channel;  // 0 red, 1 green, 2 blue, 3 hue
};
const Gradient kGradients[] = {{"grad-r.png", 0}, {"grad-g.png", 1}, {"grad-b.png", 2}, {"grad-h2.png", 3}};
constexpr int kGradientWidth = 256;
constexpr int kGradientHeight = 4;

// Full saturation and value at hue h (0 to 1).
void hueColour(double h, double rgb[3])
{
    const double sector = h * 6.0;
    const int i = int(sector) % 6;
    const double f = sector - int(sector);
    const double up = f, down = 1.0 - f;
    const double table[6][3] = {{1, up, 0}, {down, 1, 0}, {0, 1, up}, {0, down, 1}, {up, 0, 1}, {1, 0, down}};
    for (int c = 0; c < 3; ++c)
        rgb[c] = table[i][c];
}

bool drawGradient(const Gradient& gradient, const std::string& folder)
{
    FIBITMAP* bitmap = FreeImage_Allocate(kGradientWidth, kGradientHeight, 24);
    if (bitmap == nullptr)
        return false;
    for (int y = 0; y < kGradientHeight; ++y)
    {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < kGradientWidth; ++x)
        {
            const double t = x / double(kGradientWidth - 1);
            double rgb[3] = {0, 0, 0};
            if (gradient.channel == 3)
                hueColour(x / double(kGradientWidth), rgb);
            else
                rgb[gradient.channel] = t;
            BYTE* p = row + 3 * x;
            p[FI_RGBA_RED] = BYTE(std::lround(255 * rgb[0]));
            p[FI_RGBA_GREEN] = BYTE(std::lround(255 * rgb[1]));
            p[FI_RGBA_BLUE] = BYTE(std::lround(255 * rgb[2]));
        }
    }
    const std::string path = folder + "/" + gradient.file;
    const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0) != 0;
    FreeImage_Unload(bitmap);
    if (!saved)
        std::fprintf(stderr, "makepluginres: cannot write %s\n", path.c_str());
    return saved;
}

// The live viewer's overlay bars: translucent dark strips with a lighter top edge, sized so
// that the overlay's texts and progress stripe fit (the viewer scales them to its width).
struct Bar
{
    const char* file;
    int width, height;
    unsigned char grey;
};
// The device bar is lighter: an idle device's name is dark, an active one's light.
const Bar kBars[] = {{"info-bar-line.png", 800, 56, 32}, {"info-bar-memory.png", 560, 68, 32}, {"info-bar-gpu.png", 400, 30, 96}};

bool drawBar(const Bar& bar, const std::string& folder)
{
    FIBITMAP* bitmap = FreeImage_Allocate(bar.width, bar.height, 32);
    if (bitmap == nullptr)
        return false;
    for (int y = 0; y < bar.height; ++y)
    {
        // FreeImage's rows run bottom up: the last row is the top edge.
        const bool edge = y == bar.height - 1;
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < bar.width; ++x)
        {
            BYTE* p = row + 4 * x;
            p[FI_RGBA_RED] = edge ? 120 : bar.grey;
            p[FI_RGBA_GREEN] = edge ? 140 : BYTE(bar.grey + 6);
            p[FI_RGBA_BLUE] = edge ? 120 : bar.grey;
            p[FI_RGBA_ALPHA] = edge ? 255 : 170;
        }
    }
    const std::string path = folder + "/" + bar.file;
    const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0) != 0;
    FreeImage_Unload(bitmap);
    if (!saved)
        std::fprintf(stderr, "makepluginres: cannot write %s\n", path.c_str());
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: makepluginres RES_FOLDER\n");
        return 2;
    }
    FreeImage_Initialise();
    bool ok = true;
    for (const Icon& icon : kIcons)
        ok = draw(icon, argv[1]) && ok;
    for (const Gradient& gradient : kGradients)
        ok = drawGradient(gradient, argv[1]) && ok;
    for (const Bar& bar : kBars)
        ok = drawBar(bar, argv[1]) && ok;
    FreeImage_DeInitialise();
    return ok ? 0 : 1;
}

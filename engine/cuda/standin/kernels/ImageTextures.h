#pragma once
// Image textures as the render kernels evaluate them from the shader program in nodes_tex: the
// projection entry turns a shading point into texture coordinates, the image is found by the
// texture index the device patched into word 1 (a slot of its kind's table, an entry of the
// image pointer table in imageptr_tex, device or page-locked host memory alike), looked up with
// the border mode and bilinear filtering, then gamma, invert and power apply. The same
// evaluator reads the environment entry. Later kernels derive from TextureEvaluator to add the
// texture codes it does not know.
//
// Conventions the host side relies on:
// - Image rows are stored bottom-up, so v = 0 is the bottom edge; texel (i, j) has its centre at
//   ((i + 0.5) / width, (j + 0.5) / height).
// - Spherical coordinates of a direction d: u = 0.5 + atan2(d.x, d.z) / 2π (0.5 looks along +z),
//   v = 0.5 + asin(d.y / |d|) / π (1 straight up, +y).
// - Matrices of matrixData map a point p to (row_i · (p, 1)) and are applied as stored (the
//   compilers store the inverse of a pin's transform).

#include <cstdint>
#include <map>

#include "contract/GeometryTypes.h"
#include "contract/ShaderCodes.h"
#include "contract/ShaderNode.h"
#include "cuda/standin/KernelApi.h"

namespace cudaStandIn {

// Where a texture is looked up.
struct TexturePoint
{
    Float3 position{0, 0, 0}; // world space
    Float3 objectPosition{0, 0, 0};
    Float3 normal{0, 0, 1}; // world-space shading normal
    Float3 uvw[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}; // mesh UV sets 1 to 3
    // What surface textures read beyond the position: the unit direction towards the viewer,
    // the side of the surface seen and the id that tells objects apart.
    Float3 view{0, 0, 1};
    bool backface = false;
    std::uint32_t objectId = 0;

    // An environment looks up by direction: positions and normal are the direction, and the
    // UV sets hold its spherical coordinates.
    static TexturePoint ofDirection(const Float3& direction);
};

Float2 sphericalCoordinates(const Float3& direction);
// The unit direction whose spherical coordinates are (u, v).
Float3 sphericalDirection(float u, float v);

// The shader program and its value arrays as a launch reads them; positions outside an array
// read as blank entries and zero values.
class KernelShaderProgram
{
public:
    explicit KernelShaderProgram(const BlockContext& block);

    ShaderNode entry(std::uint16_t index) const;
    float floatData(std::uint16_t index) const;
    Float4 vec4Data(std::uint16_t index) const;
    // The point through matrixData's matrix at index (the linear part only for a direction);
    // the point itself for none.
    Float3 transform(std::uint16_t index, const Float3& point, bool direction = false) const;
    // The matrix at index as four columns (the rows' x, y, z and translation terms, lane 3 zero):
    // their products with the point's coordinates, summed in transform's order, are its floats.
    // False where transform reads the matrix another way.
    bool matrixColumns(std::uint16_t index, float (&columns)[4][4]) const;

private:
    const TextureView& nodes;
    const TextureView& floats;
    const TextureView& colours;
    const TextureView& matrices;
    // The entries' words as they lie when the program is bound the shader system's way (two
    // four-channel 16-bit texels an entry), found once for the launch; none for another binding.
    const std::uint16_t* plainWords = nullptr;
    std::size_t plainEntries = 0;
    // The value arrays' floats where they are bound as linear float textures of their channels
    // (the shader system's binding), found once: values, colours and matrix rows by index.
    struct PlainFloats
    {
        const float* values = nullptr;
        std::size_t count = 0; // texels
    };
    PlainFloats plainFloats, plainColours, plainMatrices;
};

class TextureEvaluator
{
public:
    explicit TextureEvaluator(const BlockContext& block);
    virtual ~TextureEvaluator() = default;
    TextureEvaluator(const TextureEvaluator&) = delete;
    TextureEvaluator& operator=(const TextureEvaluator&) = delete;

    // The value of a texture entry at the point; zero for none.
    Float4 evaluate(std::uint16_t index, const TexturePoint& point) const;
    // The radiance of an environment entry seen in a direction; zero for none or a black
    // environment.
    Float4 environment(std::uint16_t index, const Float3& direction) const;
    // Whether that radiance is the same in every direction: no entry, or a plain colour that
    // reads no coordinates.
    bool environmentIsUniform(std::uint16_t index) const;
    // The texture coordinates a projection entry gives the point (UV set 1 for none).
    Float3 textureCoordinates(std::uint16_t projection, const TexturePoint& point) const;
    // The filtered texel of an image at (u, v) after the border mode, before gamma, invert and
    // power; zero when the index names no image.
    Float4 imageTexel(std::uint16_t code, std::uint16_t textureIndex, unsigned border, float u, float v) const;

protected:
    // Texture codes that neither constants nor images are: zero here.
    virtual Float4 evaluateOther(const ShaderNode& entry, const TexturePoint& point, int depth) const;
    // Operands of derived evaluators recurse through this, so that a cycle in a damaged
    // program ends.
    Float4 evaluateAt(std::uint16_t index, const TexturePoint& point, int depth) const;
    float scalarOperand(std::uint16_t index, float fallback) const;

    const BlockContext& block;
    const KernelShaderProgram program;

private:
    // What every lookup of an image entry reads from the program the same way, read once per
    // evaluator: the entry, its projection entry, its image, its gamma and a power that reads
    // no point. The program does not change during a launch.
    struct PreparedImage
    {
        std::uint16_t index = 0xFFFFu; // names no entry (above largestOperand)
        ShaderNode entry;
        bool projected = false;
        ShaderNode projection;
        const TextureView* view = nullptr;
        float gamma = 1.0f;
        // The power when it is a plain value or colour (or none: 1).
        bool plainPower = true;
        Float4 power{1, 1, 1, 1};
        // The projection's two matrices (words 2 and 3), as columns where the program has them
        // so.
        struct Matrix
        {
            enum class Kind : std::uint8_t { None, Columns, General };
            Kind kind = Kind::None;
            std::uint16_t index = 0;
            alignas(16) float columns[4][4] = {};
        };
        Matrix matrices[2];
    };
    static constexpr unsigned preparedImageCount = 4;
    mutable PreparedImage preparedImages[preparedImageCount];
    const PreparedImage& prepareImage(std::uint16_t index, const ShaderNode& entry) const;
    Float4 imageTexture(const PreparedImage& image, const TexturePoint& point, int depth) const;
    Float3 projectedCoordinates(const ShaderNode& projection, const TexturePoint& point) const;
    Float3 preparedCoordinates(const PreparedImage& image, const TexturePoint& point) const;
    void prepareMatrix(PreparedImage::Matrix& matrix, std::uint16_t index) const;
    // The view of a slot or of an image pointer table entry; null when there is no image.
    const TextureView* imageView(std::uint16_t code, std::uint16_t textureIndex) const;
    TextureView pointerView(std::uint16_t code, std::uint16_t textureIndex) const;

    // Pointer table views made so far, by code and texture index: checking a device range
    // takes the driver's lock, once per image and evaluator rather than once per lookup.
    mutable std::map<std::uint32_t, TextureView> pointerViews;
    // The views (or none) found last, by code and texture index: a scene's few images are looked
    // up at every shading point, and a slot is otherwise found by its name.
    struct FoundView
    {
        std::uint32_t key = 0xFFFFFFFFu;
        const TextureView* view = nullptr;
    };
    static constexpr unsigned foundViewCount = 8;
    mutable FoundView foundViews[foundViewCount];
    const TextureView* findView(std::uint16_t code, std::uint16_t textureIndex) const;
};

} // namespace cudaStandIn

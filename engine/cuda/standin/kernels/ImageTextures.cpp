/*
 * Evaluates the image, plain-colour and environment textures of a shader program on the CPU.
 * KernelShaderProgram reads entries, numbers, colours and matrices from the block's data textures,
 * and TextureEvaluator turns an entry index and a TexturePoint into four floats. evaluateAt
 * chooses by the entry's code; for an image, prepareImage gathers what does not depend on the
 * point, and imageTexture then projects the point, samples the view and applies gamma, alpha,
 * inversion and power. The const methods fill the evaluator's caches without locking, so one
 * evaluator serves one thread at a time, and the program's data and bindings must stay unchanged
 * while it is in use.
 */
#include "cuda/standin/kernels/ImageTextures.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "contract/DataTextures.h"
#include "contract/GeoMath.h"
#include "contract/ShaderWords.h"
#include "cuda/standin/kernels/LanePower.h"

namespace cudaStandIn {

namespace {

constexpr float pi = 3.14159265358979f;
// Operand chains deeper than this only come from a damaged program.
constexpr int deepestOperand = 64;

// The answer for an absent or unreadable texture. Its alpha is 0 too, unlike a black border, which
// has alpha 1.
const Float4 zero{0, 0, 0, 0};

// The values index the tables in slotName, so their order has to match imageTextureSlot's
// namePrefixes and slotCounts.
enum ImageKind : unsigned { Rgba8, Grey8, RgbaHalf, GreyHalf };

// Alpha images share the four-channel kinds with the colour images, because imageTexture takes
// their value from the fourth lane. Codes without a case here are read as Rgba8.
ImageKind kindOf(std::uint16_t code)
{
    switch (code)
    {
    case shaderCode::greyImage: return Grey8;
    case shaderCode::rgbImageHdr:
    case shaderCode::alphaImageHdr: return RgbaHalf;
    case shaderCode::greyImageHdr: return GreyHalf;
    default: return Rgba8;
    }
}

// Relies on the image codes forming one unbroken range from rgbImage to alphaImageHdr. Another
// code placed inside that range would be evaluated as an image.
bool isImageCode(std::uint16_t code)
{
    return code >= shaderCode::rgbImage && code <= shaderCode::alphaImageHdr;
}

// Gives the module's name for a slot, its kind's prefix followed by the slot number, or null when
// the kind has no such slot. The pointer stays valid because the table is never destroyed.
const char* slotName(ImageKind kind, unsigned slot)
{
    using SlotNames = std::vector<std::vector<std::string>>;
    // Render workers look names up until the library's stop at process exit has joined them, and
    // that stop runs after the destructors of statics built later than it was registered: the
    // table is built on first use and deliberately never destroyed.
    static const SlotNames& tables = *new SlotNames([] {
        // As many slots as the largest module declares.
        SlotNames built(imageTextureSlot::kindCount);
        for (std::size_t k = 0; k < built.size(); ++k)
            for (int s = 0; s < imageTextureSlot::slotCounts[k]; ++s)
                built[k].push_back(imageTextureSlot::namePrefixes[k] + std::to_string(s));
        return built;
    }());
    return slot < tables[kind].size() ? tables[kind][slot].c_str() : nullptr;
}

// Keeps the fraction above the next lower whole number: 1.25 gives 0.25 and -0.25 gives 0.75. A
// tiny negative x can round up to exactly 1, so callers have to accept both ends of [0, 1].
float wrapCoordinate(float x)
{
    return x - std::floor(x);
}

// Folds x into a period of two and reflects the second half: 1.25 gives 0.75, and -0.25 becomes
// 1.75 and then 0.25.
float mirrorCoordinate(float x)
{
    const float period = x - 2.0f * std::floor(x * 0.5f);
    return period < 1.0f ? period : 2.0f - period;
}

// The argument order matters for NaN: std::max returns its first argument when the comparison
// fails, so NaN becomes 0 instead of passing through.
float clampUnit(float x)
{
    return std::min(1.0f, std::max(0.0f, x));
}

// The normal's largest component chooses the face, with ties going to x before y before z. The
// other two coordinates of q are centred on 0.5, so a unit box around the origin fills [0, 1]. The
// normal's sign flips one axis: with n = (-2, 1, 0) and q = (0, 0.1, 0.2) the result is (0.7,
// 0.6).
Float3 boxCoordinates(const Float3& q, const Float3& n)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az)
    {
        const float side = n.x < 0 ? -1.0f : 1.0f;
        return {0.5f - side * q.z, 0.5f + q.y, 0};
    }
    if (ay >= az)
    {
        const float side = n.y < 0 ? -1.0f : 1.0f;
        return {0.5f + q.x, 0.5f - side * q.z, 0};
    }
    const float side = n.z < 0 ? -1.0f : 1.0f;
    return {0.5f + side * q.x, 0.5f + q.y, 0};
}

// Looking down -z from the origin, a 90° field of view; behind the origin nothing is seen.
Float3 perspectiveCoordinates(const Float3& q)
{
    const float depth = -q.z;
    // Written as a negation so that a NaN depth is caught as well. The NaN coordinates fail the
    // range test in borderedTexelLanes, which then returns the border colour for the black and
    // white modes.
    if (!(depth > 0.0f))
        return {NAN, NAN, 0};
    // At q = (1, 0, -1), 45° off the axis, u is 0.5 + 0.5 = 1, the edge of the image.
    return {0.5f + 0.5f * q.x / depth, 0.5f + 0.5f * q.y / depth, depth};
}

// The angle around the y axis gives u as in sphericalCoordinates, while v is the plain height, so
// y from -0.5 to 0.5 covers the image once.
Float3 cylindricalCoordinates(const Float3& q)
{
    const Float2 around = sphericalCoordinates(q);
    return {around.x, 0.5f + q.y, 0};
}

// The filtered texel of the view at (u, v) after the border mode, in lanes, grey images
// replicated with alpha 1; zero for no view. Inside [0, 1] a view of an image layout has a read
// of its own.
__m128 borderedTexelLanes(const TextureView* view, unsigned border, float u, float v)
{
    if (view == nullptr)
        return _mm_setzero_ps();
    switch (border)
    {
    case borderMode::black:
    case borderMode::white:
        // The negated test sends NaN coordinates to the border as well. The border has alpha 1 for
        // every image kind.
        if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        {
            const float value = border == borderMode::white ? 1.0f : 0.0f;
            return _mm_setr_ps(value, value, value, 1.0f);
        }
        break;
    case borderMode::clamp:
        u = clampUnit(u);
        v = clampUnit(v);
        break;
    case borderMode::mirror:
        u = mirrorCoordinate(u);
        v = mirrorCoordinate(v);
        break;
    default:
        // An image that may not wrap is still repeated; only its filter stops at the edges.
        u = wrapCoordinate(u);
        v = wrapCoordinate(v);
        break;
    }
    __m128 lanes;
    // Clamped, mirrored and wrapped coordinates lie in [0, 1] unless they are NaN, and wrapping or
    // mirroring an infinity also yields NaN. Such values must not reach unitBilinear, so they take
    // the general sampler.
    if (view->unitBilinear != nullptr && u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)
        lanes = view->unitBilinear(*view, u, v);
    else
    {
        const Texel texel = sample2D(*view, u, v);
        lanes = _mm_loadu_ps(texel.f);
    }
    if (view->channels != 1)
        return lanes;
    const __m128 greyAndOne = _mm_unpacklo_ps(lanes, _mm_set1_ps(1.0f));     // g, 1, ...
    return _mm_shuffle_ps(lanes, greyAndOne, _MM_SHUFFLE(1, 0, 0, 0));         // g, g, g, 1
}

} // namespace

// Makes a point for lookups that have only a direction. Position, object position and normal all
// hold it and each uv set holds its spherical coordinates, so whatever source a projection names,
// it reads the direction.
TexturePoint TexturePoint::ofDirection(const Float3& direction)
{
    TexturePoint point;
    point.position = direction;
    point.objectPosition = direction;
    point.normal = direction;
    const Float2 uv = sphericalCoordinates(direction);
    for (Float3& set : point.uvw)
        set = {uv.x, uv.y, 0};
    return point;
}

// Maps +z to the centre (0.5, 0.5), +x to u = 0.75 and +y to v = 1. A vector of zero or NaN length
// has no direction and gets the centre.
Float2 sphericalCoordinates(const Float3& d)
{
    const float length = geomath::length(d);
    if (!(length > 0.0f))
        return {0.5f, 0.5f};
    // Rounding can push the quotient slightly past 1, where asin would return NaN.
    const float up = std::max(-1.0f, std::min(1.0f, d.y / length));
    return {0.5f + std::atan2(d.x, d.z) / (2.0f * pi), 0.5f + std::asin(up) / pi};
}

// The inverse of sphericalCoordinates for unit vectors: (0.75, 0.5) gives a quarter turn at
// elevation 0, which is (1, 0, 0) up to rounding. Change the two together.
Float3 sphericalDirection(float u, float v)
{
    const float around = (u - 0.5f) * 2.0f * pi;
    const float elevation = (v - 0.5f) * pi;
    const float ring = std::cos(elevation);
    return {ring * std::sin(around), std::sin(elevation), ring * std::cos(around)};
}

// --------------------------------------------------------------------------------------------

KernelShaderProgram::KernelShaderProgram(const BlockContext& block)
    : nodes(block.texture(dataTexture::shaderNodes)), floats(block.texture(dataTexture::floatData)),
      colours(block.texture(dataTexture::rgbData)), matrices(block.texture(dataTexture::matrixData))
{
    // The node words are read in place only when the binding is linear, has the declared texel
    // layout and has memory behind it. The pointers borrow that memory; other bindings go through
    // the slower paths of entry.
    if (nodes.kind == TextureView::Kind::Linear && holdsDeclaredTexels<dataTexture::shaderNodes>(nodes) &&
        nodes.data != nullptr)
    {
        plainWords = reinterpret_cast<const std::uint16_t*>(nodes.data);
        // The division rounds down, so a trailing half entry is not counted: with two texels to an
        // entry, five texels hold two entries.
        plainEntries = nodes.width * dataTexture::RowOf<dataTexture::shaderNodes>::texelBytes / sizeof(ShaderNode);
    }
    // Gives direct access to a float table under the same conditions. The count is in texels, not
    // floats, so readers of the four-float tables multiply the index by 4 after checking it.
    const auto plain = [](const TextureView& view, bool declaredTexels) {
        PlainFloats found;
        if (view.kind == TextureView::Kind::Linear && declaredTexels && view.data != nullptr)
            found = {reinterpret_cast<const float*>(view.data), view.width};
        return found;
    };
    plainFloats = plain(floats, holdsDeclaredTexels<dataTexture::floatData>(floats));
    plainColours = plain(colours, holdsDeclaredTexels<dataTexture::rgbData>(colours));
    plainMatrices = plain(matrices, holdsDeclaredTexels<dataTexture::matrixData>(matrices));
}

// An entry is eight words in two consecutive texels, so index 3 lies in texels 6 and 7. An index
// beyond the table yields a default ShaderNode rather than a read past the end.
ShaderNode KernelShaderProgram::entry(std::uint16_t index) const
{
    ShaderNode entry;
    if (index < plainEntries)
    {
        std::memcpy(entry.word, plainWords + std::size_t{index} * 8, sizeof entry.word);
        return entry;
    }
    const long long first = 2LL * index;
    // Tests the second texel, since an entry with only its first half inside the texture must not
    // be read.
    if (nodes.kind != TextureView::Kind::Linear || static_cast<std::size_t>(first + 1) >= nodes.width)
        return entry;
    // The layout the shader system binds: the two texels' elements are the entry's words as they
    // are, so they are copied rather than fetched texel by texel.
    if (holdsDeclaredTexels<dataTexture::shaderNodes>(nodes) && nodes.data != nullptr)
    {
        std::memcpy(entry.word, nodes.data + static_cast<std::size_t>(first) * 8, sizeof entry.word);
        return entry;
    }
    // Any other texel layout is fetched element by element and narrowed to the 16-bit words of an
    // entry.
    for (int half = 0; half < 2; ++half)
    {
        const Texel texel = fetch1D(nodes, first + half);
        for (int c = 0; c < 4; ++c)
            entry.word[half * 4 + c] = static_cast<std::uint16_t>(texel.i[c]);
    }
    return entry;
}

// With the plain table, an index past its end reads as 0.
float KernelShaderProgram::floatData(std::uint16_t index) const
{
    if (plainFloats.values != nullptr)
        return index < plainFloats.count ? plainFloats.values[index] : 0.0f;
    return fetch1D(floats, index).f[0];
}

Float4 KernelShaderProgram::vec4Data(std::uint16_t index) const
{
    if (plainColours.values != nullptr)
    {
        if (index >= plainColours.count)
            return {0, 0, 0, 0};
        const float* values = plainColours.values + std::size_t{index} * 4;
        return {values[0], values[1], values[2], values[3]};
    }
    const Texel texel = fetch1D(colours, index);
    return {texel.f[0], texel.f[1], texel.f[2], texel.f[3]};
}

// A matrix is three rows of four floats, so matrix 2 starts at row 6. The fourth column is the
// translation, which a direction leaves out; an index of none is the identity.
Float3 KernelShaderProgram::transform(std::uint16_t index, const Float3& p, bool direction) const
{
    if (index == shaderCode::none)
        return p;
    Float3 out{0, 0, 0};
    const std::size_t first = std::size_t{index} * 3;
    // Needs all three rows inside the table. A matrix cut off by the table's end goes to the loop
    // below, where each missing row counts as zeros.
    if (plainMatrices.values != nullptr && first + 2 < plainMatrices.count)
    {
        // The three rows at once, as columns: each row's sum in the loop's order below.
        __m128 r0 = _mm_loadu_ps(plainMatrices.values + first * 4);
        __m128 r1 = _mm_loadu_ps(plainMatrices.values + first * 4 + 4);
        __m128 r2 = _mm_loadu_ps(plainMatrices.values + first * 4 + 8);
        __m128 r3 = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        const __m128 xy = _mm_add_ps(_mm_mul_ps(r0, _mm_set1_ps(p.x)), _mm_mul_ps(r1, _mm_set1_ps(p.y)));
        const __m128 xyz = _mm_add_ps(xy, _mm_mul_ps(r2, _mm_set1_ps(p.z)));
        // Zero is added for a direction, as in the loop, so that both paths also agree on the sign
        // of a zero result.
        const __m128 sum = _mm_add_ps(xyz, direction ? _mm_setzero_ps() : r3);
        float lanes[4];
        _mm_storeu_ps(lanes, sum);
        return {lanes[0], lanes[1], lanes[2]};
    }
    for (unsigned row = 0; row < 3; ++row)
    {
        float r[4] = {0, 0, 0, 0};
        if (plainMatrices.values != nullptr)
        {
            if (first + row < plainMatrices.count)
                std::memcpy(r, plainMatrices.values + (first + row) * 4, sizeof r);
        }
        else
        {
            const Texel texel = fetch1D(matrices, static_cast<long long>(first + row));
            std::copy(texel.f, texel.f + 4, r);
        }
        out[row] = r[0] * p.x + r[1] * p.y + r[2] * p.z + (direction ? 0.0f : r[3]);
    }
    return out;
}

// Stores the matrix by columns, the translation last, for transformByColumns. It returns false and
// leaves columns untouched when there is no matrix, no plain table or not all three rows; the
// caller then needs transform.
bool KernelShaderProgram::matrixColumns(std::uint16_t index, float (&columns)[4][4]) const
{
    const std::size_t first = std::size_t{index} * 3;
    if (index == shaderCode::none || plainMatrices.values == nullptr || first + 2 >= plainMatrices.count)
        return false;
    __m128 r0 = _mm_loadu_ps(plainMatrices.values + first * 4);
    __m128 r1 = _mm_loadu_ps(plainMatrices.values + first * 4 + 4);
    __m128 r2 = _mm_loadu_ps(plainMatrices.values + first * 4 + 8);
    __m128 r3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(columns[0], r0);
    _mm_storeu_ps(columns[1], r1);
    _mm_storeu_ps(columns[2], r2);
    _mm_storeu_ps(columns[3], r3);
    return true;
}

namespace {
// KernelShaderProgram::transform's sums from the matrix's columns.
Float3 transformByColumns(const float (&columns)[4][4], const Float3& p, bool direction)
{
    // These are aligned loads, so the columns must start on a 16-byte boundary. The sums run in
    // the same order as in transform, so that a prepared image gets the same coordinates as an
    // unprepared one.
    const __m128 xy = _mm_add_ps(_mm_mul_ps(_mm_load_ps(columns[0]), _mm_set1_ps(p.x)),
                                 _mm_mul_ps(_mm_load_ps(columns[1]), _mm_set1_ps(p.y)));
    const __m128 xyz = _mm_add_ps(xy, _mm_mul_ps(_mm_load_ps(columns[2]), _mm_set1_ps(p.z)));
    const __m128 sum = _mm_add_ps(xyz, direction ? _mm_setzero_ps() : _mm_load_ps(columns[3]));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, sum);
    return {lanes[0], lanes[1], lanes[2]};
}

// A projection entry's coordinates at the point, its matrices (by word) applied through
// transform(word, point, direction).
template <typename Transform>
Float3 coordinatesThrough(const ShaderNode& entry, const TexturePoint& point, const Transform& transform)
{
    // The first uv set also serves a source that has no case below.
    Float3 source = point.uvw[0];
    bool isDirection = false;
    switch (entry[projectionWord::source])
    {
    case coordinateSource::world: source = point.position; break;
    case coordinateSource::object: source = point.objectPosition; break;
    case coordinateSource::normal:
        source = point.normal;
        isDirection = true;
        break;
    case coordinateSource::uvSet2: source = point.uvw[1]; break;
    case coordinateSource::uvSet3: source = point.uvw[2]; break;
    default: break;
    }
    // The order is fixed: the projection matrix takes the source into the projection's space, the
    // kind flattens it there, and the texture matrix then moves the result. Only a normal is
    // transformed without translation here.
    const Float3 q = transform(projectionWord::projectionMatrix, source, isDirection);
    Float3 uvw = q;
    // A kind without a case keeps q itself as the coordinates.
    switch (entry[projectionWord::kind])
    {
    case projectionKind::spherical: {
        const Float2 uv = sphericalCoordinates(q);
        uvw = {uv.x, uv.y, geomath::length(q)};
        break;
    }
    case projectionKind::cylindrical: uvw = cylindricalCoordinates(q); break;
    case projectionKind::perspective: uvw = perspectiveCoordinates(q); break;
    case projectionKind::box:
        // The normal goes through the same matrix as the point, so the face is chosen in the space
        // q lies in.
        uvw = boxCoordinates(q, transform(projectionWord::projectionMatrix, point.normal, true));
        break;
    default: break;
    }
    return transform(projectionWord::textureMatrix, uvw, false);
}
} // namespace

// --------------------------------------------------------------------------------------------

TextureEvaluator::TextureEvaluator(const BlockContext& context) : block(context), program(context) {}

Float4 TextureEvaluator::evaluate(std::uint16_t index, const TexturePoint& point) const
{
    return evaluateAt(index, point, 0);
}

// The depth counts nested power operands. Beyond deepestOperand the result is zero, which ends a
// chain that refers back to itself.
Float4 TextureEvaluator::evaluateAt(std::uint16_t index, const TexturePoint& point, int depth) const
{
    if (index == shaderCode::none || depth > deepestOperand)
        return zero;
    // Each index has one possible slot, shared with every index that is equal modulo
    // preparedImageCount. A matching record is used without rereading its entry.
    const PreparedImage& prepared = preparedImages[index % preparedImageCount];
    if (prepared.index == index && index <= largestOperand)
        return imageTexture(prepared, point, depth);
    const ShaderNode entry = program.entry(index);
    const std::uint16_t code = entry[codeWord];
    if (code == shaderCode::floatTexture)
    {
        const float value = program.floatData(entry[floatTextureWord::value]);
        return {value, value, value, 1.0f};
    }
    if (code == shaderCode::rgbTexture)
    {
        const Float4 colour = program.vec4Data(entry[rgbTextureWord::colour]);
        return {colour.x, colour.y, colour.z, 1.0f};
    }
    if (isImageCode(code))
        return imageTexture(prepareImage(index, entry), point, depth);
    return evaluateOther(entry, point, depth);
}

// Receives the codes that evaluateAt does not handle itself. This implementation answers zero, so
// as a power operand such an entry turns the colour black.
Float4 TextureEvaluator::evaluateOther(const ShaderNode&, const TexturePoint&, int) const
{
    return zero;
}

// Reads a number without evaluating a texture. Anything but a floatValue or floatTexture entry, an
// image for example, gives the fallback.
float TextureEvaluator::scalarOperand(std::uint16_t index, float fallback) const
{
    if (index == shaderCode::none)
        return fallback;
    const ShaderNode entry = program.entry(index);
    if (entry[codeWord] != shaderCode::floatValue && entry[codeWord] != shaderCode::floatTexture)
        return fallback;
    return program.floatData(entry[valueWord::position]);
}

namespace {
// True for textures whose value is the same at every point. An absent texture does not count as
// plain.
bool isPlainColour(const KernelShaderProgram& program, std::uint16_t texture)
{
    const std::uint16_t code = texture == shaderCode::none ? shaderCode::none : program.entry(texture)[codeWord];
    return code == shaderCode::rgbTexture || code == shaderCode::floatTexture;
}
} // namespace

// True when environment returns one value for all directions: no entry, an entry of another code
// (both zero) or a plain colour. Anything else is reported as varying.
bool TextureEvaluator::environmentIsUniform(std::uint16_t index) const
{
    if (index == shaderCode::none)
        return true;
    const ShaderNode entry = program.entry(index);
    return entry[environmentWord::code] != shaderCode::environment ||
           isPlainColour(program, entry[environmentWord::texture]);
}

Float4 TextureEvaluator::environment(std::uint16_t index, const Float3& direction) const
{
    if (index == shaderCode::none)
        return zero;
    const ShaderNode entry = program.entry(index);
    if (entry[environmentWord::code] != shaderCode::environment)
        return zero;
    // A plain colour reads no coordinates: only a texture that does gets the direction's.
    const std::uint16_t texture = entry[environmentWord::texture];
    const bool plain = isPlainColour(program, texture);
    // The environment entry itself counts as depth 0, so its texture starts at 1. The power scales
    // only the colour: a power of 2 turns (0.5, 0.25, 0, 1) into (1, 0.5, 0, 1).
    const Float4 value = evaluateAt(texture, plain ? TexturePoint() : TexturePoint::ofDirection(direction), 1);
    const float power = scalarOperand(entry[environmentWord::power], 1.0f);
    return {value.x * power, value.y * power, value.z * power, value.w};
}

// Without a projection the first uv set is returned as it is, with no matrix applied.
Float3 TextureEvaluator::textureCoordinates(std::uint16_t projection, const TexturePoint& point) const
{
    if (projection == shaderCode::none)
        return point.uvw[0];
    return projectedCoordinates(program.entry(projection), point);
}

Float3 TextureEvaluator::projectedCoordinates(const ShaderNode& entry, const TexturePoint& point) const
{
    return coordinatesThrough(entry, point, [&](ShaderWord word, const Float3& p, bool direction) {
        return program.transform(entry[word], p, direction);
    });
}

// The prepared matrices lie in the order of the words they come from.
static_assert(projectionWord::textureMatrix.index == projectionWord::projectionMatrix.index + 1,
              "a prepared image's second matrix is the texture's");

// The counterpart of projectedCoordinates for a prepared record: the projection entry and its
// matrices come from the record instead of the data textures.
Float3 TextureEvaluator::preparedCoordinates(const PreparedImage& image, const TexturePoint& point) const
{
    if (!image.projected)
        return point.uvw[0];
    return coordinatesThrough(image.projection, point, [&](ShaderWord word, const Float3& p, bool direction) {
        // The word's offset from projectionMatrix selects the matrix, 0 for the projection's and 1
        // for the texture's, which the assertion above guarantees.
        const PreparedImage::Matrix& matrix = image.matrices[word.index - projectionWord::projectionMatrix.index];
        switch (matrix.kind)
        {
        case PreparedImage::Matrix::Kind::None: return p;
        case PreparedImage::Matrix::Kind::Columns: return transformByColumns(matrix.columns, p, direction);
        case PreparedImage::Matrix::Kind::General: break;
        }
        return program.transform(matrix.index, p, direction);
    });
}

// Decides once how preparedCoordinates applies the matrix. The matrixColumns call both tests for
// the fast form and fills the columns; the index is kept for the General case, which goes back to
// transform.
void TextureEvaluator::prepareMatrix(PreparedImage::Matrix& matrix, std::uint16_t index) const
{
    using Kind = PreparedImage::Matrix::Kind;
    matrix.index = index;
    matrix.kind = index == shaderCode::none ? Kind::None
                  : program.matrixColumns(index, matrix.columns) ? Kind::Columns
                                                                  : Kind::General;
}

// Looks a view up once per code and texture index. The key holds both in full, so a slot shared by
// two pairs is refilled, never mistaken. A null result is remembered like any other.
const TextureView* TextureEvaluator::imageView(std::uint16_t code, std::uint16_t textureIndex) const
{
    const std::uint32_t key = std::uint32_t{code} << 16 | textureIndex;
    FoundView& found = foundViews[(textureIndex ^ code) % foundViewCount];
    if (found.key != key)
        found = {key, findView(code, textureIndex)};
    return found.view;
}

// The index range decides the source: below imagePointerBase it is a slot bound under a module
// name, from there up to unplacedImage it is a pointer record, and from unplacedImage on there is
// no image.
const TextureView* TextureEvaluator::findView(std::uint16_t code, std::uint16_t textureIndex) const
{
    if (textureIndex < imagePointerBase)
    {
        const char* name = slotName(kindOf(code), textureIndex);
        if (name == nullptr)
            return nullptr;
        const TextureView& slot = block.texture(name);
        return slot.kind == TextureView::Kind::Unbound ? nullptr : &slot;
    }
    if (textureIndex >= unplacedImage)
        return nullptr;
    const std::uint32_t key = std::uint32_t{code} << 16 | textureIndex;
    // The found views and prepared images keep pointers to these elements, so the map must be of a
    // kind that does not move its elements when it grows.
    auto found = pointerViews.find(key);
    if (found == pointerViews.end())
        found = pointerViews.emplace(key, pointerView(code, textureIndex)).first;
    return found->second.kind == TextureView::Kind::Unbound ? nullptr : &found->second;
}

// The early returns leave the view's kind at its default; the kind is set only once the address
// has resolved to memory for the whole image.
TextureView TextureEvaluator::pointerView(std::uint16_t code, std::uint16_t textureIndex) const
{
    // An image pointer record: address (two words), width | height << 16, wrapX | wrapY << 8.
    const Texel record = fetch1D(block.texture(dataTexture::imagePointers), textureIndex - imagePointerBase);
    const auto word = [&record](int i) { return static_cast<std::uint32_t>(record.i[i]); };
    const CUdeviceptr address = static_cast<CUdeviceptr>(word(0)) | static_cast<CUdeviceptr>(word(1)) << 32;
    // Width is the low half of the word and height the high half: 0x01000200 is 512 wide and 256
    // high.
    const std::uint32_t width = word(2) & 0xFFFFu, height = word(2) >> 16;
    TextureView view;
    if (address == 0 || width == 0 || height == 0)
        return view;
    const ImageKind kind = kindOf(code);
    const bool half = kind == RgbaHalf || kind == GreyHalf;
    view.channels = kind == Rgba8 || kind == RgbaHalf ? 4 : 1;
    view.format = half ? CU_AD_FORMAT_HALF : CU_AD_FORMAT_UNSIGNED_INT8;
    // The rows are packed without padding: a four-channel half image 100 wide has 100 * 4 * 2 =
    // 800 bytes per row.
    view.pitch = std::size_t{width} * view.channels * (half ? 2 : 1);
    view.data = block.deviceArray<unsigned char>(address, view.pitch * height);
    if (view.data == nullptr)
        return view;
    view.kind = TextureView::Kind::Array2D;
    view.width = width;
    view.height = height;
    // Eight-bit texels are read as fractions in [0, 1], half floats as the values they hold.
    view.normalisedRead = !half;
    view.normalisedCoordinates = true;
    view.addressMode[0] = (word(3) & 0xFFu) != 0 ? CU_TR_ADDRESS_MODE_WRAP : CU_TR_ADDRESS_MODE_CLAMP;
    view.addressMode[1] = (word(3) >> 8 & 0xFFu) != 0 ? CU_TR_ADDRESS_MODE_WRAP : CU_TR_ADDRESS_MODE_CLAMP;
    view.filterMode = CU_TR_FILTER_MODE_LINEAR;
    prepareTexelReads(view);
    return view;
}

// Samples an image directly, with the border mode but without projection, gamma, inversion or
// power.
Float4 TextureEvaluator::imageTexel(std::uint16_t code, std::uint16_t textureIndex, unsigned border, float u,
                                    float v) const
{
    Float4 texel;
    _mm_storeu_ps(&texel[0], borderedTexelLanes(imageView(code, textureIndex), border, u, v));
    return texel;
}

// Fills the index's slot and returns a reference to it, which holds this image only until another
// index with the same slot is prepared.
const TextureEvaluator::PreparedImage& TextureEvaluator::prepareImage(std::uint16_t index,
                                                                    const ShaderNode& entry) const
{
    PreparedImage& image = preparedImages[index % preparedImageCount];
    image.index = index;
    image.entry = entry;
    const std::uint16_t projection = entry[imageWord::projection];
    image.projected = projection != shaderCode::none;
    image.projection = image.projected ? program.entry(projection) : ShaderNode();
    // For an image without a projection these come from a default entry, but preparedCoordinates
    // returns before it reads them.
    prepareMatrix(image.matrices[0], image.projection[projectionWord::projectionMatrix]);
    prepareMatrix(image.matrices[1], image.projection[projectionWord::textureMatrix]);
    image.view = imageView(entry[imageWord::code], entry[imageWord::textureIndex]);
    image.gamma = scalarOperand(entry[imageWord::gamma], 1.0f);
    const std::uint16_t power = entry[imageWord::power];
    image.plainPower = power == shaderCode::none || isPlainColour(program, power);
    // A plain operand is never an image, so its evaluation leaves this record alone.
    image.power = power != shaderCode::none && image.plainPower ? evaluateAt(power, TexturePoint(), 0)
                                                                : Float4{1, 1, 1, 1};
    return image;
}

Float4 TextureEvaluator::imageTexture(const PreparedImage& image, const TexturePoint& point, int depth) const
{
    const ShaderNode& entry = image.entry;
    const std::uint16_t code = entry[imageWord::code];
    const std::uint16_t border = entry[imageWord::border];
    // An absent border word means no flags, so the image is not inverted.
    const unsigned flags = border == shaderCode::none ? 0u : border;
    const Float3 uvw = preparedCoordinates(image, point);
    __m128 value = borderedTexelLanes(image.view, flags & imageWord::borderModeBits, uvw.x, uvw.y);
    if (image.gamma != 1.0f)
        value = colourLanesPower(value, image.gamma);

    const bool alpha = code == shaderCode::alphaImage || code == shaderCode::alphaImageHdr;
    // An alpha image spreads its alpha over all lanes, because the inversion below changes only
    // the first three. Lane 0 is copied back to the fourth afterwards: an inverted alpha of 0.25
    // ends as 0.75 in all four.
    if (alpha)
        value = _mm_shuffle_ps(value, value, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 alphaLane = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
    if ((flags & imageWord::borderInvert) != 0)
    {
        // max(0, 1 - v) for the colour: 1 - NaN stays NaN and becomes 0.
        const __m128 inverted = _mm_sub_ps(_mm_set1_ps(1.0f), value);
        const __m128 kept = _mm_and_ps(_mm_cmpgt_ps(inverted, _mm_setzero_ps()), inverted);
        value = _mm_or_ps(_mm_andnot_ps(alphaLane, kept), _mm_and_ps(alphaLane, value));
    }
    if (alpha)
        value = _mm_or_ps(_mm_andnot_ps(alphaLane, value),
                          _mm_and_ps(alphaLane, _mm_shuffle_ps(value, value, _MM_SHUFFLE(0, 0, 0, 0))));

    // Copied out because evaluating the power can overwrite the record behind image and entry.
    // Neither may be read after that call.
    const std::uint16_t powerIndex = entry[imageWord::power];
    if (powerIndex != shaderCode::none)
    {
        // A power that reads the point may be another image, whose record may take this one's place.
        const Float4 power = !image.plainPower           ? evaluateAt(powerIndex, point, depth + 1)
                             : depth + 1 > deepestOperand ? zero
                                                          : image.power;
        // The fourth factor is 1, so a power never changes the alpha.
        value = _mm_mul_ps(value, _mm_setr_ps(power.x, power.y, power.z, 1.0f));
    }
    Float4 result;
    _mm_storeu_ps(&result[0], value);
    return result;
}

} // namespace cudaStandIn

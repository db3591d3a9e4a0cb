#include "shaders/ShaderProgramCheck.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>

#include "contract/ShaderCodes.h"
#include "shaders/ShaderWords.h"

namespace shaderProgramCheckDetail
{
enum class Kind
{
    Material,
    DiffuseExtension,
    GlossyExtension,
    SpecularExtension,
    Texture,
    Value,
    Emission,
    Medium,
    ObjectLayer,
    Environment,
    Projection,
};

// What an operand word holds.
enum class Operand : uint8_t
{
    None,          // not an index (a field, or unused)
    FloatPosition,
    Vec4Position,
    MaterialEntry,
    DiffuseExtensionEntry,
    GlossyExtensionEntry,
    SpecularExtensionEntry,
    TextureEntry,
    ValueEntry,
    EmissionEntry,
    MediumEntry,
    ProjectionEntry,
    MatrixPosition,
    // A gradient's two blocks of tableData, a falloff map's one.
    TwoTableBlocks,
    OneTableBlock,
};

using Layout = Operand[8];

struct CodeLayout
{
    uint16_t code;
    const char* name;
    Layout words;
};

constexpr Operand N = Operand::None;
constexpr Operand T = Operand::TextureEntry;
constexpr Operand V = Operand::ValueEntry;
constexpr Operand P = Operand::ProjectionEntry;

const CodeLayout materialLayouts[] = {
    {materialCode::diffuse, "diffuse", {N, T, T, T, Operand::EmissionEntry, N, Operand::DiffuseExtensionEntry, T}},
    {materialCode::glossy, "glossy", {N, T, T, T, T, V, Operand::GlossyExtensionEntry, T}},
    {materialCode::specular, "specular", {N, V, T, T, T, V, Operand::SpecularExtensionEntry, T}},
    {materialCode::mix, "mix", {N, N, T, Operand::MaterialEntry, Operand::MaterialEntry, N, N, N}},
    {materialCode::portal, "portal", {N, N, V, V, N, N, N, V}},
};

const CodeLayout textureLayouts[] = {
    {shaderCode::floatTexture, "float texture", {N, Operand::FloatPosition, N, N, N, N, N, N}},
    {shaderCode::rgbTexture, "rgb texture", {N, Operand::Vec4Position, N, N, N, N, N, N}},
    {shaderCode::gaussianSpectrum, "gaussian spectrum", {N, T, T, T, N, N, N, N}},
    {shaderCode::mix, "mix texture", {N, T, T, T, N, N, N, N}},
    {shaderCode::multiply, "multiply texture", {N, N, T, T, N, N, N, N}},
    {shaderCode::cosineMix, "cosine mix texture", {N, T, T, T, N, N, N, N}},
    {shaderCode::clamp, "clamp texture", {N, T, T, T, N, N, N, N}},
    {shaderCode::invert, "invert texture", {N, N, T, N, N, N, N, N}},
    {shaderCode::colourCorrection, "colour correction", {N, N, T, T, V, V, V, V}},
    {shaderCode::turbulence, "turbulence", {N, T, T, T, P, V, N, V}},
    {shaderCode::sineWave, "sine wave", {N, P, T, N, N, N, N, N}},
    {shaderCode::triangleWave, "triangle wave", {N, P, T, N, N, N, N, N}},
    {shaderCode::sawWave, "saw wave", {N, P, T, N, N, N, N, N}},
    {shaderCode::checks, "checks", {N, P, N, N, N, N, N, N}},
    {shaderCode::marble, "marble", {N, T, T, T, P, V, T, N}},
    {shaderCode::ridgedFractal, "ridged fractal", {N, T, T, T, P, V, N, N}},
    {shaderCode::noise, "noise", {N, N, V, P, V, N, V, V}},
    {shaderCode::side, "side", {N, N, N, N, N, N, N, N}},
    {shaderCode::rgbImage, "image", {N, N, T, V, P, N, N, N}},
    {shaderCode::rgbImageHdr, "image", {N, N, T, V, P, N, N, N}},
    {shaderCode::greyImage, "image", {N, N, T, V, P, N, N, N}},
    {shaderCode::greyImageHdr, "image", {N, N, T, V, P, N, N, N}},
    {shaderCode::alphaImage, "image", {N, N, T, V, P, N, N, N}},
    {shaderCode::alphaImageHdr, "image", {N, N, T, V, P, N, N, N}},
    {shaderCode::gradient, "gradient", {N, Operand::TwoTableBlocks, T, N, N, N, N, N}},
    {shaderCode::falloff, "falloff", {N, Operand::OneTableBlock, N, N, N, N, N, N}},
    {shaderCode::dirt, "dirt", {N, V, V, V, N, V, N, N}},
    {shaderCode::randomColour, "random colour", {N, V, N, N, N, N, N, N}},
};

// The entries that only one kind of operand reaches, with the code word each must hold (none:
// any; a projection's word 0 is checked apart) and the fault when it holds another.
struct KindLayout
{
    Kind kind;
    CodeLayout layout;
    const char* codeFault;
};

const KindLayout otherLayouts[] = {
    {Kind::DiffuseExtension, {0, "diffuse extension", {Operand::MediumEntry, N, N, T, N, V, N, N}}, nullptr},
    {Kind::GlossyExtension, {0, "glossy extension", {N, V, N, T, N, V, N, N}}, nullptr},
    {Kind::SpecularExtension, {0, "specular extension", {Operand::MediumEntry, V, T, T, N, V, N, N}}, nullptr},
    {Kind::Value, {shaderCode::floatValue, "value", {N, Operand::FloatPosition, N, N, N, N, N, N}}, "has no value code"},
    {Kind::Emission, {0, "emission", {N, V, T, T, V, N, N, N}}, nullptr},
    {Kind::Medium, {0, "medium", {N, T, V, T, Operand::EmissionEntry, V, N, N}}, nullptr},
    {Kind::ObjectLayer, {shaderCode::objectLayer, "object layer", {N, V, N, N, V, N, N, N}}, "has no object layer code"},
    {Kind::Environment, {shaderCode::environment, "environment", {N, N, T, V, N, N, N, N}}, "has no environment code"},
    // Word 0 is the coordinate source, word 1 the projection kind.
    {Kind::Projection, {0, "projection", {N, N, Operand::MatrixPosition, Operand::MatrixPosition, N, N, N, N}}, nullptr},
};

// Word 0 of a projection entry: world, object or normal space, or UV set 1, 2 or 3.
bool isCoordinateSource(uint16_t word)
{
    using namespace coordinateSource;
    return word == world || word == uvSet1 || word == object || word == normal || word == uvSet2 || word == uvSet3;
}

// The flag bits each material compiler may set beside its code.
bool isMaterialCode(uint16_t word)
{
    using namespace materialBit;
    if ((word & ~portalEnabled) == materialCode::portal)
        return true;
    // Opacity, bump and normal map apply to every material, and a mix takes its sub-materials'.
    constexpr uint16_t common = smooth | opacity | bump | normalMap;
    uint16_t flags;
    switch (word & materialCode::kindBits)
    {
    case materialCode::diffuse: flags = common | emission | matte; break;
    case materialCode::glossy: flags = common; break;
    case materialCode::specular: flags = common | fakeShadows | dispersion | refractionAlpha; break;
    case materialCode::mix: flags = materialBit::allFlags; break;
    default: return false;
    }
    return (word & ~(materialCode::kindBits | flags)) == 0;
}

const CodeLayout* materialLayout(uint16_t word)
{
    const uint16_t code =
        (word & ~materialBit::portalEnabled) == materialCode::portal ? materialCode::portal : word & materialCode::kindBits;
    for (const CodeLayout& layout : materialLayouts)
        if (layout.code == code)
            return &layout;
    return nullptr;
}

const CodeLayout* textureLayout(uint16_t word)
{
    for (const CodeLayout& layout : textureLayouts)
        if (layout.code == word)
            return &layout;
    return nullptr;
}

Kind kindOfOperand(Operand operand)
{
    switch (operand)
    {
    case Operand::MaterialEntry: return Kind::Material;
    case Operand::DiffuseExtensionEntry: return Kind::DiffuseExtension;
    case Operand::GlossyExtensionEntry: return Kind::GlossyExtension;
    case Operand::SpecularExtensionEntry: return Kind::SpecularExtension;
    case Operand::ValueEntry: return Kind::Value;
    case Operand::EmissionEntry: return Kind::Emission;
    case Operand::MediumEntry: return Kind::Medium;
    case Operand::ProjectionEntry: return Kind::Projection;
    default: return Kind::Texture;
    }
}

// The layout of an entry reached as the kind; null (with a fault) when its code does not fit.
const CodeLayout* layoutOf(Kind kind, const ShaderNode& entry, std::string& fault)
{
    const uint16_t code = entry.word[0];
    switch (kind)
    {
    case Kind::Material:
        if (!isMaterialCode(code))
            fault = "has no material code";
        return materialLayout(code);
    case Kind::Texture:
        if (const CodeLayout* layout = textureLayout(code))
            return layout;
        fault = "has no texture code";
        return nullptr;
    case Kind::Projection:
        if (!isCoordinateSource(code))
            fault = "has no coordinate source";
        break;
    default: break;
    }
    for (const KindLayout& row : otherLayouts)
        if (row.kind == kind)
        {
            if (row.codeFault == nullptr || code == row.layout.code)
                return &row.layout;
            fault = row.codeFault;
            return nullptr;
        }
    return nullptr;
}

std::string format(const char* pattern, unsigned a, unsigned b = 0, unsigned c = 0)
{
    char line[160];
    std::snprintf(line, sizeof line, pattern, a, b, c);
    return line;
}

struct Walk
{
    const ShaderProgramView& program;
    std::map<uint16_t, const CodeLayout*> layouts;
    std::map<uint16_t, Kind> kinds;
    std::vector<std::string> faults;
    std::deque<std::pair<uint16_t, Kind>> pending;

    explicit Walk(const ShaderProgramView& view) : program(view) {}

    void reach(uint16_t index, Kind kind, const char* from)
    {
        if (index == noneOperand)
            return;
        if (index >= program.entryCount)
        {
            faults.push_back(std::string(from) + format(" names entry %u past the program's %u entries", index,
                                                        unsigned(program.entryCount)));
            return;
        }
        auto known = kinds.find(index);
        if (known != kinds.end())
        {
            if (known->second != kind)
                faults.push_back(format("entry %u is reached as two different kinds", index));
            return;
        }
        kinds.emplace(index, kind);
        pending.emplace_back(index, kind);
    }

    void run()
    {
        for (size_t slot = 0; slot < program.materialCount; ++slot)
        {
            const uint16_t index = program.materialIndices[slot];
            if (index >= program.entryCount || !isMaterialCode(program.entries[index].word[0]))
                faults.push_back(format("material slot %u names entry %u without a material code", unsigned(slot),
                                        index));
            else
                reach(index, Kind::Material, "a material slot");
        }
        for (size_t slot = 0; slot < program.objectLayerCount; ++slot)
        {
            const uint16_t index = program.objectLayerIndices[slot];
            if (index >= program.entryCount || program.entries[index].word[0] != shaderCode::objectLayer)
                faults.push_back(format("object layer slot %u names entry %u without the object layer code",
                                        unsigned(slot), index));
            else
                reach(index, Kind::ObjectLayer, "an object layer slot");
        }
        reach(program.environment, Kind::Environment, "the environment");
        checkImageLinks();
        while (!pending.empty())
        {
            const auto [index, kind] = pending.front();
            pending.pop_front();
            visit(index, kind);
        }
    }

    void checkImageLinks()
    {
        for (size_t i = 0; i < program.imageLinkCount; ++i)
        {
            const ImageLink& link = program.imageLinks[i];
            const bool imageEntry = link.entryIndex < program.entryCount &&
                                    program.entries[link.entryIndex].word[0] >= shaderCode::rgbImage &&
                                    program.entries[link.entryIndex].word[0] <= shaderCode::alphaImageHdr;
            if (!imageEntry)
                faults.push_back(format("image link %u names entry %u, which is no image texture", unsigned(i),
                                        link.entryIndex));
            if (link.imageIndex >= program.imageCount)
                faults.push_back(format("image link %u names image %u past the %u images", unsigned(i), link.imageIndex,
                                        unsigned(program.imageCount)));
        }
    }

    size_t limitOf(Operand operand) const
    {
        switch (operand)
        {
        case Operand::FloatPosition: return program.floatCount;
        case Operand::Vec4Position: return program.vec4Count;
        case Operand::MatrixPosition: return program.matrixCount;
        // The number of the first block: all of the entry's blocks must lie in the table.
        case Operand::TwoTableBlocks: return std::max<size_t>(program.tableCount / tableBlockLength, 1) - 1;
        case Operand::OneTableBlock: return program.tableCount / tableBlockLength;
        default: return program.entryCount;
        }
    }

    static bool isEntry(Operand operand)
    {
        return operand != Operand::FloatPosition && operand != Operand::Vec4Position &&
               operand != Operand::MatrixPosition && operand != Operand::TwoTableBlocks &&
               operand != Operand::OneTableBlock;
    }

    void visit(uint16_t index, Kind kind)
    {
        std::string fault;
        const ShaderNode& entry = program.entries[index];
        const CodeLayout* layout = layoutOf(kind, entry, fault);
        if (!fault.empty())
            faults.push_back(format("entry %u ", index) + fault);
        if (!layout)
            return;
        layouts[index] = layout;
        // Word 0 is a code or flag word, but extension entries carry an operand there.
        for (int w = 0; w < 8; ++w)
            check(index, w, layout->words[w], shaderWord(entry, w));
    }

    void check(uint16_t index, int word, Operand operand, uint16_t value)
    {
        if (operand == Operand::None || value == noneOperand)
            return;
        if (value >= limitOf(operand))
        {
            faults.push_back(format("entry %u word %u holds %u, outside its array", index, unsigned(word), value));
            return;
        }
        if (isEntry(operand))
            reach(value, kindOfOperand(operand), "an operand");
    }
};
} // namespace shaderProgramCheckDetail

std::vector<std::string> ShaderProgramCheck::validate(const ShaderProgramView& program)
{
    shaderProgramCheckDetail::Walk walk(program);
    walk.run();
    return walk.faults;
}

std::string ShaderProgramCheck::dump(const ShaderProgramView& program)
{
    shaderProgramCheckDetail::Walk walk(program);
    walk.run();
    std::string text;
    for (size_t index = 0; index < program.entryCount; ++index)
    {
        auto layout = walk.layouts.find(uint16_t(index));
        const char* name = layout != walk.layouts.end() ? layout->second->name : "-";
        char line[160];
        const ShaderNode& entry = program.entries[index];
        uint16_t w[8];
        for (int i = 0; i < 8; ++i)
            w[i] = shaderWord(entry, i);
        std::snprintf(line, sizeof line, "%5u %-18s %04x %04x %04x %04x %04x %04x %04x %04x\n", unsigned(index), name,
                      w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        text += line;
    }
    return text;
}

ShaderProgramView ShaderProgramView::of(const ShaderData& data, uint16_t environmentIndex)
{
    ShaderProgramView view;
    if (const auto* entries = data.shaderNodes.ref.get())
    {
        view.entries = entries->data();
        view.entryCount = entries->size();
    }
    view.floatCount = data.floatData.ref ? data.floatData.ref->size() : 0;
    view.vec4Count = data.vec4Data.ref ? data.vec4Data.ref->size() : 0;
    view.matrixCount = data.matrixData.ref ? data.matrixData.ref->size() : 0;
    view.tableCount = data.tableData.ref ? data.tableData.ref->size() : 0;
    view.imageCount = data.images.ref ? data.images.ref->size() : 0;
    if (const auto* links = data.imageLinks.ref.get())
    {
        view.imageLinks = links->data();
        view.imageLinkCount = links->size();
    }
    if (const auto* indices = data.materialIndices.ref.get())
    {
        view.materialIndices = indices->data();
        view.materialCount = indices->size();
    }
    if (const auto* indices = data.objectLayerIndices.ref.get())
    {
        view.objectLayerIndices = indices->data();
        view.objectLayerCount = indices->size();
    }
    view.environment = environmentIndex;
    return view;
}

#include "shaders/ShaderProgramCheck.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>

#include "contract/ShaderCodes.h"
#include "contract/ShaderWords.h"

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

struct CodeLayout
{
    uint16_t code;
    const char* name;
    const ShaderLayout& layout;
};

const CodeLayout materialLayouts[] = {
    {materialCode::diffuse, "diffuse", diffuseWord::layout},
    {materialCode::glossy, "glossy", glossyWord::layout},
    {materialCode::specular, "specular", specularWord::layout},
    {materialCode::mix, "mix", mixMaterialWord::layout},
    {materialCode::portal, "portal", portalWord::layout},
};

const CodeLayout textureLayouts[] = {
    {shaderCode::floatTexture, "float texture", floatTextureWord::layout},
    {shaderCode::rgbTexture, "rgb texture", rgbTextureWord::layout},
    {shaderCode::gaussianSpectrum, "gaussian spectrum", gaussianSpectrumWord::layout},
    {shaderCode::mix, "mix texture", mixTextureWord::layout},
    {shaderCode::multiply, "multiply texture", multiplyWord::layout},
    {shaderCode::cosineMix, "cosine mix texture", mixTextureWord::layout},
    {shaderCode::clamp, "clamp texture", clampWord::layout},
    {shaderCode::invert, "invert texture", invertWord::layout},
    {shaderCode::colourCorrection, "colour correction", colourCorrectionWord::layout},
    {shaderCode::turbulence, "turbulence", turbulenceWord::layout},
    {shaderCode::sineWave, "sine wave", waveWord::layout},
    {shaderCode::triangleWave, "triangle wave", waveWord::layout},
    {shaderCode::sawWave, "saw wave", waveWord::layout},
    {shaderCode::checks, "checks", checksWord::layout},
    {shaderCode::marble, "marble", marbleWord::layout},
    {shaderCode::ridgedFractal, "ridged fractal", ridgedFractalWord::layout},
    {shaderCode::noise, "noise", noiseWord::layout},
    {shaderCode::side, "side", sideWord::layout},
    {shaderCode::rgbImage, "image", imageWord::layout},
    {shaderCode::rgbImageHdr, "image", imageWord::layout},
    {shaderCode::greyImage, "image", imageWord::layout},
    {shaderCode::greyImageHdr, "image", imageWord::layout},
    {shaderCode::alphaImage, "image", imageWord::layout},
    {shaderCode::alphaImageHdr, "image", imageWord::layout},
    {shaderCode::gradient, "gradient", gradientWord::layout},
    {shaderCode::falloff, "falloff", falloffWord::layout},
    {shaderCode::dirt, "dirt", dirtWord::layout},
    {shaderCode::randomColour, "random colour", randomColourWord::layout},
};

// The entries that only one kind of operand reaches, with the code word each must hold (none:
// any; a projection's coordinate source is checked apart) and the fault when it holds another.
struct KindLayout
{
    Kind kind;
    CodeLayout layout;
    const char* codeFault;
};

const KindLayout otherLayouts[] = {
    {Kind::DiffuseExtension, {0, "diffuse extension", diffuseExtensionWord::layout}, nullptr},
    {Kind::GlossyExtension, {0, "glossy extension", glossyExtensionWord::layout}, nullptr},
    {Kind::SpecularExtension, {0, "specular extension", specularExtensionWord::layout}, nullptr},
    {Kind::Value, {shaderCode::floatValue, "value", valueWord::layout}, "has no value code"},
    {Kind::Emission, {0, "emission", emissionWord::layout}, nullptr},
    {Kind::Medium, {0, "medium", mediumWord::layout}, nullptr},
    {Kind::ObjectLayer, {shaderCode::objectLayer, "object layer", objectLayerWord::layout}, "has no object layer code"},
    {Kind::Environment, {shaderCode::environment, "environment", environmentWord::layout}, "has no environment code"},
    {Kind::Projection, {0, "projection", projectionWord::layout}, nullptr},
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

Kind kindOfOperand(WordContent operand)
{
    switch (operand)
    {
    case WordContent::MaterialEntry: return Kind::Material;
    case WordContent::DiffuseExtensionEntry: return Kind::DiffuseExtension;
    case WordContent::GlossyExtensionEntry: return Kind::GlossyExtension;
    case WordContent::SpecularExtensionEntry: return Kind::SpecularExtension;
    case WordContent::ValueEntry: return Kind::Value;
    case WordContent::EmissionEntry: return Kind::Emission;
    case WordContent::MediumEntry: return Kind::Medium;
    case WordContent::ProjectionEntry: return Kind::Projection;
    default: return Kind::Texture;
    }
}

// The layout of an entry reached as the kind; null (with a fault) when its code does not fit.
const CodeLayout* layoutOf(Kind kind, const ShaderNode& entry, std::string& fault)
{
    const uint16_t code = entry[codeWord];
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
            if (index >= program.entryCount || !isMaterialCode(program.entries[index][materialEntryWord::code]))
                faults.push_back(format("material slot %u names entry %u without a material code", unsigned(slot),
                                        index));
            else
                reach(index, Kind::Material, "a material slot");
        }
        for (size_t slot = 0; slot < program.objectLayerCount; ++slot)
        {
            const uint16_t index = program.objectLayerIndices[slot];
            if (index >= program.entryCount || program.entries[index][objectLayerWord::code] != shaderCode::objectLayer)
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
            const uint16_t code =
                link.entryIndex < program.entryCount ? program.entries[link.entryIndex][imageWord::code] : noneOperand;
            const bool imageEntry = code >= shaderCode::rgbImage && code <= shaderCode::alphaImageHdr;
            if (!imageEntry)
                faults.push_back(format("image link %u names entry %u, which is no image texture", unsigned(i),
                                        link.entryIndex));
            if (link.imageIndex >= program.imageCount)
                faults.push_back(format("image link %u names image %u past the %u images", unsigned(i), link.imageIndex,
                                        unsigned(program.imageCount)));
        }
    }

    size_t limitOf(WordContent operand) const
    {
        switch (operand)
        {
        case WordContent::FloatPosition: return program.floatCount;
        case WordContent::Vec4Position: return program.vec4Count;
        case WordContent::MatrixPosition: return program.matrixCount;
        // The number of the first block: all of the entry's blocks must lie in the table.
        case WordContent::TwoTableBlocks: return std::max<size_t>(program.tableCount / tableBlockLength, 1) - 1;
        case WordContent::OneTableBlock: return program.tableCount / tableBlockLength;
        default: return program.entryCount;
        }
    }

    static bool isEntry(WordContent operand)
    {
        return operand != WordContent::FloatPosition && operand != WordContent::Vec4Position &&
               operand != WordContent::MatrixPosition && operand != WordContent::TwoTableBlocks &&
               operand != WordContent::OneTableBlock;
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
        for (int w = 0; w < ShaderNode::wordCount; ++w)
            check(index, w, layout->layout.words[w], entry.word[w]);
    }

    void check(uint16_t index, int word, WordContent operand, uint16_t value)
    {
        if (value == noneOperand || operand == WordContent::Field)
            return;
        if (operand == WordContent::Unused)
        {
            // What no layout names no kernel reads: a compiler wrote it in the wrong place.
            faults.push_back(format("entry %u word %u holds %u, but its kind has no such word", index, unsigned(word),
                                    value));
            return;
        }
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
        const uint16_t* w = entry.word;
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

/*
 * Translates material nodes into 16-bit words of shader entries and keeps a per-material record of
 * emitter, displacement and rounded-edge data beside them. Control enters through compile, which
 * picks a compiler by node type; that compiler writes the code word first, then the operands,
 * which are indices of other compiled entries or noneOperand. Flag bits are added to the code word
 * while the inputs compile, so writing the code later would wipe them. Data for the record takes a
 * second path: a binding made of a callback and its target material is handed to an input node,
 * and the same callback is run directly during compilation to fill the record. The callbacks read
 * the node's pins afresh and do not rely on earlier values. A mix comes after its sub-materials,
 * because its flags and emitter data are gathered from theirs.
 */
#include "shaders/MaterialCompilers.h"

#include <cmath>

#include "base/Log.h"
#include "contract/ShaderCodes.h"
#include "contract/ShaderWords.h"
#include "nodes/AttributeContainer.h"
#include "nodes/Node.h"
#include "shaders/EmissionCompilers.h"
#include "shaders/MediumCompilers.h"
#include "shaders/ShaderSystem.h"

namespace materialCompilersDetail
{
// A mix keeps its code and bit 15, and takes the flag bits from its sub-materials.
constexpr uint16_t mixTakenBits = materialBit::allFlags;
// The cast is needed because ~ promotes its operand to int; it brings the result back to the 16
// bits of a word.
constexpr uint16_t mixOwnBits = uint16_t(~mixTakenBits);

// Passing noneOperand as defaultIndex marks an input as optional, and callers compare the result
// with it to see whether the input is in use.
uint16_t texture(ShaderSystem& system, ShaderInfo& entry, PinId pin, uint16_t defaultIndex)
{
    return system.compileTexture(heldItem(*entry.node, pin), defaultIndex);
}

// The float counterpart of texture. A binding is passed only where a change of the value must also
// refresh the material's record; otherwise it stays null.
uint16_t value(ShaderSystem& system, ShaderInfo& entry, PinId pin, uint16_t defaultIndex,
               const UpdateBinding* binding = nullptr)
{
    return system.compileFloatValue(heldItem(*entry.node, pin), defaultIndex, binding);
}

// The binding keeps the address of the target, not a copy of it. Copies of the binding are stored
// with input nodes, so the ShaderInfo has to stay at that address for as long as one of them can
// still be called.
UpdateBinding callbackOn(ShaderInfo& target, BindingCallback callback)
{
    UpdateBinding binding;
    binding.callback = callback;
    binding.target = &target;
    return binding;
}

// The operand goes to the caller's opacity word, but the flag goes to the code word of the same
// entry, so the code must have been written before this call.
uint16_t opacity(ShaderSystem& system, ShaderInfo& entry)
{
    return system.compileTextureFlagged(entry, P_OPACITY, noneOperand, materialEntryWord::code, materialBit::opacity,
                                        1.0f);
}

// The edge rounding input once more, now carrying the rounded-edge callback, and the
// displacement input with its record callback; both callbacks run once right away.
void compileRecordInputs(ShaderSystem& system, ShaderInfo& entry)
{
    const UpdateBinding rounded = callbackOn(entry, &MaterialCompilers::updateRoundedEdges);
    // The returned index is dropped: the glossy and specular compilers have already stored this
    // operand in their extension, and this pass only attaches the callback.
    value(system, entry, P_EDGES_ROUNDING, noneOperand, &rounded);
    MaterialCompilers::updateRoundedEdges(system, rounded);
    const UpdateBinding displacement = callbackOn(entry, &MaterialCompilers::updateDisplacementData);
    MaterialCompilers::compileDisplacementPin(system, entry, P_DISPLACEMENT, displacement);
    MaterialCompilers::updateDisplacementData(system, displacement);
}

// Tells whether a texture has the same value all over a surface, so that it has no slope and
// cannot act as a bump. A null node is not constant; the caller tests separately for a missing
// bump.
bool isConstantTexture(const Node* node)
{
    if (!node)
        return false;
    const NodeType type = node->type();
    return type == NT_TEX_FLOAT || type == NT_TEX_GAUSSIANSPECTRUM || type == NT_TEX_RGB || type == NT_TEX_RANDOMCOLOR;
}

// M' = translate(0.5, 0.5, 0) x M x translate(-0.5, -0.5, 0), inverted; false when the linear part
// is singular or a value is not finite.
bool imageTransform(const Zizuza::Matrix<float>& m, float out[6])
{
    // The work is done in double and narrowed to float only at the end, which keeps rounding
    // errors of the inversion small.
    double l[3][3], o[3];
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            l[r][c] = m.m[r][c];
        o[r] = m.m[r].w;
    }
    // Moves the pivot from the corner to the image centre. With a scale of 2 and no translation,
    // o[0] is 0 - 1 - 0 + 0.5 = -0.5; the inverse scale is 0.5 and offset0 is -(0.5 * -0.5) =
    // 0.25, so u = 0.5 maps to 0.25 + 0.25 = 0.5 and the centre stays fixed.
    o[0] = o[0] - 0.5 * l[0][0] - 0.5 * l[0][1] + 0.5;
    o[1] = o[1] - 0.5 * l[1][0] - 0.5 * l[1][1] + 0.5;
    // No 0.5 is added back here, since both translations have 0 as their third component.
    o[2] = o[2] - 0.5 * l[2][0] - 0.5 * l[2][1];
    // These are the cofactors already transposed, so cRC divided by the determinant is element
    // [R][C] of the inverse. Swapping indices here would yield the inverse of the transposed
    // matrix.
    const double c00 = l[1][1] * l[2][2] - l[1][2] * l[2][1];
    const double c01 = l[0][2] * l[2][1] - l[0][1] * l[2][2];
    const double c02 = l[0][1] * l[1][2] - l[0][2] * l[1][1];
    const double c10 = l[1][2] * l[2][0] - l[1][0] * l[2][2];
    const double c11 = l[0][0] * l[2][2] - l[0][2] * l[2][0];
    const double c12 = l[0][2] * l[1][0] - l[0][0] * l[1][2];
    const double c20 = l[1][0] * l[2][1] - l[1][1] * l[2][0];
    const double c21 = l[0][1] * l[2][0] - l[0][0] * l[2][1];
    const double c22 = l[0][0] * l[1][1] - l[0][1] * l[1][0];
    // Row 0 of the matrix times column 0 of the transposed cofactors gives the determinant without
    // further products of three elements.
    const double determinant = l[0][0] * c00 + l[0][1] * c10 + l[0][2] * c20;
    // NaN compares unequal to 0, so it takes the isfinite test to reject it. A tiny determinant
    // that is not 0 passes, and the check after narrowing catches it if the quotients grow too
    // large.
    if (determinant == 0.0 || !std::isfinite(determinant))
        return false;
    const double inv[3][3] = {{c00 / determinant, c01 / determinant, c02 / determinant},
                              {c10 / determinant, c11 / determinant, c12 / determinant},
                              {c20 / determinant, c21 / determinant, c22 / determinant}};
    // The inverse of x -> L x + o is x -> inv(L) x - inv(L) o, hence the negated product.
    const double offset0 = -(inv[0][0] * o[0] + inv[0][1] * o[1] + inv[0][2] * o[2]);
    const double offset1 = -(inv[1][0] * o[0] + inv[1][1] * o[1] + inv[1][2] * o[2]);
    // Two rows of three: u' = out[0] * u + out[1] * v + out[2], and likewise v' from the last
    // three. The third column is left out, which amounts to mapping points whose third coordinate
    // is 0.
    const double values[6] = {inv[0][0], inv[0][1], offset0, inv[1][0], inv[1][1], offset1};
    for (int i = 0; i < 6; ++i)
    {
        // A finite double can still be out of range for a float, for instance 1e39, so the test is
        // made on the narrowed value. On failure the earlier elements of out have already been
        // written, and the caller must discard the whole array.
        out[i] = float(values[i]);
        if (!std::isfinite(out[i]))
            return false;
    }
    return true;
}

// Adds one side of a mix to the running totals in mixRecord and mixCode. The caller must reset
// both beforehand and halve the sums afterwards; an absent side adds nothing.
void addSubMaterial(ShaderSystem& system, Node& mix, PinId pin, uint16_t subEntry, MaterialRecord& mixRecord,
                    uint16_t& mixCode)
{
    if (subEntry == noneOperand)
        return;
    // The flags are read from the compiled entry before the record is looked up, so they count
    // even when no record is found. They are OR-ed: a flag on either side is enough for the mix to
    // carry it.
    mixCode = uint16_t(mixCode | (system.word(subEntry, materialEntryWord::code) & mixTakenBits));
    const ShaderInfo* sub = system.findInfo(mix.pin(pin).inputNode());
    if (!sub || !sub->material)
        return;
    const MaterialRecord& record = *sub->material;
    // Power and sampling rate are plain sums at this point, while surfaceBrightness and
    // roundedEdges are set as soon as one side has them.
    mixRecord.emitter.power += record.emitter.power;
    mixRecord.emitter.surfaceBrightness |= record.emitter.surfaceBrightness;
    mixRecord.emitter.samplingRate += record.emitter.samplingRate;
    mixRecord.roundedEdges = mixRecord.roundedEdges || record.roundedEdges;
}
} // namespace materialCompilersDetail

// The entry must have a node, which is read without a check. For an unlisted type nothing is
// written to the entry.
bool MaterialCompilers::compile(ShaderSystem& system, ShaderInfo& entry)
{
    switch (entry.node->type())
    {
    case NT_MAT_GLOSSY:
        compileGlossyMaterial(system, entry);
        return true;
    case NT_MAT_DIFFUSE:
        compileDiffuseMaterial(system, entry);
        return true;
    case NT_MAT_SPECULAR:
        compileSpecularMaterial(system, entry);
        return true;
    case NT_MAT_MIX:
        compileMixMaterial(system, entry);
        return true;
    case NT_MAT_PORTAL:
        compilePortalMaterial(system, entry);
        return true;
    default:
        return false;
    }
}

void MaterialCompilers::compileDiffuseMaterial(ShaderSystem& system, ShaderInfo& entry)
{
    using namespace materialCompilersDetail;
    const ShaderDefaultIndices& d = system.defaults();
    const uint16_t index = entry.index;
    system.setWord(index, diffuseWord::code, materialCode::diffuse);
    system.setWord(index, diffuseWord::roughness, texture(system, entry, P_ROUGHNESS, d.roughness));
    system.setWord(index, diffuseWord::colour, texture(system, entry, P_DIFFUSE, d.diffuse));
    // Kept in a local because it also decides below whether the medium is compiled.
    const uint16_t transmission = texture(system, entry, P_TRANSMISSION, noneOperand);
    system.setWord(index, diffuseWord::transmission, transmission);
    const UpdateBinding emitter = callbackOn(entry, &MaterialCompilers::updateEmitterData);
    system.setWord(index, diffuseWord::emission, compileEmissionPin(system, entry, P_EMISSION, &emitter));
    // Called directly so the record is filled during this compilation; the stored binding serves
    // later changes of the emission node.
    updateEmitterData(system, emitter);
    system.setWord(index, diffuseWord::opacity, opacity(system, entry));
    system.bindPinValue(entry, diffuseWord::code, P_SMOOTH, materialBit::smooth);
    system.bindPinValue(entry, diffuseWord::code, P_MATTE, materialBit::matte);
    // The medium lies behind the transmission: without one it is not compiled at all.
    const uint16_t medium = transmission != noneOperand ? compileMediumPin(system, entry, P_MEDIUM) : noneOperand;
    const uint16_t normal = compileSurfaceNormal(system, entry);
    const UpdateBinding rounded = callbackOn(entry, &MaterialCompilers::updateRoundedEdges);
    const uint16_t edges = value(system, entry, P_EDGES_ROUNDING, noneOperand, &rounded);
    updateRoundedEdges(system, rounded);
    const UpdateBinding displacement = callbackOn(entry, &MaterialCompilers::updateDisplacementData);
    compileDisplacementPin(system, entry, P_DISPLACEMENT, displacement);
    updateDisplacementData(system, displacement);
    // Only these three operands live in the extension, so a second entry is appended only if at
    // least one is in use. The inputs have to be compiled first, since only their results tell.
    if (medium == noneOperand && normal == noneOperand && edges == noneOperand)
        return;
    const uint16_t extension = system.appendEntry();
    system.setWord(index, diffuseWord::extension, extension);
    system.setWord(extension, diffuseExtensionWord::medium, medium);
    system.setWord(extension, diffuseExtensionWord::normal, normal);
    system.setWord(extension, diffuseExtensionWord::edgeRounding, edges);
}

void MaterialCompilers::compileGlossyMaterial(ShaderSystem& system, ShaderInfo& entry)
{
    using namespace materialCompilersDetail;
    const ShaderDefaultIndices& d = system.defaults();
    const uint16_t index = entry.index;
    // Unlike the diffuse material, this one appends its extension unconditionally, because the
    // refractive index is stored there and has a default of its own.
    const uint16_t extension = system.appendEntry();
    system.setWord(index, glossyWord::extension, extension);
    system.setWord(index, glossyWord::code, materialCode::glossy);
    system.setWord(index, glossyWord::roughness, texture(system, entry, P_ROUGHNESS, d.roughness));
    system.setWord(index, glossyWord::diffuse, texture(system, entry, P_DIFFUSE, d.diffuse));
    system.setWord(index, glossyWord::specular, texture(system, entry, P_SPECULAR, d.specular));
    system.setWord(index, glossyWord::filmWidth, texture(system, entry, P_FILM_WIDTH, noneOperand));
    system.setWord(index, glossyWord::filmIndex, value(system, entry, P_FILM_INDEX, noneOperand));
    system.setWord(index, glossyWord::opacity, opacity(system, entry));
    system.bindPinValue(entry, glossyWord::code, P_SMOOTH, materialBit::smooth);
    system.setWord(extension, glossyExtensionWord::index, value(system, entry, P_INDEX, d.glossyIor));
    system.setWord(extension, glossyExtensionWord::normal, compileSurfaceNormal(system, entry));
    // Compiled without a callback here; compileRecordInputs goes through the same pin again to
    // attach it.
    system.setWord(extension, glossyExtensionWord::edgeRounding, value(system, entry, P_EDGES_ROUNDING, noneOperand));
    compileRecordInputs(system, entry);
}

void MaterialCompilers::compileSpecularMaterial(ShaderSystem& system, ShaderInfo& entry)
{
    using namespace materialCompilersDetail;
    const ShaderDefaultIndices& d = system.defaults();
    const uint16_t index = entry.index;
    const uint16_t extension = system.appendEntry();
    system.setWord(index, specularWord::extension, extension);
    system.setWord(index, specularWord::code, materialCode::specular);
    system.setWord(index, specularWord::index, value(system, entry, P_INDEX, d.specularIor));
    system.setWord(index, specularWord::reflection, texture(system, entry, P_REFLECTION, d.reflection));
    system.setWord(index, specularWord::transmission, texture(system, entry, P_TRANSMISSION, d.transmission));
    system.setWord(index, specularWord::filmWidth, texture(system, entry, P_FILM_WIDTH, noneOperand));
    system.setWord(index, specularWord::filmIndex, value(system, entry, P_FILM_INDEX, noneOperand));
    system.setWord(index, specularWord::opacity, opacity(system, entry));
    system.bindPinValue(entry, specularWord::code, P_SMOOTH, materialBit::smooth);
    system.bindPinValue(entry, specularWord::code, P_FAKE_SHADOWS, materialBit::fakeShadows);
    system.bindPinValue(entry, specularWord::code, P_REFRACTION_ALPHA, materialBit::refractionAlpha);
    // The medium is compiled whatever the transmission input holds, in contrast to the diffuse
    // material, where an absent transmission rules it out.
    system.setWord(extension, specularExtensionWord::medium, compileMediumPin(system, entry, P_MEDIUM));
    // The operand is stored in the extension, but its flag belongs to the code word of the main
    // entry, which is why that word is named in the call.
    system.setWord(extension, specularExtensionWord::dispersion,
                   system.compileFloatFlagged(entry, P_DISPERSION_COEFFICIENT_B, noneOperand, nullptr,
                                              specularWord::code, 0.0f, materialBit::dispersion));
    // Roughness is optional here, whereas the diffuse and glossy compilers fall back to a default
    // roughness entry.
    system.setWord(extension, specularExtensionWord::roughness, texture(system, entry, P_ROUGHNESS, noneOperand));
    system.setWord(extension, specularExtensionWord::normal, compileSurfaceNormal(system, entry));
    system.setWord(extension, specularExtensionWord::edgeRounding, value(system, entry, P_EDGES_ROUNDING, noneOperand));
    compileRecordInputs(system, entry);
}

void MaterialCompilers::compileMixMaterial(ShaderSystem& system, ShaderInfo& entry)
{
    using namespace materialCompilersDetail;
    const uint16_t index = entry.index;
    system.setWord(index, mixMaterialWord::code, materialCode::mix);
    system.setWord(index, mixMaterialWord::amount, texture(system, entry, P_AMOUNT, noneOperand));
    // Both sub-materials receive the same binding, so a change on either side rebuilds the whole
    // mix rather than just its own half.
    const UpdateBinding mix = callbackOn(entry, &MaterialCompilers::updateMixMaterial);
    system.setWord(index, mixMaterialWord::first, compileSubMaterial(system, entry, P_MATERIAL1, &mix));
    system.setWord(index, mixMaterialWord::second, compileSubMaterial(system, entry, P_MATERIAL2, &mix));
    const UpdateBinding displacement = callbackOn(entry, &MaterialCompilers::updateDisplacementData);
    compileDisplacementPin(system, entry, P_DISPLACEMENT, displacement);
    updateDisplacementData(system, displacement);
    // Has to come after the first and second words are stored, because the callback reads the
    // sub-entries back from them.
    updateMixMaterial(system, mix);
}

void MaterialCompilers::compilePortalMaterial(ShaderSystem& system, ShaderInfo& entry)
{
    using namespace materialCompilersDetail;
    const uint16_t index = entry.index;
    // One shared default entry serves as colour, transmission and opacity; none of these is
    // compiled from a pin.
    const uint16_t floatValue = system.defaults().floatValue;
    system.setWord(index, portalWord::code, materialCode::portal);
    system.setWord(index, portalWord::colour, floatValue);
    system.setWord(index, portalWord::transmission, floatValue);
    system.setWord(index, portalWord::opacity, floatValue);
    system.bindPinValue(entry, portalWord::code, P_ENABLED, materialBit::portalEnabled);
    // No binding stays: a portal's emitter record never changes.
    updateEmitterData(system, callbackOn(entry, &MaterialCompilers::updateEmitterData));
}

uint16_t MaterialCompilers::compileSubMaterial(ShaderSystem& system, ShaderInfo& owner, PinId pin,
                                               const UpdateBinding* binding)
{
    return system.compileMaterial(heldItem(*owner.node, pin), system.defaults().material, nullptr, binding);
}

// Also works for owners that need no callback, which pass a null binding. The owner's code word
// must already be written, as the emission bit is added to it.
uint16_t MaterialCompilers::compileEmissionPin(ShaderSystem& system, ShaderInfo& owner, PinId pin,
                                               const UpdateBinding* binding)
{
    ShaderInfo* emission = nullptr;
    // The type is checked only when prepareNode asks for compilation; otherwise the index already
    // held by the node's info is used.
    if (system.prepareNode(heldItem(*owner.node, pin), emission, false))
    {
        const NodeType type = emission->node->type();
        if (type == NT_EMIS_BLACKBODY || type == NT_EMIS_TEXTURE)
            EmissionCompilers::compileEmission(system, *emission, type);
        else
            // Every later reference to this node of another type gets none as well.
            emission->index = noneOperand;
    }
    // Catches an input without a node as well as a node of an unsuitable type, and leaves the
    // owner's emission bit untouched in both cases.
    if (!emission->node || emission->index == noneOperand)
        return noneOperand;
    // A medium's flags lie where a material's code word does, and share the emission bit.
    system.setBits(owner.index, codeWord, materialBit::emission);
    // Done on each reference, not just when the node is first compiled, so two materials sharing
    // an emission node each have their own record refreshed.
    if (binding)
        emission->bindings.push_back(*binding);
    return emission->index;
}

uint16_t MaterialCompilers::compileMediumPin(ShaderSystem& system, ShaderInfo& owner, PinId pin)
{
    return MediumCompilers::compileMedium(system, heldItem(*owner.node, pin));
}

// The callers in this code drop the returned index, and no word or flag of the owner is set.
// Displacement reaches the material through the binding, which fills its record from the node's
// pins.
uint16_t MaterialCompilers::compileDisplacementPin(ShaderSystem& system, ShaderInfo& owner, PinId pin,
                                                   const UpdateBinding& binding)
{
    ShaderInfo* displacement = nullptr;
    if (system.prepareNode(heldItem(*owner.node, pin), displacement, false))
    {
        if (displacement->node->type() == NT_DISPLACEMENT)
            EmissionCompilers::compileDisplacement(system, *displacement);
        else
            displacement->index = noneOperand;
    }
    // Without a usable displacement node no binding is stored; the direct call made by the
    // compilers still resets the record.
    if (!displacement->node || displacement->index == noneOperand)
        return noneOperand;
    displacement->bindings.push_back(binding);
    return displacement->index;
}

// Both inputs are compiled before one is chosen, and at most one flag is set. With an image on the
// normal pin and another on the bump pin, the normal operand is returned with the normalMap bit
// and the bump is ignored.
uint16_t MaterialCompilers::compileSurfaceNormal(ShaderSystem& system, ShaderInfo& material)
{
    using namespace materialCompilersDetail;
    const uint16_t bump = texture(system, material, P_BUMP, noneOperand);
    const uint16_t normal = texture(system, material, P_NORMAL, noneOperand);
    Node& node = *material.node;
    const Node* normalInput = node.pin(P_NORMAL).inputNode();
    // Only an image texture counts as a normal map. Any other texture on the normal pin is passed
    // over, and the bump input is considered instead.
    if (normal != noneOperand && normalInput && normalInput->type() == NT_TEX_IMAGE)
    {
        system.setBits(material.index, materialEntryWord::code, materialBit::normalMap);
        return normal;
    }
    if (bump == noneOperand || isConstantTexture(node.pin(P_BUMP).inputNode()))
        return noneOperand;
    system.setBits(material.index, materialEntryWord::code, materialBit::bump);
    return bump;
}

// Runs both directly from the compilers and through stored bindings, so it reads everything from
// the target's node and needs no state from the compilation.
void MaterialCompilers::updateEmitterData(ShaderSystem&, const UpdateBinding& binding)
{
    ShaderInfo& target = *binding.target;
    if (!target.material || !target.node)
        return;
    EmitterMaterialData& emitter = target.material->emitter;
    // The portal is handled before the emission pin is looked up, as its values are fixed and do
    // not come from an input.
    if (target.node->type() == NT_MAT_PORTAL)
    {
        emitter.kind = 2;
        emitter.power = 1.0f;
        emitter.surfaceBrightness = 0;
        emitter.samplingRate = 1.0f;
        return;
    }
    // With no emission node the emitter data is left as it was.
    Node* emission = target.node->pin(P_EMISSION).inputNode();
    if (!emission)
        return;
    const bool illuminates = emission->pin(P_ILLUMINATION).readBool();
    emitter.power = emission->pin(P_POWER).readFloat();
    emitter.kind = illuminates ? 1 : 0;
    emitter.surfaceBrightness = emission->pin(P_SURFACE_BRIGHTNESS).readBool() ? 1 : 0;
    // An emitter that does not illuminate gets a rate of 0 whatever its pin says, but keeps its
    // power: with illumination off, power 100 and rate 5 the record holds kind 0, power 100 and
    // rate 0.
    emitter.samplingRate = illuminates ? emission->pin(P_SAMPLING_RATE).readFloat() : 0.0f;
}

void MaterialCompilers::updateRoundedEdges(ShaderSystem&, const UpdateBinding& binding)
{
    ShaderInfo& target = *binding.target;
    if (!target.material || !target.node)
        return;
    // A missing input gives false, and the null test has to come first to keep the attribute from
    // being read. Any value other than 0 counts as rounded, a negative one included.
    Node* radius = target.node->pin(P_EDGES_ROUNDING).inputNode();
    // A NaN radius counts as rounded: it is not 0.
    target.material->roundedEdges = radius && !(radius->attributes().valueById(A_VALUE).getFloat() == 0.0f);
}

void MaterialCompilers::updateDisplacementData(ShaderSystem&, const UpdateBinding& binding)
{
    ShaderInfo& target = *binding.target;
    if (!target.material || !target.node)
        return;
    DisplacementMaterialData& record = target.material->displacement;
    // Reset first, so that the early returns below leave no size, amount or transform from a
    // previous image behind.
    record = DisplacementMaterialData();
    Node* displacement = target.node->pin(P_DISPLACEMENT).inputNode();
    if (!displacement)
        return;
    Node* image = displacement->pin(P_TEXTURE).inputNode();
    if (!image)
        return;
    const NodeType type = image->type();
    // Only these image types are read for the pixel buffer, size and type attributes used below; a
    // displacement driven by another texture leaves the record at its defaults.
    if (type != NT_TEX_IMAGE && type != NT_TEX_ALPHAIMAGE && type != NT_TEX_FLOATIMAGE)
        return;
    record.pixels = image->attributes().valueById(A_BUFFER).getByteArray();
    if (!record.pixels || record.pixels->empty())
        return;
    // A local array takes the result, so a partly written transform never reaches the record when
    // the inversion fails.
    float transform[6];
    if (!materialCompilersDetail::imageTransform(image->pin(P_TRANSFORM).readMatrix(), transform))
    {
        // A record that never equals itself would rebuild the geometry on every recompile.
        reportError("The UV transform of the displacement texture %s cannot be inverted; the displacement is off.",
                    describeItem(image).c_str());
        return;
    }
    const Zizuza::Vec2<int> size = image->attributes().valueById(A_SIZE).getInt2();
    record.width = size.x;
    record.height = size.y;
    record.type = image->attributes().valueById(A_TYPE).getInt();
    record.amount = displacement->pin(P_AMOUNT).readFloat();
    record.shift = displacement->pin(P_SHIFT).readFloat();
    record.levelOfDetail = displacement->pin(P_LEVEL_OF_DETAIL).readInt();
    for (int i = 0; i < 6; ++i)
        record.uvTransform[i] = transform[i];
    // Set last, once the other fields are in place. Go by this field rather than by pixels, which
    // has already been assigned when the transform is rejected.
    record.enabled = 1;
}

// Rebuilds the mix from its two sub-materials instead of adjusting it, so repeated calls do not
// pile up power. The records of the sub-materials have to be current at this point.
void MaterialCompilers::updateMixMaterial(ShaderSystem& system, const UpdateBinding& binding)
{
    ShaderInfo& mix = *binding.target;
    if (!mix.material || !mix.node)
        return;
    // The old flags are dropped before the new ones are gathered. If they were kept, a flag would
    // remain after the last sub-material carrying it had lost it.
    uint16_t mixCode = uint16_t(system.word(mix.index, mixMaterialWord::code) & materialCompilersDetail::mixOwnBits);
    MaterialRecord& record = *mix.material;
    record.emitter = EmitterMaterialData();
    // Only the sub-materials set it, so it is rebuilt from them like the emitter.
    record.roundedEdges = false;
    materialCompilersDetail::addSubMaterial(system, *mix.node, P_MATERIAL1,
                                            system.word(mix.index, mixMaterialWord::first), record, mixCode);
    materialCompilersDetail::addSubMaterial(system, *mix.node, P_MATERIAL2,
                                            system.word(mix.index, mixMaterialWord::second), record, mixCode);
    // An even average that does not look at the mix amount: powers of 100 and 40 give 70, and 100
    // with an absent second side gives 50.
    record.emitter.power *= 0.5f;
    record.emitter.samplingRate *= 0.5f;
    // The word is written only if a flag has really changed, so an update that affects just the
    // record leaves the entry alone.
    if (mixCode != system.word(mix.index, mixMaterialWord::code))
        system.setWord(mix.index, mixMaterialWord::code, mixCode);
}

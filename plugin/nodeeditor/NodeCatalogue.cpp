/*
 * Answers what a box of a given host type looks like and which inputs it has, from constant tables
 * that share nothing but the host type id. A creation command or palette entry yields a type, and
 * that type then selects the catalogue row holding the box's width, category, preview flag and
 * pins. A type may be in one table and absent from another, so each lookup has its own result for
 * a miss. Only the standard material's pins depend on a live material and on the host release; the
 * other answers are the same on each call.
 */
#include "NodeCatalogue.h"

#include <algorithm>

#include "materials/ReflectanceLayers.h"

namespace {

constexpr Int32 T = CAT_GENERATOR | CAT_TEXTURE | CAT_MAP;  // every texture box
// Equals 6 where T is 7: the generator bit is left out. This is also the mask a cPin has by
// default.
constexpr Int32 H = CAT_TEXTURE | CAT_MAP;                  // the pins of host shaders

// Built on the first call and constant afterwards, so pointers to its rows stay valid while the
// program runs. The search takes the first match, so a second row for the same type would never be
// found.
const std::vector<CatalogueEntry>& entries()
{
    // The columns are type, width, category, preview and pins. Plain numbers in the category and
    // mask columns are NodeCategory bits: 8 transform, 16 projection, 32 material, 64 emission,
    // 128 medium, 256 displacement. Parameter ids have meaning only within their row: 1130 is
    // "Transform" in row 1029523 but "Amount" in row 1029505.
    static const std::vector<CatalogueEntry> table = {
        {1029501, 110, 32, true,
         {{"Diffuse", 2517, T}, {"Specular", 2524, T}, {"Roughness", 2533, T}, {"Reflection", 2528, T}, {"Film Width", 2535, T},
          {"Bump", 2539, T}, {"Normal", 2542, T}, {"Displacement", 2580, 256}, {"Opacity", 2545, T}, {"Transmission", 2555, T},
          {"Emission", 2557, 64}, {"Medium", 2560, 128}}},
        {1029622, 110, 32, true, {{"Amount", 1270, T}, {"Material1", 1271, 32}, {"Material2", 1272, 32}, {"Displacement", 1276, 256}}},
        {5703, 110, 32, true, {}},
        {1029508, 100, 2, true, {{"Power", 1101, T}, {"Transform", 1110, 8}, {"Projection", 1111, 16}}},
        {1029522, 80, 1, true, {{"Power", 1220, T}, {"Offset", 1221, T}, {"Omega", 1224, T}, {"Transform", 1228, 8}, {"Projection", 1231, 16}}},
        {1033698, 80, 1, true, {{"Transform", 1223, 8}, {"Projection", 1224, 16}}},
        {1029518, 80, 1, true,
         {{"Power", 1210, T}, {"Offset", 1211, T}, {"Lacunarity", 1214, T}, {"Transform", 1218, 8}, {"Projection", 1222, 16}}},
        {1029523, 80, 1, true,
         {{"Power", 1120, T}, {"Offset", 1122, T}, {"Omega", 1124, T}, {"Variance", 1125, T}, {"Transform", 1130, 8}, {"Projection", 1135, 16}}},
        {1029517, 80, 1, true, {{"Transform", 1033, 8}, {"Projection", 1034, 16}}},
        {1029520, 0, 1, false, {{"Offset", 1250, T}, {"Transform", 1262, 8}, {"Projection", 1263, 16}}},
        {1029507, 120, 1, false, {{"Wavelength", 1090, T}, {"Width", 1091, T}, {"Power", 1092, T}}},
        {1032069, 100, 1, false, {}},
        {1029975, 0, 1, false, {}},
        {1029503, 0, 1, false, {}},
        {1029512, 100, 4, false, {{"Texture", 1050, T}, {"Brightness", 1052, T}}},
        {1029505, 0, 4, false, {{"Amount", 1130, T}, {"Texture1", 1131, T}, {"Texture2", 1132, T}}},
        {1029511, 0, 4, false, {{"Texture", 1040, T}, {"Min", 1041, T}, {"Max", 1042, T}}},
        {1029516, 0, 4, false, {{"Texture1", 1140, T}, {"Texture2", 1141, T}}},
        {1029513, 120, 4, false, {{"Input", 1130, T}, {"Start", 1133, T}, {"End", 1135, T}}},
        {1029515, 0, 4, false, {{"Amount", 1060, T}, {"Texture1", 1061, T}, {"Texture2", 1062, T}}},
        {1029514, 0, 4, false, {{"Texture", 1110, T}}},
        {1034143, 0, 4, false, {}},
        {1029506, 100, 2, false, {}},
        {1029504, 100, 2, false, {}},
        {1031460, 100, 16, false, {}},
        {1030961, 100, 8, false, {}},
        {1031901, 90, 256, false, {{"Input", 2050, T}}},
        {1029509, 125, 128, false, {{"Absorption", 2020, T}, {"Scattering", 2021, T}, {"Emission", 2023, 64}}},
        {1029510, 125, 128, false, {{"Absorption", 2000, T}}},
        {1029641, 125, 64, false, {{"Texture", 2024, T}, {"Distribution", 2023, T}}},
        {1029642, 125, 64, false, {{"Texture", 2170, T}, {"Distribution", 2172, T}}},
        {1031605, 0, CAT_ALL, false, {{"Link", 1400, CAT_ALL}}},
        {1018767, 100, 2, false, {}},
        {1019397, 100, 2, false, {}},
        {1011112, 0, 2, false, {{"Texture", 1002, H}}},
        {1011109, 0, 2, false, {{"Blend", 1006, H}, {"Mask", 1007, H}, {"Base", 1008, H}}},
        {1011111, 0, 2, false, {{"Texture", 1001, H}}},
        {1011128, 0, 2, false, {{"Texture", 1001, H}}},
    };
    return table;
}

// The ids have gaps, for instance 10162 and 10186, so a type can't be computed from an offset.
// Types 1011116 and 1011100 have no catalogue row, so cataloguePins gives them no inputs.
const CreationCommand kCreationCommands[] = {
    {10158, 1029501}, {10159, 1029622}, {10160, 1029504}, {10161, 1029507}, {10163, 1029506}, {10164, 1029503},
    {10165, 1029508}, {10166, 1029513}, {10167, 1031901}, {10168, 1029523}, {10169, 1011116}, {10170, 1033698},
    {10171, 1032069}, {10172, 1029975}, {10173, 1029514}, {10174, 1029516}, {10175, 1029505}, {10176, 1029517},
    {10177, 1029515}, {10178, 1029511}, {10179, 1029512}, {10180, 1011100}, {10181, 1029641}, {10182, 1029642},
    {10183, 1029510}, {10184, 1029509}, {10185, 1029520}, {10188, 1029522}, {10189, 1029518}, {10190, 1030961},
    {10195, 1031460},
};

} // namespace

// The result points into the static table: callers must not free it, and must test for null, as
// type 5833 shows.
const CatalogueEntry* catalogueEntry(Int32 type)
{
    const auto& table = entries();
    auto it = std::find_if(table.begin(), table.end(), [type](const CatalogueEntry& e) { return e.type == type; });
    return it != table.end() ? &*it : nullptr;
}

// The pins come back with a null owner and no source (sourceId -1). Their order is that of the
// row, and callers address pins by index, so reordering a row changes what an index means. An
// empty result is ambiguous: 1029504 has a row without pins, 5833 has no row at all.
std::vector<cPin> cataloguePins(Int32 type, BaseMaterial* material)
{
    // Has to come before the table lookup, because the row for 5703 lists no pins and would give
    // an empty result.
    if (type == ID_HOST_STANDARD_MATERIAL)
        return standardMaterialPins(material);
    std::vector<cPin> pins;
    if (const CatalogueEntry* e = catalogueEntry(type))
        for (const CataloguePin& p : e->pins)
            pins.emplace_back(String(p.name), PIN_INPUT, nullptr, p.paramId, p.mask);
    return pins;
}

// The category here is the palette group and may differ from the box's own: 1029517 is CAT_MAP
// here and a generator in the catalogue. Labels are not unique, "Noise" and "Gradient" each appear
// twice, so identify an entry by its type.
const std::vector<PaletteEntry>& paletteEntries()
{
    static const std::vector<PaletteEntry> table = {
        {"Zizuza Material", 1029501, CAT_MATERIAL},   {"Mix Material", 1029622, CAT_MATERIAL},
        {"Image Texture", 1029508, CAT_TEXTURE},      {"Rgb Spectrum", 1029504, CAT_TEXTURE},
        {"Float", 1029506, CAT_TEXTURE},              {"Projection", 1031460, CAT_PROJECTION},
        {"Transform", 1030961, CAT_TRANSFORM},        {"Turbulence", 1029522, CAT_GENERATOR},
        {"Noise", 1033698, CAT_GENERATOR},            {"Ridged Fractal", 1029518, CAT_GENERATOR},
        {"Marble", 1029523, CAT_GENERATOR},           {"Random Color", 1032069, CAT_GENERATOR},
        {"Dirt", 1029975, CAT_GENERATOR},             {"Falloff", 1029503, CAT_GENERATOR},
        {"Gaussian Spectrum", 1029507, CAT_GENERATOR}, {"Color Correction", 1029512, CAT_MAP},
        {"Checker", 1029517, CAT_MAP},                {"Mix", 1029505, CAT_MAP},
        {"Clamp Texture", 1029511, CAT_MAP},          {"Multiply", 1029516, CAT_MAP},
        {"Gradient", 1029513, CAT_MAP},               {"Cosine Mix", 1029515, CAT_MAP},
        {"Sine Wave", 1029520, CAT_MAP},              {"Invert", 1029514, CAT_MAP},
        {"Side", 1034143, CAT_MAP},                   {"Displacement", 1031901, CAT_DISPLACEMENT},
        {"Scattering Medium", 1029509, CAT_MEDIUM},   {"Absorption Medium", 1029510, CAT_MEDIUM},
        {"Blackbody Emission", 1029641, CAT_EMISSION}, {"Texture Emission", 1029642, CAT_EMISSION},
        {"Bitmap", 5833, CAT_C4D},                    {"Colorizer", 1011112, CAT_C4D},
        {"Gradient", 1011100, CAT_C4D},               {"Noise", 1011116, CAT_C4D},
        {"Mg Color Shader", 1018767, CAT_C4D},        {"Mg Multi Shader", 1019397, CAT_C4D},
    };
    return table;
}

// Zero can stand for "not found" because no command has type 0. For example, 10171 gives 1032069
// and 10186 gives 0.
Int32 creationType(Int32 commandId)
{
    for (const CreationCommand& c : kCreationCommands)
        if (c.id == commandId)
            return c.type;
    return 0;
}

namespace {

// Gives the pin mask T whatever its name, so "Displacement" on the standard material takes texture
// boxes, while the pin of that name in row 1029501 takes mask 256.
cPin textureInput(const char* name, Int32 paramId)
{
    return cPin(String(name), PIN_INPUT, nullptr, paramId, T);
}

} // namespace

std::vector<cPin> standardMaterialPins(BaseMaterial* material)
{
    // "Specular" is a pin of its own only in this branch. "Normal" has id 8012 but stands beside
    // "Bump", so ids do not rise with the index.
    if (!hostHasReflectanceLayers())
        return {textureInput("Color", 8000),   textureInput("Diffusion", 8001), textureInput("Luminance", 8002), textureInput("Transparency", 8003),
                textureInput("Reflection", 8004), textureInput("Environment", 8005), textureInput("Bump", 8006), textureInput("Normal", 8012),
                textureInput("Alpha", 8007),   textureInput("Specular", 8008), textureInput("Displacement", 8009)};
    std::vector<cPin> pins = {textureInput("Color", 8000), textureInput("Diffusion", 8001), textureInput("Luminance", 8002),
                              textureInput("Transparency", 8003)};
    // Filled in by firstReflectanceLayerId and used only when that call succeeds. The tests run
    // left to right, so a null material is never dereferenced and a material of another type is
    // not searched for layers.
    Int32 layer = 0;
    // The reflectance layer's shader link lies 67 past its data id.
    if (material != nullptr && material->GetType() == ID_HOST_STANDARD_MATERIAL && firstReflectanceLayerId(material, layer))
        pins.push_back(textureInput("Reflectance", layer + 67));
    // These five follow the optional pin, so their indices shift: "Environment" is at 5 with a
    // layer (10 pins) and at 4 without (9 pins). The parameter id is the stable way to recognise a
    // pin when the material gains or loses its layer.
    for (const cPin& p : {textureInput("Environment", 8005), textureInput("Bump", 8006), textureInput("Normal", 8012),
                          textureInput("Alpha", 8007), textureInput("Displacement", 8009)})
        pins.push_back(p);
    return pins;
}

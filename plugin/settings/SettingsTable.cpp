/*
 * Holds one row of constants per numeric setting and the two helpers used with it. settingRow
 * turns a container id into a position in kSettingDefs, whose row then gives the kind, group,
 * storage form and defaults. saturatingInt brings a double, the type the rows use for all their
 * values, back to an integer. The rows never change, and the lookup map is built from them once,
 * so a new setting needs only a new row with an id not used before.
 */
#include "SettingsTable.h"

#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr SettingKind I = SettingKind::Int;
constexpr SettingKind F = SettingKind::Float;
constexpr SettingKind B = SettingKind::Bool;
constexpr SettingStore N = SettingStore::Natural;
// Storage and fill are separate choices. Row 3085 is an integer setting with AF and asInt: a write
// keeps 500 as a float, while the new-scene fill puts it in as an integer.
constexpr SettingStore AF = SettingStore::Float;
// With none, the new-scene column is just a 0 placeholder. Row 3019 shows 0, 8, 8: a new scene
// gets no entry, and a later read of the missing id gives 8, not 0.
constexpr SettingFill none = SettingFill::None;
// With fill, the three columns can differ on purpose. Row 3063 has 16000 for a new scene, 64000
// when the id is missing on reading and 1000 after a reset, so changing one column leaves the
// other two cases as they were.
constexpr SettingFill fill = SettingFill::Natural;
constexpr SettingFill asInt = SettingFill::AsInt;
constexpr SettingFill asFloat = SettingFill::AsFloat;
// With current, the new-scene column is also a 0 placeholder, because the value comes from the
// model. Row 3356 therefore does not fill in 0 samples unless the model holds 0.
constexpr SettingFill current = SettingFill::Current;
// The group decides which rows are read and written together, so moving a row to another group
// changes when its value reaches the container.
constexpr SettingGroup gen = SettingGroup::General;
constexpr SettingGroup flags = SettingGroup::StoredFlags;
constexpr SettingGroup dl = SettingGroup::DirectLighting;
constexpr SettingGroup pt = SettingGroup::PathTracing;
constexpr SettingGroup pmc = SettingGroup::Pmc;
constexpr SettingGroup ic = SettingGroup::InfoChannel;
constexpr SettingGroup ci = SettingGroup::Imager;
constexpr SettingGroup post = SettingGroup::Post;
constexpr SettingGroup pass = SettingGroup::Passes;

} // namespace

// id, kind, group, storage, new-scene fill, new, read, reset.
const SettingDef kSettingDefs[] = {
    {3226, B, gen, N, none, 0, 0, 0},
    {3219, B, flags, N, none, 0, 1, 1},
    {3222, B, flags, N, none, 0, 0, 0},

    // Direct lighting.
    {3003, I, dl, N, fill, 128, 128, 128},
    {3012, I, dl, N, fill, 3, 4, 3},
    {3005, I, dl, N, fill, 2, 2, 2},
    {3006, I, dl, N, fill, 2, 2, 2},
    {3007, I, dl, N, fill, 5, 5, 5},
    {3002, F, dl, N, fill, 3.0, 5.0, 3.0},
    {3008, F, dl, N, fill, 1.2, 1.2, 1.2},
    {3009, F, dl, N, fill, 0.0001, 0.0001, 0.001},
    {3014, F, dl, N, fill, 0.3, 0.3, 0.3},
    {3017, F, dl, N, none, 0, 0.0, 0.0},
    {3013, B, dl, N, fill, 1, 1, 1},
    {3004, B, dl, N, fill, 0, 0, 0},
    {3010, B, dl, N, fill, 1, 0, 0},
    {3016, B, dl, N, none, 0, 0, 0},
    {3019, I, dl, N, none, 0, 8, 8},
    {3020, I, dl, N, none, 0, 16, 16},
    {3018, F, dl, N, none, 0, 2.0, 4.0},
    {3021, B, dl, N, fill, 1, 1, 1},

    // Path tracing.
    {3063, I, pt, N, fill, 16000, 64000, 1000},
    {3060, I, pt, N, fill, 16, 8, 8},
    {3069, I, pt, N, fill, 16, 24, 24},
    {3064, F, pt, N, fill, 1.2, 1.2, 1.2},
    {3071, F, pt, N, fill, 0.3, 0.3, 0.3},
    {3062, F, pt, N, fill, 0.0001, 0.1, 0.0001},
    {3068, F, pt, N, fill, 0.02, 0.02, 0.0},
    {3070, F, pt, N, none, 0, 1000000, 1000000},
    {3074, F, pt, N, none, 0, 0.0, 0.0},
    {3065, B, pt, N, fill, 1, 1, 1},
    {3066, B, pt, N, fill, 0, 0, 0},
    {3067, B, pt, N, fill, 1, 0, 0},
    {3073, B, pt, N, none, 0, 0, 0},
    {3076, I, pt, N, none, 0, 8, 8},
    {3077, I, pt, N, none, 0, 16, 16},
    {3075, F, pt, N, none, 0, 2.0, 4.0},
    {3078, B, pt, N, fill, 1, 1, 1},

    // PMC.
    {3086, I, pmc, N, fill, 16000, 64000, 1000},
    {3080, I, pmc, N, fill, 16, 8, 8},
    {3093, I, pmc, N, none, 0, 24, 24},
    {3092, I, pmc, N, asInt, 4, 4, 4},
    {3085, I, pmc, AF, asInt, 500, 500, 500},
    {3087, F, pmc, N, fill, 1.2, 1.2, 1.2},
    {3095, F, pmc, N, fill, 0.3, 0.3, 0.3},
    {3082, F, pmc, N, fill, 0.0001, 0.1, 0.001},
    {3091, F, pmc, N, fill, 0.02, 0.02, 0.0},
    {3094, F, pmc, N, none, 0, 1000000, 1000000},
    {3083, F, pmc, N, fill, 0.7, 0.7, 0.7},
    {3084, F, pmc, N, fill, 0.1, 0.1, 0.1},
    {3088, B, pmc, N, fill, 1, 1, 1},
    {3089, B, pmc, N, fill, 0, 0, 0},
    {3090, B, pmc, N, fill, 1, 0, 0},
    {3097, I, pmc, N, none, 0, 8, 8},
    {3096, F, pmc, N, none, 0, 4.0, 4.0},

    // Info channels.
    {3025, I, ic, N, fill, 1, 6, 1},
    {3024, I, ic, N, fill, 128, 128, 128},
    {3034, F, ic, N, none, 0, 3.0, 3.0},
    {3030, F, ic, N, fill, 1.2, 1.2, 1.2},
    {3028, F, ic, N, fill, 1.0, 1.0, 1.0},
    {3037, I, ic, N, asFloat, 1, 1, 1},
    {3027, F, ic, N, fill, 0.001, 0.001, 0.001},
    {3121, F, ic, N, fill, 1.0, 1.0, 1.0},
    {3029, F, ic, N, fill, 5.0, 5.0, 5.0},
    {3035, F, ic, N, fill, 1.0, 5.0, 1.0},
    {3026, B, ic, N, fill, 0, 1, 0},
    {3031, B, ic, N, fill, 1, 1, 1},
    {3033, B, ic, N, fill, 0, 0, 0},
    {3036, B, ic, N, fill, 0, 0, 0},
    {3032, B, ic, N, fill, 0, 0, 0},
    {3038, I, ic, N, none, 0, 8, 8},
    {3039, I, ic, N, none, 0, 16, 16},
    {3120, B, ic, N, fill, 1, 1, 1},

    // Camera imager; the white balance (3053) is a vector beside the table.
    {3041, F, ci, N, fill, 1.0, 1.0, 1.0},
    {3043, F, ci, N, fill, 2.8, 2.8, 2.8},
    {3042, F, ci, N, fill, 100, 100, 100},
    {3044, F, ci, N, fill, 1.0, 1.0, 1.0},
    {3054, F, ci, N, none, 0, 0.0, 0.0},
    {3045, I, ci, N, fill, 99, 0, 101},
    {3046, F, ci, N, fill, 0.3, 0.3, 0.3},
    {3047, F, ci, N, fill, 1.0, 1.0, 1.0},
    {3048, F, ci, N, fill, 1.0, 1.0, 1.0},
    {3049, B, ci, N, fill, 0, 0, 0},
    {3050, I, ci, N, fill, 1, 1, 1},
    {3051, B, ci, N, fill, 1, 1, 1},
    {3052, F, ci, N, fill, 0.0, 0.0, 0.0},
    {3055, B, ci, N, none, 0, 0, 0},

    // Post-processing.
    {3101, B, post, N, fill, 0, 0, 0},
    {3100, F, post, N, fill, 1.0, 1.0, 1.0},
    {3104, F, post, N, fill, 0.1, 1.0, 0.1},
    {3105, I, post, N, fill, 3, 3, 3},
    {3102, F, post, N, fill, 15, 1.0, 15},
    {3103, F, post, N, fill, 0.001, 1.0, 0.0},
    {3106, F, post, N, fill, 0.0, 1.0, 0.0},
    {3107, F, post, N, fill, 2.0, 1.0, 2.0},

    // Render passes; the pass flags are rows of the pass table, 3280 stands beside it.
    {3400, B, pass, N, none, 0, 0, 0},
    {3401, I, pass, N, none, 0, 1, 1},
    {3402, B, pass, N, none, 0, 0, 0},
    {3350, B, pass, N, current, 0, 1, 1},
    {3360, B, pass, N, current, 0, 1, 1},
    {3356, I, pass, AF, current, 0, 128, 128},
    {3351, F, pass, N, current, 0, 0.01, 0.01},
    {3352, F, pass, N, current, 0, 5.0, 5.0},
    {3358, F, pass, N, current, 0, 1.0, 1.0},
    {3354, F, pass, N, current, 0, 3.0, 3.0},
    {3357, B, pass, N, current, 0, 0, 0},
    {3361, B, pass, N, current, 0, 0, 1},
    {3339, F, pass, N, current, 0, 1.0, 1.0},
    {3347, F, pass, N, current, 0, 1.0, 1.0},
    {3353, F, pass, N, current, 0, 1024, 1024},
    {3459, I, pass, N, current, 0, 1, 1},
};

// Other files see the array without its size and need this count to loop over it. The header's
// extern declaration gives this const external linkage; without it the name would be local to this
// file.
const size_t kSettingCount = sizeof kSettingDefs / sizeof kSettingDefs[0];

// The result is a position in the array, so 3226 gives 0 and 3003 gives 3. Inserting a row shifts
// those after it; keep ids, not positions, in anything that lasts.
int settingRow(Int32 id)
{
    // Built on the first call and then only read. The language makes this initialisation safe when
    // several threads arrive at once.
    static const std::map<Int32, int> rows = [] {
        std::map<Int32, int> m;
        // emplace keeps the first entry for an id. A second row with the same id would still be
        // met by loops over the array but could not be found here.
        for (size_t i = 0; i < kSettingCount; ++i)
            m.emplace(kSettingDefs[i].id, int(i));
        return m;
    }();
    const auto it = rows.find(id);
    // Callers must test for -1 before indexing. Ids handled beside the table, such as 3001 and
    // 3053, end up here too.
    return it == rows.end() ? -1 : it->second;
}

// Inside the range the fraction is dropped towards zero: 100.9 gives 100 and -2.7 gives -2.
Int32 saturatingInt(double v)
{
    // NaN must be caught first: both comparisons below are false for it, so it would reach the
    // cast, which is undefined for NaN.
    if (std::isnan(v))
        return 0;
    // Int32 limits are exact as doubles, so the comparison has no rounding error. Negative
    // infinity also ends here.
    if (v <= double(std::numeric_limits<Int32>::min()))
        return std::numeric_limits<Int32>::min();
    // Covers positive infinity and values such as 2147483647.5.
    if (v >= double(std::numeric_limits<Int32>::max()))
        return std::numeric_limits<Int32>::max();
    // Only values strictly between the limits remain, so the cast is defined.
    return Int32(v);
}

#pragma once
// The built-in camera response curves (photographic films and digital cameras) that the imager
// can map the rendered colour through, by the response id of the camera imager's "Response".

#include <cstdint>

namespace responseCurveId
{
enum : int32_t
{
    AGFACOLOR_FUTURA_100CD = 99,
    AGFACOLOR_FUTURA_200CD = 100,
    AGFACOLOR_FUTURA_400CD = 101,
    AGFACOLOR_FUTURA_II_100CD = 102,
    AGFACOLOR_FUTURA_II_200CD = 103,
    AGFACOLOR_FUTURA_II_400CD = 104,
    AGFACOLOR_HDC_100_PLUSCD = 105,
    AGFACOLOR_HDC_200_PLUSCD = 106,
    AGFACOLOR_HDC_400_PLUSCD = 107,
    AGFACOLOR_OPTIMA_II_100CD = 108,
    AGFACOLOR_OPTIMA_II_200CD = 109,
    AGFACOLOR_ULTRA_050CD = 110,
    AGFACOLOR_VISTA_100CD = 111,
    AGFACOLOR_VISTA_200CD = 112,
    AGFACOLOR_VISTA_400CD = 113,
    AGFACOLOR_VISTA_800CD = 114,
    AGFACHROME_CT_PRECISA_100CD = 115,
    AGFACHROME_CT_PRECISA_200CD = 116,
    AGFACHROME_RSX2_050CD = 117,
    AGFACHROME_RSX2_100CD = 118,
    AGFACHROME_RSX2_200CD = 119,
    ADVANTIX_100CD = 201,
    ADVANTIX_200CD = 202,
    ADVANTIX_400CD = 203,
    GOLD_100CD = 204,
    GOLD_200CD = 205,
    MAX_ZOOM_800CD = 206,
    PORTRA_100TCD = 207,
    PORTRA_160NCCD = 208,
    PORTRA_160VCCD = 209,
    PORTRA_800CD = 210,
    PORTRA_400VCCD = 211,
    PORTRA_400NCCD = 212,
    EKTACHROME_100_PLUSCD = 213,
    EKTACHROME_320TCD = 214,
    EKTACHROME_400XCD = 215,
    EKTACHROME_64CD = 216,
    EKTACHROME_64TCD = 217,
    EKTACHROME_E100SCD = 218,
    EKTACHROME_100CD = 219,
    KODACHROME_200CD = 220,
    KODACHROME_25 = 221,
    KODACHROME_64CD = 222,
    F125CD = 301,
    F250CD = 302,
    F400CD = 303,
    FCICD = 304,
    DSCS315_1 = 305,
    DSCS315_2 = 306,
    DSCS315_3 = 307,
    DSCS315_4 = 308,
    DSCS315_5 = 309,
    DSCS315_6 = 310,
    FP2900Z = 311,
    LINEAR = 400, // no curves: the response is off
};
}

// Sample k of a curve is the response to the input k / (sampleCount - 1); every curve starts at
// exactly 0, ends at exactly 1 and never decreases.
struct CameraResponsePreset
{
    int32_t id;
    const float* red;
    const float* green;
    const float* blue;
    uint32_t sampleCount;
};

constexpr uint32_t cameraResponseSampleCount = 1024;
constexpr uint32_t cameraResponsePresetCount = 55;

// The preset with the id, or null. The presets are built when the library loads and never change,
// so lookups need no lock.
const CameraResponsePreset* cameraResponsePreset(int32_t id);

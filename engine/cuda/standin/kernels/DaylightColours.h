#pragma once
// The colours of the new daylight model. The old model takes the sky's colour from the Perez
// chromaticity distributions; the new one keeps their luminance and paints it with the user's
// two colours: the sky colour overhead and away from the sun, the sunset colour around the sun
// as it nears the horizon. The sun disc turns from white to the sunset colour the same way.
// Colours are linear RGB (Rec. 709 primaries); a colour with no luminance paints black.

#include <cstddef>

#include "contract/GeometryTypes.h"
#include "contract/SunSkyBlock.h"

namespace cudaStandIn {

class DaylightColours
{
public:
    // From the cu_sunsky block (its model word and the logarithms of the two colours) and the
    // unit direction to the sun.
    static DaylightColours read(const SunSkyBlock& block, const Float3& sun);

    bool painted() const { return newModel; }
    // The sky's colour at `gamma` radians from the sun, with the given luminance.
    Float3 sky(float luminance, float gamma) const;
    // The sun disc's colour with the given luminance.
    Float3 sun(float luminance) const;
    // How far the sun has set: 0 high in the sky, 1 at the horizon and below.
    float sunset() const { return sunsetAmount; }

private:
    bool newModel = false;
    Float3 skyColour{0, 0, 0}, sunsetColour{0, 0, 0};
    float sunsetAmount = 0.0f;
};

} // namespace cudaStandIn

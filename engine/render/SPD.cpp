#include "render/SPD.h"

void SPD::allocateSamples(uint32_t count)
{
    sampleArray.reset();
    sampleArray.reset(new float[count]);
}

#include "cuda/standin/kernels/CausticBlur.h"

#include <algorithm>

namespace cudaStandIn {

void blurCaustics(shading::SurfaceClosure& closure, float blur)
{
    if (!(blur > 0.0f))
        return;
    // A GGX alpha beyond 1 only flattens the lobe further without making it any easier to sample.
    const float alpha = std::min(blur, 1.0f);
    for (int i = 0; i < closure.lobeCount(); ++i)
    {
        shading::Lobe& lobe = closure.lobe(i);
        if (lobe.kind == shading::Lobe::Kind::Microfacet || lobe.kind == shading::Lobe::Kind::Dielectric)
            lobe.roughness = std::max(lobe.roughness, alpha);
    }
}

} // namespace cudaStandIn

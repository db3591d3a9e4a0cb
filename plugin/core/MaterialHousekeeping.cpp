#include "MaterialHousekeeping.h"

#include <cmath>

namespace {

constexpr Float kSpecularExponent = 5.0;

} // namespace

void SimpleIllumModel(VolumeData* vd, RayLightCache* rlc, void*)
{
    if (vd == nullptr || rlc == nullptr)
        return;
    Vector64 diffuseSum, specularSum;
    for (Int32 i = 0; i < rlc->cnt; ++i)
    {
        RayLightComponent* c = rlc->comp[i];
        if (c == nullptr || c->light == nullptr || c->lv.IsZero())
            continue;
        const RayLight& light = *c->light;
        const Vector64& l = c->lv;
        Bool nodif = false, nospec = false;
        if (light.lr != nullptr)
            CalcRestrictionInc(light.lr, vd->op, nodif, nospec);
        Vector64 d, s;
        if (light.ambient)
            d = Vector64(1.0);
        else if (light.type == RT_LT_AREA)
            vd->CalcArea(&light, nodif, nospec, kSpecularExponent, vd->ray.v, vd->p, vd->bumpn, vd->orign, vd->raybits, &d, &s);
        else
        {
            const Float cosa = Dot(vd->bumpn, l);
            if (!light.nodiffuse && !nodif && vd->cosc * cosa >= 0.0)
                d = Vector64(light.contrast == 1.0 ? std::fabs(cosa) : std::pow(std::fabs(cosa), light.contrast));
            if (!light.nospecular && !nospec)
            {
                const Float cosb = Dot(vd->ray.v, l - vd->bumpn * (2.0 * cosa));
                if (cosb > 0.0)
                    s = Vector64(std::pow(cosb, kSpecularExponent));
            }
        }
        c->rdiffuse = d;
        c->rspecular = s;
        diffuseSum += d * c->col;
        specularSum += s * c->col;
    }
    rlc->diffuse = diffuseSum;
    rlc->specular = specularSum;
}

bool copyBaseContainer(const BaseContainer* from, BaseContainer* to, Int32 firstId, Int32 lastId)
{
    if (from == nullptr || to == nullptr)
        return false;
    BrowseContainer browse(from);
    Int32 id = 0;
    const GeData* data = nullptr;
    while (browse.GetNext(&id, &data))
        if (id >= firstId && id <= lastId && data != nullptr)
            to->SetData(id, *data);
    return true;
}

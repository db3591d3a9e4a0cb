#include "BaseMaterial.h"

#include "HostState.h"
#include "NodeInternals.h"

using namespace hostnodes;

BaseMaterial* BaseMaterial::Alloc(Int32 type)
{
    C4DAtom* a = allocNode(type);
    if (a && a->Record().kind != NodeKind::Material)
    {
        destroyNode(a);
        return nullptr;
    }
    return static_cast<BaseMaterial*>(a);
}

void BaseMaterial::Update(Bool preview, Bool rtt)
{
    HostState::get().record("BaseMaterial::Update", {Int64(preview), Int64(rtt)}, GetName().GetStdString());
    bumpDirty(this, DIRTYFLAGS_DATA);
}

BaseShader* BaseShader::Alloc(Int32 type)
{
    C4DAtom* a = allocNode(type);
    if (a && a->Record().kind != NodeKind::Shader)
    {
        destroyNode(a);
        return nullptr;
    }
    return static_cast<BaseShader*>(a);
}

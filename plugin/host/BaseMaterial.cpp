#include "BaseMaterial.h"

#include "HostState.h"
#include "NodeInternals.h"

using namespace hostnodes;

BaseMaterial* BaseMaterial::Alloc(Int32 type)
{
    return kindOfType(type) == NodeKind::Material ? static_cast<BaseMaterial*>(allocNode(type)) : nullptr;
}

void BaseMaterial::Update(Bool preview, Bool rtt)
{
    HostState::get().record("BaseMaterial::Update", {Int64(preview), Int64(rtt)}, GetName().GetStdString());
    bumpDirty(this, DIRTYFLAGS_DATA);
}

BaseShader* BaseShader::Alloc(Int32 type)
{
    return kindOfType(type) == NodeKind::Shader ? static_cast<BaseShader*>(allocNode(type)) : nullptr;
}

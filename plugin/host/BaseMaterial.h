// Materials and shaders.
#pragma once

#include "BaseList2D.h"

class BaseMaterial : public BaseList2D
{
public:
    static BaseMaterial* Alloc(Int32 type);
    BaseMaterial* GetNext() const { return static_cast<BaseMaterial*>(GeListNode::GetNext()); }
    BaseMaterial* GetPred() const { return static_cast<BaseMaterial*>(GeListNode::GetPred()); }
    // Asks the host to refresh the material's preview and viewport image: recorded, and the
    // material's data counts as changed.
    void Update(Bool preview, Bool rtt);

protected:
    BaseMaterial() = default;
};

// The host's standard material (5703).
class Material : public BaseMaterial
{
public:
    static Material* Alloc() { return static_cast<Material*>(BaseMaterial::Alloc(5703)); }

protected:
    Material() = default;
};

class BaseShader : public BaseList2D
{
public:
    static BaseShader* Alloc(Int32 type);
    BaseShader* GetNext() const { return static_cast<BaseShader*>(GeListNode::GetNext()); }
    BaseShader* GetPred() const { return static_cast<BaseShader*>(GeListNode::GetPred()); }
    BaseShader* GetDown() const { return static_cast<BaseShader*>(GeListNode::GetDown()); }
    BaseShader* GetUp() const { return static_cast<BaseShader*>(GeListNode::GetUp()); }

protected:
    BaseShader() = default;
};

// The black body and texture emission shaders. Both carry three icon buttons: help, the
// emission's standard values, and an IES light distribution.
#pragma once

#include "ShaderFamily.h"

// The ids of one emission's buttons and links.
struct EmissionIds
{
    Int32 help, standard, ies;
    Int32 efficiency;    // texture or efficiency link
    Int32 distribution;  // distribution link
};

class EmissionShader : public FamilyShader
{
public:
    EmissionShader(Int32 id, const EmissionIds& ids) : FamilyShader(id), ids_(ids) {}

    Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
    Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
    Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override;
    Bool Message(GeListNode* node, Int32 type, void* data) override;

protected:
    // The standard values of the default button.
    virtual void setDefault(GeListNode* node) = 0;
    const EmissionIds& ids() const { return ids_; }

private:
    EmissionIds ids_;
};

class BlackBodyEmission final : public EmissionShader
{
public:
    BlackBodyEmission();
    static NodeData* Alloc() { return new (std::nothrow) BlackBodyEmission(); }

protected:
    void setDefault(GeListNode* node) override;
};

class TextureEmission final : public EmissionShader
{
public:
    TextureEmission();
    static NodeData* Alloc() { return new (std::nothrow) TextureEmission(); }

protected:
    void setDefault(GeListNode* node) override;
};

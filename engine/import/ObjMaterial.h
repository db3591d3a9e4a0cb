#pragma once
// One material of an OBJ file: the values of its MTL record, or of a "usemtl" line that named a
// material no library defined.

#include <string>

#include "base/ApiRecords.h"

struct ObjMaterial
{
    std::string name;
    Zizuza::Vec3<float> ambient{0.0f, 0.0f, 0.0f};
    Zizuza::Vec3<float> diffuse{0.0f, 0.0f, 0.0f};
    Zizuza::Vec3<float> specular{0.0f, 0.0f, 0.0f};
    float opacity = 1.0f;
    // "d" was given: a later "tr" does not override it.
    bool opacityGiven = false;
    int32_t illum = 2;
    float shininess = 0.0f;
    float refractionIndex = 1.0f;
    std::string diffuseMap;
    std::string specularMap;
    std::string roughnessMap;
    std::string bumpMap;
    std::string opacityMap;

    // The record an MTL file starts each material from.
    static ObjMaterial mtlDefault() { return ObjMaterial(); }
    // The record of a material the OBJ file names without a library: a light grey diffuse.
    static ObjMaterial objDefault(const std::string& name = std::string())
    {
        ObjMaterial material;
        material.name = name;
        material.diffuse = {0.7f, 0.7f, 0.7f};
        return material;
    }
};

// The fog volume's default medium, and CShader, which evaluates any host shader outside a
// render. The fog volume object (1035792) belongs to another plug-in; this one registers no
// object of that type and only sets up the shaders of a new one.
#pragma once

#include "c4d.h"

class VolumeObjectData : public ObjectData
{
public:
    // An absorption RgbSpectrum of 0.2 grey at 10004 and a scattering one of 0.65 grey at
    // 10005, in place of what those links held, and density 10 at 10007; false for a null
    // object. mode has no effect.
    static Bool assignShaders(BaseObject* op, Int32 mode);
};

// A private copy of a shader, prepared for its object's document at the document's time and
// sampled at UV positions. One per shader and thread; free() (or the destructor) releases
// what init made.
class CShader : public InitRenderStruct
{
public:
    CShader() = default;
    ~CShader();
    CShader(const CShader&) = delete;
    CShader& operator=(const CShader&) = delete;

    // Copies shader and initialises the copy for the render of op's document; false when
    // either is missing, op has no document, or the copy cannot be made or refuses its
    // initialisation (nothing is then held).
    Bool init(BaseObject* op, BaseShader* shader);
    // The copy's colour at (u, v); black without a copy.
    Vector64 sample(Float u, Float v);
    void free();
    Bool holdsCopy() const { return copy_ != nullptr; }

private:
    BaseShader* copy_ = nullptr;
    ChannelData channel_;
};

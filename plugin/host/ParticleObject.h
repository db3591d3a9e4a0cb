// The host's particle emitter: its particles live in its particle tag (5630), made by the
// document's evaluation.
#pragma once

#include "BaseObject.h"

class BaseTag;

// Bits of a particle's flags: 2 alive, 4 visible.
enum : Int32 { PARTICLEFLAGS_ALIVE = 2, PARTICLEFLAGS_VISIBLE = 4 };

struct Particle
{
    Matrix64 m;  // in world space
    BaseTime t;  // birth time
    Int32 bits = 0;
};

class ParticleObject : public BaseObject
{
public:
    // The particles of the emitter's last evaluation.
    Int32 GetParticleCount() const;
    // The particle i of the tag; null for a tag that is not the emitter's particle tag or an
    // index outside.
    const Particle* GetParticleR(const BaseTag* tag, Int32 i) const;

protected:
    ParticleObject() = default;
};

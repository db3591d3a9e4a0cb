// The emitter of another firm's particle plug-in, reached through its client library
// (xparticles_lib, library id 1029633). Without the library every call answers 0, null, 0,
// 0 and the identity matrix.
#pragma once

#include "BaseObject.h"

enum : Int32 { XPARTICLES_LIBRARY_ID = 1029633, Oxpemitter = 1027133 };

namespace xparticles_lib {

class XParticle
{
public:
    Int32 GetID() const;
    Float GetRadius() const;
    Matrix64 GetMatrix() const;

    // Host side: the particle at the document's time.
    Int32 id = 0;
    Float radius = 0.0;
    Matrix64 matrix;
};

} // namespace xparticles_lib

class XPEmitterObject : public BaseObject
{
public:
    Int32 GetAliveCount() const;
    // Null for an index outside the living particles.
    xparticles_lib::XParticle* GetParticle(Int32 index) const;

    // Fixtures: the emitter's particles, each at matrix + velocity x time (seconds) once the
    // document is evaluated.
    struct HostParticle
    {
        Int32 id = 0;
        Float radius = 1.0;
        Matrix64 matrix;
        Vector64 velocity;
    };
    void HostSetParticles(const std::vector<HostParticle>& particles);

protected:
    XPEmitterObject() = default;
};

// Switches a library of another firm's plug-in (ids 1029633 and 1023830) on or off for tests;
// both are present at the start of a session.
void HostSetLibraryPresent(Int32 libraryId, Bool present);
Bool HostLibraryPresent(Int32 libraryId);

#pragma once
// Uniform refinement on OpenSubdiv 3's CPU library. No OpenSubdiv header leaves the source
// file: callers see only the back-end interface. A refinement given a cancel flag runs on a
// helper thread, one at a time, so that a cancel returns within milliseconds although
// OpenSubdiv's topology refinement and level interpolations cannot stop halfway; the abandoned
// helper stops at its next look between levels or batches of faces.

#include "geometry/SubdivisionBackend.h"

class OpenSubdiv3Backend : public SubdivisionBackend
{
public:
    bool refine(const SubdivisionInput& input, SubdivisionOutput& output) override;
};

#pragma once
// Uniform refinement on OpenSubdiv 3's CPU library. No OpenSubdiv header leaves the source
// file: callers see only the back-end interface. The cancel byte is read between OpenSubdiv's
// calls (topology refinement, each level's interpolation) and between batches of faces; each
// call itself runs to its end.

#include "geometry/subdivision/SubdivisionBackend.h"

class OpenSubdiv3Backend : public SubdivisionBackend
{
public:
    bool refine(const SubdivisionInput& input, SubdivisionOutput& output) override;
};

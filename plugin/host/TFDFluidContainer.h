// The fluid container of another firm's fluid plug-in, reached through its client library
// (tfd, library id 1023830). Without the library nothing is written and samples are 0.
#pragma once

#include <memory>
#include <vector>

#include "BaseObject.h"

enum : Int32 { TFD_LIBRARY_ID = 1023830, Otfdcontainer = 1023131 };

namespace tfd {

enum Interpolation : Int32 { INTERPOLATION_NEAREST = 0, INTERPOLATION_LINEAR = 1 };

// One named channel of a container's voxel grid.
struct Channel
{
    std::vector<Float32> values;  // x fastest, then y, then z
};
using ChannelHandle = std::shared_ptr<const Channel>;

class TFDFluidContainer : public BaseObject
{
public:
    // The world-to-voxel matrix and the box corners (world space) of the grid.
    void get_world_to_voxel(Matrix64& worldToVoxel, Vector64& cornerA, Vector64& cornerB) const;
    // Empty for a channel the grid does not have.
    ChannelHandle get_channel(const String& name) const;
    // The value of the voxel that holds the voxel-space position (the interpolation is not
    // modelled); 0 outside the grid or without a channel.
    Float32 sample_channel(const ChannelHandle& channel, const Vector64& position, Interpolation interpolation) const;

    // Fixtures: a grid of nx x ny x nz voxels of edge cell, its lowest corner at the
    // container's origin; at most 2^24 voxels. False (and no grid) beyond that.
    Bool HostSetGrid(Int32 nx, Int32 ny, Int32 nz, Float cell);
    // Values for the named channel, x fastest; false when the count is not the grid's.
    Bool HostSetChannel(const String& name, const std::vector<Float32>& values);

protected:
    TFDFluidContainer() = default;
};

} // namespace tfd

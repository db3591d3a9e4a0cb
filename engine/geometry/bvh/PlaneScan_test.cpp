#include "geometry/bvh/PlaneScan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The scans as written out: one plane at a time from the centre's bin.
void scanned(const float* pos, int32_t nb, float tolerance, int32_t centreBin, float low, float high,
             int32_t& start, int32_t& stop)
{
    start = centreBin;
    while (start > 0 && !(pos[start] - tolerance <= low))
        --start;
    stop = centreBin + 1;
    while (stop < nb && !(pos[stop] + tolerance >= high))
        ++stop;
}
} // namespace

// Every bin count and centre, with bounds on the planes' edges, beside them, outside the range,
// infinite and NaN: the same start and stop as the plane-by-plane scans.
TEST(PlaneScan, FindsTheScansStartAndStopForEveryCentre)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    int compared = 0;
    for (int32_t nb : {2, 4, 6, 10, 16})
        for (float tolerance : {0.0f, 0.25f, 3.0f})
        {
            std::vector<float> pos(size_t(nb) + 1);
            for (int p = 0; p <= nb; ++p)
                pos[size_t(p)] = float(p) * 10.0f / float(nb) - 2.0f;
            PlaneScan scan;
            scan.setUp(pos.data(), nb, tolerance);
            std::vector<float> bounds = {nan, inf, -inf, -1e30f, 1e30f};
            for (float at : pos)
                for (float edge : {at - tolerance, at + tolerance})
                    bounds.insert(bounds.end(), {edge, std::nextafter(edge, -inf), std::nextafter(edge, inf)});
            for (int32_t centre = 0; centre < nb; ++centre)
                for (float low : bounds)
                    for (float high : bounds)
                    {
                        int32_t start, stop, expectStart, expectStop;
                        scan.span(centre, low, high, start, stop);
                        scanned(pos.data(), nb, tolerance, centre, low, high, expectStart, expectStop);
                        ASSERT_EQ(start, expectStart) << nb << " bins, centre " << centre << ", low " << low;
                        ASSERT_EQ(stop, expectStop) << nb << " bins, centre " << centre << ", high " << high;
                        ++compared;
                    }
        }
    EXPECT_GT(compared, 100000);
}

#pragma once
// The 100-dimensional Sobol sequence in Gray-code order, as 32-bit integer coordinates: the
// quasi-random sample points of the render kernels.

#include <array>
#include <cstddef>
#include <cstdint>

class SobolSequence
{
public:
    static constexpr int dimensions = 100;
    static constexpr int bits = 32;

    using Point = std::array<uint32_t, dimensions>;

    // Builds the direction numbers; the point is the all-zero first point.
    void init();
    // Back to the all-zero first point; the direction numbers stay.
    void reset();
    // The following point. After 2^32 points the sequence starts over at the all-zero point
    // (logged once): there is no direction number for a 33rd bit.
    void next();

    // Jumps to point index (its Gray code picks the direction numbers), as index calls of next
    // after a reset would.
    void seek(uint32_t index);

    const Point& current() const { return point; }
    uint32_t counter() const { return pointCounter; }
    // Word k of dimension d, d from 1 to 99.
    uint32_t direction(int dimension, int k) const { return directions[size_t(dimension)][size_t(k)]; }

private:
    std::array<std::array<uint32_t, bits>, dimensions> directions{};
    Point point{};
    uint32_t pointCounter = 0;
    bool wrapReported = false;
};

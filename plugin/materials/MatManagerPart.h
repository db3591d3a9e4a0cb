// What every part of a material manager shares: the manager whose links and state it works on.
// A part lives inside its manager and is neither copied nor moved.
#pragma once

class MatManager;

class MatManagerPart
{
public:
    explicit MatManagerPart(MatManager& manager) : manager_(manager) {}
    MatManagerPart(const MatManagerPart&) = delete;
    MatManagerPart& operator=(const MatManagerPart&) = delete;

protected:
    ~MatManagerPart() = default;

    MatManager& manager_;
};

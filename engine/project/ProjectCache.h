#pragma once
// A cache that a higher layer keeps in the project manager: it lives as long as the manager and
// is emptied whenever the project closes. The project layer knows it only by this interface.

class ProjectCache
{
public:
    virtual ~ProjectCache() = default;
    virtual void clear() = 0;
};

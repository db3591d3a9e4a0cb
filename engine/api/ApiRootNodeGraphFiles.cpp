#include "api/zizuza.h"
#include "app/Log.h"

namespace Zizuza
{
bool ApiRootNodeGraph::import(const char*, unsigned int&)
{
    Log::error("scene files are not available yet");
    return false;
}

bool ApiRootNodeGraph::import(const char*, size_t, const char*, unsigned int&)
{
    Log::error("scene files are not available yet");
    return false;
}

const char* ApiRootNodeGraph::exportToString(const char*, bool) const
{
    return "";
}
} // namespace Zizuza

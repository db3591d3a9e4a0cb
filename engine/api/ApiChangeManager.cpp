#include "api/zizuza.h"
#include "nodes/ChangeManager.h"

namespace Zizuza
{
void ApiChangeManager::update()
{
    ChangeManager::update();
}
} // namespace Zizuza

#include "render/SpaceNavigator.h"

#include "render/DummySpaceNavigator.h"

SpaceNavigator& SpaceNavigator::instance()
{
    // Never destroyed: a timer must not outlive the message manager at exit.
    static SpaceNavigator* driver = new DummySpaceNavigator();
    return *driver;
}

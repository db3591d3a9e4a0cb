#pragma once
// The 3D-mouse driver without a device: enabling always succeeds and no motion ever arrives.

#include "render/SpaceNavigatorBase.h"

class DummySpaceNavigator : public SpaceNavigatorBase
{
public:
    bool enable(bool) override { return true; }
};

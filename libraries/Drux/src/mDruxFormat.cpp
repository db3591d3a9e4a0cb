#include "Drux/src/mDruxFormat.h"

const char mDruxMagic[] = "DX";

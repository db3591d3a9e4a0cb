// The loader entry of a deliverable: c4d_main, its one exported symbol.
#include "PluginEntry.h"

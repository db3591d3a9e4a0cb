#pragma once
// Animators of node and graph attributes in their Lua form: a times table, a period and the
// values per sample (grouped per array element for array attributes), and the node module's
// functions that read, set and clear them. Failures raise Lua errors and do not return.

#include "api/zizuza.h"

struct lua_State;

// Reads the times at stack position 3 and the values at position 4 and installs the animator.
// The times are sorted and the values move with them; equal or non-finite times, and values
// that do not fill whole per-element blocks of numTimes, are refused.
void luaSetAnimator(lua_State* L, Zizuza::ApiItem& item, unsigned int index, int numTimes, bool evaluate,
                    float period);
// Pushes times, period, values, isArray and numTimes and returns 5, or pushes nothing and
// returns 0 when the attribute is not animated or cannot be.
int luaGetAnimator(lua_State* L, const Zizuza::ApiItem& item, unsigned int index);

int luaItemGetAnimator(lua_State* L);
int luaItemGetAnimatorIx(lua_State* L);
int luaItemSetAnimator(lua_State* L);
int luaItemSetAnimatorIx(lua_State* L);
int luaItemSetArrayAnimator(lua_State* L);
int luaItemSetArrayAnimatorIx(lua_State* L);
int luaItemClearAnimator(lua_State* L);
int luaItemClearAnimatorIx(lua_State* L);

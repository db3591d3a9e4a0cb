#pragma once
// Input pins of nodes in their Lua form: naming a pin by id or name, and reading or writing the
// value that reaches a pin from its value node (linker nodes followed). Failures raise Lua errors
// and do not return.

#include "api/zizuza.h"

struct lua_State;

// The 0-based index of the pin the argument names: a number (or numeric text) is a pin id, any
// other text a pin name.
unsigned int luaCheckPinIndex(lua_State* L, int position, const Zizuza::ApiNode& node);
// Writes the Lua value at valuePosition into the value node behind the pin, clamped by the pin's
// range. Float, texture and int pins take a number or an array of 2 or 3; any other form of
// value changes nothing. Pins of kinds that hold no plain value are refused.
void luaSetPinValue(lua_State* L, Zizuza::ApiNode& node, unsigned int pinIndex, int valuePosition, bool evaluate);
// Pushes exactly one value: the pin's current value in the form its range describes (nil for a
// float or int pin whose range has no usable component count).
void luaGetPinValue(lua_State* L, const Zizuza::ApiNode& node, unsigned int pinIndex);

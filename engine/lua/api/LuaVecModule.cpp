// The module "vec": operations on 3-component vectors (Lua arrays {x, y, z}). Every number is
// read as a 32-bit float and all arithmetic stays in 32-bit floats, as the engine's transforms
// compute; sine and cosine are taken in double precision and rounded.
#include <lua.hpp>

#include <cmath>

#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/api/LuaModuleDeclaration.h"

namespace luaVecModule
{
using Vec3 = Zizuza::Vec3<float>;

constexpr const char* moduleName = "vec";

Vec3 plus(const Vec3& v, const Vec3& w) { return {v.x + w.x, v.y + w.y, v.z + w.z}; }
Vec3 minus(const Vec3& v, const Vec3& w) { return {v.x - w.x, v.y - w.y, v.z - w.z}; }
Vec3 times(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
// The grouping is part of the result: float addition is not associative, and adding z first could
// change the last bit.
float dot(const Vec3& v, const Vec3& w) { return (v.x * w.x + v.y * w.y) + v.z * w.z; }
// Right-handed: {1, 0, 0} x {0, 1, 0} gives {0, 0, 1}. Swapping the arguments flips the sign,
// which matters in rotate.
Vec3 cross(const Vec3& v, const Vec3& w)
{
    return {v.y * w.z - v.z * w.y, v.z * w.x - v.x * w.z, v.x * w.y - v.y * w.x};
}
// The squares are floats too, so a component beyond about 1.8e19 overflows and the length becomes
// infinite.
float length(const Vec3& v) { return std::sqrt(dot(v, v)); }

// Ends the functions that return a vector: the 1 tells Lua that one value on the stack is the
// result.
int pushed(lua_State* L, const Vec3& v)
{
    luaPushFloat3(L, v);
    return 1;
}

// C++ leaves open which argument is checked first, so a call with two bad vectors may complain
// about either.
int add(lua_State* L) { return pushed(L, plus(luaCheckFloat3(L, 1), luaCheckFloat3(L, 2))); }
int sub(lua_State* L) { return pushed(L, minus(luaCheckFloat3(L, 1), luaCheckFloat3(L, 2))); }
int scale(lua_State* L) { return pushed(L, times(luaCheckFloat3(L, 1), luaCheckFloat(L, 2))); }
int crossProduct(lua_State* L) { return pushed(L, cross(luaCheckFloat3(L, 1), luaCheckFloat3(L, 2))); }

int dotProduct(lua_State* L)
{
    // The float is widened to a Lua number without further rounding, so a script sees the digits
    // of the float.
    lua_pushnumber(L, dot(luaCheckFloat3(L, 1), luaCheckFloat3(L, 2)));
    return 1;
}

int vectorLength(lua_State* L)
{
    lua_pushnumber(L, length(luaCheckFloat3(L, 1)));
    return 1;
}

// No test for the zero vector: its components become not-a-number.
int normalized(lua_State* L)
{
    const Vec3 v = luaCheckFloat3(L, 1);
    // Multiplies by the reciprocal, which rounds twice and may differ from a division in the last
    // bit. For the zero vector 1 / 0 is infinite, and 0 times infinity is not a number.
    return pushed(L, times(v, 1.0f / length(v)));
}

// Rodrigues' rotation; the axis is taken as it is given.
int rotate(lua_State* L)
{
    const Vec3 v = luaCheckFloat3(L, 1);
    const Vec3 axis = luaCheckFloat3(L, 2);
    // A float's value in a double, so that std::cos and std::sin pick their double versions.
    const double angle = luaCheckFloat(L, 3);
    const auto c = float(std::cos(angle));
    const auto s = float(std::sin(angle));
    // The sum v * c + (axis x v) * s + axis * (1 - c)(axis . v). For v = {1, 0, 0} about {0, 0, 1}
    // the cross product is {0, 1, 0} and the dot product 0, which leaves {c, s, 0}. The axis
    // enters the last term twice, so an axis of length 2 makes that term four times as large.
    return pushed(L, plus(plus(times(v, c), times(cross(axis, v), s)), times(axis, (1.0f - c) * dot(axis, v))));
}

int lerp(lua_State* L)
{
    const Vec3 v = luaCheckFloat3(L, 1);
    const Vec3 w = luaCheckFloat3(L, 2);
    // The weight is not clamped. Between {0, 0, 0} and {2, 4, 8}, 0.25 gives {0.5, 1, 2}. At 1 the
    // result may miss w by a rounding, because w - v is rounded before v is added back.
    return pushed(L, plus(times(minus(w, v), luaCheckFloat(L, 3)), v));
}

int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule(moduleName, "Provides functionality for operations on 3D vectors. 3D vectors are stored and "
                                   "handled as 3D arrays.");
    // An entry holds the Lua name, the function, its description, then parameters and results as
    // name, type and text. The names seen by scripts are the strings: "dot", "cross" and "length"
    // lead to dotProduct, crossProduct and vectorLength, as the short C++ names belong to the
    // helpers above.
    luaDeclareFunctions(
        moduleName,
        {
            {"add",
             add,
             "Adds 2 vectors.",
             {{"vec0", "vec", "first vector."}, {"vec1", "vec", "second vector."}},
             {{"sum", "vec", "vec0 + vec1"}}},
            {"sub",
             sub,
             "Subtracts 2 vectors.",
             {{"vec0", "vec", "first vector."}, {"vec1", "vec", "second vector."}},
             {{"diff", "vec", "vec0 - vec1"}}},
            {"scale",
             scale,
             "Scales a vector with a scalar.",
             {{"vec", "vec", "vector."}, {"scalar", "number", "scale factor."}},
             {{"scaled", "vec", "vec * scalar"}}},
            {"dot",
             dotProduct,
             "Returns the dot product of 2 vectors.",
             {{"v", "vec", "first vector."}, {"w", "vec", "second vector."}},
             {{"dot", "number", "v . w"}}},
            {"cross",
             crossProduct,
             "Returns the cross product of 2 vectors.",
             {{"v", "vec", "first vector."}, {"w", "vec", "second vector."}},
             {{"cross", "vec", "v x w"}}},
            {"length",
             vectorLength,
             "Returns the length of a vector.",
             {{"v", "vec", "vector."}},
             {{"length", "number", "|v|"}}},
            {"normalized",
             normalized,
             "Returns the normalized vector.",
             {{"v", "vec", "vector."}},
             {{"normalized", "vec", "v / |v|"}}},
            {"rotate",
             rotate,
             "Rotates a vector around an axis. (The axis must be normalized.)",
             {{"vec", "vec", "vector to rotate."},
              {"axis", "vec", "rotation axis."},
              {"radians", "number", "rotation angle in radians."}},
             {{"rotated", "vec", "the rotated vector."}}},
            {"lerp",
             lerp,
             "Interpolates the values of the vectors with the weight t. (e.g result.x = (1 - t ) * v.x + t * w.x)",
             {{"v", "vec", "first vector."},
              {"w", "vec", "second vector."},
              {"t", "number", "interpolation weight between 0 and 1."}},
             {{"result", "vec", "the interpolated vector."}}},
        });
    return 0;
}

// Initialising this constant is what runs the registration at program start; the value itself
// carries nothing.
const int registered = registerModule();
} // namespace luaVecModule

// The module "matrix": operations on affine 3x4 matrices (three row arrays of four numbers),
// which stand for 4x4 matrices with the last row (0, 0, 0, 1) acting on column vectors. As in
// the vec module, all arithmetic is done in 32-bit floats.
#include <lua.hpp>

#include <cmath>

#include "lua/LuaApiRegistry.h"
#include "lua/LuaChecks.h"
#include "lua/api/LuaModuleDeclaration.h"
#include "nodes/RotationOrder.h"

namespace luaMatrixModule
{
using Matrix = Zizuza::Matrix<float>;
using Vec3 = Zizuza::Vec3<float>;

constexpr const char* moduleName = "matrix";

// Pushes one value and returns 1, the result count that Lua expects from a C function, so callers
// can end with return pushed(...).
int pushed(lua_State* L, const Matrix& m)
{
    luaPushMatrix(L, m);
    return 1;
}

int pushed(lua_State* L, const Vec3& v)
{
    luaPushFloat3(L, v);
    return 1;
}

// Combines all twelve stored elements, translation included; m supplies the first argument of
// combine and n the second. The implied last row takes no part: the sum of two identities has 2 on
// its diagonal but still stands for a matrix ending in (0, 0, 0, 1).
template <typename Combine>
Matrix elementwise(const Matrix& m, const Matrix& n, Combine combine)
{
    Matrix result{};
    for (int row = 0; row < 3; ++row)
        for (unsigned int column = 0; column < 4; ++column)
            result.m[row][column] = combine(m.m[row][column], n.m[row][column]);
    return result;
}

// Passes m twice only to fit elementwise; the second value is ignored. The translation column is
// scaled as well.
Matrix scaled(const Matrix& m, float factor)
{
    return elementwise(m, m, [factor](float a, float) { return a * factor; });
}

// Expands the 3x3 linear part along its first column. The translation does not matter, because
// with the last row (0, 0, 0, 1) the 4x4 determinant has the same value. A diagonal of 2, 3, 4
// gives 2 * (3 * 4) = 24.
float determinant(const Matrix& m)
{
    const auto& a = m.m;
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) + a[1][0] * (a[2][1] * a[0][2] - a[2][2] * a[0][1]) +
           a[2][0] * (a[0][1] * a[1][2] - a[0][2] * a[1][1]);
}

float columnLength(const Matrix& m, unsigned int column)
{
    const float x = m.m[0][column];
    const float y = m.m[1][column];
    const float z = m.m[2][column];
    return std::sqrt(x * x + y * y + z * z);
}

// ROT_XYZ to ROT_ZYX; anything else is an argument error.
int32_t checkOrder(lua_State* L, int position)
{
    const lua_Integer order = luaL_checkinteger(L, position);
    // The range is tested on the full lua_Integer, since narrowing first could wrap a huge number
    // into a valid order. luaL_argerror does not return, so the cast below sees only valid orders.
    if (order < ROT_XYZ || order > ROT_ZYX)
        luaL_argerror(L, position, "invalid rotation order");
    return int32_t(order);
}

Matrix axisRotation(unsigned int axis, float angle)
{
    const auto c = float(std::cos(double(angle)));
    const auto s = float(std::sin(double(angle)));
    // u and v are the two axes that follow axis in cyclic order, which gets the signs right
    // without a case per axis. For axis 1, u is 2 and v is 0, so -s lands in row 2, column 0 and s
    // in row 0, column 2, as a rotation about Y needs.
    const unsigned int u = (axis + 1) % 3;
    const unsigned int v = (axis + 2) % 3;
    Matrix result = Matrix::identity();
    result.m[u][u] = c;
    result.m[u][v] = -s;
    result.m[v][u] = s;
    result.m[v][v] = c;
    return result;
}

// The linear part scaled column by column, then the translation: T * R * S.
Matrix composed(const Matrix& rotation, const Vec3& scale, const Vec3& translation)
{
    Matrix result{};
    for (unsigned int row = 0; row < 3; ++row)
    {
        // Scaling columns makes the scale act before the rotation. With a quarter turn about Z and
        // scale (2, 1, 1), column 0 goes from (0, 1, 0) to (0, 2, 0): X is stretched, then turned
        // onto Y. Column 3 of rotation is not read.
        for (unsigned int column = 0; column < 3; ++column)
            result.m[row][column] = rotation.m[row][column] * scale[column];
        result.m[row][3] = translation[row];
    }
    return result;
}

int add(lua_State* L)
{
    return pushed(L, elementwise(luaCheckMatrix(L, 1), luaCheckMatrix(L, 2), [](float a, float b) { return a + b; }));
}

int sub(lua_State* L)
{
    return pushed(L, elementwise(luaCheckMatrix(L, 1), luaCheckMatrix(L, 2), [](float a, float b) { return a - b; }));
}

int mul(lua_State* L)
{
    const Matrix m = luaCheckMatrix(L, 1);
    const Matrix n = luaCheckMatrix(L, 2);
    // The product applies n first, then m. n's implied last row is (0, 0, 0, 1), so m's
    // translation enters only column 3. If m moves by 1 along X and n scales by 2, row 0 of column
    // 3 is 1 * 0 + 1 = 1; with the two swapped it is 2 * 1 + 0 = 2.
    Matrix result{};
    for (unsigned int row = 0; row < 3; ++row)
        for (unsigned int column = 0; column < 4; ++column)
            result.m[row][column] = m.m[row][0] * n.m[0][column] + m.m[row][1] * n.m[1][column] +
                                    m.m[row][2] * n.m[2][column] + (column == 3 ? m.m[row][3] : 0.0f);
    return pushed(L, result);
}

// The flag plays the fourth component of v, 1 or 0. With an identity linear part and translation
// (5, 0, 0), the vector (1, 0, 0) becomes (6, 0, 0) as a point and stays (1, 0, 0) as a direction.
Vec3 transformed(const Matrix& m, const Vec3& v, bool translate)
{
    Vec3 result{};
    for (unsigned int row = 0; row < 3; ++row)
        result[row] = m.m[row][0] * v.x + m.m[row][1] * v.y + m.m[row][2] * v.z + (translate ? m.m[row][3] : 0.0f);
    return result;
}

int mulP(lua_State* L) { return pushed(L, transformed(luaCheckMatrix(L, 1), luaCheckFloat3(L, 2), true)); }
int mulV(lua_State* L) { return pushed(L, transformed(luaCheckMatrix(L, 1), luaCheckFloat3(L, 2), false)); }
int mulScalar(lua_State* L) { return pushed(L, scaled(luaCheckMatrix(L, 1), luaCheckFloat(L, 2))); }

int divScalar(lua_State* L)
{
    const Matrix m = luaCheckMatrix(L, 1);
    // Multiplies by the reciprocal, so a result can differ from a direct division in the last bit.
    // A divisor of 0 raises no error: nonzero elements become infinite and zero elements
    // not-a-number.
    return pushed(L, scaled(m, 1.0f / luaCheckFloat(L, 2)));
}

int lerp(lua_State* L)
{
    const Matrix m = luaCheckMatrix(L, 1);
    const Matrix n = luaCheckMatrix(L, 2);
    const float t = luaCheckFloat(L, 3);
    // n goes in first, so a comes from n and b from m, giving (n - m) * t + m. The weight is not
    // clamped, and values outside 0 to 1 extrapolate: 2 and 4 with t = 1.5 give 5.
    return pushed(L, elementwise(n, m, [t](float a, float b) { return (a - b) * t + b; }));
}

int getIdentity(lua_State* L) { return pushed(L, Matrix::identity()); }

int makeTranslation(lua_State* L)
{
    return pushed(L, composed(Matrix::identity(), {1.0f, 1.0f, 1.0f}, luaCheckFloat3(L, 1)));
}

int makeScale(lua_State* L) { return pushed(L, composed(Matrix::identity(), luaCheckFloat3(L, 1), {})); }
int makeRotX(lua_State* L) { return pushed(L, axisRotation(0, luaCheckFloat(L, 1))); }
int makeRotY(lua_State* L) { return pushed(L, axisRotation(1, luaCheckFloat(L, 1))); }
int makeRotZ(lua_State* L) { return pushed(L, axisRotation(2, luaCheckFloat(L, 1))); }

int makeRotation(lua_State* L)
{
    const Vec3 angles = luaCheckFloat3(L, 1);
    return pushed(L, rotationMatrix(checkOrder(L, 2), angles.x, angles.y, angles.z));
}

int make3dTransformation(lua_State* L)
{
    const Vec3 angles = luaCheckFloat3(L, 1);
    const Vec3 scale = luaCheckFloat3(L, 2);
    const Vec3 translation = luaCheckFloat3(L, 3);
    const Matrix rotation = rotationMatrix(checkOrder(L, 4), angles.x, angles.y, angles.z);
    return pushed(L, composed(rotation, scale, translation));
}

int make2dTransformation(lua_State* L)
{
    const float angle = luaCheckFloat(L, 1);
    const Vec3 scale = luaCheckFloat3(L, 2);
    const Vec3 translation = luaCheckFloat3(L, 3);
    // The z components are replaced rather than passed on. With scale 1 and translation 0 a point
    // keeps its z, whereas a z scale of 0 would make the matrix singular.
    return pushed(L, composed(axisRotation(2, angle), {scale.x, scale.y, 1.0f}, {translation.x, translation.y, 0.0f}));
}

int split(lua_State* L)
{
    const Matrix m = luaCheckMatrix(L, 1);
    const TransformParts parts = decomposeTransform(m, checkOrder(L, 2));
    // Lua returns values in the order they were pushed, so these lines fix the result order:
    // rotation, scale, translation, the same as the first three arguments of make3dTransformation.
    pushed(L, parts.rotation);
    pushed(L, parts.scale);
    pushed(L, parts.translation);
    return 3;
}

// The translation applies after m.
int translate(lua_State* L)
{
    Matrix m = luaCheckMatrix(L, 1);
    const Vec3 translation = luaCheckFloat3(L, 2);
    // Adding to column 3 equals the product T * m, as T has an identity linear part. On a matrix
    // that scales by 2, translating by (1, 0, 0) therefore moves points by 1, not 2.
    for (unsigned int row = 0; row < 3; ++row)
        m.m[row][3] += translation[row];
    return pushed(L, m);
}

// The scale applies after m: rows scale, translations included.
int scale(lua_State* L)
{
    Matrix m = luaCheckMatrix(L, 1);
    const Vec3 factors = luaCheckFloat3(L, 2);
    // This is S * m, unlike composed, where the factors multiply columns and act before the
    // rotation. A translation of (1, 2, 3) with factors (2, 1, 1) becomes (2, 2, 3).
    for (unsigned int row = 0; row < 3; ++row)
        m.m[row] = factors[row] * m.m[row];
    return pushed(L, m);
}

int transpose(lua_State* L)
{
    const Matrix m = luaCheckMatrix(L, 1);
    Matrix result{};
    // Column 3 keeps the zeros of the initialisation, since a translation moved into the last row
    // could not be stored in 3x4 form. For a pure rotation the result is also the inverse.
    for (unsigned int row = 0; row < 3; ++row)
        for (unsigned int column = 0; column < 3; ++column)
            result.m[row][column] = m.m[column][row];
    return pushed(L, result);
}

// No singularity test: a zero determinant gives infinite or not-a-number elements.
int inverse(lua_State* L) { return pushed(L, luaCheckMatrix(L, 1).inverse()); }

// Relative to the matrix's scale: the determinant against the cube of the mean column length.
int isSingular(lua_State* L)
{
    const Matrix m = luaCheckMatrix(L, 1);
    const float meanLength = (columnLength(m, 0) + columnLength(m, 1) + columnLength(m, 2)) * 0.33333334f;
    // Scaling the linear part by k multiplies the threshold and the determinant's magnitude alike
    // by |k| cubed, so the verdict does not depend on units. The factor is 2 to the power -14. A
    // diagonal of 1, 1, 0.00001 has a mean length of about 0.667 and a threshold of about
    // 0.000018, above its determinant of 0.00001, so it counts as singular.
    const float threshold = meanLength * meanLength * meanLength * 0.00006103515625f;
    // Equality is included so that an all-zero linear part, where both sides are 0, counts as
    // singular. If either side is not-a-number, the comparison and so the answer are false.
    lua_pushboolean(L, threshold >= std::fabs(determinant(m)));
    return 1;
}

int registerModule()
{
    LuaApiRegistry& registry = LuaApiRegistry::instance();
    registry.addModule(moduleName, "Provides functionality for operations on 3x4 matrices. 3x4 matrices are stored in "
                                   "row-major order as a table of 3 rows, specified as 4-arrays each.");
    registry.addEnum(moduleName, "rotationOrder", "Rotation orders for matrix rotations.");
    // Indexed by the enumeration value, so the names must follow the order of the ROT_ constants,
    // starting from 0. A constant added after ROT_ZYX needs a name here and a wider range in the
    // loop and in checkOrder.
    const char* orderNames[] = {"ROT_XYZ", "ROT_XZY", "ROT_YXZ", "ROT_YZX", "ROT_ZXY", "ROT_ZYX"};
    for (int32_t order = ROT_XYZ; order <= ROT_ZYX; ++order)
        registry.addEnumValue(moduleName, "rotationOrder", orderNames[order], order);

    const char* m = "matrix.";
    const char* v = "vector.";
    // A row holds the Lua name, the C function, its description, then parameters and results. The
    // functions read arguments by stack position, so parameters are listed in that order, and
    // results in the order they are pushed.
    luaDeclareFunctions(
        moduleName,
        {
            {"add", add, "Adds 2 matrices.", {{"m", "matrix", m}, {"n", "matrix", m}}, {{"sum", "matrix", "m + n"}}},
            {"sub",
             sub,
             "Subtracts 2 matrices.",
             {{"m", "matrix", m}, {"n", "matrix", m}},
             {{"diff", "matrix", "m - n"}}},
            {"mul",
             mul,
             "Multiplies 2 matrices.",
             {{"m", "matrix", m}, {"n", "matrix", m}},
             {{"prod", "matrix", "m * n"}}},
            {"mulP",
             mulP,
             "Returns the product of a matrix and a vec, applying translation to the vec.",
             {{"m", "matrix", m}, {"v", "vec", v}},
             {{"w", "vec", "m * (v, 1)"}}},
            {"mulV",
             mulV,
             "Returns the product of a matrix and a vec, not applying translation to the vec.",
             {{"m", "matrix", m}, {"v", "vec", v}},
             {{"w", "vec", "m * (v, 0)"}}},
            {"mulScalar",
             mulScalar,
             "Multiplies a matrix with a scalar.",
             {{"m", "matrix", m}, {"s", "number", "scalar."}},
             {{"prod", "matrix", "m * s"}}},
            {"divScalar",
             divScalar,
             "Divides a matrix by a scalar.",
             {{"m", "matrix", m}, {"s", "number", "scalar."}},
             {{"prod", "matrix", "m / s"}}},
            {"lerp",
             lerp,
             "Interpolates the values of two matrices with the weight t.",
             {{"m", "matrix", m}, {"n", "matrix", m}, {"t", "number", "interpolation weight between 0 and 1."}},
             {{"result", "matrix", "(1 - t) * m + t * n"}}},
            {"getIdentity",
             getIdentity,
             "Returns the identity matrix.",
             {},
             {{"identity", "matrix", "the identity matrix."}}},
            {"makeTranslation",
             makeTranslation,
             "Creates a translation matrix.",
             {{"translation", "vec", "translation vector."}},
             {{"matrix", "matrix", "translation matrix."}}},
            {"makeScale",
             makeScale,
             "Creates a scale matrix.",
             {{"scale", "vec", "scale factors."}},
             {{"matrix", "matrix", "scale matrix."}}},
            {"makeRotX",
             makeRotX,
             "Creates a rotation matrix around the X axis.",
             {{"angle", "number", "rotation angle in radians."}},
             {{"matrix", "matrix", "rotation matrix."}}},
            {"makeRotY",
             makeRotY,
             "Creates a rotation matrix around the Y axis.",
             {{"angle", "number", "rotation angle in radians."}},
             {{"matrix", "matrix", "rotation matrix."}}},
            {"makeRotZ",
             makeRotZ,
             "Creates a rotation matrix around the Z axis.",
             {{"angle", "number", "rotation angle in radians."}},
             {{"matrix", "matrix", "rotation matrix."}}},
            {"makeRotation",
             makeRotation,
             "Creates a rotation matrix for a rotation order.",
             {{"angles", "vec", "rotation angles around X, Y and Z in radians."},
              {"order", "number", "rotation order (see zizuza.matrix.rotationOrder)."}},
             {{"matrix", "matrix", "rotation matrix."}}},
            {"make3dTransformation",
             make3dTransformation,
             "Creates a transformation matrix from rotation, scale and translation.",
             {{"rotation", "vec", "rotation angles in radians."},
              {"scale", "vec", "scale factors."},
              {"translation", "vec", "translation vector."},
              {"order", "number", "rotation order."}},
             {{"matrix", "matrix", "translation * rotation * scale."}}},
            {"make2dTransformation",
             make2dTransformation,
             "Creates a 2D transformation matrix (the z components are ignored).",
             {{"rotationZ", "number", "rotation angle around Z in radians."},
              {"scale", "vec", "scale factors."},
              {"translation", "vec", "translation vector."}},
             {{"matrix", "matrix", "transformation matrix."}}},
            {"split",
             split,
             "Converts a matrix into rotation/scale/translation. Only orthogonal matrices can be represented (more or "
             "less) exactly by these 3 vectors. If the matrix is not orthogonal, we try to make a best guess, "
             "depending on the rotation order: We will keep the axis of the rightmost rotation operation and the plane "
             "of the axis' of the leftmost and the rightmost rotation operations, e.g.: If the rotation order is "
             "ROT_XYZ, we keep the Z axis and the X and Z axis' stay in their original plane. ",
             {{"matrix", "matrix", m}, {"rotationOrder", "number", "rotation order."}},
             {{"rotation", "vec", "rotation angles in radians."},
              {"scale", "vec", "scale factors."},
              {"translation", "vec", "translation vector."}}},
            {"translate",
             translate,
             "Translates a matrix.",
             {{"matrix", "matrix", m}, {"translation", "vec", "translation vector."}},
             {{"translated", "matrix", "the translated matrix."}}},
            {"scale",
             scale,
             "Scales a matrix.",
             {{"matrix", "matrix", m}, {"scale", "vec", "scale factors."}},
             {{"scaled", "matrix", "the scaled matrix."}}},
            {"transpose",
             transpose,
             "Transposes the 3x3 part of a matrix; the translation is 0.",
             {{"matrix", "matrix", m}},
             {{"transposed", "matrix", "the transposed matrix."}}},
            {"inverse",
             inverse,
             "Inverts a matrix.",
             {{"matrix", "matrix", m}},
             {{"inverse", "matrix", "the inverted matrix."}}},
            {"isSingular",
             isSingular,
             "Checks if a matrix is singular.",
             {{"matrix", "matrix", m}},
             {{"singular", "bool", "true if the matrix is singular."}}},
        });
    return 0;
}

// Initialising this constant is what runs the registration, before main or while the library
// loads; its value is not used here. Reaching the registry through instance() matters at that
// point, because the initialisation order across source files is not fixed.
const int registered = registerModule();
} // namespace luaMatrixModule

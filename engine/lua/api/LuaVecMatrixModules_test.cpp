// The vec and matrix modules against Eigen in double precision: the modules compute in 32-bit
// floats, so results agree within float rounding of the inputs' magnitude.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "lua/api/LuaApiTestSupport.h"

#ifdef ZIZUZA_HAVE_EIGEN
#include <Eigen/Dense>
#include <Eigen/Geometry>
#endif

namespace luaVecMatrixTest
{
// Adds nothing to ScriptTest. The separate name groups the tests that need no Eigen, which are
// built with or without ZIZUZA_HAVE_EIGEN.
class LuaVecMatrixTest : public luaApiTest::ScriptTest
{
};

// Each expression is evaluated in Lua and its printed text compared, so the expected strings carry
// the float arithmetic. A quarter turn yields -4.371e-08 instead of 0 because pi / 2 is rounded to
// a float before the cosine is taken.
TEST_F(LuaVecMatrixTest, ThePartsExamples)
{
    // Defines show, vec and matrix as Lua globals, which the expressions below use in later run
    // calls on the same state. show formats numbers with four significant digits and recurses into
    // tables, so a matrix prints as nested braces. An empty result means that the chunk printed
    // nothing and raised no error.
    ASSERT_EQ(run("function show(v) if type(v) ~= 'table' then return string.format('%.4g', v) end "
                  "local parts = {} for i = 1, #v do parts[i] = show(v[i]) end "
                  "return '{' .. table.concat(parts, ',') .. '}' end "
                  "vec, matrix = zizuza.vec, zizuza.matrix"),
              "");
    // The isSingular cases pin a relative limit. A scale of {1, 1, 1e-5} has the determinant 1e-5
    // and a mean column length near 0.667; its cube, 0.296, times 2^-14 is about 1.8e-5, so the
    // matrix counts as singular. A scale of 1e-3 on all axes has the smaller determinant 1e-9 but
    // a limit near 6e-14, so it does not. The inverse of a singular matrix raises no error: its
    // first element comes out as inf.
    const struct
    {
        const char* expression;
        const char* printed;
    } cases[] = {
        {"show(vec.cross({1, 0, 0}, {0, 1, 0}))", "{0,0,1}"},
        {"show(vec.rotate({1, 0, 0}, {0, 0, 1}, math.pi / 2))", "{-4.371e-08,1,0}"},
        {"show(matrix.mulV(matrix.makeRotZ(math.pi / 2), {1, 0, 0}))", "{-4.371e-08,1,0}"},
        {"vec.add({0.1, 0, 0}, {0.2, 0, 0})[1] == 0.30000001192092896", "true"},
        {"show(vec.length({3, 4, 0}))", "5"},
        {"show(vec.normalized({0, 0, 0}))", "{nan,nan,nan}"},
        {"show(vec.lerp({0, 0, 0}, {2, 4, 8}, 0.25))", "{0.5,1,2}"},
        {"show(matrix.mulP(matrix.makeTranslation({1, 2, 3}), {0, 0, 0}))", "{1,2,3}"},
        {"show(matrix.mulV(matrix.makeTranslation({1, 2, 3}), {0, 0, 0}))", "{0,0,0}"},
        {"show(matrix.scale(matrix.makeTranslation({1, 1, 1}), {2, 2, 2})[1])", "{2,0,0,2}"},
        {"show(matrix.translate(matrix.makeScale({2, 2, 2}), {1, 1, 1})[3])", "{0,0,2,1}"},
        {"show(matrix.transpose({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}))", "{{1,5,9,0},{2,6,10,0},{3,7,11,0}}"},
        {"show(matrix.sub(matrix.makeRotX(1), matrix.makeRotX(1)))", "{{0,0,0,0},{0,0,0,0},{0,0,0,0}}"},
        {"show(matrix.divScalar(matrix.getIdentity(), 4))", "{{0.25,0,0,0},{0,0.25,0,0},{0,0,0.25,0}}"},
        {"show(matrix.add(matrix.makeTranslation({1, 2, 3}), matrix.makeScale({2, 3, 4})))", "{{3,0,0,1},{0,4,0,2},{0,0,5,3}}"},
        {"show(matrix.mulScalar(matrix.makeTranslation({1, 2, 3}), -2))", "{{-2,-0,-0,-2},{-0,-2,-0,-4},{-0,-0,-2,-6}}"},
        {"show(matrix.make2dTransformation(0, {2, 3, 9}, {4, 5, 9}))", "{{2,-0,0,4},{0,3,0,5},{0,0,1,0}}"},
        {"matrix.isSingular(matrix.getIdentity())", "false"},
        {"matrix.isSingular(matrix.makeScale({1, 1, 0}))", "true"},
        {"matrix.isSingular(matrix.makeScale({1e-3, 1e-3, 1e-3}))", "false"},
        {"matrix.isSingular(matrix.makeScale({1e6, 1e6, 1e6}))", "false"},
        {"matrix.isSingular(matrix.makeScale({1, 1, 1e-5}))", "true"},
        {"show(matrix.inverse(matrix.makeScale({0, 1, 1}))[1][1])", "inf"},
        {"select('#', matrix.split(matrix.getIdentity(), zizuza.matrix.rotationOrder.ROT_XYZ))", "3"},
    };
    for (const auto& entry : cases)
    {
        // Every row fails at the same source line, so the trace is what tells which expression
        // went wrong.
        SCOPED_TRACE(entry.expression);
        EXPECT_EQ(run(std::string("print(") + entry.expression + ")"), entry.printed);
    }
}

// These calls go through the full zizuza path, as the short globals of the test above are not
// defined here.
TEST_F(LuaVecMatrixTest, MalformedArgumentsRaiseTheReadersMessages)
{
    // The matrix with the extra key x has three good rows in its array part, so a check of the
    // length alone would accept it. In Lua the length of {1, nil, 3} may be 1 or 3, and that case
    // asks for just the word "Expecting".
    const struct
    {
        const char* call;
        // A fragment that must occur somewhere in the error text, not the whole of it.
        const char* message;
    } cases[] = {
        {"zizuza.vec.add({1, 2, 3, 4}, {0, 0, 0})", "Expecting a 3-component vector."},
        {"zizuza.vec.add(1, {0, 0, 0})", "Expecting a vector argument."},
        {"zizuza.vec.add({1, nil, 3}, {0, 0, 0})", "Expecting"},
        {"zizuza.vec.scale({1, 2, 3}, 'x')", "bad argument #2"},
        {"zizuza.matrix.inverse({{1, 0, 0, 0}, {0, 1, 0, 0}})", "Expecting a 3x4 matrix"},
        {"zizuza.matrix.inverse(3)", "Expecting a 3x4 matrix argument."},
        {"zizuza.matrix.inverse({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, x = {0, 0, 0, 0}})",
         "Expecting a 3x4 matrix."},
        {"zizuza.matrix.mul({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, zizuza.matrix.getIdentity())",
         "Expecting a 4-component vector."},
        {"zizuza.matrix.makeRotation({0, 0, 0}, 6)", "bad argument #2 to 'makeRotation' (invalid rotation order)"},
        {"zizuza.matrix.make3dTransformation({0, 0, 0}, {1, 1, 1}, {0, 0, 0}, -1)", "(invalid rotation order)"},
        {"zizuza.matrix.split(zizuza.matrix.getIdentity(), 9)", "(invalid rotation order)"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.call);
        const std::string result = run(entry.call);
        // rfind with position 0 can match at the very start and nowhere else, so this is a test
        // for the prefix. A call that succeeds fails here, and its output is shown.
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
        EXPECT_NE(result.find(entry.message), std::string::npos) << result;
    }
}

#ifdef ZIZUZA_HAVE_EIGEN
using Eigen::Matrix3d;
using Eigen::Matrix4d;
using Eigen::Vector3d;

// What the modules read: every number rounded to a 32-bit float.
double asFloat(double value)
{
    // The way back to double matters: Eigen then computes in double precision from exactly the
    // inputs that the module sees, and the rounding of the inputs does not count as an error.
    return double(float(value));
}

Vector3d asFloat(const Vector3d& v)
{
    // The lambda's argument is a double, so this picks the scalar overload and does not recurse.
    return v.unaryExpr([](double x) { return asFloat(x); });
}

Matrix4d asFloat(const Matrix4d& m)
{
    Matrix4d rounded = m.unaryExpr([](double x) { return asFloat(x); });
    // The modules' matrices have three rows. The fourth is fixed here, so that 4x4 products in
    // Eigen equal the products of 3x4 affine matrices.
    rounded.row(3) << 0, 0, 0, 1;
    return rounded;
}

// Compares the modules with Eigen on random input. A test passes Eigen values to call, which
// converts them to Lua tables, and reads the results back from stack index 1 with vectorAt or
// matrixAt. They must be read before the next call, which clears the stack.
class LuaVecMatrixEigenTest : public luaApiTest::ScriptTest
{
protected:
    // The seed is fixed and GoogleTest makes a new fixture for each test, so a test draws the same
    // numbers on every run with the same build, whichever tests ran before it.
    std::mt19937 random{20251217};

    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); }
    Vector3d randomVector(double low = -10.0, double high = 10.0)
    {
        // C++ leaves the order of the three draws open, so another compiler may hand the same
        // numbers to other components.
        return Vector3d(uniform(low, high), uniform(low, high), uniform(low, high));
    }
    Matrix4d randomMatrix()
    {
        // Starting from the identity gives the fourth row 0, 0, 0, 1; the loops fill the three
        // rows above it.
        Matrix4d m = Matrix4d::Identity();
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                m(row, column) = uniform(-3.0, 3.0);
        return m;
    }

    // Each push overload leaves exactly one value on the stack, which call relies on when it
    // counts its arguments.
    void push(const Vector3d& v)
    {
        lua_createtable(state(), 3, 0);
        for (int index = 0; index < 3; ++index)
        {
            lua_pushnumber(state(), v[index]);
            // Pops the number and stores it in the table below it. Lua arrays start at 1, hence
            // the index + 1.
            lua_rawseti(state(), -2, index + 1);
        }
    }
    // Passes three rows of four numbers; the fourth row stays behind, as the modules reject
    // anything but a 3x4 matrix.
    void push(const Matrix4d& m)
    {
        lua_createtable(state(), 3, 0);
        for (int row = 0; row < 3; ++row)
        {
            lua_createtable(state(), 4, 0);
            for (int column = 0; column < 4; ++column)
            {
                lua_pushnumber(state(), m(row, column));
                lua_rawseti(state(), -2, column + 1);
            }
            // The filled row is on top of the stack here; storing it in the outer table pops it.
            lua_rawseti(state(), -2, row + 1);
        }
    }
    void push(double number) { lua_pushnumber(state(), number); }
    // Keeps a rotation order an integer on its way to Lua. Without this overload an int would
    // convert to double and go through lua_pushnumber.
    void push(int number) { lua_pushinteger(state(), number); }

    // Calls zizuza.<module>.<name>(arguments...) and leaves its results on the stack.
    template <typename... Arguments>
    void call(const char* module, const char* name, int results, const Arguments&... arguments)
    {
        // Drops the results of the previous call, so that the tables pushed next sit at the
        // indices 1 and 2 and can be removed by number below.
        lua_settop(state(), 0);
        lua_getglobal(state(), "zizuza");
        lua_getfield(state(), -1, module);
        lua_getfield(state(), -1, name);
        (push(arguments), ...);
        // The fold above pushes the arguments from left to right, as Lua expects them. ASSERT_EQ
        // can stand only in a function that returns void, so the results stay on the stack instead
        // of being returned.
        ASSERT_EQ(lua_pcall(state(), int(sizeof...(arguments)), results, 0), 0) << lua_tostring(state(), -1);
        // The results from index 1.
        lua_remove(state(), 1);
        // The first removal took the zizuza table; this one takes the module table, which has
        // moved down to index 1.
        lua_remove(state(), 1);
    }

    // Leaves the stack as it was. A missing component reads as 0, because lua_tonumber gives 0 for
    // nil.
    Vector3d vectorAt(int index)
    {
        Vector3d v;
        for (int component = 0; component < 3; ++component)
        {
            lua_rawgeti(state(), index, component + 1);
            v[component] = lua_tonumber(state(), -1);
            lua_pop(state(), 1);
        }
        return v;
    }
    Matrix4d matrixAt(int index)
    {
        // The fourth row comes from the identity, so the result can be compared with, or
        // multiplied by, Eigen's 4x4 matrices.
        Matrix4d m = Matrix4d::Identity();
        for (int row = 0; row < 3; ++row)
        {
            lua_rawgeti(state(), index, row + 1);
            for (int column = 0; column < 4; ++column)
            {
                // The row table is on top of the stack, so -1 names it until this line pushes the
                // element; the pop below brings it back to the top.
                lua_rawgeti(state(), -1, column + 1);
                m(row, column) = lua_tonumber(state(), -1);
                lua_pop(state(), 1);
            }
            lua_pop(state(), 1);
        }
        return m;
    }
};

// Within float rounding of the magnitudes involved.
void expectNear(const Vector3d& actual, const Vector3d& expected, double scale)
{
    // The largest error of a single component counts. The factor 2e-6 is about 17 times the float
    // epsilon of 1.19e-7, which leaves room for several roundings in a row.
    EXPECT_LE((actual - expected).cwiseAbs().maxCoeff(), 2e-6 * scale) << actual.transpose() << " vs "
                                                                        << expected.transpose();
}

// Takes the translation column in with the rest, so the scale has to cover the largest translation
// too.
void expectNear(const Matrix4d& actual, const Matrix4d& expected, double scale)
{
    EXPECT_LE((actual - expected).cwiseAbs().maxCoeff(), 2e-6 * scale) << actual << "\nvs\n" << expected;
}

// The axis is 0, 1 or 2 for x, y or z, and the angle is in radians.
Matrix3d axisRotation(int axis, double angle)
{
    return Eigen::AngleAxisd(angle, Vector3d::Unit(axis)).toRotationMatrix();
}

// Order ROT_abc is Ra * Rb * Rc.
Matrix3d orderedRotation(int order, const Vector3d& angles)
{
    // Row n lists the axes of the order numbered n, from the leftmost factor to the rightmost.
    static const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    const int* a = axes[order];
    // The angles are indexed by axis, not by position. Order 3 has the row {1, 2, 0} and gives
    // Ry(angles[1]) * Rz(angles[2]) * Rx(angles[0]), which turns a column vector about x first.
    return axisRotation(a[0], angles[a[0]]) * axisRotation(a[1], angles[a[1]]) * axisRotation(a[2], angles[a[2]]);
}

// Builds the matrix that maps a point p to linear * p + translation.
Matrix4d affine(const Matrix3d& linear, const Vector3d& translation)
{
    Matrix4d m = Matrix4d::Identity();
    m.topLeftCorner<3, 3>() = linear;
    m.topRightCorner<3, 1>() = translation;
    return m;
}

TEST_F(LuaVecMatrixEigenTest, VectorOperations)
{
    for (int round = 0; round < 50; ++round)
    {
        const Vector3d v = asFloat(randomVector());
        const Vector3d w = asFloat(randomVector());
        const double s = asFloat(uniform(-4.0, 4.0));
        // A bound on the magnitudes in play. With norms of 5 and 5 and s = 1 it is 10 * 10 * 2 =
        // 200, a tolerance of 4e-4. Cross and dot multiply components with each other and so use
        // its square.
        const double scale = 10.0 * (v.norm() + w.norm()) * (1.0 + std::fabs(s));
        call("vec", "add", 1, v, w);
        expectNear(vectorAt(1), v + w, scale);
        call("vec", "sub", 1, v, w);
        expectNear(vectorAt(1), v - w, scale);
        call("vec", "scale", 1, v, s);
        expectNear(vectorAt(1), v * s, scale);
        call("vec", "cross", 1, v, w);
        expectNear(vectorAt(1), v.cross(w), scale * scale);
        call("vec", "dot", 1, v, w);
        EXPECT_NEAR(lua_tonumber(state(), 1), v.dot(w), 2e-6 * scale * scale);
        call("vec", "length", 1, v);
        EXPECT_NEAR(lua_tonumber(state(), 1), v.norm(), 2e-6 * scale);
        call("vec", "normalized", 1, v);
        expectNear(vectorAt(1), v.normalized(), 1.0);
        call("vec", "lerp", 1, v, w, s);
        // s runs from -4 to 4, so this also covers weights outside 0 to 1, where the result lies
        // beyond the two vectors.
        expectNear(vectorAt(1), (w - v) * s + v, scale);
        // Rounding leaves the axis a hair off unit length. Both sides take it as it is, so they
        // still agree.
        const Vector3d axis = asFloat(randomVector().normalized());
        call("vec", "rotate", 1, v, axis, s);
        expectNear(vectorAt(1), Eigen::AngleAxisd(s, axis) * v, scale);
    }
}

TEST_F(LuaVecMatrixEigenTest, ProductsAndInverse)
{
    for (int round = 0; round < 50; ++round)
    {
        const Matrix4d m = asFloat(randomMatrix());
        const Matrix4d n = asFloat(randomMatrix());
        const Vector3d v = asFloat(randomVector());
        call("matrix", "mul", 1, m, n);
        // Elements reach 3, so an element of the product reaches at most 3 * 9 + 3 = 30, within
        // the scale of 100.
        expectNear(matrixAt(1), m * n, 100.0);
        call("matrix", "mulP", 1, m, v);
        // The homogeneous 1 brings in the translation for a point; mulV below uses the 3x3 part
        // alone, so a direction is not moved.
        expectNear(vectorAt(1), (m * v.homogeneous()).head<3>(), 100.0);
        call("matrix", "mulV", 1, m, v);
        expectNear(vectorAt(1), m.topLeftCorner<3, 3>() * v, 100.0);
        call("matrix", "lerp", 1, m, n, 0.25);
        expectNear(matrixAt(1), (n - m) * 0.25 + m, 10.0);

        // Well conditioned: a rotation with moderate scales.
        const Matrix4d t = asFloat(affine(orderedRotation(round % 6, randomVector(-3.0, 3.0)) *
                                              Vector3d(uniform(0.5, 2.0), uniform(0.5, 2.0), uniform(0.5, 2.0))
                                                  .asDiagonal(),
                                          randomVector()));
        call("matrix", "inverse", 1, t);
        // Copied out before the next call clears the stack.
        const Matrix4d inverse = matrixAt(1);
        expectNear(inverse, t.inverse(), 100.0);
        call("matrix", "mul", 1, t, inverse);
        expectNear(matrixAt(1), Matrix4d::Identity(), 100.0);
    }
}

// Sixty rounds give each of the six orders ten sets of random angles.
TEST_F(LuaVecMatrixEigenTest, SixRotationOrdersAndComposedTransforms)
{
    for (int round = 0; round < 60; ++round)
    {
        const int order = round % 6;
        const Vector3d angles = asFloat(randomVector(-3.0, 3.0));
        call("matrix", "makeRotation", 1, angles, order);
        expectNear(matrixAt(1), affine(orderedRotation(order, angles), Vector3d::Zero()), 4.0);

        // Scales may be negative here, so mirrored transforms are covered too. The split test has
        // to leave them out.
        const Vector3d scale = asFloat(randomVector(-3.0, 3.0));
        const Vector3d translation = asFloat(randomVector());
        call("matrix", "make3dTransformation", 1, angles, scale, translation, order);
        // The scale stands to the right of the rotation: a point is scaled first, then rotated,
        // then moved.
        expectNear(matrixAt(1), affine(orderedRotation(order, angles) * scale.asDiagonal(), translation), 10.0);
    }
    const double angle = asFloat(0.7);
    call("matrix", "makeRotX", 1, angle);
    expectNear(matrixAt(1), affine(axisRotation(0, angle), Vector3d::Zero()), 1.0);
    call("matrix", "makeRotY", 1, angle);
    expectNear(matrixAt(1), affine(axisRotation(1, angle), Vector3d::Zero()), 1.0);
}

// Angles inside the ranges that split gives back (outer angles in [0, 2 pi), the middle one in
// (-pi/2, pi/2)) and positive scales survive the round trip.
TEST_F(LuaVecMatrixEigenTest, SplitUndoesMake3dTransformation)
{
    // The second axis of each order, matching the middle column of the table in orderedRotation.
    static const int middleAxis[6] = {1, 2, 0, 2, 0, 1};
    for (int round = 0; round < 60; ++round)
    {
        const int order = round % 6;
        // Stays clear of 0 and 2 pi, where rounding could bring an angle back at the other end of
        // the range.
        Vector3d angles = randomVector(0.2, 6.0);
        // Stays clear of pi / 2, about 1.571. There the outer two axes line up and their angles
        // can no longer be told apart.
        angles[middleAxis[order]] = uniform(-1.3, 1.3);
        angles = asFloat(angles);
        const Vector3d scale = asFloat(randomVector(0.5, 3.0));
        const Vector3d translation = asFloat(randomVector());
        call("matrix", "make3dTransformation", 1, angles, scale, translation, order);
        // Calls split by hand, since the helper call would clear the stack and with it the matrix
        // at index 1.
        lua_getglobal(state(), "zizuza");
        lua_getfield(state(), -1, "matrix");
        lua_getfield(state(), -1, "split");
        lua_pushvalue(state(), 1);
        lua_pushinteger(state(), order);
        ASSERT_EQ(lua_pcall(state(), 2, 3, 0), 0);
        // The results are the top three values: angles, scale and translation, in that order.
        const int top = lua_gettop(state());
        // Recovering angles magnifies rounding, so the tolerance is wider here: 1000 * 2e-6 =
        // 0.002 radians.
        expectNear(vectorAt(top - 2), angles, 1000.0);
        expectNear(vectorAt(top - 1), scale, 100.0);
        expectNear(vectorAt(top), translation, 10.0);
    }
    // The example of the split's description: the exact round trip of one case.
    ASSERT_EQ(run("local m = zizuza.matrix local o = m.rotationOrder.ROT_XYZ "
                  "local r, s, t = m.split(m.make3dTransformation({0.1, 0.2, 0.3}, {1, 2, 3}, {4, 5, 6}, o), o) "
                  "print(string.format('%.5f %.5f %.5f %.5f %.5f %.5f %g %g %g', r[1], r[2], r[3], s[1], s[2], s[3], "
                  "t[1], t[2], t[3]))"),
              "0.10000 0.20000 0.30000 1.00000 2.00000 3.00000 4 5 6");
}

// Singular when the determinant is at most 2^-14 times the cube of the mean column length.
TEST_F(LuaVecMatrixEigenTest, IsSingularIsRelativeToTheScale)
{
    for (int round = 0; round < 40; ++round)
    {
        // Scales from 0.001 to 1000, spread evenly over the powers of ten. The determinant and the
        // cube of the mean column length both grow with the cube of the scale, so the verdict must
        // not change.
        const double uniformScale = std::pow(10.0, uniform(-3.0, 3.0));
        const Matrix4d rotation = asFloat(affine(
            orderedRotation(round % 6, randomVector(-3.0, 3.0)) * uniformScale, randomVector()));
        call("matrix", "isSingular", 1, rotation);
        EXPECT_FALSE(lua_toboolean(state(), 1)) << rotation;

        // The third column a combination of the first two: no volume at all.
        Matrix4d flat = randomMatrix();
        flat.col(2).head<3>() = flat.col(0).head<3>() * 0.5 - flat.col(1).head<3>() * 2.0;
        // Rounding to floats lifts the third column slightly out of the plane of the others, so
        // the determinant need not be exactly 0; the limit has to absorb that.
        call("matrix", "isSingular", 1, asFloat(flat));
        EXPECT_TRUE(lua_toboolean(state(), 1)) << flat;
    }
}
#endif
} // namespace luaVecMatrixTest

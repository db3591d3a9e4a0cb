#include "base/MatrixConversion.h"

#include <Imath/ImathMatrix.h>

Zizuza::Matrix<float> toMatrix3x4(const Imath::Matrix44<double>& m, float unitScale)
{
    Zizuza::Matrix<float> result;
    for (unsigned r = 0; r < 3; ++r)
        result.m[r] = {float(m[0][r]), float(m[1][r]), float(m[2][r]), float(m[3][r]) * unitScale};
    return result;
}

Imath::Matrix44<double> toMatrix44(const Zizuza::Matrix<float>& a)
{
    Imath::Matrix44<double> result;
    for (unsigned c = 0; c < 4; ++c)
    {
        for (unsigned r = 0; r < 3; ++r)
            result[c][r] = a.m[r][c];
        result[c][3] = c == 3 ? 1.0 : 0.0;
    }
    return result;
}

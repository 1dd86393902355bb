// 4x4 matrices in the row-vector convention of the display's scene: a point is transformed as
// v' = v * M, so the translation sits in the fourth row and M1 * M2 applies M1 first.
//
// D3DMATRIX is a glm::mat4; glm's operator* is the ordinary matrix product and `vec4 * mat4`
// is the row-vector product, so both keep their meaning. Element (row r, column c) of the matrix
// in this convention is m[c][r] in glm's column-major storage; the helpers below build every
// matrix in this convention (each is the transpose of the column-vector matrix glm would build).
#pragma once

#include <cmath>

#include <glm/glm.hpp>

namespace quavex {

using D3DMATRIX = glm::mat4;

inline D3DMATRIX MatrixIdentity() { return D3DMATRIX(1.0f); }

// Rotation about the X axis by Angle radians, as D3DXMatrixRotationX builds it:
// row 2 = (0, cos, sin, 0), row 3 = (0, -sin, cos, 0).
inline D3DMATRIX MatrixRotationX(float Angle) {
    const float c = std::cos(Angle);
    const float s = std::sin(Angle);
    D3DMATRIX m(1.0f);
    m[1][1] = c;   // row 1, column 1
    m[2][1] = s;   // row 1, column 2
    m[1][2] = -s;  // row 2, column 1
    m[2][2] = c;   // row 2, column 2
    return m;
}

// Translation by (X, Y, Z): the fourth row is (X, Y, Z, 1).
inline D3DMATRIX MatrixTranslation(float X, float Y, float Z) {
    D3DMATRIX m(1.0f);
    m[0][3] = X;
    m[1][3] = Y;
    m[2][3] = Z;
    return m;
}

// Scaling by (X, Y, Z) along the axes.
inline D3DMATRIX MatrixScaling(float X, float Y, float Z) {
    D3DMATRIX m(1.0f);
    m[0][0] = X;
    m[1][1] = Y;
    m[2][2] = Z;
    return m;
}

// A * B: the transform that applies A first and then B (D3DXMatrixMultiply).
inline D3DMATRIX MatrixMultiply(const D3DMATRIX& A, const D3DMATRIX& B) { return A * B; }

// Element (Row, Column) of M, counted from 0, as D3DMATRIX._11 ... _44 name them from 1.
inline float MatrixElement(const D3DMATRIX& M, int Row, int Column) { return M[Column][Row]; }

}  // namespace quavex

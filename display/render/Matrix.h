// SPDX-License-Identifier: LGPL-2.1-or-later
// 4x4 matrices in the row-vector convention of the scene: a point is a row vector and is
// transformed as v' = v * M, so M1 * M2 applies M1 first. The matrix is a glm::mat4 whose
// mathematical element (row r, column c) is the convention's element _rc (glm keeps it in
// m[c][r]); a translation therefore sits in the fourth row, as the scene's formulas expect.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace quavex {

using D3DMATRIX = glm::mat4;

// Identity matrix.
D3DMATRIX MatrixIdentity();
// Rotation about the X axis by angle radians (y' = y cos + ... as a row vector times the matrix).
D3DMATRIX MatrixRotationX(float angle);
// Translation by (x, y, z).
D3DMATRIX MatrixTranslation(float x, float y, float z);
// Scaling by (x, y, z).
D3DMATRIX MatrixScaling(float x, float y, float z);
// Product a * b: a point transformed by the result is transformed by a, then by b.
D3DMATRIX MatrixMultiply(const D3DMATRIX& a, const D3DMATRIX& b);
// Left-handed look-at view matrix: z axis = normalise(at - eye), x = normalise(up x z), y = z x x.
D3DMATRIX MatrixLookAtLH(const glm::vec3& eye, const glm::vec3& at, const glm::vec3& up);
// Left-handed perspective projection with a vertical field of view and an aspect ratio
// (width / height), mapped onto OpenGL's clip volume (z from -w to w).
D3DMATRIX MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

// Element (Row, Column) of M, counted from 0, as D3DMATRIX._11 ... _44 name them from 1.
inline float MatrixElement(const D3DMATRIX& M, int Row, int Column) { return M[Column][Row]; }

}  // namespace quavex

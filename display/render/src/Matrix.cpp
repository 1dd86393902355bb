// SPDX-License-Identifier: LGPL-2.1-or-later
#include "render/Matrix.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/matrix.hpp>

namespace quavex {

// glm's builders produce matrices for column vectors (v' = M * v); the transpose of each is the
// same transformation for row vectors (v' = v * M).

D3DMATRIX MatrixIdentity() { return D3DMATRIX(1.0f); }

D3DMATRIX MatrixRotationX(float angle)
{
    return glm::transpose(glm::rotate(glm::mat4(1.0f), angle, glm::vec3(1.0f, 0.0f, 0.0f)));
}

D3DMATRIX MatrixTranslation(float x, float y, float z)
{
    return glm::transpose(glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z)));
}

D3DMATRIX MatrixScaling(float x, float y, float z)
{
    return glm::scale(glm::mat4(1.0f), glm::vec3(x, y, z));
}

D3DMATRIX MatrixMultiply(const D3DMATRIX& a, const D3DMATRIX& b) { return a * b; }

D3DMATRIX MatrixLookAtLH(const glm::vec3& eye, const glm::vec3& at, const glm::vec3& up)
{
    return glm::transpose(glm::lookAtLH(eye, at, up));
}

D3DMATRIX MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar)
{
    // perspectiveFovLH takes a width and a height; only their ratio counts.
    return glm::transpose(glm::perspectiveFovLH_NO(fovY, aspect, 1.0f, zNear, zFar));
}

}  // namespace quavex

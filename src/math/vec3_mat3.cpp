/*
 * Implements the vector and matrix operations declared for Vec3 and Mat3: lengths, products,
 * transpose, determinant, inverse, orthonormality test, Gram-Schmidt and the three frame
 * rotations. Inverse builds on determinant, and orthonormalize builds on row, a file-local
 * projection helper and Vec3::unit. Zero vectors and near-singular matrices are refused with
 * std::runtime_error. The angle overload of rotate_x builds rot_x and hands it to the matrix
 * overload.
 */
#include "math/vec3_mat3.hpp"

#include <cmath>
#include <stdexcept>

namespace tavri::native {

double Vec3::norm() const { return std::sqrt(x * x + y * y + z * z); }

Vec3 Vec3::unit() const {
    // The length is the same expression as norm(), so its bits match. A NaN component gives a NaN
    // length, which passes the zero test and yields NaN components.
    const double d = std::sqrt(x * x + y * y + z * z);
    if (d == 0.0) {
        throw std::runtime_error("Vec3::unit: cannot normalise a zero vector");
    }
    return Vec3{x / d, y / d, z / d};
}

Mat3 Mat3::identity() {
    Mat3 m;
    m.data[0][0] = 1.0;
    m.data[1][1] = 1.0;
    m.data[2][2] = 1.0;
    return m;
}

Vec3 Mat3::mul_vec(const Mat3& m, const Vec3& v) {
    const auto& d = m.data;
    return Vec3{d[0][0] * v.x + d[0][1] * v.y + d[0][2] * v.z,
                d[1][0] * v.x + d[1][1] * v.y + d[1][2] * v.z,
                d[2][0] * v.x + d[2][1] * v.y + d[2][2] * v.z};
}

Mat3 Mat3::mul_mat(const Mat3& a, const Mat3& b) {
    Mat3 c;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Entry (i, j) is row i of a dotted with column j of b, summed left to right. So
            // mul_vec(c, v) equals mul_vec(a, mul_vec(b, v)) up to rounding, which is why
            // compose(a, b) means b first.
            c.data[i][j] =
                a.data[i][0] * b.data[0][j] + a.data[i][1] * b.data[1][j] + a.data[i][2] * b.data[2][j];
        }
    }
    return c;
}

Mat3 Mat3::compose(const Mat3& a, const Mat3& b) { return mul_mat(a, b); }

Vec3 Mat3::row(int i) const { return Vec3{data[i][0], data[i][1], data[i][2]}; }

Mat3 Mat3::transpose() const {
    Mat3 t;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            t.data[i][j] = data[j][i];
        }
    }
    return t;
}

double Mat3::determinant() const {
    const auto& m = data;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Mat3 Mat3::inverse() const {
    const double det = determinant();
    // A NaN determinant is not refused: the comparison is false for it.
    if (std::fabs(det) < 1e-18) {
        throw std::runtime_error("Mat3::inverse: matrix is singular");
    }
    // One reciprocal is multiplied into all nine entries instead of dividing nine times, so an
    // entry may differ in its last bit from a division.
    const double r = 1.0 / det;
    const auto& m = data;
    Mat3 inv;
    // Each entry is the cofactor of the transposed position, for example inv[0][1] is the cofactor
    // of m[1][0], giving adjugate divided by det.
    inv.data[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * r;
    inv.data[0][1] = (m[2][1] * m[0][2] - m[2][2] * m[0][1]) * r;
    inv.data[0][2] = (m[1][2] * m[0][1] - m[1][1] * m[0][2]) * r;
    inv.data[1][0] = (m[2][0] * m[1][2] - m[2][2] * m[1][0]) * r;
    inv.data[1][1] = (m[2][2] * m[0][0] - m[2][0] * m[0][2]) * r;
    inv.data[1][2] = (m[1][0] * m[0][2] - m[1][2] * m[0][0]) * r;
    inv.data[2][0] = (m[2][1] * m[1][0] - m[2][0] * m[1][1]) * r;
    inv.data[2][1] = (m[2][0] * m[0][1] - m[2][1] * m[0][0]) * r;
    inv.data[2][2] = (m[1][1] * m[0][0] - m[1][0] * m[0][1]) * r;
    return inv;
}

bool Mat3::is_orthonormal(double epsilon) const {
    // M times its transpose holds every pair of row dot products, so the test checks that rows are
    // unit length and mutually orthogonal.
    const Mat3 p = mul_mat(*this, transpose());
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double expected = (i == j) ? 1.0 : 0.0;
            if (std::fabs(p.data[i][j] - expected) > epsilon) {
                return false;
            }
        }
    }
    return true;
}

namespace {

// Projection of w on u, divided by u.u (1 up to rounding for a unit u); the
// zero vector when u.u is exactly 0.
Vec3 project_on(const Vec3& u, const Vec3& w) {
    // Dividing by u.u keeps the projection right when u is only near unit length after rounding.
    const double p = dot(u, u);
    if (p == 0.0) {
        return Vec3{0.0, 0.0, 0.0};
    }
    return u * (dot(u, w) / p);
}

}  // namespace

// A zero row 0, or a row whose remainder after projection is exactly zero, makes unit() throw.
Mat3 Mat3::orthonormalize() const {
    const Vec3 r0 = row(0);
    const Vec3 r1 = row(1);
    const Vec3 r2 = row(2);
    const Vec3 u0 = r0.unit();
    const Vec3 u1 = (r1 - project_on(u0, r1)).unit();
    // Both projections are taken from the original r2, not from r2 already reduced by u0.
    const Vec3 u2 = (r2 - project_on(u0, r2) - project_on(u1, r2)).unit();
    Mat3 out;
    out.data[0] = {u0.x, u0.y, u0.z};
    out.data[1] = {u1.x, u1.y, u1.z};
    out.data[2] = {u2.x, u2.y, u2.z};
    return out;
}

// The negated sine entries are written as -s, so an angle of 0 gives -0.0
// there, as the sign-flipped sine.
Mat3 Mat3::rot_x(double angle_rad) {
    const double c = std::cos(angle_rad);
    const double s = std::sin(angle_rad);
    Mat3 m;
    // Worked example for an angle of pi/2: mul_vec maps (0, 1, 0) to (0, c, -s) = (0, 0, -1).
    m.data = {{{1.0, 0.0, 0.0}, {0.0, c, s}, {0.0, -s, c}}};
    return m;
}

Vec3 Mat3::rotate_x(double angle_rad, const Vec3& v) { return rotate_x(rot_x(angle_rad), v); }

Vec3 Mat3::rotate_x(const Mat3& rot_x_matrix, const Vec3& v) {
    const auto& r = rot_x_matrix.data;
    // The x component passes through untouched, so a -0.0 or infinite x is kept as it is.
    return Vec3{v.x, r[1][1] * v.y + r[1][2] * v.z, r[2][1] * v.y + r[2][2] * v.z};
}

Mat3 Mat3::rot_y(double angle_rad) {
    const double c = std::cos(angle_rad);
    const double s = std::sin(angle_rad);
    Mat3 m;
    // Worked example for an angle of pi/2: (1, 0, 0) maps to (c, 0, s) = (0, 0, 1).
    m.data = {{{c, 0.0, -s}, {0.0, 1.0, 0.0}, {s, 0.0, c}}};
    return m;
}

Mat3 Mat3::rot_z(double angle_rad) {
    const double c = std::cos(angle_rad);
    const double s = std::sin(angle_rad);
    Mat3 m;
    // Worked example for an angle of pi/2: (1, 0, 0) maps to (c, -s, 0) = (0, -1, 0).
    m.data = {{{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}}};
    return m;
}

}  // namespace tavri::native

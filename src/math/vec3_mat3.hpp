// Vec3 and Mat3: the plain cartesian vector and 3 x 3 matrix values of the
// module. Every operation is straight-line arithmetic in a fixed order; the
// order is part of the results (no reassociation, no FMA).
#pragma once

#include <array>

namespace tavri::native {

// Cartesian vector in the caller's unit (km, AU or none).
struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    // sqrt(x*x + y*y + z*z), summed left to right.
    double norm() const;
    // The vector divided by its length; throws std::runtime_error for a
    // length of exactly 0 (also when the squared length underflows).
    Vec3 unit() const;
};

// Dot product a.x*b.x + a.y*b.y + a.z*b.z, summed left to right.
double dot(const Vec3& a, const Vec3& b);

// Cross product (a.y*b.z - a.z*b.y, a.z*b.x - a.x*b.z, a.x*b.y - a.y*b.x).
Vec3 cross(const Vec3& a, const Vec3& b);

// Component-wise a + b, and k times a.
Vec3 add(const Vec3& a, const Vec3& b);
Vec3 scale(double k, const Vec3& a);

// 3 x 3 matrix, row-major: data[i][j] is row i, column j. Zero by default.
struct Mat3 {
    std::array<std::array<double, 3>, 3> data{};

    static Mat3 identity();
    static Vec3 mul_vec(const Mat3& m, const Vec3& v);
    static Mat3 mul_mat(const Mat3& a, const Mat3& b);
    // a applied after b: the same as mul_mat(a, b).
    static Mat3 compose(const Mat3& a, const Mat3& b);

    Mat3 transpose() const;
    // Cofactor expansion along row 0.
    double determinant() const;
    // Adjugate times 1/det; throws std::runtime_error when |det| < 1e-18.
    Mat3 inverse() const;
    // |(M M^T)[i][j] - I[i][j]| <= epsilon for every element (NaN passes).
    bool is_orthonormal(double epsilon = 1e-12) const;
    // Gram-Schmidt on the rows, in order; the receiver is unchanged.
    Mat3 orthonormalize() const;

    // Frame rotations (the frame turns, not the vector), angle in radians.
    static Mat3 rot_x(double angle_rad);
    static Mat3 rot_y(double angle_rad);
    static Mat3 rot_z(double angle_rad);
};

}  // namespace tavri::native

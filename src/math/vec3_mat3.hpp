// Vec3 and Mat3: the plain cartesian vector and 3 x 3 matrix values of the
// module. Every operation is straight-line arithmetic in a fixed order; the
// order is part of the results (no reassociation, no FMA).
//
// Plain values and pure functions, reentrant.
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

// Dot product a.x*b.x + a.y*b.y + a.z*b.z, summed left to right. Inline, so
// that loops over many points keep it in registers.
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Component-wise arithmetic; each component is one rounded operation, so
// k * a and a * k are the same bits.
inline Vec3 operator+(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(const Vec3& a) { return Vec3{-a.x, -a.y, -a.z}; }
inline Vec3 operator*(const Vec3& a, double k) { return Vec3{a.x * k, a.y * k, a.z * k}; }
inline Vec3 operator*(double k, const Vec3& a) { return Vec3{k * a.x, k * a.y, k * a.z}; }
inline Vec3 operator/(const Vec3& a, double k) { return Vec3{a.x / k, a.y / k, a.z / k}; }

// Cross product (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// 3 x 3 matrix, row-major: data[i][j] is row i, column j. Zero by default.
struct Mat3 {
    std::array<std::array<double, 3>, 3> data{};

    static Mat3 identity();
    static Vec3 mul_vec(const Mat3& m, const Vec3& v);
    static Mat3 mul_mat(const Mat3& a, const Mat3& b);
    // a applied after b: the same as mul_mat(a, b).
    static Mat3 compose(const Mat3& a, const Mat3& b);

    // Row i (0, 1 or 2) as a vector.
    Vec3 row(int i) const;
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

    // The frame rotation rot_x(angle_rad) applied to v with the matrix's zero
    // and unit entries left out: (x, c y + s z, -s y + c z), c and s its
    // entries. mul_vec(rot_x(angle_rad), v) adds the products with those
    // entries too and differs in the bits where they matter: it turns a -0.0
    // component into +0.0 and makes a component NaN where another one is
    // infinite (0 * inf).
    static Vec3 rotate_x(double angle_rad, const Vec3& v);
    // The same with the matrix rot_x(angle_rad) made once by the caller, for
    // many vectors turned by one angle: rotate_x(angle_rad, v) is
    // rotate_x(rot_x(angle_rad), v).
    static Vec3 rotate_x(const Mat3& rot_x_matrix, const Vec3& v);
};

}  // namespace tavri::native

#include "numerics/smoothing_spline.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace tavri::native {

namespace {

double checked_sqrt(double radicand) {
    if (!(radicand > 0.0)) {
        throw std::runtime_error("CubicSmoothingSpline Cholesky: system is not positive-definite");
    }
    return std::sqrt(radicand);
}

}  // namespace

CubicSmoothingSpline::CubicSmoothingSpline(std::vector<double> x, std::vector<double> y, double p)
    : x_(std::move(x)), y_(std::move(y)), p_(p) {
    if (x_.empty() || x_.size() != y_.size()) {
        throw std::invalid_argument(
            "CubicSmoothingSpline: x and y must have the same non-zero length");
    }
    if (!std::isfinite(p_) || p_ < 0.0) {
        throw std::invalid_argument("CubicSmoothingSpline: p must be finite and non-negative");
    }
    // The spacings are taken as the knots are checked; the test is made on
    // the spacing itself, which is what the fit divides by.
    h_.resize(x_.size() - 1);
    for (std::size_t i = 0; i < x_.size(); ++i) {
        if (!std::isfinite(x_[i]) || !std::isfinite(y_[i])) {
            throw std::invalid_argument("CubicSmoothingSpline: x and y values must be finite");
        }
        if (i > 0) {
            h_[i - 1] = x_[i] - x_[i - 1];
            if (h_[i - 1] <= 0.0) {
                throw std::invalid_argument(
                    "CubicSmoothingSpline: x values must be strictly increasing");
            }
        }
    }
    fit();
}

// Reinsch's system (R + p Q^T Q) g = Q^T y for the second derivatives g at the
// m = n - 2 interior knots, where R is the tridiagonal matrix of the spline's
// continuity conditions and Q the second-difference matrix of the knots. The
// pentadiagonal matrix is factorised as L L^T, L with three bands; the bands of
// L overwrite those of the matrix, z overwrites the right-hand side and g
// overwrites z. The knot spacings h_ are already set.
void CubicSmoothingSpline::fit() {
    const std::size_t n = x_.size();
    if (n < 3) {
        y_hat_ = y_;
        M_.assign(n, 0.0);
        return;
    }

    const std::size_t m = n - 2;
    const double p = p_;
    std::vector<double> diag(m);  // a_i, then l_i
    std::vector<double> sub1(m);  // b_i, then e_i (m - 1 used)
    std::vector<double> sub2(m);  // c_i, then f_i (m - 2 used)
    std::vector<double> rhs(m);   // r_i, then z_i, then g_i
    for (std::size_t i = 0; i < m; ++i) {
        const double inv0 = 1.0 / h_[i];
        const double inv1 = 1.0 / h_[i + 1];
        const double s = inv0 + inv1;
        diag[i] = (h_[i] + h_[i + 1]) / 3.0 + p * (s * s + inv0 * inv0 + inv1 * inv1);
        if (i + 1 < m) {
            const double inv2 = 1.0 / h_[i + 2];
            sub1[i] = h_[i + 1] / 6.0 - p * inv1 * (inv0 + 2.0 / h_[i + 1] + inv2);
        }
        if (i + 2 < m) {
            sub2[i] = p / (h_[i + 1] * h_[i + 2]);
        }
        rhs[i] = y_[i] / h_[i] - s * y_[i + 1] + y_[i + 2] / h_[i + 1];
    }

    // Banded Cholesky factorisation.
    for (std::size_t j = 0; j < m; ++j) {
        double radicand = diag[j];
        if (j >= 1) {
            radicand = radicand - sub1[j - 1] * sub1[j - 1];
        }
        if (j >= 2) {
            radicand = radicand - sub2[j - 2] * sub2[j - 2];
        }
        const double l = checked_sqrt(radicand);
        diag[j] = l;
        if (j + 1 < m) {
            double b = sub1[j];
            if (j >= 1) {
                b = b - sub2[j - 1] * sub1[j - 1];
            }
            sub1[j] = b / l;
        }
        if (j + 2 < m) {
            sub2[j] = sub2[j] / l;
        }
    }

    // L z = r.
    for (std::size_t k = 0; k < m; ++k) {
        double v = rhs[k];
        if (k >= 1) {
            v = v - rhs[k - 1] * sub1[k - 1];
        }
        if (k >= 2) {
            v = v - rhs[k - 2] * sub2[k - 2];
        }
        rhs[k] = v / diag[k];
    }
    // L^T g = z.
    for (std::size_t k = m; k-- > 0;) {
        double v = rhs[k];
        if (k + 1 < m) {
            v = v - rhs[k + 1] * sub1[k];
        }
        if (k + 2 < m) {
            v = v - rhs[k + 2] * sub2[k];
        }
        rhs[k] = v / diag[k];
    }

    M_.assign(n, 0.0);
    std::copy(rhs.begin(), rhs.end(), M_.begin() + 1);

    // y_hat = y - p Q M.
    y_hat_.resize(n);
    y_hat_[0] = y_[0] - p * (M_[1] / h_[0]);
    for (std::size_t j = 1; j + 1 < n; ++j) {
        const double qm =
            M_[j - 1] / h_[j - 1] - (1.0 / h_[j - 1] + 1.0 / h_[j]) * M_[j] + M_[j + 1] / h_[j];
        y_hat_[j] = y_[j] - p * qm;
    }
    y_hat_[n - 1] = y_[n - 1] - p * (M_[n - 2] / h_[n - 2]);
}

double CubicSmoothingSpline::evaluate(double target) const {
    if (!std::isfinite(target)) {
        throw std::invalid_argument("CubicSmoothingSpline: target must be finite");
    }
    const std::size_t n = x_.size();
    if (target <= x_[0]) {
        return y_hat_[0];
    }
    if (target >= x_[n - 1]) {
        return y_hat_[n - 1];
    }
    const std::size_t k =
        static_cast<std::size_t>(std::upper_bound(x_.begin(), x_.end(), target) - x_.begin());
    const double h = h_[k - 1];
    const double A = (x_[k] - target) / h;
    const double B = (target - x_[k - 1]) / h;
    return ((B * B * B - B) * M_[k] + (A * A * A - A) * M_[k - 1]) * (h * h) / 6.0 +
           (B * y_hat_[k] + A * y_hat_[k - 1]);
}

}  // namespace tavri::native

// Natural cubic smoothing spline (Reinsch, 1967): the fit minimises
// sum (y_i - g(x_i))^2 + p * integral g''(x)^2 dx over natural cubic splines g
// with knots x. p = 0 interpolates; a larger p smooths more.
//
// A spline never changes after construction, so any number of threads may
// evaluate one at once.
#pragma once

#include <vector>

namespace tavri::native {

class CubicSmoothingSpline {
public:
    // Checks, in order: equal non-zero lengths, p finite and >= 0, then per
    // index x_i and y_i finite and x strictly increasing; each failure throws
    // std::invalid_argument. Then fits in O(n) time and memory.
    CubicSmoothingSpline(std::vector<double> x, std::vector<double> y, double p);

    // The spline at target (finite, else std::invalid_argument), constant
    // y_hat_0 and y_hat_{n-1} outside the knots; O(log n).
    double evaluate(double target) const;

    std::vector<double> get_knots() const { return x_; }
    std::vector<double> get_y_hat() const { return y_hat_; }
    std::vector<double> get_M() const { return M_; }

private:
    void fit();

    std::vector<double> x_;
    std::vector<double> y_;
    double p_;
    std::vector<double> h_;      // knot spacings x_{i+1} - x_i
    std::vector<double> y_hat_;  // smoothed values at the knots
    std::vector<double> M_;      // second derivatives at the knots, 0 at both ends
};

}  // namespace tavri::native

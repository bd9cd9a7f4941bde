#include "numerics/solvers.hpp"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "math/constants.hpp"
#include "math/number_text.hpp"

namespace tavri::native {

namespace {

// Distance from s to the next double above it (NaN for infinite or NaN s).
double spacing_above(double s) { return std::nextafter(s, INFINITY) - s; }

// True when s + dt rounds to a double above s for every sample s in
// [lowest, highest]. The spacing of the doubles above s is largest at one end
// of such an interval, and s + dt rounds above s exactly when dt exceeds half
// that spacing.
bool step_advances(double dt, double lowest, double highest) {
    if (!(dt > 0.0)) {
        return false;
    }
    return dt > 0.5 * spacing_above(lowest) && dt > 0.5 * spacing_above(highest);
}

// "<function>: dt must be positive and large enough to advance the scan (dt =
// <dt>)", the value in its shortest round-trip form.
[[noreturn]] void fail_step(const char* function, double dt) {
    throw std::invalid_argument(std::string(function) +
                                ": dt must be positive and large enough to advance the scan (dt = " +
                                shortest_text(dt) + ")");
}

}  // namespace

double brent_root(ScalarFunction f, double a, double b, double tol, int max_iter) {
    double fa = f(a);
    double fb = f(b);
    if (fa * fb > 0.0) {
        throw std::runtime_error("brent_root: root not bracketed");
    }
    if (std::fabs(fb) > std::fabs(fa)) {
        std::swap(a, b);
        std::swap(fa, fb);
    }
    double c = a;
    double fc = fa;
    bool bisected = true;
    double d = 0.0;
    int count = 0;
    for (;;) {
        if (count >= max_iter || std::fabs(fb) < tol || std::fabs(b - a) < tol) {
            return b;
        }
        double s;
        if (fa != fc && fb != fc) {
            // Inverse quadratic interpolation through (a, fa), (b, fb), (c, fc).
            s = a * fb * fc / ((fa - fb) * (fa - fc)) + b * fa * fc / ((fb - fa) * (fb - fc)) +
                c * fa * fb / ((fc - fa) * (fc - fb));
        } else {
            s = b - fb * (b - a) / (fb - fa);
        }
        const double quarter = (3.0 * a + b) / 4.0;
        const double lo = quarter < b ? quarter : b;
        const double hi = quarter < b ? b : quarter;
        // A NaN trial point is not inside the interval either, so it bisects.
        const bool outside = !(s >= lo && s <= hi);
        if (outside || (bisected && std::fabs(s - b) >= std::fabs(b - c) / 2.0) ||
            (!bisected && std::fabs(s - b) >= std::fabs(c - d) / 2.0) ||
            (bisected && std::fabs(b - c) < tol) || (!bisected && std::fabs(c - d) < tol)) {
            s = (a + b) * 0.5;
            bisected = true;
        } else {
            bisected = false;
        }
        const double fs = f(s);
        d = c;
        c = b;
        fc = fb;
        if (fa * fs < 0.0) {
            b = s;
            fb = fs;
        } else {
            a = s;
            fa = fs;
        }
        if (std::fabs(fa) < std::fabs(fb)) {
            std::swap(a, b);
            std::swap(fa, fb);
        }
        ++count;
    }
}

double brent_minimize(ScalarFunction f, double a, double b, double tol, int max_iter) {
    // Golden-section ratio (3 - sqrt 5) / 2 = 0.3819660112501051.
    const double golden = (3.0 - std::sqrt(5.0)) / 2.0;
    double x = a + (b - a) * golden;
    double w = x;
    double v = x;
    double fx = f(x);
    double fw = fx;
    double fv = fx;
    double e = 0.0;
    double d = 0.0;
    if (max_iter <= 0) {
        return x;
    }
    int count = 0;
    for (;;) {
        const double xm = (a + b) * 0.5;
        const double tol1 = std::fabs(x) * tol + tol / 10.0;
        const double tol2 = 2.0 * tol1;
        if (std::fabs(x - xm) <= tol2 - (b - a) * 0.5) {
            return x;
        }
        bool take_golden = true;
        if (std::fabs(e) > tol1) {
            // Parabola through (x, fx), (w, fw), (v, fv).
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) {
                p = -p;
            }
            q = std::fabs(q);
            const double etemp = e;
            const bool refused =
                std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) || p >= q * (b - x);
            if (!refused) {
                e = d;
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2) {
                    d = xm - x >= 0.0 ? tol1 : -tol1;
                }
                take_golden = false;
            }
        }
        if (take_golden) {
            e = (x >= xm ? a : b) - x;
            d = golden * e;
        }
        const double u = x + d;
        const double fu = f(u);
        if (fu <= fx) {
            if (u >= x) {
                a = x;
            } else {
                b = x;
            }
            v = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            if (u < x) {
                a = u;
            } else {
                b = u;
            }
            if (fu <= fw || w == x) {
                v = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
        ++count;
        if (count >= max_iter) {
            return x;
        }
    }
}

double newton_safe(ScalarFunction f, ScalarFunction df, double a, double b, double tol,
                   int max_iter) {
    double fa = f(a);
    const double fb = f(b);
    double x = (b + a) * 0.5;
    double fx = f(x);
    if (std::fabs(fa) < tol) {
        return a;
    }
    if (std::fabs(fb) < tol) {
        return b;
    }
    if (std::fabs(fx) < tol) {
        return x;
    }
    if (fa * fb > 0.0) {
        throw std::runtime_error("newton_safe: root not bracketed");
    }
    for (int count = 0; count < max_iter; ++count) {
        fx = f(x);
        const double dfx = df(x);
        const bool leaves_bracket = ((x - b) * dfx - fx) * ((x - a) * dfx - fx) > 0.0;
        const bool too_long = std::fabs(2.0 * fx) > std::fabs((b - a) * dfx);
        if (std::fabs(dfx) < tol || leaves_bracket || too_long) {
            x = a + (b - a) * 0.5;
            if (x == a) {
                break;
            }
        } else {
            x = x - fx / dfx;
        }
        if (std::fabs(b - a) < tol) {
            break;
        }
        const double fnew = f(x);
        if ((fnew < 0.0 && fa < 0.0) || (fnew > 0.0 && fa > 0.0)) {
            a = x;
            fa = fnew;
        } else {
            b = x;
        }
    }
    return x;
}

std::vector<double> find_roots(ScalarFunction f, double a, double b, double dt, double tol) {
    std::vector<double> roots;
    if (!(b > a)) {
        f(a);
        return roots;
    }
    // No step advances from a start that is not finite; its first evaluation
    // may refuse it with a message of its own.
    if (!std::isfinite(a)) {
        f(a);
    }
    // The samples below b lie in [a, the double just below b].
    if (!step_advances(dt, a, std::nextafter(b, -INFINITY))) {
        fail_step("find_roots", dt);
    }
    double fa = f(a);
    while (b > a) {
        double x = a + dt;
        if (b < x) {
            x = b;
        }
        const double fx = f(x);
        if (fx * fa <= 0.0) {
            roots.push_back(brent_root(f, a, x, tol, kScanRefineMaxIter));
        }
        a = x;
        fa = fx;
    }
    return roots;
}

std::vector<double> find_extrema(ScalarFunction f, double a, double b, double dt, double tol) {
    std::vector<double> extrema;
    if (b < a + 2.0 * dt) {
        return extrema;
    }
    if (!std::isfinite(a)) {
        f(a);
    }
    // The sample that advances is at most b.
    if (!step_advances(dt, a, b)) {
        fail_step("find_extrema", dt);
    }
    double x0 = a;
    double f0 = f(a);
    double x1 = a + dt;
    double f1 = f(x1);
    double x2 = a + 2.0 * dt;
    while (b >= x2) {
        const double f2 = f(x2);
        if (f1 < f0 && f1 < f2) {
            extrema.push_back(brent_minimize(f, x0, x2, tol, kScanRefineMaxIter));
        }
        if (f1 > f0 && f1 > f2) {
            // A maximum of f is a minimum of -f over the same bracket.
            ScalarFunction negated = [g = f](double t) { return -g(t); };
            extrema.push_back(brent_minimize(std::move(negated), x0, x2, tol, kScanRefineMaxIter));
        }
        x0 = x1;
        f0 = f1;
        x1 = x2;
        f1 = f2;
        x2 = x2 + dt;
    }
    return extrema;
}

double solve_light_time(PositionFunction target_ephemeris, const Vec3& observer_pos, double t_obs,
                        double initial_tau, double tol, int max_iter) {
    double tau = initial_tau;
    for (int count = 0; count < max_iter;) {
        const double tau_new =
            (target_ephemeris(t_obs - tau) - observer_pos).norm() * kLightTimeDaysPerAu;
        ++count;
        if (std::fabs(tau_new - tau) < tol) {
            return tau_new;
        }
        tau = tau_new;
    }
    return tau;
}

}  // namespace tavri::native

/*
 * Computes the apparent angular radius of a sphere, and times first and last contact around a
 * moment of greatest disc overlap by bracketing the contact objective on each side of t_mid and
 * refining each sign change with brent_root.
 */
#include "events/disc_contacts.hpp"

#include <cmath>
#include <stdexcept>

#include "math/clamps.hpp"
#include "math/constants.hpp"

namespace tavri::native {

double apparent_radius_deg(double radius_km, double distance_km, double lowest_ratio) {
    // A NaN ratio (0 / 0) takes the upper limit.
    double q = clamp_unit_nan_to_one(radius_km / distance_km);
    // Applied after the clamp, so with lowest_ratio 0 a negative ratio becomes 0 degrees, while -1
    // changes nothing.
    if (q < lowest_ratio) q = lowest_ratio;
    return std::asin(q) * kRadToDeg;
}

ContactTimes refine_contacts(const ScalarFunction& contact, double t_mid, double window_days,
                             double tolerance_days, int max_iter) {
    const double h = window_days;
    ContactTimes out;
    try {
        const double g_before = contact(t_mid - h);
        const double g_mid = contact(t_mid);
        // For example, 0.3 before and -0.2 at t_mid give a product of -0.06, so a root lies in the
        // left window.
        out.t_start = g_before * g_mid < 0.0
                          ? brent_root(contact, t_mid - h, t_mid, tolerance_days, max_iter)
                          : t_mid;
        const double g_after = contact(t_mid + h);
        out.t_end = g_mid * g_after < 0.0
                        ? brent_root(contact, t_mid, t_mid + h, tolerance_days, max_iter)
                        : t_mid;
    } catch (const std::runtime_error&) {
        return ContactTimes{t_mid, t_mid};
    } catch (const std::logic_error&) {
        return ContactTimes{t_mid, t_mid};
    }
    return out;
}

}  // namespace tavri::native

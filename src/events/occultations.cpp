#include "events/occultations.hpp"

#include <cmath>

#include "events/disc_contacts.hpp"
#include "events/separations.hpp"
#include "math/coordinates.hpp"
#include "numerics/solvers.hpp"

namespace tavri::native {

namespace {

constexpr double kExtremumTolerance = 1e-12;
constexpr double kContactTolerance = 1e-12;
constexpr int kContactMaxIter = 100;
constexpr double kMaxContactWindowDays = 0.1;

}  // namespace

std::vector<OccultationEvent> find_occultations(IEvaluator& target1, double r1_km,
                                                IEvaluator& target2, double r2_km,
                                                IEvaluator& observer, double a, double b,
                                                double dt) {
    const ScalarFunction separation = [&target1, &target2, &observer](double t) {
        return angular_separation_from_observer(target1, target2, observer, t);
    };
    const std::vector<double> extrema = find_extrema(separation, a, b, dt, kExtremumTolerance);

    std::vector<OccultationEvent> events;
    for (const double e : extrema) {
        // The separation and both distances from one evaluation of each body,
        // in the order the separation evaluates them.
        const PositionsFromObserver p = positions_from_observer(target1, target2, observer, e);
        const Vec3& v1 = p.first;
        const Vec3& v2 = p.second;
        const double s = angular_separation(v1, v2);
        const double d1 = v1.norm();
        const double d2 = v2.norm();
        const double rho1 = apparent_radius_deg(r1_km, d1, 0.0);
        const double rho2 = apparent_radius_deg(r2_km, d2, 0.0);
        if (!(s < rho2 + rho1)) continue;

        OccultationEvent event;
        event.t_mid = e;
        event.separation_min = s;
        event.is_total = s < std::fabs(rho1 - rho2);
        const double h = dt < kMaxContactWindowDays ? dt : kMaxContactWindowDays;
        // The radii stay those of the extremum while the contacts are refined.
        const ScalarFunction contact = [&separation, &rho1, &rho2](double t) {
            return separation(t) - (rho2 + rho1);
        };
        // Contacts beyond the evaluators' coverage, or unbracketed: the event
        // stands with its contacts at the extremum.
        const ContactTimes contacts =
            refine_contacts(contact, e, h, kContactTolerance, kContactMaxIter);
        event.t_start = contacts.t_start;
        event.t_end = contacts.t_end;
        events.push_back(event);
    }
    return events;
}

}  // namespace tavri::native

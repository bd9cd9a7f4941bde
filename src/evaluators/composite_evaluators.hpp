// Evaluators without data of their own: combinations of other evaluators'
// states, a TT-to-TDB time adapter, a topocentric adapter on the WGS-84
// ellipsoid and a fixed star.
//
// Each holds its sources by shared pointers and reads them through
// IEvaluator::evaluate, so shared sources are computed once per epoch through
// their caches. States are six doubles: km, then km per day.
#pragma once

#include <memory>

#include "evaluators/evaluator.hpp"
#include "math/vec3_mat3.hpp"

namespace tavri::native {

// Evaluates a TDB evaluator at the TDB of a Julian date TT.
class TtToTdbEvaluator final : public IEvaluator {
public:
    // Throws std::invalid_argument "TtToTdbEvaluator requires a raw evaluator"
    // for a null evaluator.
    explicit TtToTdbEvaluator(std::shared_ptr<IEvaluator> raw_tdb_evaluator);

    // Julian date TDB of a Julian date TT: the fixed point of
    // TDB - TT = K sin(E), E = M + EB sin M, with the constants of the NAIF
    // leap-seconds kernel naif0012 (fixed here; loading a kernel does not
    // change them). Throws std::invalid_argument "TT evaluator epoch must be
    // finite" and std::runtime_error "NAIF LSK TT-to-TDB fixed-point iteration
    // did not converge".
    static double convert(double jd_tt);

    // The source's state at the TDB of jd_tt, velocity per day of TDB.
    void evaluate_state(double jd_tt, double* out) const override;

private:
    std::shared_ptr<IEvaluator> raw_tdb_evaluator_;
};

// target state - origin state.
class RelativeEvaluator final : public IEvaluator {
public:
    // Throws std::invalid_argument "RelativeEvaluator requires a target
    // evaluator" or "RelativeEvaluator requires an origin evaluator" for the
    // first null one.
    RelativeEvaluator(std::shared_ptr<IEvaluator> target, std::shared_ptr<IEvaluator> origin);
    void evaluate_state(double jd, double* out) const override;

private:
    std::shared_ptr<IEvaluator> target_;
    std::shared_ptr<IEvaluator> origin_;
};

// a state + b state: two segments chained end to start.
class SumEvaluator final : public IEvaluator {
public:
    // Throws std::invalid_argument "SumEvaluator requires a first evaluator"
    // or "SumEvaluator requires a second evaluator" for the first null one.
    SumEvaluator(std::shared_ptr<IEvaluator> a, std::shared_ptr<IEvaluator> b);
    void evaluate_state(double jd, double* out) const override;

private:
    std::shared_ptr<IEvaluator> a_;
    std::shared_ptr<IEvaluator> b_;
};

// -(source state).
class NegateEvaluator final : public IEvaluator {
public:
    // Throws std::invalid_argument "NegateEvaluator requires a source
    // evaluator" for a null evaluator.
    explicit NegateEvaluator(std::shared_ptr<IEvaluator> source);
    void evaluate_state(double jd, double* out) const override;

private:
    std::shared_ptr<IEvaluator> source_;
};

// A geocentric state seen from a site on the WGS-84 ellipsoid. The site is
// turned about the z axis by the Greenwich mean sidereal time of the state's
// own Julian date; no precession, nutation or polar motion is applied.
class TopocentricEvaluator final : public IEvaluator {
public:
    // latitude_deg, longitude_deg geodetic (longitude east-positive);
    // elevation_m above the ellipsoid. Throws std::invalid_argument
    // "TopocentricEvaluator requires a geocentric evaluator" for a null
    // evaluator; the site values are not checked.
    TopocentricEvaluator(std::shared_ptr<IEvaluator> geocentric, double latitude_deg,
                         double longitude_deg, double elevation_m);
    void evaluate_state(double jd, double* out) const override;

private:
    std::shared_ptr<IEvaluator> geocentric_;
    double latitude_deg_;
    double longitude_deg_;
    double elevation_m_;
};

// A star at J2000 catalogue place with proper motion, parallax and radial
// velocity, moving linearly in time; its velocity is always zero.
//
// Model: rectilinear space motion from the catalogue epoch J2000, the
// first-order part of ERFA's eraStarpv/eraPmsafe (no light-time or
// foreshortening terms): with D = 1 / parallax (1 AU / 1 arcsecond), the
// position after t Julian years is D u + t (rv u + D (pmra e + pmdec n)), u, e
// and n the unit vectors towards the star, east and north at J2000. The epoch
// is the state's Julian date, counted in Julian years of 365.25 days.
class FixedStarEvaluator final : public IEvaluator {
public:
    // ra_deg, dec_deg: degrees; pmra_mas, pmdec_mas: milliarcseconds per
    // Julian year (pmra along the east direction); parallax: milliarcseconds
    // (at most 1e-9 places the star at 9.4607e18 km and ignores rv); rv: km
    // per second. Nothing is checked.
    FixedStarEvaluator(double ra_deg, double dec_deg, double pmra_mas, double pmdec_mas,
                       double parallax, double rv);
    void evaluate_state(double jd, double* out) const override;

private:
    double ra_rad_;
    double dec_rad_;
    double pmra_rad_per_year_;
    double pmdec_rad_per_year_;
    double parallax_mas_;
    double radial_velocity_km_s_;
    Vec3 direction_;
    Vec3 east_;
    Vec3 north_;
};

}  // namespace tavri::native

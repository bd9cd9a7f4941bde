/*
 * Builds evaluators that hold no ephemeris data of their own. Some combine the states of other
 * evaluators: a difference, a sum or a negation. One shifts the epoch from TT to TDB before asking
 * its source. One moves a geocentric state to a rotating Earth site. One places a star by linear
 * space motion. Every source is read through the cached IEvaluator::evaluate, so a source shared
 * by several composites is computed once per epoch.
 */
#include "evaluators/composite_evaluators.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>

#include "math/constants.hpp"
#include "math/coordinates.hpp"
#include "time/leap_seconds.hpp"
#include "time/sidereal_time.hpp"

namespace tavri::native {

namespace {

// The fixed point TDB - TT = K sin(E) is iterated with naif0012's constants.
constexpr int kTdbMaxPasses = 8;
// The test compares the dt of two successive passes, in seconds, not the date itself.
constexpr double kTdbTolerance = 1e-15;       // seconds, between successive passes

// Earth's rotation rate, radians per day of the state's time scale.
constexpr double kEarthRotationRadPerDay = 6.30038736;

// Fixed-star distances and rates.
constexpr double kMasToRad = kArcsecondsToRadians / 1000.0;
constexpr double kAuPerParsec = 648000.0 / kPi;
constexpr double kSecondsPerJulianYear = 3.15576e7;
constexpr double kDaysPerJulianYear = 365.25;
constexpr double kFarStarDistanceKm = 9.4607e18;  // about a million light years
constexpr double kSmallestParallaxMas = 1e-9;

// Goes through the source's cached evaluate(), not its evaluate_state(), so a non-finite epoch is
// refused and a repeated epoch is served from the source's cache.
void evaluate_source(const IEvaluator& source, double jd, double* out) {
    source.evaluate(jd, out);
}

}  // namespace

TtToTdbEvaluator::TtToTdbEvaluator(std::shared_ptr<IEvaluator> raw_tdb_evaluator)
    : raw_tdb_evaluator_(std::move(raw_tdb_evaluator)) {
    if (!raw_tdb_evaluator_) {
        throw std::invalid_argument("TtToTdbEvaluator requires a raw evaluator");
    }
}

// Starts from TDB = TT and recomputes dt at each new TDB estimate. The first pass cannot return,
// because previous starts as NaN, so at least two passes run and at most eight. For example, pass
// 1 gives dt1 at TT and pass 2 gives dt2 at TT + dt1/86400. It returns when |dt2 - dt1| <= 1e-15
// s.
double TtToTdbEvaluator::convert(double jd_tt) {
    if (!std::isfinite(jd_tt)) {
        throw std::invalid_argument("TT evaluator epoch must be finite");
    }
    double tdb = jd_tt;
    double previous = std::numeric_limits<double>::quiet_NaN();
    for (int pass = 0; pass < kTdbMaxPasses; ++pass) {
        const double seconds = (tdb - kJ2000Jd) * kSecondsPerDay;
        // std::remainder reduces the mean anomaly to [-pi, pi], so sin() gets a small argument
        // even for epochs many years from J2000.
        const double m = std::remainder(seconds * kNaif0012M1 + kNaif0012M0, kTwoPi);
        const double e = m + kNaif0012Eb * std::sin(m);
        const double dt = kNaif0012K * std::sin(e);
        tdb = jd_tt + dt / kSecondsPerDay;
        if (std::isfinite(previous) && std::fabs(dt - previous) <= kTdbTolerance) {
            return tdb;
        }
        previous = dt;
    }
    throw std::runtime_error("NAIF LSK TT-to-TDB fixed-point iteration did not converge");
}

// The source's cache is keyed by the converted TDB, while this evaluator's own cache is keyed by
// the TT it was given.
void TtToTdbEvaluator::evaluate_state(double jd_tt, double* out) const {
    evaluate_source(*raw_tdb_evaluator_, convert(jd_tt), out);
}

RelativeEvaluator::RelativeEvaluator(std::shared_ptr<IEvaluator> target,
                                     std::shared_ptr<IEvaluator> origin)
    : target_(std::move(target)), origin_(std::move(origin)) {
    if (!target_) {
        throw std::invalid_argument("RelativeEvaluator requires a target evaluator");
    }
    if (!origin_) {
        throw std::invalid_argument("RelativeEvaluator requires an origin evaluator");
    }
}

// The origin goes into a local buffer so that it does not overwrite the target's state already in
// out. If the target throws, the origin is never evaluated.
void RelativeEvaluator::evaluate_state(double jd, double* out) const {
    double origin[6];
    evaluate_source(*target_, jd, out);
    evaluate_source(*origin_, jd, origin);
    for (int i = 0; i < 6; ++i) {
        out[i] -= origin[i];
    }
}

SumEvaluator::SumEvaluator(std::shared_ptr<IEvaluator> a, std::shared_ptr<IEvaluator> b)
    : a_(std::move(a)), b_(std::move(b)) {
    if (!a_) {
        throw std::invalid_argument("SumEvaluator requires a first evaluator");
    }
    if (!b_) {
        throw std::invalid_argument("SumEvaluator requires a second evaluator");
    }
}

// b is read into a local array and added element by element, velocities included.
void SumEvaluator::evaluate_state(double jd, double* out) const {
    double b[6];
    evaluate_source(*a_, jd, out);
    evaluate_source(*b_, jd, b);
    for (int i = 0; i < 6; ++i) {
        out[i] += b[i];
    }
}

NegateEvaluator::NegateEvaluator(std::shared_ptr<IEvaluator> source)
    : source_(std::move(source)) {
    if (!source_) {
        throw std::invalid_argument("NegateEvaluator requires a source evaluator");
    }
}

// Negates all six values, so the velocity is reversed along with the position.
void NegateEvaluator::evaluate_state(double jd, double* out) const {
    evaluate_source(*source_, jd, out);
    for (int i = 0; i < 6; ++i) {
        out[i] = -out[i];
    }
}

TopocentricEvaluator::TopocentricEvaluator(std::shared_ptr<IEvaluator> geocentric,
                                           double latitude_deg, double longitude_deg,
                                           double elevation_m)
    : geocentric_(std::move(geocentric)),
      latitude_deg_(latitude_deg),
      longitude_deg_(longitude_deg),
      elevation_m_(elevation_m) {
    if (!geocentric_) {
        throw std::invalid_argument("TopocentricEvaluator requires a geocentric evaluator");
    }
}

// The site is recomputed from its stored geodetic values on each call and rotated by GMST about z.
// For w along z, w x r = (-w y, w x, 0), and subtracting that site velocity gives the signs below.
// out[5] is left unchanged because the z component of that velocity is zero.
void TopocentricEvaluator::evaluate_state(double jd, double* out) const {
    evaluate_source(*geocentric_, jd, out);
    const Vec3 site = geodetic_to_cartesian_wgs84(longitude_deg_, latitude_deg_, elevation_m_);
    const double x_fixed = site.x;
    const double y_fixed = site.y;
    const double z_fixed = site.z;
    // GMST comes in degrees and is converted to radians for cos and sin.
    const double theta = greenwich_mean_sidereal_time(jd) * kDegToRad;
    const double cos_theta = std::cos(theta);
    const double sin_theta = std::sin(theta);
    const double x = x_fixed * cos_theta - y_fixed * sin_theta;
    const double y = x_fixed * sin_theta + y_fixed * cos_theta;
    const double z = z_fixed;
    // The site moves with w x r about the z axis.
    const double w = kEarthRotationRadPerDay;
    out[0] -= x;
    out[1] -= y;
    out[2] -= z;
    out[3] += w * y;
    out[4] -= w * x;
}

// Precomputes three orthogonal unit vectors at the catalogue place. For ra = 0 and dec = 0,
// direction is (1,0,0), east is (0,1,0) and north is (0,0,1).
FixedStarEvaluator::FixedStarEvaluator(double ra_deg, double dec_deg, double pmra_mas,
                                       double pmdec_mas, double parallax, double rv)
    : ra_rad_(ra_deg * kDegToRad),
      dec_rad_(dec_deg * kDegToRad),
      pmra_rad_per_year_(pmra_mas * kMasToRad),
      pmdec_rad_per_year_(pmdec_mas * kMasToRad),
      parallax_mas_(parallax),
      radial_velocity_km_s_(rv) {
    const double sa = std::sin(ra_rad_);
    const double ca = std::cos(ra_rad_);
    const double sd = std::sin(dec_rad_);
    const double cd = std::cos(dec_rad_);
    direction_ = Vec3{ca * cd, sa * cd, sd};
    east_ = Vec3{-sa, ca, 0.0};
    north_ = Vec3{-sd * ca, -sd * sa, cd};
}

void FixedStarEvaluator::evaluate_state(double jd, double* out) const {
    // Julian years from J2000, negative before it.
    const double t = (jd - kJ2000Jd) / kDaysPerJulianYear;
    // Proper motion as a vector, radians per Julian year.
    const Vec3 pm = pmra_rad_per_year_ * east_ + pmdec_rad_per_year_ * north_;
    Vec3 position;
    // Zero, negative or NaN parallax fails this test and takes the far-star branch.
    if (parallax_mas_ > kSmallestParallaxMas) {
        // 1000 / parallax_mas gives parsecs, which are then converted through AU to km. For
        // example, 1000 mas gives 1 pc, about 206264.8 AU.
        const double distance_km = ((1000.0 / parallax_mas_) * kAuPerParsec) * kAstronomicalUnitKm;
        // km/s times seconds per Julian year gives km per Julian year, matching t.
        const double radial_km_per_year = radial_velocity_km_s_ * kSecondsPerJulianYear;
        position = (direction_ * radial_km_per_year + pm * distance_km) * t +
                   direction_ * distance_km;
    } else {
        // Only the direction and its proper-motion drift are scaled by the fixed distance; the
        // radial velocity plays no part.
        position = (pm * t + direction_) * kFarStarDistanceKm;
    }
    out[0] = position.x;
    out[1] = position.y;
    out[2] = position.z;
    // The velocity is always zero, even though the position changes with jd.
    out[3] = 0.0;
    out[4] = 0.0;
    out[5] = 0.0;
}

}  // namespace tavri::native

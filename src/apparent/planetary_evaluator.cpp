/*
 * Computes apparent geocentric ecliptic places of the Sun, Moon and planets from SPK segments,
 * with a daily longitude speed for each. Each public call first admits every named segment,
 * loading and caching it by spec. It then resolves the segments under mutex_ into shared evaluator
 * pointers and evaluates with the lock no longer held. At each epoch, fourteen public segments
 * give the Earth's and every body's geometric state. Each requested body is then retarded for
 * light time along its own route, deflected by the Sun, Jupiter and Saturn, aberrated by the
 * Earth's velocity, rotated by the caller's matrix and turned onto the ecliptic. The admitted_ map
 * persists across calls and threads, guarded by mutex_.
 */
#include "apparent/planetary_evaluator.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "math/angles.hpp"
#include "math/clamps.hpp"
#include "math/constants.hpp"
#include "math/quoted_text.hpp"
#include "time/aberration.hpp"

namespace tavri::native {

namespace {

// The public route must hold exactly this many specs, in the layout geometric_states reads: entry
// 0 for the Sun, 1 plus 2 for the Earth, 1 plus 3 for the Moon, 4 plus 5 for Mercury, 6 plus 7 for
// Venus and 8 to 13 for Mars through Pluto.
constexpr std::size_t kPublicSpecCount = 14;
constexpr std::size_t kBodyCount = 10;

// Schwarzschild radii 2GM/c^2 of the deflecting bodies, km.
constexpr double kSunSchwarzschildKm = 2.95325008;
constexpr double kJupiterSchwarzschildKm = 0.00282;
constexpr double kSaturnSchwarzschildKm = 0.000838;

// The enumerators index kBodyNames and every per-body array, so their order must match kBodyNames
// entry for entry.
enum Body : std::size_t {
    kSun = 0,
    kMoon,
    kMercury,
    kVenus,
    kMars,
    kJupiter,
    kSaturn,
    kUranus,
    kNeptune,
    kPluto,
};

constexpr std::array<const char*, kBodyCount> kBodyNames = {
    "Sun", "Moon", "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune", "Pluto",
};

// Linear search with an exact, case-sensitive match; a name outside kBodyNames throws with the
// name quoted.
std::size_t body_index(const std::string& name) {
    for (std::size_t i = 0; i < kBodyCount; ++i) {
        if (name == kBodyNames[i]) return i;
    }
    throw std::runtime_error("admitted evaluator received unsupported body: " + quoted_text(name));
}

using State = std::array<double, 6>;

// Adds position and velocity together, component by component, so chained segment states sum in
// one step.
State add(const State& a, const State& b) {
    State out{};
    for (std::size_t i = 0; i < 6; ++i) out[i] = a[i] + b[i];
    return out;
}

State subtract(const State& a, const State& b) {
    State out{};
    for (std::size_t i = 0; i < 6; ++i) out[i] = a[i] - b[i];
    return out;
}

Vec3 position_of(const State& s) { return Vec3{s[0], s[1], s[2]}; }
Vec3 velocity_of(const State& s) { return Vec3{s[3], s[4], s[5]}; }

// Gravitational deflection of the direction u (observer to body, body at
// distance L) by one deflector at geocentric position d with Schwarzschild
// radius R: u + k u x (e x q), renormalised.
Vec3 deflect(const Vec3& u, double L, const Vec3& d, double R) {
    // N is the deflector's distance from the observer; a deflector essentially at the observer
    // bends nothing.
    const double N = d.norm();
    if (N < 1e-10) return u;
    // w runs from the deflector to the body; a body sitting on the deflector is left undeflected.
    const Vec3 w = u * L - d;
    const double W = w.norm();
    if (W < 1e-10) return u;
    const Vec3 e = -d / N;
    const Vec3 q = w / W;
    // The max bounds the denominator when the body lies almost straight behind the deflector,
    // where q·e nears -1. Example: R = 2.95 km, N = 1.496e8 km and q·e = 0 give k ≈ 1.97e-8.
    const double k = R / (N * std::max(1e-8, 1.0 + dot(q, e)));
    return (u + k * cross(u, cross(e, q))).unit();
}

}  // namespace

// An empty handle is rejected here, so every later load_segment_evaluator call has a kernel.
NativePlanetaryEvaluator::NativePlanetaryEvaluator(std::shared_ptr<NativeSpkKernelHandle> kernel)
    : kernel_(std::move(kernel)) {
    if (!kernel_) {
        throw std::runtime_error("NativePlanetaryEvaluator requires a live NativeSpkKernelHandle");
    }
}

// Loading happens between the two locked sections, so two threads can both load one spec; emplace
// leaves the first entry in place and the second evaluator is discarded.
void NativePlanetaryEvaluator::admit_segment(const SegmentSpec& segment) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (admitted_.count(segment) != 0) return;
    }
    // The handle takes its own mutex; ours is not held meanwhile.
    auto evaluator = kernel_->load_segment_evaluator(segment.start_i, segment.end_i, segment.data_type);
    std::lock_guard<std::mutex> lock(mutex_);
    // Another thread may have admitted the segment meanwhile: its entry stays.
    admitted_.emplace(segment, std::move(evaluator));
}

// The count is checked before anything is loaded. Every route in body_specs is admitted, including
// those of bodies the call does not ask for.
void NativePlanetaryEvaluator::admit_call_specs(const std::vector<SegmentSpec>& public_specs,
                                                const PlanetaryBodySpecs& body_specs) {
    if (public_specs.size() != kPublicSpecCount) {
        throw std::runtime_error("admitted planetary evaluator requires 14 public route specs");
    }
    for (const SegmentSpec& segment : public_specs) admit_segment(segment);
    for (const auto& route : body_specs) {
        for (const SegmentSpec& segment : route.second) admit_segment(segment);
    }
}

// The specs were admitted just before by both public methods, so at() finds each of them. The
// copied pointers let evaluation run after the lock is released. Routes are indexed by position in
// bodies; a body absent from body_specs keeps found false and fails only in light_time_positions.
NativePlanetaryEvaluator::ResolvedSegments NativePlanetaryEvaluator::resolve(
    const std::vector<std::string>& bodies, const std::vector<SegmentSpec>& public_specs,
    const PlanetaryBodySpecs& body_specs) const {
    ResolvedSegments out;
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t k = 0; k < kPublicSpecCount; ++k) out.publics[k] = admitted_.at(public_specs[k]);
    out.routes.resize(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const auto found = body_specs.find(bodies[i]);
        if (found == body_specs.end()) continue;
        ResolvedRoute& route = out.routes[i];
        route.found = true;
        route.segments.reserve(found->second.size());
        for (const SegmentSpec& segment : found->second) {
            route.segments.push_back(admitted_.at(segment));
        }
    }
    return out;
}

// Every public segment is evaluated at jd with a zero second part. Chained entries are summed into
// barycentric states, and the Earth's state is subtracted to give each body's geocentric state.
NativePlanetaryEvaluator::GeometricStates NativePlanetaryEvaluator::geometric_states(
    const ResolvedSegments& segments, double jd) {
    std::array<State, kPublicSpecCount> s{};
    for (std::size_t k = 0; k < kPublicSpecCount; ++k) {
        double p[3];
        double v[3];
        segments.publics[k]->position_and_velocity(jd, 0.0, p, v);
        s[k] = State{p[0], p[1], p[2], v[0], v[1], v[2]};
    }
    GeometricStates out;
    out.earth = add(s[1], s[2]);
    std::array<State, kBodyCount> barycentric{};
    barycentric[kSun] = s[0];
    barycentric[kMoon] = add(s[1], s[3]);
    barycentric[kMercury] = add(s[4], s[5]);
    barycentric[kVenus] = add(s[6], s[7]);
    for (std::size_t b = kMars; b <= kPluto; ++b) barycentric[b] = s[8 + (b - kMars)];
    for (std::size_t b = 0; b < kBodyCount; ++b) {
        out.geocentric[b] = subtract(barycentric[b], out.earth);
    }
    return out;
}

// Starts each body's delay tau from its geometric distance. On each pass it re-evaluates the
// body's route at jd - tau, summing all its segments, and measures from the fixed Earth position.
// Passes stop once every tau moves less than 1e-14, or after three passes with no error. Only
// bodies named in index get positions; the others stay zero. A repeated name shares one tau and is
// simply recomputed twice.
NativePlanetaryEvaluator::BodyPositions NativePlanetaryEvaluator::light_time_positions(
    const std::vector<std::string>& bodies, const std::vector<std::size_t>& index,
    const ResolvedSegments& segments, const GeometricStates& states, double jd) {
    const Vec3 earth_position = position_of(states.earth);
    BodyPositions p{};
    std::array<double, kBodyCount> tau{};
    for (std::size_t b : index) {
        p[b] = position_of(states.geocentric[b]);
        tau[b] = p[b].norm() / kLightSpeedKmPerDay;
    }
    // The body is retarded, the Earth stays at jd.
    for (int iteration = 0; iteration < 3; ++iteration) {
        bool converged = true;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            const std::size_t b = index[i];
            const ResolvedRoute& route = segments.routes[i];
            if (!route.found) {
                throw std::runtime_error("missing admitted route specs for body: " + bodies[i]);
            }
            Vec3 q{};
            for (const auto& segment : route.segments) {
                double position[3];
                segment->position(jd - tau[b], 0.0, position);
                q = q + Vec3{position[0], position[1], position[2]};
            }
            p[b] = q - earth_position;
            const double tau_new = p[b].norm() / kLightSpeedKmPerDay;
            if (std::fabs(tau_new - tau[b]) >= 1e-14) converged = false;
            tau[b] = tau_new;
        }
        if (converged) break;
    }
    return p;
}

// Sun and Moon are not deflected. No planet is deflected by itself. Deflectors are taken at their
// geometric positions at jd, not retarded. The deflected unit vector is scaled back to L, so
// deflection changes only the direction and never the distance.
PlanetaryApparentTriple NativePlanetaryEvaluator::apparent_place(std::size_t body,
                                                                 const Vec3& position,
                                                                 const GeometricStates& states,
                                                                 const Mat3& rotation,
                                                                 const Mat3& to_ecliptic,
                                                                 bool longitude_only) {
    const GeocentricStates& geocentric = states.geocentric;
    Vec3 v = position;
    const double L = v.norm();
    if (body != kSun && body != kMoon && !(L < 1e-10)) {
        Vec3 u = v / L;
        u = deflect(u, L, position_of(geocentric[kSun]), kSunSchwarzschildKm);
        if (body != kJupiter) {
            u = deflect(u, L, position_of(geocentric[kJupiter]), kJupiterSchwarzschildKm);
        }
        if (body != kSaturn) {
            u = deflect(u, L, position_of(geocentric[kSaturn]), kSaturnSchwarzschildKm);
        }
        v = u * L;
    }
    v = apply_aberration_velocity(v, velocity_of(states.earth));
    // Applies the caller's rotation first, then the turn about x by the obliquity. Longitude comes
    // from atan2 and is normalised in degrees.
    const Vec3 ecliptic = Mat3::rotate_x(to_ecliptic, Mat3::mul_vec(rotation, v));
    PlanetaryApparentTriple out;
    out.lon = normalize_degrees(std::atan2(ecliptic.y, ecliptic.x) * kRadToDeg);
    // For rate epochs only lon is filled; lat and dist keep their defaults.
    if (longitude_only) return out;
    out.dist = ecliptic.norm();
    if (out.dist == 0.0) {
        throw std::runtime_error(
            "native planetary evaluator received a zero-magnitude equatorial vector");
    }
    // The ratio is clamped to the unit range so rounding just past ±1 cannot push asin outside its
    // domain.
    out.lat = std::asin(clamp_unit_keep_nan(ecliptic.z / out.dist)) * kRadToDeg;
    return out;
}

// When geometric is given it receives the geocentric states at this epoch for the caller's speed.
// The output keeps the order of bodies.
std::vector<PlanetaryApparentTriple> NativePlanetaryEvaluator::apparent_at_epoch(
    const std::vector<std::string>& bodies, const ResolvedSegments& segments, double epoch_tdb,
    double obliquity_deg, const Mat3& rotation, bool longitude_only,
    GeocentricStates* geometric) const {
    const double jd = epoch_tdb;
    const GeometricStates states = geometric_states(segments, jd);
    if (geometric != nullptr) *geometric = states.geocentric;

    // Every name is checked before any route is read.
    std::vector<std::size_t> index(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) index[i] = body_index(bodies[i]);

    const BodyPositions p = light_time_positions(bodies, index, segments, states, jd);
    // The turn about x onto the ecliptic, its sine and cosine taken once for
    // every body.
    const Mat3 to_ecliptic = Mat3::rot_x(obliquity_deg * kDegToRad);
    std::vector<PlanetaryApparentTriple> out(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        out[i] =
            apparent_place(index[i], p[index[i]], states, rotation, to_ecliptic, longitude_only);
    }
    return out;
}

// Both public methods admit, then resolve, then evaluate, in that order; resolve relies on the
// admission having succeeded.
std::vector<PlanetaryApparentRow>
NativePlanetaryEvaluator::evaluate_all_planets_apparent_geocentric_ecliptic(
    const std::vector<std::string>& bodies, const std::vector<SegmentSpec>& public_specs,
    const PlanetaryBodySpecs& body_specs, double epoch_tdb, double obliquity_deg,
    const Mat3& rotation) {
    admit_call_specs(public_specs, body_specs);
    const ResolvedSegments segments = resolve(bodies, public_specs, body_specs);
    GeocentricStates geocentric{};
    const auto main = apparent_at_epoch(bodies, segments, epoch_tdb, obliquity_deg, rotation, false,
                                        &geocentric);
    // The speed is the geometric rate of the ecliptic longitude (frame x axis
    // as equinox): no light time, deflection, aberration or rotation matrix.
    const Mat3 to_ecliptic = Mat3::rot_x(obliquity_deg * kDegToRad);
    std::vector<PlanetaryApparentRow> rows(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const State& g = geocentric[body_index(bodies[i])];
        const Vec3 position = Mat3::rotate_x(to_ecliptic, position_of(g));
        const Vec3 velocity = Mat3::rotate_x(to_ecliptic, velocity_of(g));
        const double x = position.x;
        const double y = position.y;
        const double vx = velocity.x;
        const double vy = velocity.y;
        const double D = x * x + y * y;
        // The rate of atan2(y, x) is (x·vy − y·vx)/(x² + y²), in radians per time unit, turned
        // into degrees. Example: x = 1, y = 0, vx = 0, vy = 0.01 gives 0.01 rad, about 0.573°. A
        // body almost on the ecliptic pole axis gets speed 0.
        const double speed = D <= 1e-18 ? 0.0 : (x * vy - y * vx) / D * kRadToDeg;
        rows[i] = PlanetaryApparentRow{bodies[i], main[i].lon, main[i].lat, main[i].dist, speed,
                                       speed < 0.0};
    }
    return rows;
}

// The rate epochs and their step come from the caller and are not checked against each other;
// speed is a central difference between them.
std::vector<PlanetaryApparentRow> NativePlanetaryEvaluator::evaluate_all_planets_apparent_with_speed(
    const std::vector<std::string>& bodies, const std::vector<SegmentSpec>& public_specs,
    const PlanetaryBodySpecs& body_specs, double epoch_tdb, double obliquity_deg,
    const Mat3& rotation, double rate_step_days, double rate_minus_epoch_tdb,
    double rate_minus_obliquity_deg, const Mat3& rate_minus_rotation, double rate_plus_epoch_tdb,
    double rate_plus_obliquity_deg, const Mat3& rate_plus_rotation) {
    admit_call_specs(public_specs, body_specs);
    const ResolvedSegments segments = resolve(bodies, public_specs, body_specs);
    const auto main = apparent_at_epoch(bodies, segments, epoch_tdb, obliquity_deg, rotation, false,
                                        nullptr);
    const auto minus = apparent_at_epoch(bodies, segments, rate_minus_epoch_tdb,
                                         rate_minus_obliquity_deg, rate_minus_rotation, true,
                                         nullptr);
    const auto plus = apparent_at_epoch(bodies, segments, rate_plus_epoch_tdb,
                                        rate_plus_obliquity_deg, rate_plus_rotation, true, nullptr);
    std::vector<PlanetaryApparentRow> rows(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // The difference taken the short way round, so that a longitude
        // crossing 0 between the rate epochs gives a small speed.
        const double speed =
            wrap_degrees_short_way(plus[i].lon - minus[i].lon) / (2.0 * rate_step_days);
        // Longitude, latitude and distance come from the main epoch only; the row is retrograde
        // when the speed is below zero.
        rows[i] = PlanetaryApparentRow{bodies[i], main[i].lon, main[i].lat, main[i].dist, speed,
                                       speed < 0.0};
    }
    return rows;
}

}  // namespace tavri::native

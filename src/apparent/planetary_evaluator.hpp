// NativePlanetaryEvaluator: apparent geocentric ecliptic positions (and
// longitude speeds) of the Sun, the Moon and the planets from the segments of
// one open SPK kernel, in one call.
//
// Epochs are Julian dates TDB; positions km, velocities km per day; light time
// in days with c = 25902068371.199997 km per day. The rotation to the equator
// of date and the obliquity of the ecliptic are the caller's: this class only
// applies them.
//
// Model, body by body (the chain of the Explanatory Supplement to the
// Astronomical Almanac, 3rd ed. 2013, ch. 7):
// - Light time: the body's route is read at jd - tau while the Earth stays at
//   jd; tau = |p| / c, iterated at most three times from the geometric
//   distance and stopped once no body's tau moves by 1e-14 day (the
//   converged Newtonian light time of CSPICE's "CN" correction).
// - Light deflection to first order in 2GM/c^2, in the form of ERFA's eraLd
//   (Klioner 2003, AJ 125, 1580), by the Sun, then Jupiter, then Saturn at
//   their geometric geocentric positions at jd; none for the Sun and the Moon,
//   and no planet deflects its own light. Schwarzschild radii: the Sun's
//   2.95325008 km is 2GM/c^2 of DE421's heliocentric GM (Folkner et al. 2008,
//   IPN PR 42-178); Jupiter's 0.00282 km and Saturn's 0.000838 km are rounded
//   values (DE421's system GMs give 2.82 m and 0.844 m).
// - Annual aberration: the relativistic formula of time/aberration.hpp with
//   the Earth's barycentric velocity at jd.
// - The caller's rotation to the true equator and equinox of date, then the
//   rotation about x by the obliquity onto the ecliptic.
//
// Any number of threads may call the methods of one evaluator at once: a
// mutex guards the admitted segments, which are looked up under it and
// evaluated after it is released; it is never held together with the kernel
// handle's mutex.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "ephemeris/spk_kernel_handle.hpp"
#include "evaluators/segment_evaluators.hpp"
#include "math/vec3_mat3.hpp"

namespace tavri::native {

// One result row; Python receives it as (name, lon, lat, dist, speed, retrograde).
struct PlanetaryApparentRow {
    std::string name;
    double lon = 0.0;    // degrees in [0, 360)
    double lat = 0.0;    // degrees in [-90, 90]
    double dist = 0.0;   // km
    double speed = 0.0;  // degrees per day
    bool retrograde = false;
};

// Longitude, latitude (degrees) and distance (km) of one body at one epoch.
struct PlanetaryApparentTriple {
    double lon = 0.0;
    double lat = 0.0;
    double dist = 0.0;
};

// Body name -> the route of segments whose positions are summed for the body.
using PlanetaryBodySpecs = std::unordered_map<std::string, std::vector<SegmentSpec>>;

class NativePlanetaryEvaluator {
public:
    // Throws std::runtime_error "NativePlanetaryEvaluator requires a live
    // NativeSpkKernelHandle" for a null kernel handle.
    explicit NativePlanetaryEvaluator(std::shared_ptr<NativeSpkKernelHandle> kernel);

    // Loads `spec` once through the kernel handle and keeps it.
    void admit_segment(const SegmentSpec& spec);

    // The public specs are the 14 route segments: Sun, Earth-Moon barycentre,
    // Earth and Moon relative to it, Mercury's and Venus's barycentres and
    // centres, and the barycentres of Mars to Pluto. Throws
    // std::runtime_error "admitted planetary evaluator requires 14 public route
    // specs"; what load_segment_evaluator throws for a spec it cannot load;
    // what the segment evaluators throw (std::invalid_argument "SPK evaluator
    // epoch is outside descriptor coverage"); std::runtime_error "admitted
    // evaluator received unsupported body: " followed by the name;
    // std::runtime_error "missing admitted route specs for body: " followed by
    // the name; std::runtime_error "native planetary evaluator received a
    // zero-magnitude equatorial vector".
    std::vector<PlanetaryApparentRow> evaluate_all_planets_apparent_geocentric_ecliptic(
        const std::vector<std::string>& bodies, const std::vector<SegmentSpec>& public_specs,
        const PlanetaryBodySpecs& body_specs, double epoch_tdb, double obliquity_deg,
        const Mat3& rotation);

    // Main pipeline at the epoch; the speed from the longitudes at the two rate
    // epochs over 2 * rate_step_days, the difference taken the short way
    // round. Throws as the method above, the main epoch evaluated first, then
    // the minus and the plus epoch.
    std::vector<PlanetaryApparentRow> evaluate_all_planets_apparent_with_speed(
        const std::vector<std::string>& bodies, const std::vector<SegmentSpec>& public_specs,
        const PlanetaryBodySpecs& body_specs, double epoch_tdb, double obliquity_deg,
        const Mat3& rotation, double rate_step_days, double rate_minus_epoch_tdb,
        double rate_minus_obliquity_deg, const Mat3& rate_minus_rotation,
        double rate_plus_epoch_tdb, double rate_plus_obliquity_deg,
        const Mat3& rate_plus_rotation);

private:
    using GeocentricStates = std::array<std::array<double, 6>, 10>;
    // By body number: Sun, Moon, Mercury .. Pluto.
    using BodyPositions = std::array<Vec3, 10>;

    // The admitted evaluators one call needs, taken under the mutex once: the
    // 14 public ones, and for each requested body (in the order of `bodies`)
    // its route, when the body has one in the dict.
    struct ResolvedRoute {
        bool found = false;
        std::vector<std::shared_ptr<SpkSegmentEvaluator>> segments;
    };
    struct ResolvedSegments {
        std::array<std::shared_ptr<SpkSegmentEvaluator>, 14> publics;
        std::vector<ResolvedRoute> routes;
    };
    ResolvedSegments resolve(const std::vector<std::string>& bodies,
                             const std::vector<SegmentSpec>& public_specs,
                             const PlanetaryBodySpecs& body_specs) const;

    // The one-epoch pipeline, evaluated without any lock, in three steps: the
    // geometric states, then (every name checked) the light-time positions,
    // then each body's apparent place. `geometric`, when not null, receives
    // the geometric geocentric states of the ten bodies.
    std::vector<PlanetaryApparentTriple> apparent_at_epoch(
        const std::vector<std::string>& bodies, const ResolvedSegments& segments,
        double epoch_tdb, double obliquity_deg, const Mat3& rotation, bool longitude_only,
        GeocentricStates* geometric) const;

    // Step 1: the Earth's barycentric state and the geocentric states of the
    // ten bodies at jd, from the 14 public segments.
    struct GeometricStates {
        std::array<double, 6> earth{};
        GeocentricStates geocentric{};
    };
    static GeometricStates geometric_states(const ResolvedSegments& segments, double jd);

    // Step 2: the geocentric positions of the requested bodies (index holds
    // their body numbers, in the order of bodies) retarded by the light time;
    // the entries of bodies not requested stay zero.
    static BodyPositions light_time_positions(const std::vector<std::string>& bodies,
                                              const std::vector<std::size_t>& index,
                                              const ResolvedSegments& segments,
                                              const GeometricStates& states, double jd);

    // Step 3: one body's light-time position deflected, aberrated, turned by
    // the caller's rotation and onto the ecliptic by to_ecliptic, the rot_x of
    // the obliquity.
    static PlanetaryApparentTriple apparent_place(std::size_t body, const Vec3& position,
                                                  const GeometricStates& states,
                                                  const Mat3& rotation, const Mat3& to_ecliptic,
                                                  bool longitude_only);

    // Checks the count of public specs and admits every public and route spec.
    void admit_call_specs(const std::vector<SegmentSpec>& public_specs,
                          const PlanetaryBodySpecs& body_specs);

    std::shared_ptr<NativeSpkKernelHandle> kernel_;
    mutable std::mutex mutex_;
    // Keyed and hashed like the kernel handle's segment cache; never shrinks.
    std::unordered_map<SegmentSpec, std::shared_ptr<SpkSegmentEvaluator>, SegmentSpecHash>
        admitted_;
};

}  // namespace tavri::native

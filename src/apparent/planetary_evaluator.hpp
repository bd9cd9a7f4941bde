// NativePlanetaryEvaluator: apparent geocentric ecliptic positions (and
// longitude speeds) of the Sun, the Moon and the planets from the segments of
// one open SPK kernel, in one call.
//
// Epochs are Julian dates TDB; positions km, velocities km per day; light time
// in days with c = 25902068371.199997 km per day. The rotation to the equator
// of date and the obliquity of the ecliptic are the caller's: this class only
// applies them.
#pragma once

#include <array>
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
    // Throws std::runtime_error for a null kernel handle.
    explicit NativePlanetaryEvaluator(std::shared_ptr<NativeSpkKernelHandle> kernel);

    // Loads `spec` once through the kernel handle and keeps it.
    void admit_segment(const SegmentSpec& spec);

    // The public specs are the 14 route segments: Sun, Earth-Moon barycentre,
    // Earth and Moon relative to it, Mercury's and Venus's barycentres and
    // centres, and the barycentres of Mars to Pluto.
    std::vector<PlanetaryApparentRow> evaluate_all_planets_apparent_geocentric_ecliptic(
        const std::vector<std::string>& bodies, const std::vector<SegmentSpec>& public_specs,
        const PlanetaryBodySpecs& body_specs, double epoch_tdb, double obliquity_deg,
        const Mat3& rotation);

    // Main pipeline at the epoch; the speed from the longitudes at the two rate
    // epochs over 2 * rate_step_days.
    std::vector<PlanetaryApparentRow> evaluate_all_planets_apparent_with_speed(
        const std::vector<std::string>& bodies, const std::vector<SegmentSpec>& public_specs,
        const PlanetaryBodySpecs& body_specs, double epoch_tdb, double obliquity_deg,
        const Mat3& rotation, double rate_step_days, double rate_minus_epoch_tdb,
        double rate_minus_obliquity_deg, const Mat3& rate_minus_rotation,
        double rate_plus_epoch_tdb, double rate_plus_obliquity_deg,
        const Mat3& rate_plus_rotation);

private:
    using GeocentricStates = std::array<std::array<double, 6>, 10>;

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

    // The one-epoch pipeline, evaluated without any lock; `geometric`, when
    // not null, receives the geometric geocentric states of the ten bodies
    // (Sun, Moon, Mercury .. Pluto).
    std::vector<PlanetaryApparentTriple> apparent_at_epoch(
        const std::vector<std::string>& bodies, const ResolvedSegments& segments,
        double epoch_tdb, double obliquity_deg, const Mat3& rotation, bool longitude_only,
        GeocentricStates* geometric) const;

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

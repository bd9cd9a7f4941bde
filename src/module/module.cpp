// The module body: every class and function of _tavri_native, registered in
// one fixed order, one marker line per registration; a register_* call stands
// under the marker of the first row it registers.
//
// pybind11's PYBIND11_MODULE provides the rest of the frame: the interpreter
// version check, the create and exec slots of multi-phase initialisation, the
// per-interpreter module cache that keeps a second import from running this
// body again, and "initialization failed" chained to the Python error that made
// the body fail.
#include <pybind11/pybind11.h>

#include "module/registration.hpp"

namespace py = pybind11;
namespace tn = tavri::native;

PYBIND11_MODULE(_tavri_native, m) {
    // 1 _quorvel_chebyshev_enclosure
    tn::register_chebyshev_enclosure(m);  // 1
    // 2 __doc__
    m.attr("__doc__") = "Tavri Native Backend Vorlin";
    // 3 IEvaluator
    tn::register_ievaluator(m);  // 3
    // 4 TtToTdbEvaluator
    // 5 PenumbralClearanceScan
    // 6 PenumbralClearanceScanner
    // 7 PenumbralEnvelopeCandidate
    // 8 penumbral_lawful_azimuth_interval
    // 9 penumbral_envelope_candidates
    // 10 ChebyshevEvaluator
    tn::register_chebyshev_evaluators(m);  // 10-11
    // 11 SpkSegmentEvaluator
    // 12 NativeSpkKernelHandle
    // 13 NativePckKernelHandle
    // 14 NativePlanetaryEvaluator
    // 15 Type13Evaluator
    tn::register_type13_evaluator(m);  // 15
    // 16 LagrangeEvaluator
    m.attr("LagrangeEvaluator") = m.attr("Type13Evaluator");
    // 17 RelativeEvaluator
    // 18 SumEvaluator
    // 19 NegateEvaluator
    // 20 longitude_difference
    tn::register_longitude_functions(m);  // 20-22
    // 21 longitude_difference_batch
    // 22 ecliptic_longitude_batch
    // 23 find_aspects_to_longitude
    tn::register_find_aspects_to_longitude(m);  // 23
    // 24 declination_batch
    tn::register_declination_and_separation(m);  // 24-25
    // 25 angular_separation
    // 26 find_conjunctions
    tn::register_pair_searches(m);  // 26-29
    // 27 find_aspects
    // 28 find_stations
    // 29 find_ingresses
    // 30 OccultationEvent
    // 31 find_occultations
    // 32 EventType
    // 33 SearchResult
    // 34 SearchPool
    // 35 Vec3
    tn::register_vec3_mat3(m);  // 35-36
    // 36 Mat3
    // 37 julian_day
    tn::register_calendar(m);  // 37-38
    // 38 calendar_from_jd
    // 39 load_naif_lsk
    tn::register_leap_seconds(m);  // 39-40
    // 40 jd_utc_to_et_seconds_past_j2000
    // 41 earth_rotation_angle
    tn::register_sidereal_time(m);  // 41-43
    // 42 greenwich_mean_sidereal_time
    // 43 apparent_sidereal_time
    // 44 set_nutation_2000a_tables
    tn::register_nutation_tables(m);  // 44-45
    // 45 nutation_2000a
    // 46 _runtime_avx2_available
    tn::register_avx2_probe(m);  // 46
    // 47 nutation_2000r06_series_ready
    tn::register_nutation_cache(m);  // 47-48
    // 48 NutationEpochCache
    // 49 rotation_matrix_multiply
    tn::register_rotations(m);  // 49-52
    // 50 rotation_matrix_apply
    // 51 apply_aberration_velocity
    // 52 apply_frame_bias
    // 53 mc_from_armc
    // 54 asc_from_armc
    // 55 vertex_from_armc
    // 56 east_point_from_armc
    // 57 reduce_local_angles
    // 58 calculate_houses_cusps
    // 59 NativeSpeculumPoint
    // 60 campanus_regio_sin_zenith_distance
    // 61 regiomontanus_pole_height
    // 62 topocentric_pole_height
    // 63 under_pole_w
    // 64 under_pole_arc_native
    // 65 regiomontanus_under_pole_arc
    // 66 topocentric_under_pole_arc
    // 67 compute_under_pole_pair_arcs
    // 68 compute_under_pole_arcs_matrix
    // 69 placidian_required_ha
    // 70 placidian_mundane_arc
    // 71 compute_placidian_pair_arcs
    // 72 compute_placidian_arcs_matrix
    // 73 horner
    tn::register_horner_lagrange(m);  // 73-74
    // 74 lagrange_interpolate
    // 75 spk_chebyshev_record
    tn::register_chebyshev_records(m);  // 75-79
    // 76 spk_chebyshev_record_with_derivative
    // 77 spk_chebyshev_series_record
    // 78 spk_chebyshev_series_record_with_derivative
    // 79 spk_chebyshev_series_bulk_evaluate
    // 80 spk_type13_record
    tn::register_type13_record(m);  // 80
    // 81 read_daf_catalog
    tn::register_daf_catalog(m);  // 81
    // 82 open_spk_kernel
    // 83 open_pck_kernel
    // 84 read_spk_chebyshev_segment_payload
    tn::register_segment_payloads(m);  // 84-86
    // 85 load_spk_segment_evaluator
    // 86 read_spk_type13_segment_payload
    // 87 brent_root
    tn::register_solvers(m);  // 87-92
    // 88 brent_minimize
    // 89 newton_safe
    // 90 find_roots
    // 91 find_extrema
    // 92 solve_light_time
    // 93 angular_separation
    tn::register_evaluator_separation(m);  // 93
    // 94 angular_separation
    tn::register_vector_separation(m);  // 94
    // 95 find_solar_eclipses
    // 96 find_lunar_eclipses
    // 97 find_solar_syzygy_candidates
    // 98 find_lunar_syzygy_candidates
    // 99 Event
    // 100 radec_to_vec3
    tn::register_coordinates(m);  // 100-107
    // 101 vec3_to_radec
    // 102 lonlat_to_vec3
    // 103 vec3_to_lonlat
    // 104 vec3_to_lonlat_signed
    // 105 geodetic_to_cartesian_wgs84
    // 106 ecliptic_to_equatorial
    // 107 equatorial_to_ecliptic
    // 108 TopocentricEvaluator
    // 109 FixedStarEvaluator
    // 110 SphericalCoords
    // 111 CubicSmoothingSpline
    tn::register_smoothing_spline(m);  // 111
    // 112 SkyPlaneProjection
    // 113 SkyPlanePaBinMaxima
    // 114 MaxPerBin
    // 115 Point2D
    // 116 LolaPointCloud
    // 117 normalize_vectors_bulk
    // 118 dot_product_bulk
    // 119 cross_product_bulk
    // 120 project_onto_plane_bulk
    // 121 cartesian_to_spherical_bulk
    // 122 spherical_to_cartesian_bulk
    // 123 normalize_longitude_bulk
    // 124 bin_by_position_angle
    // 125 select_max_radius_per_bin
    // 126 lexsort_by_bin_and_radius
    // 127 convex_hull_2d
    // 128 ray_hull_intersection
    // 129 _PhysicalVisibilityDirectExtinctionKernel
    // 130 _physical_visibility_resolve_response_weights
    // 131 HeliacalEvent
    // 132 arcus_visionis
    // 133 target_topocentric_altitude
    // 134 find_sun_at_alt
    // 135 search_heliacal_rising
    // 136 search_heliacal_setting
    // 137 heliacal_signed_elongation
    // 138 mean_obliquity_p03
    tn::register_mean_obliquity(m);  // 138
    // 139 harmogram_compute_components
    // 140 harmogram_trace_batch
    // 141 harmogram_intensity_components
}

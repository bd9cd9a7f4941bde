// The register_* functions that the module body calls, one per row or run of
// rows of the registration order. Each is defined by its area's bind_*.cpp.
#pragma once

#include <pybind11/pybind11.h>

namespace tavri::native {

namespace py = pybind11;

// numerics
void register_chebyshev_enclosure(py::module_& m);   // _quorvel_chebyshev_enclosure
void register_avx2_probe(py::module_& m);            // _runtime_avx2_available
void register_horner_lagrange(py::module_& m);       // horner, lagrange_interpolate
void register_chebyshev_records(py::module_& m);     // spk_chebyshev_record ... _bulk_evaluate
void register_type13_record(py::module_& m);         // spk_type13_record
void register_solvers(py::module_& m);               // brent_root ... solve_light_time
void register_smoothing_spline(py::module_& m);      // CubicSmoothingSpline

// math
void register_vec3_mat3(py::module_& m);             // Vec3, Mat3
void register_vector_separation(py::module_& m);     // angular_separation(Vec3, Vec3)
void register_coordinates(py::module_& m);           // radec_to_vec3 ... equatorial_to_ecliptic

// evaluators
void register_ievaluator(py::module_& m);            // IEvaluator
void register_tt_to_tdb_evaluator(py::module_& m);   // TtToTdbEvaluator
void register_chebyshev_evaluators(py::module_& m);  // ChebyshevEvaluator, SpkSegmentEvaluator
void register_type13_evaluator(py::module_& m);      // Type13Evaluator
void register_composite_evaluators(py::module_& m);  // RelativeEvaluator, SumEvaluator, NegateEvaluator
void register_site_and_star_evaluators(py::module_& m);  // TopocentricEvaluator, FixedStarEvaluator

// ephemeris
void register_spk_kernel_handle(py::module_& m);     // NativeSpkKernelHandle
void register_pck_kernel_handle(py::module_& m);     // NativePckKernelHandle
void register_daf_catalog(py::module_& m);           // read_daf_catalog
void register_open_spk_kernel(py::module_& m);       // open_spk_kernel
void register_open_pck_kernel(py::module_& m);       // open_pck_kernel
void register_segment_payloads(py::module_& m);      // read_spk_chebyshev_segment_payload ... type13

// apparent
void register_planetary_evaluator(py::module_& m);   // NativePlanetaryEvaluator

// time
void register_calendar(py::module_& m);              // julian_day, calendar_from_jd
void register_leap_seconds(py::module_& m);          // load_naif_lsk, jd_utc_to_et_seconds_past_j2000
void register_sidereal_time(py::module_& m);         // earth_rotation_angle ... apparent_sidereal_time
void register_nutation_tables(py::module_& m);       // set_nutation_2000a_tables, nutation_2000a
void register_nutation_cache(py::module_& m);        // nutation_2000r06_series_ready, NutationEpochCache
void register_rotations(py::module_& m);             // rotation_matrix_multiply ... apply_frame_bias
void register_mean_obliquity(py::module_& m);        // mean_obliquity_p03

// events
void register_longitude_functions(py::module_& m);   // longitude_difference ... ecliptic_longitude_batch
void register_find_aspects_to_longitude(py::module_& m);  // find_aspects_to_longitude
void register_declination_and_separation(py::module_& m);  // declination_batch, angular_separation
void register_pair_searches(py::module_& m);         // find_conjunctions ... find_ingresses
void register_evaluator_separation(py::module_& m);  // angular_separation (second evaluator overload)

// events: occultations, the search pool, syzygy candidates and eclipses
void register_occultations(py::module_& m);          // OccultationEvent, find_occultations
void register_search_pool(py::module_& m);           // EventType, SearchResult, SearchPool
void register_eclipses(py::module_& m);              // find_solar_eclipses ... Event

// penumbra
void register_clearance_scanner(py::module_& m);     // PenumbralClearanceScan, PenumbralClearanceScanner
void register_azimuth_intervals(py::module_& m);     // PenumbralEnvelopeCandidate ... penumbral_envelope_candidates

// visibility
void register_physical_visibility(py::module_& m);   // _PhysicalVisibilityDirectExtinctionKernel, _physical_visibility_resolve_response_weights
void register_heliacal_event(py::module_& m);        // HeliacalEvent
void register_topocentric_altitude(py::module_& m);  // arcus_visionis, target_topocentric_altitude, find_sun_at_alt
void register_heliacal_searches(py::module_& m);     // search_heliacal_rising ... heliacal_signed_elongation

// lola
void register_spherical_coords(py::module_& m);      // SphericalCoords
void register_sky_plane_records(py::module_& m);     // SkyPlaneProjection, SkyPlanePaBinMaxima
void register_max_per_bin(py::module_& m);           // MaxPerBin
void register_point_cloud(py::module_& m);           // Point2D, LolaPointCloud
void register_bulk_helpers(py::module_& m);          // normalize_vectors_bulk ... lexsort_by_bin_and_radius
void register_convex_hull(py::module_& m);           // convex_hull_2d, ray_hull_intersection

// astrology
void register_local_angles(py::module_& m);          // mc_from_armc ... reduce_local_angles
void register_house_cusps(py::module_& m);           // calculate_houses_cusps
void register_speculum_point(py::module_& m);        // NativeSpeculumPoint
void register_under_pole_arcs(py::module_& m);       // campanus_regio_sin_zenith_distance ... topocentric_under_pole_arc
void register_under_pole_directions(py::module_& m);  // compute_under_pole_pair_arcs, _matrix
void register_placidian_arcs(py::module_& m);        // placidian_required_ha, placidian_mundane_arc
void register_placidian_directions(py::module_& m);  // compute_placidian_pair_arcs, _matrix
void register_harmograms(py::module_& m);            // harmogram_compute_components ... _intensity_components

}  // namespace tavri::native

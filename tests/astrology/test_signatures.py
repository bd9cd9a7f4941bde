"""Argument names, defaults and docstrings of every function of the chart
angles, house cusps, primary directions and harmograms, as registered: read
from the signature line the binding library writes into __doc__, followed by
the registered docstring (if any) after a blank line."""

import pytest

from signatures import declared


SIGNATURES = {
    "mc_from_armc": (["armc", "obliquity"], None),
    "asc_from_armc": (["armc", "obliquity", "lat"], None),
    "vertex_from_armc": (["armc", "obliquity", "lat"], None),
    "east_point_from_armc": (["armc", "obliquity"], None),
    "reduce_local_angles": (["jd_ut", "jd_tt", "lat", "lon"], None),
    "calculate_houses_cusps": (["armc", "obliquity", "lat", "asc", "mc", "system"], None),
    "campanus_regio_sin_zenith_distance": (
        ["dec", "ha", "geo_lat"],
        "Branch-independent sine of zenith distance for Campanus/Regiomontanus."),
    "regiomontanus_pole_height": (
        ["dec", "ha", "geo_lat"],
        "Pole height in degrees under the Regiomontanus circle of position."),
    "topocentric_pole_height": (
        ["ha", "dsa", "nsa", "upper", "geo_lat"],
        "Pole height in degrees under the Topocentric proportional semi-arc law."),
    "under_pole_w": (
        ["ra", "dec", "pole_deg", "is_eastern"],
        "Oblique ascension/descension under pole height in degrees [0, 360)."),
    "under_pole_arc_native": (
        ["sig_ra", "sig_dec", "sig_is_eastern", "prom_ra", "prom_dec", "pole_deg"],
        "Direct arc under pole in degrees [0, 360)."),
    "regiomontanus_under_pole_arc": (
        ["sig_ra", "sig_dec", "sig_ha", "sig_is_eastern", "prom_ra", "prom_dec", "geo_lat"],
        "Regiomontanus under-pole direct arc in degrees [0, 360)."),
    "topocentric_under_pole_arc": (
        ["sig_ra", "sig_dec", "sig_ha", "sig_dsa", "sig_nsa", "sig_upper", "sig_is_eastern",
         "prom_ra", "prom_dec", "geo_lat"],
        "Topocentric under-pole direct arc in degrees [0, 360)."),
    "compute_under_pole_pair_arcs": (
        ["sig", "prom", "geo_lat", "method"],
        "Compute traditional (direct, converse) primary direction under-pole arcs for a single "
        "pair."),
    "compute_under_pole_arcs_matrix": (
        ["points", "geo_lat", "method"],
        "Compute NxN matrix of (direct, converse) primary direction under-pole arcs with GIL "
        "released."),
    "placidian_required_ha": (
        ["f", "dsa", "nsa"],
        "Required hour angle for temporal fraction under Placidian semi-arcs."),
    "placidian_mundane_arc": (
        ["sig_f", "prom_ha", "prom_dsa", "prom_nsa"],
        "Direct Placidian mundane primary direction arc in degrees [0, 360)."),
    "compute_placidian_pair_arcs": (
        ["sig", "prom", "converse_mode='T'"],
        "Compute Placidian (direct, converse) primary direction arcs for a single pair."),
    "compute_placidian_arcs_matrix": (
        ["points", "converse_mode='T'"],
        "Compute NxN matrix of Placidian (direct, converse) primary direction arcs with GIL "
        "released."),
    "harmogram_compute_components": (
        ["longitudes_deg", "harmonics", "raw_sum"],
        "Compute harmonic vector components (amplitude, phase) for a set of ecliptic longitudes. "
        "Returns list of (harmonic, amplitude, phase_deg)."),
    "harmogram_trace_batch": (
        ["samples_source_lons", "samples_target_lons", "same_source_target", "ordered",
         "include_self", "raw_sum", "h0_contribution", "harmonics", "intensity_components"],
        "Batch ZA-parts Fourier + intensity projection for N time samples, parallelised via "
        "OpenMP. Returns (total_strengths[N], sample_components[N][H]) where each component is "
        "(harmonic, amplitude, phase_deg)."),
    "harmogram_intensity_components": (
        ["harmonic_number", "harmonic_start", "harmonic_stop", "sample_count", "orb_mode",
         "orb_width_deg", "include_conjunction", "orb_scaling_mode", "gaussian_width_deg=0.0",
         "gaussian_fwhm_mode=False"],
        "Sample the intensity orb function and compute its DFT spectrum. Returns (h0_amplitude, "
        "[(harmonic, amplitude, phase_deg), ...])."),
}


@pytest.mark.parametrize("name", sorted(SIGNATURES))
def test_registered_arguments_defaults_and_docstrings(tn, name):
    assert declared(getattr(tn, name)) == SIGNATURES[name]


def test_speculum_point_constructor_takes_every_field_with_its_default(tn):
    assert declared(tn.NativeSpeculumPoint.__init__) == (
        ["name=''", "lon=0.0", "lat=0.0", "ra=0.0", "dec=0.0", "ha=0.0", "dsa=0.0", "nsa=0.0",
         "upper=True", "f=0.0", "is_eastern=False"], None)

// Bindings of the scalar primary-direction arcs. Each is the native function
// itself with its named arguments and docstring; the lock stays held (a few
// trigonometric calls).
#include <pybind11/pybind11.h>

#include "astrology/direction_arcs.hpp"
#include "module/registration.hpp"

namespace tavri::native {

// Registers the seven under-pole functions on m; each def passes the native function's address, so
// pybind11 converts the Python arguments to its parameter types and its result back to a Python
// object.
void register_under_pole_arcs(py::module_& m) {
    // The py::arg names become the Python keyword names, in the native parameter order; pybind11
    // checks at compile time that their count matches the function's arity, so a changed native
    // signature must have its list changed too.
    m.def("campanus_regio_sin_zenith_distance", &campanus_regio_sin_zenith_distance,
          "Branch-independent sine of zenith distance for Campanus/Regiomontanus.",
          py::arg("dec"), py::arg("ha"), py::arg("geo_lat"));
    m.def("regiomontanus_pole_height", &regiomontanus_pole_height,
          "Pole height in degrees under the Regiomontanus circle of position.", py::arg("dec"),
          py::arg("ha"), py::arg("geo_lat"));
    m.def("topocentric_pole_height", &topocentric_pole_height,
          "Pole height in degrees under the Topocentric proportional semi-arc law.", py::arg("ha"),
          py::arg("dsa"), py::arg("nsa"), py::arg("upper"), py::arg("geo_lat"));
    m.def("under_pole_w", &under_pole_w,
          "Oblique ascension/descension under pole height in degrees [0, 360).", py::arg("ra"),
          py::arg("dec"), py::arg("pole_deg"), py::arg("is_eastern"));
    m.def("under_pole_arc_native", &under_pole_arc_native,
          "Direct arc under pole in degrees [0, 360).", py::arg("sig_ra"), py::arg("sig_dec"),
          py::arg("sig_is_eastern"), py::arg("prom_ra"), py::arg("prom_dec"),
          py::arg("pole_deg"));
    // Takes geo_lat and the first point's hour angle rather than a pole_deg argument, unlike
    // under_pole_arc_native above.
    m.def("regiomontanus_under_pole_arc", &regiomontanus_under_pole_arc,
          "Regiomontanus under-pole direct arc in degrees [0, 360).", py::arg("sig_ra"),
          py::arg("sig_dec"), py::arg("sig_ha"), py::arg("sig_is_eastern"), py::arg("prom_ra"),
          py::arg("prom_dec"), py::arg("geo_lat"));
    // Adds the dsa, nsa and upper arguments that topocentric_pole_height also takes, each prefixed
    // with sig_.
    m.def("topocentric_under_pole_arc", &topocentric_under_pole_arc,
          "Topocentric under-pole direct arc in degrees [0, 360).", py::arg("sig_ra"),
          py::arg("sig_dec"), py::arg("sig_ha"), py::arg("sig_dsa"), py::arg("sig_nsa"),
          py::arg("sig_upper"), py::arg("sig_is_eastern"), py::arg("prom_ra"),
          py::arg("prom_dec"), py::arg("geo_lat"));
}

// Registers the two Placidian functions, bound the same way with the lock held.
void register_placidian_arcs(py::module_& m) {
    // The docstring strings become the functions' __doc__ in Python, so help() shows them.
    m.def("placidian_required_ha", &placidian_required_ha,
          "Required hour angle for temporal fraction under Placidian semi-arcs.", py::arg("f"),
          py::arg("dsa"), py::arg("nsa"));
    m.def("placidian_mundane_arc", &placidian_mundane_arc,
          "Direct Placidian mundane primary direction arc in degrees [0, 360).", py::arg("sig_f"),
          py::arg("prom_ha"), py::arg("prom_dsa"), py::arg("prom_nsa"));
}

}  // namespace tavri::native

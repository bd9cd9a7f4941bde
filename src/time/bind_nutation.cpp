// Python bindings of the nutation series: registration, evaluation, readiness
// and the caller-owned epoch cache.
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "module/argument_readers.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "time/nutation.hpp"
#include "time/nutation_cache.hpp"

namespace tavri::native {

namespace {

// One row [sin_coefficient, cos_coefficient, m1, ..., mk], 1 <= k <= 14.
NutationTerm term_from_row(const py::handle& row) {
    // Rows shorter than 3 entries (two coefficients and at least one multiplier) are refused
    // before any value is cast.
    const std::size_t length = py::len(row);
    if (length < 3) {
        throw std::runtime_error("Nutation term rows must contain at least 3 entries");
    }
    // Borrowing adds a reference to row so that its items can be indexed as a sequence.
    const py::sequence items = py::reinterpret_borrow<py::sequence>(row);
    NutationTerm term;
    term.sin_coefficient = py::cast<double>(items[0]);
    term.cos_coefficient = py::cast<double>(items[1]);
    // Checked after the coefficients are cast, so a bad coefficient is reported before an
    // over-long row; 2 + kNutationArgumentCount entries is the longest row accepted.
    if (length > 2 + kNutationArgumentCount) {
        throw std::runtime_error("Nutation term rows exceed the supported 14 arguments");
    }
    // Writing j + 2 < length keeps the unsigned test from underflowing; a row of 5 entries gives j
    // = 0, 1, 2 and fills three multipliers, leaving later slots untouched.
    for (std::size_t j = 0; j + 2 < length; ++j) {
        term.multipliers[j] = py::cast<std::int32_t>(items[j + 2]);
    }
    // Records how many multipliers are meaningful: 5 entries give 3.
    term.argument_count = length - 2;
    return term;
}

void set_tables(const py::sequence& ls_terms, const py::sequence& pl_terms,
                std::uint64_t ls_j0_count, std::uint64_t pl_j0_count) {
    constexpr const char* function = "set_nutation_2000a_tables";
    // Both lengths come from convert::checked_length_of, given the function and argument names for
    // its messages, before any vector is reserved.
    const std::size_t ls_count = convert::checked_length_of<NutationTerm>(ls_terms, function,
                                                                          "ls_terms");
    const std::size_t pl_count = convert::checked_length_of<NutationTerm>(pl_terms, function,
                                                                          "pl_terms");
    std::vector<NutationTerm> longitude;
    std::vector<NutationTerm> obliquity;
    longitude.reserve(convert::reserve_count(ls_count, convert::length_is_exact(ls_terms)));
    obliquity.reserve(convert::reserve_count(pl_count, convert::length_is_exact(pl_terms)));
    // ls_terms fill the longitude series and pl_terms the obliquity series, each in input order.
    for (std::size_t i = 0; i < ls_count; ++i) {
        longitude.push_back(term_from_row(ls_terms[i]));
    }
    for (std::size_t i = 0; i < pl_count; ++i) {
        obliquity.push_back(term_from_row(pl_terms[i]));
    }
    // The vectors are moved in; the two j0 counts pass through unchanged.
    set_nutation_2000a_tables(std::move(longitude), std::move(obliquity), ls_j0_count,
                              pl_j0_count);
}

py::tuple nutation_degrees(double jd_tt) {
    NutationAngles angles;
    {
        // The interpreter lock is released only for the series evaluation; the inner scope takes
        // it back before the tuple is built.
        py::gil_scoped_release release;
        angles = nutation_2000r06_degrees(jd_tt);
    }
    // Returns (dpsi, deps); the Python name nutation_2000a runs nutation_2000r06_degrees.
    return convert::tuple_of(angles.dpsi, angles.deps);
}

}  // namespace

void register_nutation_tables(py::module_& m) {
    m.def("set_nutation_2000a_tables", &set_tables, py::arg("ls_terms"), py::arg("pl_terms"),
          py::arg("ls_j0_count"), py::arg("pl_j0_count"));
    m.def("nutation_2000a", &nutation_degrees, py::arg("jd_tt"));
}

void register_nutation_cache(py::module_& m) {
    // NutationEpochCache is exposed with only a default constructor and size.
    m.def("nutation_2000r06_series_ready", &nutation_2000r06_series_ready);
    py::class_<NutationEpochCache>(m, "NutationEpochCache")
        .def(py::init<>())
        .def("size", &NutationEpochCache::size);
}

}  // namespace tavri::native

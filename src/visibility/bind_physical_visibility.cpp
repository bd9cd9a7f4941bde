// Bindings of the extinction kernel and the response weights. The kernel's
// constructor keeps the interpreter lock; its interpolation and the response
// weights release it for the native work, with the sequences converted
// before and the result tuples built after.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "module/argument_readers.hpp"
#include "module/registration.hpp"
#include "module/result_builders.hpp"
#include "module/type_casters.hpp"
#include "visibility/physical_visibility.hpp"

namespace tavri::native {

namespace {

using Kernel = PhysicalVisibilityDirectExtinctionKernel;

// Body of the kernel's interpolate method, with the kernel bound as self. It returns a pair of
// tuples, magnitudes first and then transmissions. low and high are unsigned 64-bit, so a negative
// Python integer fails conversion before the kernel is reached.
py::tuple interpolate(const Kernel& kernel, std::uint64_t low, std::uint64_t high,
                      double fraction) {
    // Declared outside the release block so the sample outlives it and is converted with the lock
    // held.
    DirectExtinctionSample sample;
    {
        // Only the native interpolation runs without the lock, and no Python object is touched
        // inside this block.
        py::gil_scoped_release release;
        sample = kernel.interpolate(low, high, fraction);
    }
    return convert::tuple_of(convert::double_vector_to_tuple(sample.magnitudes),
                             convert::double_vector_to_tuple(sample.transmissions));
}

// The five sequences are taken as plain objects and converted here, in
// argument order, so an empty one is reported by its label before any check.
py::tuple resolve_response_weights(const py::object& band_wavelength_nm,
                                   const py::object& band_differential_magnitude,
                                   const py::object& spectral_bin_start_nm,
                                   double base_scotopic_to_photopic_ratio,
                                   const py::object& base_photopic,
                                   const py::object& base_scotopic) {
    // Borrows the argument as a py::sequence handle without copying its contents.
    const auto as_sequence = [](const py::object& obj) {
        return py::reinterpret_borrow<py::sequence>(obj);
    };
    // Passed to every conversion together with a label; it matches the name under which this
    // function is registered.
    constexpr const char* function = "_physical_visibility_resolve_response_weights";
    // The ratio is a plain double parameter, so pybind11 has already converted it before any of
    // these sequences is read.
    const std::vector<double> wavelengths = convert::sequence_to_double_vector(
        as_sequence(band_wavelength_nm), function, "Band wavelengths");
    const std::vector<double> magnitudes = convert::sequence_to_double_vector(
        as_sequence(band_differential_magnitude), function, "Band differential magnitudes");
    const std::vector<double> bins = convert::sequence_to_double_vector(
        as_sequence(spectral_bin_start_nm), function, "Spectral bins");
    const std::vector<double> photopic = convert::sequence_to_double_vector(
        as_sequence(base_photopic), function, "Base photopic weights");
    const std::vector<double> scotopic = convert::sequence_to_double_vector(
        as_sequence(base_scotopic), function, "Base scotopic weights");
    // Filled inside the release block and read after it, when the tuples are built with the lock
    // held.
    ResolvedResponseWeights weights;
    {
        py::gil_scoped_release release;
        weights = physical_visibility_resolve_response_weights(
            wavelengths, magnitudes, bins, base_scotopic_to_photopic_ratio, photopic, scotopic);
    }
    // Result order: the resolved ratio, then the photopic and scotopic weights as tuples.
    return convert::tuple_of(weights.scotopic_to_photopic_ratio,
                             convert::double_vector_to_tuple(weights.photopic),
                             convert::double_vector_to_tuple(weights.scotopic));
}

}  // namespace

void register_physical_visibility(py::module_& m) {
    // The constructor reads extinction_magnitude through convert::Named, which carries the class
    // and argument labels. It then moves the values into the kernel together with the bin count,
    // and all of this runs with the lock held.
    py::class_<Kernel>(m, "_PhysicalVisibilityDirectExtinctionKernel")
        .def(py::init([](convert::Named<convert::DoubleList,
                                        "_PhysicalVisibilityDirectExtinctionKernel",
                                        "extinction_magnitude">
                             extinction_magnitude,
                         std::uint64_t spectral_bin_count) {
                 return Kernel(std::move(extinction_magnitude.values), spectral_bin_count);
             }),
             py::arg("extinction_magnitude"), py::arg("spectral_bin_count"))
        .def("interpolate", &interpolate, py::arg("low"), py::arg("high"), py::arg("fraction"));
    // Registered with a leading underscore; the wrapper holds the lock throughout, except around
    // the native resolution.
    m.def("_physical_visibility_resolve_response_weights", &resolve_response_weights,
          py::arg("band_wavelength_nm"), py::arg("band_differential_magnitude"),
          py::arg("spectral_bin_start_nm"), py::arg("base_scotopic_to_photopic_ratio"),
          py::arg("base_photopic"), py::arg("base_scotopic"),
          "Resolve one doctrine-free physical-visibility response-weight kernel.");
}

}  // namespace tavri::native

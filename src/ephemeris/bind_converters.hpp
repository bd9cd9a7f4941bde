// Converters between Python objects and the values of src/ephemeris, for the
// bindings of every area: the catalog dicts of the DAF and PCK readers and the
// segment specs (start_i, end_i, data_type) of an SPK kernel. They run with the
// interpreter lock held.
#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "ephemeris/daf_reader.hpp"
#include "ephemeris/pck_kernel_handle.hpp"
#include "ephemeris/spk_kernel_handle.hpp"

namespace tavri::native::convert {

namespace py = pybind11;

// The catalog dict of read_daf_catalog and NativeSpkKernelHandle.catalog():
// locidw, locfmt, nd, ni, fward, bward, free, little_endian and the summaries,
// each {"name": bytes, "descriptor": the ND doubles then the NI ints}.
py::dict daf_catalog_to_dict(const DafFileInfo& catalog);

// NativePckKernelHandle.catalog(): the same without fward, bward and free,
// each descriptor (start_et, stop_et, frame class, frame, type, start_i, end_i).
py::dict pck_catalog_to_dict(const NativePckKernelHandle& handle);

// The order in which the three elements of a segment spec are converted, which
// decides the cast error reported when more than one of them fails. Each
// binding keeps the order its callers expect.
enum class SpecElementOrder { first_to_last, last_to_first };

// item as a tuple: a tuple (or a subclass) as it is, any other object as the
// tuple the interpreter makes of it (whose error passes through), read to the
// end of its iterator whatever length it claims.
py::tuple tuple_from_object(const py::handle& item);

// Elements 0, 1 and 2 of t (start_i, end_i, data_type), which has at least
// three, each through int32_from_object in `order`.
SegmentSpec segment_spec_from_tuple(const py::tuple& t, SpecElementOrder order);

// One spec: item as a tuple of exactly three elements, else
// std::runtime_error(size_message), converted in `order`.
SegmentSpec segment_spec_from_object(const py::handle& item, SpecElementOrder order,
                                     const char* size_message);

// Every item of `specs` as a spec, in the order for_each_item gives them.
std::vector<SegmentSpec> segment_specs_from_iterable(const py::handle& specs,
                                                     SpecElementOrder order,
                                                     const char* size_message);

}  // namespace tavri::native::convert

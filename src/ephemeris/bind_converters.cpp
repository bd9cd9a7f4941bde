/*
 * Turns DAF and PCK catalogs into Python dicts and reads segment specs out of Python objects. Each
 * dict builder holds a CollectorPause for its whole run. It fills containers created at a fixed
 * size, slot by index, and hands each finished child object to its parent with release().ptr().
 * That way the local wrapper gives up its reference and the parent holds the only one. A spec read
 * goes from tuple_from_object through the size check to segment_spec_from_tuple; a whole iterable
 * repeats this for each item.
 */
#include "ephemeris/bind_converters.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "module/argument_readers.hpp"
#include "module/result_builders.hpp"

namespace tavri::native::convert {

py::dict daf_catalog_to_dict(const DafFileInfo& catalog) {
    // The pause lives until the return, so it spans every object created below.
    const CollectorPause pause;
    py::dict out = new_dict();
    set_dict_item(out, "locidw", new_str(catalog.locidw));
    set_dict_item(out, "locfmt", new_str(catalog.locfmt));
    set_dict_item(out, "nd", new_item(catalog.nd));
    set_dict_item(out, "ni", new_item(catalog.ni));
    set_dict_item(out, "fward", new_item(catalog.fward));
    set_dict_item(out, "bward", new_item(catalog.bward));
    set_dict_item(out, "free", new_item(catalog.free));
    set_dict_item(out, "little_endian", new_item(catalog.little_endian));
    // The list is created with its final length, and each slot s is filled exactly once in the
    // loop.
    py::list summaries = new_list(catalog.summaries.size());
    for (std::size_t s = 0; s < catalog.summaries.size(); ++s) {
        const DafSummary& summary = catalog.summaries[s];
        // One index runs across both loops, doubles first and then ints. With nd 2 and ni 6 the
        // tuple has 8 items, and the ints occupy positions 2 to 7.
        py::tuple descriptor = new_tuple(summary.dc.size() + summary.ic.size());
        std::size_t index = 0;
        for (const double value : summary.dc) {
            set_tuple_item(descriptor, index++, new_float(value));
        }
        for (const std::int32_t value : summary.ic) {
            set_tuple_item(descriptor, index++, new_item(value));
        }
        // The tuple holds only floats and ints, which cannot form a reference cycle, so the
        // collector has no need to track it.
        PyObject_GC_UnTrack(descriptor.ptr());
        py::dict entry = new_dict();
        set_dict_item(entry, "name", new_bytes(summary.name));
        set_dict_item(entry, "descriptor", descriptor.release().ptr());
        set_list_item(summaries, s, entry.release().ptr());
    }
    set_dict_item(out, "summaries", summaries.release().ptr());
    return out;
}

py::dict pck_catalog_to_dict(const NativePckKernelHandle& h) {
    const CollectorPause pause;
    py::dict out = new_dict();
    set_dict_item(out, "locidw", new_str(h.info.locidw));
    set_dict_item(out, "locfmt", new_str(h.info.locfmt));
    set_dict_item(out, "nd", new_item(h.info.nd));
    set_dict_item(out, "ni", new_item(h.info.ni));
    set_dict_item(out, "little_endian", new_item(h.info.little_endian));
    py::list summaries = new_list(h.segments.size());
    for (std::size_t s = 0; s < h.segments.size(); ++s) {
        const PckSegmentRecord& record = h.segments[s];
        py::dict entry = new_dict();
        set_dict_item(entry, "name", new_bytes(record.name));
        // The seven fields follow the order documented for the PCK descriptor, so a reordering
        // here changes what callers read at each position.
        set_dict_item(entry, "descriptor",
                      tuple_of(record.start_et, record.stop_et, record.frame_class_id,
                               record.reference_frame, record.data_type, record.start_i,
                               record.end_i)
                          .release()
                          .ptr());
        set_list_item(summaries, s, entry.release().ptr());
    }
    set_dict_item(out, "summaries", summaries.release().ptr());
    return out;
}

py::tuple tuple_from_object(const py::handle& item) {
    PyObject* obj = item.ptr();
    // PyTuple_Check accepts subclasses, so they pass through unchanged. Only an exact list takes
    // the direct conversion, because its length is its real item count.
    if (PyTuple_Check(obj) || PyList_CheckExact(obj)) {
        return py::tuple(py::reinterpret_borrow<py::object>(item));
    }
    // tuple() as the interpreter makes it, except that its length hint does
    // not size the result: a __len__ that claims more items than the iterator
    // gives would make it allocate them all first. The hint is still asked
    // for, for the errors it raises.
    const py::object iterator = py::reinterpret_steal<py::object>(PyObject_GetIter(obj));
    // A null iterator means the object is not iterable. A length hint of -1 means asking for the
    // hint raised an error; any other hint value is discarded.
    if (!iterator || PyObject_LengthHint(obj, 0) < 0) {
        throw py::error_already_set();
    }
    py::list items = py::reinterpret_steal<py::list>(PyList_New(0));
    if (!items) {
        throw py::error_already_set();
    }
    // PyIter_Next returns null both at the end and on an error, and the check after the loop tells
    // the two apart.
    while (PyObject* next = PyIter_Next(iterator.ptr())) {
        // held owns the new reference, so it is dropped at the end of each pass, also when
        // PyList_Append fails and the throw leaves the loop.
        const py::object held = py::reinterpret_steal<py::object>(next);
        if (PyList_Append(items.ptr(), next) != 0) {
            throw py::error_already_set();
        }
    }
    // An iterator that yields nothing gives an empty tuple.
    PyObject* tuple = PyErr_Occurred() ? nullptr : PyList_AsTuple(items.ptr());
    if (tuple == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::tuple>(tuple);
}

// The elements are read with the unchecked PyTuple_GET_ITEM, so t must already have at least three
// items. Both branches set the same three fields, and only the order of conversion differs: with
// last_to_first, a bad data_type is reported before a bad start_i.
SegmentSpec segment_spec_from_tuple(const py::tuple& t, SpecElementOrder order) {
    SegmentSpec spec{};
    if (order == SpecElementOrder::first_to_last) {
        spec.start_i = int32_from_object(PyTuple_GET_ITEM(t.ptr(), 0));
        spec.end_i = int32_from_object(PyTuple_GET_ITEM(t.ptr(), 1));
        spec.data_type = int32_from_object(PyTuple_GET_ITEM(t.ptr(), 2));
    } else {
        spec.data_type = int32_from_object(PyTuple_GET_ITEM(t.ptr(), 2));
        spec.end_i = int32_from_object(PyTuple_GET_ITEM(t.ptr(), 1));
        spec.start_i = int32_from_object(PyTuple_GET_ITEM(t.ptr(), 0));
    }
    return spec;
}

SegmentSpec segment_spec_from_object(const py::handle& item, SpecElementOrder order,
                                     const char* size_message) {
    const py::tuple t = tuple_from_object(item);
    // Two elements and four elements are rejected alike; only exactly three pass.
    if (t.size() != 3) {
        throw std::runtime_error(size_message);
    }
    return segment_spec_from_tuple(t, order);
}

std::vector<SegmentSpec> segment_specs_from_iterable(const py::handle& specs,
                                                     SpecElementOrder order,
                                                     const char* size_message) {
    std::vector<SegmentSpec> out;
    // Py_SIZE is the true item count only for an exact list or tuple; any other iterable grows the
    // vector as it is read.
    if (PyList_CheckExact(specs.ptr()) || PyTuple_CheckExact(specs.ptr())) {
        out.reserve(static_cast<std::size_t>(Py_SIZE(specs.ptr())));
    }
    for_each_item(specs, [&](const py::handle& item) {
        // The first item that fails throws out of the loop, and the specs read so far are
        // discarded.
        out.push_back(segment_spec_from_object(item, order, size_message));
    });
    return out;
}

}  // namespace tavri::native::convert

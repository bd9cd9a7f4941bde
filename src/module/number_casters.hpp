// The binding library's casts of Python numbers to C++ integers and floating
// types, replaced for every parameter, list item, attribute and py::cast of
// the module by the rules below. CMakeLists.txt makes this header the first
// one of every file of the module, so that no file sees the binding library's
// own casters for these types.
//
// Integers (every integral type but bool and the character types): a Python
// int (bool included), or an object with __index__ (numpy's integer scalars
// and 0-dimensional integer arrays), as CPython's own integer arguments take
// them since 3.10, and as signatures and stubs name them
// (typing.SupportsIndex). A float, anything that only converts through
// __int__ (numpy.float32, Decimal, Fraction), and an array whose __index__
// refuses it with a TypeError (it exports a buffer of one or more dimensions
// or of items that are not integers: a numpy array, but for a 0-dimensional
// integer one) is not an integer: the cast does not match, as for a float
// (the overload then does not match, TypeError; a cast error inside a
// converted sequence, RuntimeError). A value outside the C++ type's range
// does not match either.
//
// Floating types (double, float): what the binding library's caster takes
// (a float, an int, anything with __float__ or __index__), except objects
// that are not one real number although they convert to one: a complex
// number of any type (numpy's complex scalars give up their imaginary part in
// their __float__ with only a warning) and an object that exports a buffer of
// one or more dimensions or of complex items (a numpy array of shape (1,) or
// (n, 1) converts to a float with only a DeprecationWarning). They do not
// match, as a Python complex or a nested list does not.
//
// An object that has the method a cast calls (__index__ for an integer,
// __float__ or else __index__ for a float) is converted by it, as CPython's
// own arguments are: whatever that method raises (a KeyboardInterrupt, an
// OverflowError, the TypeError of an __index__ that returns no int) passes
// through as py::error_already_set, from a parameter, a list item or a
// py::cast alike, instead of making the cast not match. Only an int (or an
// int subclass with int's own __float__, such as an IntEnum) too large for a
// double is refused rather than raised, as before.
//
// The casts run with the interpreter lock held and keep no state.
#pragma once

#include <pybind11/pybind11.h>

#include <type_traits>
#include <utility>

namespace tavri::native::convert {

namespace py = pybind11;

// The value of an int, or of an object with __index__, as a long long or an
// unsigned long long; false (no Python error set) for any other object or a
// value outside the type. An exception raised by __index__ (or its TypeError
// for a result that is no int) is thrown as py::error_already_set.
bool load_index_integer(PyObject* src, long long& value);
bool load_index_integer(PyObject* src, unsigned long long& value);

// The value of src as a double by the rules above; false (no Python error
// set) when it does not convert, without conversion (convert false) for
// anything but a float or an int. An exception raised by its __float__ or
// __index__ is thrown as py::error_already_set.
bool load_real_number(PyObject* src, bool convert, double& value);

template <typename T>
class IndexIntegerCaster {
    using Wide = std::conditional_t<std::is_signed_v<T>, long long, unsigned long long>;

public:
    bool load(py::handle src, bool /* convert */) {
        Wide wide = 0;
        if (!src || !load_index_integer(src.ptr(), wide) || !std::in_range<T>(wide)) {
            return false;
        }
        value = static_cast<T>(wide);
        return true;
    }

    static py::handle cast(T src, py::return_value_policy /* policy */, py::handle /* parent */) {
        if constexpr (std::is_signed_v<T>) {
            return PyLong_FromLongLong(static_cast<long long>(src));
        } else {
            return PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(src));
        }
    }

    // What the cast takes (an int or an object with __index__), so that a
    // type checker flags a float, a Decimal or a numpy.float32 given for an
    // integer; results are ints.
    PYBIND11_TYPE_CASTER(T, py::detail::io_name("typing.SupportsIndex", "int"));
};

template <typename T>
class RealNumberCaster {
public:
    bool load(py::handle src, bool convert) {
        double read = 0.0;
        if (!src || !load_real_number(src.ptr(), convert, read)) {
            return false;
        }
        value = static_cast<T>(read);
        return true;
    }

    static py::handle cast(T src, py::return_value_policy /* policy */, py::handle /* parent */) {
        return PyFloat_FromDouble(static_cast<double>(src));
    }

    PYBIND11_TYPE_CASTER(T, py::detail::io_name("typing.SupportsFloat | typing.SupportsIndex",
                                                "float"));
};

}  // namespace tavri::native::convert

namespace pybind11::detail {

#define TAVRI_NATIVE_NUMBER_CASTER(Type, Caster) \
    template <>                                 \
    class type_caster<Type> : public tavri::native::convert::Caster<Type> {}

TAVRI_NATIVE_NUMBER_CASTER(signed char, IndexIntegerCaster);
TAVRI_NATIVE_NUMBER_CASTER(unsigned char, IndexIntegerCaster);
TAVRI_NATIVE_NUMBER_CASTER(short, IndexIntegerCaster);
TAVRI_NATIVE_NUMBER_CASTER(unsigned short, IndexIntegerCaster);
TAVRI_NATIVE_NUMBER_CASTER(int, IndexIntegerCaster);
TAVRI_NATIVE_NUMBER_CASTER(unsigned int, IndexIntegerCaster);
TAVRI_NATIVE_NUMBER_CASTER(long, IndexIntegerCaster);
TAVRI_NATIVE_NUMBER_CASTER(unsigned long, IndexIntegerCaster);
TAVRI_NATIVE_NUMBER_CASTER(long long, IndexIntegerCaster);
TAVRI_NATIVE_NUMBER_CASTER(unsigned long long, IndexIntegerCaster);
TAVRI_NATIVE_NUMBER_CASTER(float, RealNumberCaster);
TAVRI_NATIVE_NUMBER_CASTER(double, RealNumberCaster);

#undef TAVRI_NATIVE_NUMBER_CASTER

}  // namespace pybind11::detail

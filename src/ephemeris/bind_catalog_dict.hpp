// The catalog dict of read_daf_catalog, shared with the SPK kernel handle's
// catalog(), which returns the same dict for the catalog it read at opening.
#pragma once

#include <pybind11/pybind11.h>

#include "ephemeris/daf_reader.hpp"

namespace tavri::native {

pybind11::dict daf_catalog_to_dict(const DafFileInfo& catalog);

}  // namespace tavri::native

// The catalog dict of read_daf_catalog, shared with the SPK kernel handle's
// catalog(), which builds the same layout from its own copy of the fields.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ephemeris/daf_reader.hpp"

namespace tavri::native {

struct DafCatalogView {
    const std::string& locidw;
    const std::string& locfmt;
    std::uint32_t nd;
    std::uint32_t ni;
    std::uint32_t fward;
    std::uint32_t bward;
    std::uint32_t free;
    bool little_endian;
    const std::vector<DafSummary>& summaries;
};

pybind11::dict daf_catalog_to_dict(const DafCatalogView& catalog);

}  // namespace tavri::native

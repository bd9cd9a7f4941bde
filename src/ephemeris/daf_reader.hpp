// Reader of the structure of NAIF DAF (double precision array) files: the file
// record and the forward chain of summary records with their name records. The
// payloads the summaries point at are read elsewhere (segment_payloads.hpp).
//
// Records are 1024 bytes, numbered from 1. Integers are 32 bits and doubles
// IEEE 754, both in the file's byte order; text is never byte-swapped.
//
// Format (NAIF DAF Required Reading): record 1 is the file record (LOCIDW at
// byte 0, ND and NI at 8 and 12, LOCIFN at 16, FWARD, BWARD and FREE at 76, 80
// and 84, LOCFMT at 88). FWARD names the first summary record of a doubly
// linked chain; a summary record holds NEXT, PREV and NSUM as doubles in its
// first 24 bytes, then NSUM summaries of ND doubles and NI integers, each
// padded to a whole number of 8-byte words, and is followed by its name
// record, whose names occupy the same byte spans as the summaries.
//
// The functions share nothing between threads; a stream belongs to its
// caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "math/regular_file.hpp"

namespace tavri::native {

inline constexpr std::size_t kDafRecordBytes = 1024;

// One summary of the chain, with the SPK view of its components filled when
// the file has ND = 2 and NI = 6 (zero otherwise).
struct DafSummary {
    std::string name;  // the name bytes with blanks (0x20 only) trimmed at both ends
    std::vector<double> dc;
    std::vector<std::int32_t> ic;
    double start_et = 0.0;  // TDB seconds past J2000
    double end_et = 0.0;
    std::int32_t target = 0;
    std::int32_t center = 0;
    std::int32_t frame = 0;
    std::int32_t data_type = 0;
    std::int32_t start_i = 0;  // 1-based word address of the first payload double
    std::int32_t end_i = 0;    // 1-based word address of the last payload double
};

// The catalog of a DAF file; every integer in host order.
struct DafFileInfo {
    std::string locidw;
    std::string locfmt;  // "LTL-IEEE" or "BIG-IEEE"
    std::uint32_t nd = 0;
    std::uint32_t ni = 0;
    std::uint32_t fward = 0;
    std::uint32_t bward = 0;
    std::uint32_t free = 0;
    bool little_endian = true;
    std::vector<DafSummary> summaries;  // chain order, then order within a record
};

// Zeroes the 1024-byte `buffer`, then fills it with record `record_number`
// (1-based) of `stream`. Returns `buffer`.
unsigned char* read_daf_record(unsigned char* buffer, std::istream& stream,
                               std::uint32_t record_number);

// Parses the catalog from a binary stream the caller owns and keeps open; the
// stream is left wherever the last record read ended.
DafFileInfo parse_daf_file(std::istream& stream);

// Opens `path` for reading through its stream(), refusing at once, without
// blocking, a path that is not a regular file (a FIFO, a device, a directory:
// see math/regular_file.hpp): std::runtime_error "unable to open DAF file:
// <path>: not a regular file" for those, and "unable to open DAF file:
// <path>: <reason>" when it cannot be opened, with the path quoted
// (math/quoted_text.hpp) and the system's text of the errno of the failed
// open (strerror), such as "No such file or directory". Every reader of
// kernel files opens them through it; the descriptor is closed with the
// object.
std::unique_ptr<RegularFile> open_daf_file(const std::string& path);

// Opens `path` by open_daf_file, parses its catalog and closes it again.
DafFileInfo read_daf_file(const std::string& path);

// Byte-order helpers shared with the payload readers: a value stored in the
// file's order, taken from raw bytes.
double daf_double_from_bytes(const unsigned char* bytes, bool little_endian);
std::int32_t daf_int32_from_bytes(const unsigned char* bytes, bool little_endian);

}  // namespace tavri::native

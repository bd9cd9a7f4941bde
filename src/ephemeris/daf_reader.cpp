/*
 * Parses the layout of a DAF file. The file record gives the byte order and the summary size, then
 * the forward chain of summary records and their name records is walked into a list of summaries.
 * Helpers read fixed 1024-byte records by number and decode 32-bit integers and doubles from raw
 * bytes, swapping only when the file's byte order differs from the host's. parse_daf_file works on
 * a stream the caller owns, while open_daf_file and read_daf_file handle a path. Walking the chain
 * refuses a revisited record and stops after a million records.
 */
#include "ephemeris/daf_reader.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include "math/quoted_text.hpp"
#include "math/regular_file.hpp"

namespace tavri::native {

namespace {

constexpr bool kHostLittleEndian = std::endian::native == std::endian::little;

// Summary records a chain may have before it counts as unbounded.
constexpr std::uint64_t kMaxSummaryRecords = 1000000;

// Bytes 24 .. 1023 of a summary record hold the summaries.
constexpr std::uint64_t kSummaryAreaBytes = 1000;

// memcpy reads bytes that may be unaligned inside a record buffer without an aligned load.
std::uint32_t uint32_from_bytes(const unsigned char* bytes, bool little_endian) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    if (little_endian != kHostLittleEndian) {
        value = __builtin_bswap32(value);
    }
    return value;
}

// An all-blank string makes find_last_not_of return npos, and erasing from 0 leaves it empty.
std::string trim_trailing_blanks(std::string text) {
    const auto last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

// Only the space byte is trimmed; NUL or other padding bytes stay in the name.
std::string trim_blanks(const unsigned char* bytes, std::size_t count) {
    std::size_t first = 0;
    std::size_t end = count;
    while (first < end && bytes[first] == ' ') {
        ++first;
    }
    while (end > first && bytes[end - 1] == ' ') {
        --end;
    }
    return std::string(reinterpret_cast<const char*>(bytes) + first, end - first);
}

// NEXT and NSUM are stored as doubles and must hold whole numbers in range.
bool is_whole_in_range(double value, double max) {
    // The floor comparison rejects fractions such as 2.5. NaN and infinity fail isfinite.
    return std::isfinite(value) && value >= 0.0 && value <= max && std::floor(value) == value;
}

}  // namespace

double daf_double_from_bytes(const unsigned char* bytes, bool little_endian) {
    std::uint64_t raw;
    std::memcpy(&raw, bytes, sizeof raw);
    if (little_endian != kHostLittleEndian) {
        raw = __builtin_bswap64(raw);
    }
    return std::bit_cast<double>(raw);
}

std::int32_t daf_int32_from_bytes(const unsigned char* bytes, bool little_endian) {
    return static_cast<std::int32_t>(uint32_from_bytes(bytes, little_endian));
}

unsigned char* read_daf_record(unsigned char* buffer, std::istream& stream,
                               std::uint32_t record_number) {
    std::memset(buffer, 0, kDafRecordBytes);
    const std::uint32_t index = record_number - 1u;
    // Record n starts at byte (n - 1) * 1024, so record 3 is at 2048. The 64-bit multiply keeps
    // offsets past 4 GiB exact.
    const auto offset = static_cast<std::uint64_t>(index) * kDafRecordBytes;
    stream.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    // A stream already in a failed state also throws here, before any read.
    if (!stream.good()) {
        throw std::runtime_error("failed to seek DAF record");
    }
    stream.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(kDafRecordBytes));
    // A file ending partway through the record throws, so callers never parse a partial record.
    if (stream.gcount() != static_cast<std::streamsize>(kDafRecordBytes)) {
        throw std::runtime_error("failed to read full DAF record");
    }
    return buffer;
}

DafFileInfo parse_daf_file(std::istream& stream) {
    unsigned char record[kDafRecordBytes];
    read_daf_record(record, stream, 1);

    DafFileInfo info;
    // LOCIDW is the first 8 bytes, with trailing blanks trimmed, so "DAF/SPK " compares equal to
    // "DAF/SPK".
    info.locidw = trim_trailing_blanks(std::string(reinterpret_cast<const char*>(record), 8));

    if (info.locidw == "NAIF/DAF") {
        // Files of this older identification word carry no format marker; ND is
        // always 2 there, so the order in which it was stored tells the byte order.
        static constexpr unsigned char kTwoLittle[4] = {2, 0, 0, 0};
        static constexpr unsigned char kTwoBig[4] = {0, 0, 0, 2};
        // The four raw bytes of ND are compared with 2 stored in each byte order.
        if (std::memcmp(record + 8, kTwoLittle, 4) == 0) {
            info.little_endian = true;
        } else if (std::memcmp(record + 8, kTwoBig, 4) == 0) {
            info.little_endian = false;
        } else {
            throw std::runtime_error("unable to determine endianness for NAIF/DAF file");
        }
        info.locfmt = info.little_endian ? "LTL-IEEE" : "BIG-IEEE";
    } else {
        // Any other identifier must begin with "DAF/", as in "DAF/SPK" or "DAF/PCK". The marker at
        // byte 88 then sets the byte order.
        if (info.locidw.size() < 4 || info.locidw.compare(0, 4, "DAF/") != 0) {
            throw std::runtime_error("file is not a recognized DAF kernel");
        }
        info.locfmt = trim_trailing_blanks(std::string(reinterpret_cast<const char*>(record + 88), 8));
        if (info.locfmt == "LTL-IEEE") {
            info.little_endian = true;
        } else if (info.locfmt == "BIG-IEEE") {
            info.little_endian = false;
        } else {
            throw std::runtime_error("unsupported DAF format marker");
        }
    }

    const bool little = info.little_endian;
    // These are read only now, after the byte order is known.
    info.nd = uint32_from_bytes(record + 8, little);
    info.ni = uint32_from_bytes(record + 12, little);
    info.fward = uint32_from_bytes(record + 76, little);
    info.bward = uint32_from_bytes(record + 80, little);
    info.free = uint32_from_bytes(record + 84, little);

    if (info.nd == 0 || info.ni == 0) {
        throw std::runtime_error("DAF summary format must contain double and integer components");
    }
    const std::uint64_t nd = info.nd;
    const std::uint64_t ni = info.ni;
    // One summary is ND doubles plus NI integers, rounded up to whole 8-byte words. With ND = 2
    // and NI = 6 that is 16 + 24 = 40 bytes. With NI = 5 it is 36, which rounds to 40.
    const std::uint64_t summary_bytes = (8 * nd + 4 * ni + 7) / 8 * 8;
    // A layout whose single summary exceeds the 1000-byte area is refused; for example, ND = 125
    // and NI = 1 gives 1008 bytes.
    if (summary_bytes < 1 || summary_bytes > kSummaryAreaBytes) {
        throw std::runtime_error("DAF summary format does not fit in a summary record");
    }
    // This caps NSUM; with 40-byte summaries, 1000 / 40 = 25. It is kept as a double to compare
    // directly with the stored NSUM.
    const double max_summaries = static_cast<double>(kSummaryAreaBytes / summary_bytes);

    // FWARD 0 means no summary records, and the catalog is returned with an empty summary list.
    if (info.fward == 0) {
        return info;
    }

    // A chain that returns to a record it has read would repeat for ever; it is
    // refused at the first repeat. A chain of distinct records is bounded by the
    // count limit (and, in practice, by the size of the file).
    std::unordered_set<std::uint32_t> visited;
    unsigned char names[kDafRecordBytes];
    std::uint32_t current = info.fward;
    std::uint64_t count = 0;
    for (;;) {
        ++count;
        // insert returns false for a record number already read, so a chain that loops throws at
        // its first repeat.
        if (count > kMaxSummaryRecords || !visited.insert(current).second) {
            throw std::runtime_error("DAF summary record chain is cyclic or unbounded");
        }
        read_daf_record(record, stream, current);
        // The name record always directly follows its summary record.
        read_daf_record(names, stream, current + 1u);

        const double next = daf_double_from_bytes(record, little);
        const double nsum = daf_double_from_bytes(record + 16, little);
        // NEXT must fit the uint32 cast that ends each pass. NSUM must fit the 1000-byte area,
        // which keeps every summary read below inside the 1024-byte buffers.
        if (!is_whole_in_range(next, 4294967295.0) || !is_whole_in_range(nsum, max_summaries)) {
            throw std::runtime_error("invalid DAF summary record control values");
        }

        const auto summary_count = static_cast<std::uint64_t>(nsum);
        for (std::uint64_t j = 0; j < summary_count; ++j) {
            // Summaries start after the 24-byte NEXT/PREV/NSUM area. Name j is read from byte j *
            // summary_bytes of the name record, over the same length.
            const unsigned char* base = record + 24 + j * summary_bytes;
            DafSummary summary;
            summary.name = trim_blanks(names + j * summary_bytes, summary_bytes);
            summary.dc.resize(nd);
            for (std::uint64_t k = 0; k < nd; ++k) {
                summary.dc[k] = daf_double_from_bytes(base + 8 * k, little);
            }
            summary.ic.resize(ni);
            for (std::uint64_t k = 0; k < ni; ++k) {
                // Integers follow the ND doubles, 4 bytes each.
                summary.ic[k] = daf_int32_from_bytes(base + 8 * nd + 4 * k, little);
            }
            // Only the SPK layout fills the named fields. Any other layout, such as a PCK with NI
            // = 5, leaves them zero and has only dc and ic.
            if (nd == 2 && ni == 6) {
                summary.start_et = summary.dc[0];
                summary.end_et = summary.dc[1];
                summary.target = summary.ic[0];
                summary.center = summary.ic[1];
                summary.frame = summary.ic[2];
                summary.data_type = summary.ic[3];
                summary.start_i = summary.ic[4];
                summary.end_i = summary.ic[5];
            }
            info.summaries.push_back(std::move(summary));
        }

        // NEXT 0 ends the chain.
        if (next == 0.0) {
            break;
        }
        current = static_cast<std::uint32_t>(next);
    }
    return info;
}

std::unique_ptr<RegularFile> open_daf_file(const std::string& path) {
    auto file = std::make_unique<RegularFile>(path);
    if (file->status() != RegularFile::Status::opened) {
        throw std::runtime_error("unable to open DAF file: " + quoted_text(path) + ": " +
                                 file->reason());
    }
    return file;
}

DafFileInfo read_daf_file(const std::string& path) {
    // The file is closed when this pointer leaves scope, after parsing and whether or not parsing
    // throws.
    const std::unique_ptr<RegularFile> file = open_daf_file(path);
    return parse_daf_file(file->stream());
}

}  // namespace tavri::native

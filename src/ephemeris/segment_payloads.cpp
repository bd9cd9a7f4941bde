#include "ephemeris/segment_payloads.hpp"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "evaluators/segment_evaluators.hpp"
#include "math/constants.hpp"

namespace tavri::native {

namespace {

constexpr std::int64_t kWordBytes = 8;

// A count stored as a double, truncated toward zero; NaN and values outside
// the int32 range become INT32_MIN, which every sizing check refuses.
std::int32_t truncate_to_int32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

// Seeks to a byte offset computed in 64 bits; a negative offset is a failed
// seek, like any other the stream reports.
bool seek_to(std::istream& stream, std::int64_t offset) {
    if (offset < 0) {
        return false;
    }
    stream.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    return stream.good();
}

bool read_bytes(std::istream& stream, void* out, std::int64_t count) {
    stream.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
    return stream.gcount() == static_cast<std::streamsize>(count);
}

// Reads `count` doubles at the stream's position into host order.
bool read_doubles(std::istream& stream, std::vector<double>& out, std::int64_t count,
                  bool little_endian) {
    out.resize(static_cast<std::size_t>(count));
    if (!read_bytes(stream, out.data(), count * kWordBytes)) {
        return false;
    }
    if (little_endian != (std::endian::native == std::endian::little)) {
        auto* bytes = reinterpret_cast<unsigned char*>(out.data());
        for (std::int64_t i = 0; i < count; ++i) {
            out[static_cast<std::size_t>(i)] =
                daf_double_from_bytes(bytes + i * kWordBytes, little_endian);
        }
    }
    return true;
}

// Offers the pages of [data, data + bytes), not yet touched, to the kernel for
// transparent huge pages. A payload is written once, page after page, right
// after it is allocated: with 4 KiB pages the Moon's 9 MB in DE421 takes 2200
// page faults, most of the time of its first load, where 2 MiB pages take a
// handful. Only the whole pages inside the range are advised; an allocation
// smaller than two huge pages is left alone, and the advice is a hint that a
// kernel without such pages ignores.
void advise_huge_pages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePageBytes = std::uintptr_t{1} << 21;
    if (bytes < 2 * kHugePageBytes) {
        return;
    }
    const long page_size = sysconf(_SC_PAGESIZE);
    if (page_size <= 0) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(page_size);
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + bytes) / page * page;
    if (end > first) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

// Whether every one of `count` values is finite, that is |x| <= DBL_MAX (which
// NaN fails too). Two values per compare (a GCC vector of two doubles: SSE2 on
// x86-64), the outcomes ANDed without a branch per value.
bool all_finite(const double* values, std::size_t count) {
    using Double2 = double __attribute__((vector_size(16)));
    using Mask2 = std::int64_t __attribute__((vector_size(16)));
    const Mask2 magnitude_bits = {INT64_MAX, INT64_MAX};
    const Double2 largest = {DBL_MAX, DBL_MAX};
    Mask2 finite = {-1, -1};
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        Mask2 bits;
        std::memcpy(&bits, values + i, sizeof bits);
        finite &= reinterpret_cast<Double2>(bits & magnitude_bits) <= largest;
    }
    bool result = (finite[0] & finite[1]) != 0;
    for (; i < count; ++i) {
        result &= std::fabs(values[i]) <= DBL_MAX;
    }
    return result;
}

// Words per read of a Chebyshev payload (128 KiB), rounded down to whole
// records: small enough that the records read stay in the processor's cache
// while their coefficients are moved out and checked.
constexpr std::size_t kChunkWords = 16384;

// Reads the payload's records from the stream's position and keeps their
// coefficients in payload.coefficients, in one pass: chunks of whole records
// are read into a buffer, brought into host order there, and each record's
// coefficient block (without MID and RADIUS, which the evaluator does not
// need since record i spans INTLEN seconds from INIT + i * INTLEN, and without
// any surplus words) is appended to the coefficients, allocated once at their
// final size and written once. Each chunk's coefficients are checked for
// finiteness right after they are stored, while they are still in the cache;
// the outcome is kept in payload.coefficients_finite. `reverse_coefficients`
// stores each component highest degree first.
void read_chebyshev_records(std::istream& stream, SpkChebyshevPayload& payload,
                            bool little_endian, bool reverse_coefficients) {
    const std::size_t records = static_cast<std::size_t>(payload.record_count);
    const std::size_t components = static_cast<std::size_t>(payload.component_count);
    const std::size_t per_component = static_cast<std::size_t>(payload.coefficient_count);
    const std::size_t rsize = static_cast<std::size_t>(payload.rsize);
    const std::size_t per_record = components * per_component;
    const bool swap = little_endian != (std::endian::native == std::endian::little);

    std::vector<double>& out = payload.coefficients;
    out.reserve(records * per_record);
    advise_huge_pages(out.data(), records * per_record * sizeof(double));

    const std::size_t chunk_records =
        std::min(records, std::max<std::size_t>(1, kChunkWords / rsize));
    const std::unique_ptr<double[]> chunk(new double[chunk_records * rsize]);
    bool finite = true;
    for (std::size_t first = 0; first < records; first += chunk_records) {
        const std::size_t count = std::min(chunk_records, records - first);
        const auto chunk_bytes = static_cast<std::int64_t>(count * rsize) * kWordBytes;
        if (!read_bytes(stream, chunk.get(), chunk_bytes)) {
            throw std::runtime_error("failed to read SPK coefficient payload");
        }
        const std::size_t stored = out.size();
        for (std::size_t i = 0; i < count; ++i) {
            double* block = chunk.get() + i * rsize + 2;
            if (swap) {
                auto* bytes = reinterpret_cast<unsigned char*>(block);
                for (std::size_t k = 0; k < per_record; ++k) {
                    block[k] = daf_double_from_bytes(bytes + k * kWordBytes, little_endian);
                }
            }
            if (!reverse_coefficients) {
                out.insert(out.end(), block, block + per_record);
                continue;
            }
            for (std::size_t j = 0; j < components; ++j) {
                const double* component = block + j * per_component;
                out.insert(out.end(), std::make_reverse_iterator(component + per_component),
                           std::make_reverse_iterator(component));
            }
        }
        // The chunk's coefficients, just stored, are still in the cache.
        finite &= all_finite(out.data() + stored, out.size() - stored);
    }
    payload.coefficients_finite = finite;
}

}  // namespace

SpkChebyshevPayload read_spk_chebyshev_payload(std::istream& stream, std::int32_t start_i,
                                               std::int32_t end_i, bool little_endian,
                                               std::int32_t data_type, bool reverse_coefficients) {
    SpkChebyshevPayload payload;
    if (data_type == 2) {
        payload.component_count = 3;
    } else if (data_type == 3) {
        payload.component_count = 6;
    } else {
        throw std::runtime_error("only SPK type 2 and type 3 payloads are supported");
    }

    // Trailer: INIT, INTLEN, RSIZE, N in words end_i - 3 .. end_i.
    if (!seek_to(stream, (static_cast<std::int64_t>(end_i) - 4) * kWordBytes)) {
        throw std::runtime_error("failed to seek SPK segment metadata");
    }
    unsigned char trailer[4 * kWordBytes];
    if (!read_bytes(stream, trailer, sizeof trailer)) {
        throw std::runtime_error("failed to read SPK segment metadata");
    }
    payload.init = daf_double_from_bytes(trailer, little_endian);
    payload.intlen = daf_double_from_bytes(trailer + 8, little_endian);
    payload.rsize = truncate_to_int32(daf_double_from_bytes(trailer + 16, little_endian));
    payload.record_count = truncate_to_int32(daf_double_from_bytes(trailer + 24, little_endian));

    if (payload.rsize <= 2 || payload.record_count <= 0) {
        throw std::runtime_error("invalid SPK record sizing in segment payload");
    }
    payload.coefficient_count = (payload.rsize - 2) / payload.component_count;
    if (payload.coefficient_count < 1) {
        throw std::runtime_error("invalid SPK coefficient count in segment payload");
    }

    // The records and the trailer must fill the descriptor's words exactly; this
    // also bounds what is allocated below by the descriptor, and the descriptor
    // by the file (the trailer at its end was read above).
    const std::int64_t record_words =
        static_cast<std::int64_t>(payload.record_count) * payload.rsize;
    const std::int64_t descriptor_words =
        static_cast<std::int64_t>(end_i) - static_cast<std::int64_t>(start_i) + 1;
    if (record_words + 4 != descriptor_words) {
        throw std::runtime_error("SPK segment payload length does not match descriptor bounds");
    }

    if (!seek_to(stream, (static_cast<std::int64_t>(start_i) - 1) * kWordBytes)) {
        throw std::runtime_error("failed to seek SPK coefficient payload");
    }
    read_chebyshev_records(stream, payload, little_endian, reverse_coefficients);
    return payload;
}

SpkChebyshevPayload load_spk_chebyshev_payload(const std::string& path, std::int32_t start_i,
                                               std::int32_t end_i, bool little_endian,
                                               std::int32_t data_type) {
    const std::unique_ptr<RegularFile> file = open_daf_file(path);
    return read_spk_chebyshev_payload(file->stream(), start_i, end_i, little_endian, data_type, true);
}

SpkType13Payload read_spk_type13_payload(std::istream& stream, std::int32_t start_i,
                                         std::int32_t end_i, bool little_endian) {
    // Trailer: the window word (window size minus one) and N in words end_i - 1, end_i.
    if (!seek_to(stream, (static_cast<std::int64_t>(end_i) - 2) * kWordBytes)) {
        throw std::runtime_error("failed to seek SPK type 13 trailer");
    }
    unsigned char trailer[2 * kWordBytes];
    if (!read_bytes(stream, trailer, sizeof trailer)) {
        throw std::runtime_error("failed to read SPK type 13 trailer");
    }
    const std::int32_t window_word = truncate_to_int32(daf_double_from_bytes(trailer, little_endian));
    const std::int32_t count = truncate_to_int32(daf_double_from_bytes(trailer + 8, little_endian));
    if (count <= 0 || window_word < 0) {
        throw std::runtime_error("invalid SPK type 13 payload sizing");
    }

    // States, epochs, the epoch directory (one entry per 100 epochs after the
    // first hundred) and the two trailer words.
    const std::int64_t n = count;
    const std::int64_t expected_span = 7 * n + (n - 1) / 100 + 1;
    if (static_cast<std::int64_t>(end_i) - static_cast<std::int64_t>(start_i) != expected_span) {
        throw std::runtime_error("SPK type 13 payload length does not match descriptor bounds");
    }

    if (!seek_to(stream, (static_cast<std::int64_t>(start_i) - 1) * kWordBytes)) {
        throw std::runtime_error("failed to seek SPK type 13 payload");
    }
    std::vector<double> words;
    if (!read_doubles(stream, words, 7 * n, little_endian)) {
        throw std::runtime_error("failed to read SPK type 13 payload");
    }

    SpkType13Payload payload;
    payload.epoch_count = count;
    payload.window_size = static_cast<std::int64_t>(window_word) + 1;
    const std::size_t size = static_cast<std::size_t>(count);
    payload.states.resize(6 * size);
    for (std::size_t j = 0; j < size; ++j) {
        for (std::size_t c = 0; c < 6; ++c) {
            payload.states[c * size + j] = words[6 * j + c];
        }
    }
    payload.epochs_jd.resize(size);
    for (std::size_t j = 0; j < size; ++j) {
        payload.epochs_jd[j] = words[6 * size + j] / kSecondsPerDay + kJ2000Jd;
    }
    return payload;
}

SpkType13Payload read_spk_type13_payload(const std::string& path, std::int32_t start_i,
                                         std::int32_t end_i, bool little_endian) {
    const std::unique_ptr<RegularFile> file = open_daf_file(path);
    return read_spk_type13_payload(file->stream(), start_i, end_i, little_endian);
}

JdCoverage spk_summary_coverage_jd(const DafSummary& summary) {
    const JdCoverage coverage{summary.start_et / kSecondsPerDay + kJ2000Jd,
                              summary.end_et / kSecondsPerDay + kJ2000Jd};
    if (!std::isfinite(coverage.start_jd) || !std::isfinite(coverage.end_jd) ||
        coverage.start_jd > coverage.end_jd) {
        throw std::invalid_argument("SPK descriptor coverage is invalid");
    }
    return coverage;
}

const DafSummary& find_spk_summary(const std::vector<DafSummary>& summaries,
                                   std::int32_t start_i, std::int32_t end_i,
                                   std::int32_t data_type) {
    for (const DafSummary& summary : summaries) {
        if (summary.start_i == start_i && summary.end_i == end_i &&
            summary.data_type == data_type) {
            return summary;
        }
    }
    throw std::invalid_argument("SPK segment payload has no matching descriptor coverage");
}

std::shared_ptr<SpkSegmentEvaluator> make_chebyshev_segment_evaluator(
    const JdCoverage& coverage, std::int32_t data_type, bool ascending_coefficients,
    SpkChebyshevPayload&& payload) {
    return std::make_shared<SpkSegmentEvaluator>(
        coverage.start_jd, coverage.end_jd, data_type, ascending_coefficients, payload.init,
        payload.intlen, static_cast<std::uint64_t>(payload.record_count),
        static_cast<std::uint64_t>(payload.component_count),
        static_cast<std::uint64_t>(payload.coefficient_count), std::move(payload.coefficients),
        payload.coefficients_finite);
}

std::shared_ptr<SpkSegmentEvaluator> make_type13_segment_evaluator(const JdCoverage& coverage,
                                                                   SpkType13Payload&& payload) {
    return std::make_shared<SpkSegmentEvaluator>(coverage.start_jd, coverage.end_jd,
                                                 std::move(payload.epochs_jd),
                                                 std::move(payload.states),
                                                 static_cast<std::uint64_t>(payload.window_size));
}

std::shared_ptr<SpkSegmentEvaluator> load_spk_segment_evaluator(const std::string& path,
                                                                std::int32_t start_i,
                                                                std::int32_t end_i,
                                                                bool little_endian,
                                                                std::int32_t data_type) {
    // The catalog and the payload are read through two separate openings of the
    // file; the payload's byte order is the caller's `little_endian`.
    const DafFileInfo info = read_daf_file(path);
    const JdCoverage coverage =
        spk_summary_coverage_jd(find_spk_summary(info.summaries, start_i, end_i, data_type));
    if (data_type == 13) {
        return make_type13_segment_evaluator(
            coverage, read_spk_type13_payload(path, start_i, end_i, little_endian));
    }
    return make_chebyshev_segment_evaluator(
        coverage, data_type, false,
        load_spk_chebyshev_payload(path, start_i, end_i, little_endian, data_type));
}

}  // namespace tavri::native

// UTC to ephemeris time through a NAIF leap-seconds kernel (LSK).
//
// The parsed kernel is one process-wide state under one mutex: a load parses
// the whole file first and swaps the new state in only when it succeeded, so a
// failed load keeps the kernel loaded before it.
//
// Messages that quote the path or text of the file write each byte that is
// not part of a well-formed UTF-8 sequence, and NUL, as \xNN (lower-case hex,
// math/quoted_text.hpp), so that they reach Python whole.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavri::native {

// One row of the DELTET/DELTA_AT table.
struct DeltaAtRow {
    double jd_utc = 0.0;          // Julian date UTC of the row's date at 0 h
    double tai_minus_utc = 0.0;   // seconds
};

// The constants of naif0012.tls: TT - TAI, and TDB - TT = K sin(E) with
// E = M + EB sin(M), M = M0 + M1 t (t in seconds past J2000). A kernel's own
// keys replace them in its state; TtToTdbEvaluator uses them as they stand.
inline constexpr double kNaif0012DeltaTA = 32.184;  // TT - TAI, seconds
// Amplitude of the periodic TDB - TT term, seconds.
inline constexpr double kNaif0012K = 0.001657;
// Eccentricity of the Earth-Moon barycentre orbit.
inline constexpr double kNaif0012Eb = 0.01671;
// Mean anomaly at J2000 (radians) and its rate (radians per second).
inline constexpr double kNaif0012M0 = 6.239996;
inline constexpr double kNaif0012M1 = 1.99096871e-7;

// The constants and the TAI - UTC table of one kernel. The defaults are those
// of naif0012.tls and stand for a key that a kernel lacks.
struct NaifLskState {
    double delta_t_a = kNaif0012DeltaTA;
    double k = kNaif0012K;
    double eb = kNaif0012Eb;
    double m0 = kNaif0012M0;
    double m1 = kNaif0012M1;
    std::vector<DeltaAtRow> delta_at;  // file order
    bool loaded = false;
    std::string path;
};

// The text with space, tab, carriage return and line feed removed at both ends.
std::string trim_lsk_text(std::string_view text);

// The text with every 'D' and 'd' turned into 'E' (Fortran exponents).
std::string replace_fortran_exponent(std::string_view text);

// 1 to 12 for "JAN" to "DEC" (exact, upper case); otherwise std::runtime_error
// "Unsupported NAIF month token in LSK: " followed by the text.
int parse_naif_month(std::string_view month);

// Julian date UTC at 0 h of a token such as "@1972-JAN-1". Throws
// std::runtime_error "Invalid NAIF date token in LSK: <token>" for a token of
// at most one character or without the leading '@', "Unsupported NAIF date
// token format in LSK: <token>" unless it has exactly three '-'-separated
// parts, the month message of parse_naif_month, and the locale message of
// parse_naif_lsk.
double parse_naif_date_token(std::string_view token);

// One table row "value, @date". Throws std::runtime_error "Malformed
// DELTET/DELTA_AT row in LSK: <trimmed row>" for a row without a comma, and
// the messages of parse_naif_date_token.
DeltaAtRow parse_delta_at_row(std::string_view row);

// Parses the kernel at path into a new state, marked loaded. A path that is
// not a regular file (a FIFO, a device, a directory) is refused at once,
// without blocking (math/regular_file.hpp). Reads at most 16 MiB + 1 bytes of
// the file.
//
// Lines are split at '\n' and trimmed; blank lines are skipped, and the
// \begindata / \begintext markers mean nothing. A line that starts with
// DELTET/DELTA_T_A, DELTET/K, DELTET/EB or DELTET/M sets that constant (the
// naif0012 value stands for a key that is absent). A line that starts with
// DELTET/DELTA_AT opens the table: its rows "value, @date" follow the first
// '(' of that line, one per line, up to the first ')' (on that line or a
// later one). The rows are read once the table has closed; each must be dated
// after the row before it (strictly, as CSPICE's TTRANS requires, which
// refuses equal dates with SPICE(BADLEAPSECONDS)), else the rows after it
// would never be reached by the lookup.
//
// Throws std::runtime_error "load_naif_lsk: not a regular file: <path>",
// "Could not open NAIF LSK: <path>: <reason>" (the system's text of the
// errno of the failed open, as for a DAF file), "load_naif_lsk: reading failed
// (<reason>): <path>" for a read error, "load_naif_lsk: file holds more than
// 16777216 bytes, far beyond any leap-seconds kernel: <path>", "NAIF LSK ends
// inside its DELTET/DELTA_AT table: <path>" for a file that ends before the
// table's ')' (a cut kernel, which would lose every leap second after the cut;
// its last, perhaps cut, row is not read), "DELTET/DELTA_AT row is not later
// than the row before it in LSK: <trimmed row>", "NAIF LSK did not provide
// any DELTET/DELTA_AT entries: <path>", "load_naif_lsk: could not
// create the C locale for reading numbers", the messages of the helpers
// above, and for a number that cannot be read std::invalid_argument "invalid
// stod argument" / "invalid stoi argument" or std::out_of_range "stod argument
// out of range" / "stoi argument out of range".
NaifLskState parse_naif_lsk(const std::string& path);

// Parses the kernel at path and makes it the process-wide state.
void load_naif_lsk(const std::string& path);

// TDB seconds past J2000 of a Julian date UTC, by the loaded kernel's model.
// Throws std::runtime_error "Native NAIF LSK is not loaded" before the first
// load and "Native NAIF LSK time admission does not support pre-1972 UTC
// epochs" for a date before the table's first row.
double jd_utc_to_et_seconds_past_j2000(double jd_utc);

}  // namespace tavri::native

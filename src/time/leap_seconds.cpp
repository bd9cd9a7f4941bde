#include "time/leap_seconds.hpp"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "math/constants.hpp"
#include "math/quoted_text.hpp"
#include "math/regular_file.hpp"
#include "time/calendar.hpp"

namespace tavri::native {

namespace {

constexpr std::string_view kTrimmed = " \t\r\n";

// A leap-seconds kernel is a few kilobytes (naif0012.tls: 5257 bytes, growing
// by one table row per leap second). Reading stops at thousands of times that,
// so that a huge file given by mistake cannot exhaust memory (a FIFO or a
// device, which may never end, is refused before anything is read).
constexpr std::size_t kMaxLskBytes = std::size_t{16} << 20;

std::mutex g_lsk_mutex;
NaifLskState g_lsk_state;

// The "C" locale, so that a comma-decimal process locale cannot change how
// 32.184 is read. Created once and kept for the life of the process. A C
// library that cannot create it gets std::runtime_error "load_naif_lsk: could
// not create the C locale for reading numbers" rather than numbers read
// through a null locale; each public entry asks for it before it reads
// anything.
locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) {
        throw std::runtime_error(
            "load_naif_lsk: could not create the C locale for reading numbers");
    }
    return locale;
}

// std::stod's reading (leading white space, a leading number, the rest
// ignored) independent of the process locale, with fixed messages.
double parse_leading_double(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(begin, &end, c_locale());
    if (end == begin) {
        throw std::invalid_argument("invalid stod argument");
    }
    if (errno == ERANGE) {
        throw std::out_of_range("stod argument out of range");
    }
    return value;
}

// std::stoi's reading (base 10, leading white space, an optional sign and
// digits, the rest ignored), with fixed messages.
int parse_leading_int(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = strtol_l(begin, &end, 10, c_locale());
    if (end == begin) {
        throw std::invalid_argument("invalid stoi argument");
    }
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        throw std::out_of_range("stoi argument out of range");
    }
    return static_cast<int>(value);
}

// A constant such as 1.657D-3.
double parse_fortran_double(std::string_view text) {
    return parse_leading_double(replace_fortran_exponent(trim_lsk_text(text)));
}

// The whole file, read with a bound: std::runtime_error once it has given
// more than kMaxLskBytes bytes, having read one byte past the bound and no more.
std::string read_bounded(RegularFile& file, const std::string& path) {
    constexpr std::size_t kChunkBytes = std::size_t{1} << 16;
    std::string content;
    while (true) {
        const std::size_t filled = content.size();
        const std::size_t wanted = std::min(kChunkBytes, kMaxLskBytes + 1 - filled);
        content.resize(filled + wanted);
        const long long got = file.read(content.data() + filled, wanted);
        if (got < 0) {
            const std::string reason = std::generic_category().message(errno);
            throw std::runtime_error("load_naif_lsk: reading failed (" + reason +
                                     "): " + quoted_text(path));
        }
        content.resize(filled + static_cast<std::size_t>(got));
        if (content.size() > kMaxLskBytes) {
            throw std::runtime_error("load_naif_lsk: file holds more than " +
                                     std::to_string(kMaxLskBytes) +
                                     " bytes, far beyond any leap-seconds kernel: " +
                                     quoted_text(path));
        }
        if (static_cast<std::size_t>(got) < wanted) {
            return content;
        }
    }
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The value of "KEY = value": the text after the first '=', or the whole line.
double key_value(std::string_view line) {
    const std::size_t eq = line.find('=');
    return parse_fortran_double(eq == std::string_view::npos ? line : line.substr(eq + 1));
}

// "DELTET/M = ( m0 m1 )": two numbers between the first '(' and the first ')'
// after it (to the end of the line without ')'; the whole line without '(').
void parse_mean_anomaly(std::string_view line, NaifLskState& state) {
    const std::size_t open = line.find('(');
    std::string_view inner = open == std::string_view::npos ? line : line.substr(open + 1);
    const std::size_t close = inner.find(')');
    if (close != std::string_view::npos) {
        inner = inner.substr(0, close);
    }
    double values[2];
    for (double& value : values) {
        const std::size_t start = inner.find_first_not_of(kTrimmed);
        if (start == std::string_view::npos) {
            throw std::invalid_argument("invalid stod argument");
        }
        inner = inner.substr(start);
        const std::size_t stop = std::min(inner.find_first_of(kTrimmed), inner.size());
        value = parse_fortran_double(inner.substr(0, stop));
        inner = inner.substr(stop);
    }
    state.m0 = values[0];
    state.m1 = values[1];
}

// Reads the rows of a table that has closed, in file order, and adds them to
// the state; each must be dated after the row added before it (for a second
// table in the file, its first row after the last row of the first).
void add_rows(const std::vector<std::string>& rows, NaifLskState& state) {
    for (const std::string& text : rows) {
        const std::string trimmed = trim_lsk_text(text);
        if (trimmed.empty()) {
            continue;
        }
        const DeltaAtRow row = parse_delta_at_row(trimmed);
        if (!state.delta_at.empty() && !(row.jd_utc > state.delta_at.back().jd_utc)) {
            throw std::runtime_error(
                "DELTET/DELTA_AT row is not later than the row before it in LSK: " +
                quoted_text(trimmed));
        }
        state.delta_at.push_back(row);
    }
}

}  // namespace

std::string trim_lsk_text(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kTrimmed);
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(kTrimmed);
    return std::string(text.substr(first, last - first + 1));
}

std::string replace_fortran_exponent(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == 'D' || c == 'd') {
            c = 'E';
        }
    }
    return out;
}

int parse_naif_month(std::string_view month) {
    static constexpr std::string_view kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int i = 0; i < 12; ++i) {
        if (month == kMonths[i]) {
            return i + 1;
        }
    }
    throw std::runtime_error("Unsupported NAIF month token in LSK: " + quoted_text(month));
}

double parse_naif_date_token(std::string_view token) {
    c_locale();  // its failure comes before any other
    if (token.size() <= 1 || token.front() != '@') {
        throw std::runtime_error("Invalid NAIF date token in LSK: " + quoted_text(token));
    }
    std::vector<std::string> parts;
    std::string_view rest = token.substr(1);
    while (true) {
        const std::size_t dash = rest.find('-');
        parts.push_back(trim_lsk_text(rest.substr(0, dash)));
        if (dash == std::string_view::npos) {
            break;
        }
        rest = rest.substr(dash + 1);
    }
    if (parts.size() != 3) {
        throw std::runtime_error("Unsupported NAIF date token format in LSK: " +
                                 quoted_text(token));
    }
    const int year = parse_leading_int(parts[0]);
    const int month = parse_naif_month(parts[1]);
    const int day = parse_leading_int(parts[2]);
    return julian_day(year, month, day, 0.0);
}

DeltaAtRow parse_delta_at_row(std::string_view row) {
    c_locale();  // its failure comes before any other
    const std::string trimmed = trim_lsk_text(row);
    const std::size_t comma = trimmed.find(',');
    if (comma == std::string::npos) {
        throw std::runtime_error("Malformed DELTET/DELTA_AT row in LSK: " + quoted_text(trimmed));
    }
    DeltaAtRow out;
    out.tai_minus_utc = parse_leading_double(trim_lsk_text(std::string_view(trimmed).substr(0, comma)));
    out.jd_utc = parse_naif_date_token(trim_lsk_text(std::string_view(trimmed).substr(comma + 1)));
    return out;
}

NaifLskState parse_naif_lsk(const std::string& path) {
    RegularFile file(path);
    if (file.status() == RegularFile::Status::not_regular) {
        throw std::runtime_error("load_naif_lsk: not a regular file: " + quoted_text(path));
    }
    if (file.status() != RegularFile::Status::opened) {
        throw std::runtime_error("Could not open NAIF LSK: " + quoted_text(path) + ": " +
                                 file.reason());
    }
    const std::string content = read_bounded(file, path);
    c_locale();  // its failure comes before any other
    NaifLskState state;
    state.path = path;
    // The text of each row of the open table; they are read when it closes,
    // so that a file that ends inside its table is refused as such, whatever
    // its last, perhaps cut, row holds.
    bool in_table = false;
    std::vector<std::string> table_rows;
    const auto take_table_text = [&](std::string_view text) {
        const std::size_t close = text.find(')');
        table_rows.emplace_back(text.substr(0, close));
        in_table = close == std::string_view::npos;
        if (!in_table) {
            add_rows(table_rows, state);
            table_rows.clear();
        }
    };
    std::string_view rest(content);
    while (!rest.empty()) {
        // Lines as std::getline splits them: at each '\n', the last one
        // without it.
        const std::size_t newline = rest.find('\n');
        const std::string line = trim_lsk_text(rest.substr(0, newline));
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        if (line.empty()) {
            continue;
        }
        const std::string_view view(line);
        if (in_table) {
            take_table_text(view);
        } else if (starts_with(view, "DELTET/DELTA_T_A")) {
            state.delta_t_a = key_value(view);
        } else if (starts_with(view, "DELTET/K")) {
            state.k = key_value(view);
        } else if (starts_with(view, "DELTET/EB")) {
            state.eb = key_value(view);
        } else if (starts_with(view, "DELTET/M")) {
            parse_mean_anomaly(view, state);
        } else if (starts_with(view, "DELTET/DELTA_AT")) {
            const std::size_t open = view.find('(');
            in_table = true;
            if (open != std::string_view::npos) {
                take_table_text(view.substr(open + 1));
            }
        }
    }
    if (in_table) {
        throw std::runtime_error("NAIF LSK ends inside its DELTET/DELTA_AT table: " +
                                 quoted_text(path));
    }
    if (state.delta_at.empty()) {
        throw std::runtime_error("NAIF LSK did not provide any DELTET/DELTA_AT entries: " +
                                 quoted_text(path));
    }
    state.loaded = true;
    return state;
}

void load_naif_lsk(const std::string& path) {
    NaifLskState parsed = parse_naif_lsk(path);
    const std::lock_guard<std::mutex> lock(g_lsk_mutex);
    g_lsk_state = std::move(parsed);
}

double jd_utc_to_et_seconds_past_j2000(double jd_utc) {
    const std::lock_guard<std::mutex> lock(g_lsk_mutex);
    const NaifLskState& s = g_lsk_state;
    if (!s.loaded) {
        throw std::runtime_error("Native NAIF LSK is not loaded");
    }
    if (jd_utc < s.delta_at.front().jd_utc) {
        throw std::runtime_error(
            "Native NAIF LSK time admission does not support pre-1972 UTC epochs");
    }
    double delta_at = s.delta_at.front().tai_minus_utc;
    for (const DeltaAtRow& row : s.delta_at) {
        if (!(row.jd_utc <= jd_utc)) {
            break;
        }
        delta_at = row.tai_minus_utc;
    }
    const double utc_seconds = (jd_utc - kJ2000Jd) * kSecondsPerDay;
    // TDB - TT = K sin(E), E = M + EB sin M, M = M0 + M1 ET: six fixed-point
    // passes from ET = TT.
    double et = s.delta_t_a + utc_seconds + delta_at;
    for (int pass = 0; pass < 6; ++pass) {
        const double m = s.m1 * et + s.m0;
        const double e = m + s.eb * std::sin(m);
        et = s.k * std::sin(e) + (s.delta_t_a + delta_at) + utc_seconds;
    }
    return et;
}

}  // namespace tavri::native

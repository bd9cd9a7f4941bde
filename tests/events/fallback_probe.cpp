// Test driver of the fallbacks of the searches: the least separation of an
// eclipse that falls back to its syzygy root, the contacts that fall back to
// the time of least separation, and the Sun crossing that falls back to no
// crossing. Each is for the failures of evaluations and solvers; an
// allocation failure must pass through. No evaluator that Python can build
// fails inside a search window and not at its ends, nor with std::bad_alloc,
// so the probe evaluates bodies of its own that fail as it is told. Each
// scenario named on the command line prints "ok" or a line starting "FAIL".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "evaluators/composite_evaluators.hpp"
#include "evaluators/evaluator.hpp"
#include "events/disc_contacts.hpp"
#include "events/eclipses.hpp"
#include "math/constants.hpp"
#include "time/nutation.hpp"
#include "visibility/topocentric_altitude.hpp"

namespace tn = tavri::native;

namespace {

// The kinds of failure a search meets: the solvers' std::runtime_error, the
// evaluators' std::invalid_argument (an epoch outside the coverage) and
// std::out_of_range (a PCK epoch outside its segments), and an allocation
// failure. The first three are what the fallbacks are for.
enum class Failure { runtime_error, invalid_argument, out_of_range, bad_alloc };
constexpr Failure kFallbackFailures[] = {Failure::runtime_error, Failure::invalid_argument,
                                         Failure::out_of_range};

[[noreturn]] void raise(Failure failure) {
    switch (failure) {
        case Failure::runtime_error: throw std::runtime_error("probe solver failure");
        case Failure::invalid_argument: throw std::invalid_argument("probe coverage failure");
        case Failure::out_of_range: throw std::out_of_range("probe range failure");
        case Failure::bad_alloc: throw std::bad_alloc();
    }
    throw std::logic_error("unknown probe failure");
}

// Whether f() let std::bad_alloc through.
bool lets_bad_alloc_through(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

std::string failure;

void expect(bool condition, const char* what) {
    if (!condition && failure.empty()) {
        failure = what;
    }
}

// Another evaluator's states, but epochs strictly between lo and hi fail
// with the given kind (when armed).
class Failing final : public tn::IEvaluator {
public:
    Failing(std::shared_ptr<tn::IEvaluator> source, double lo, double hi,
            std::optional<Failure> kind)
        : source_(std::move(source)), lo_(lo), hi_(hi), kind_(kind) {}

    void evaluate_state(double jd, double* out) const override {
        if (kind_ && jd > lo_ && jd < hi_) raise(*kind_);
        source_->evaluate(jd, out);
    }

private:
    std::shared_ptr<tn::IEvaluator> source_;
    double lo_;
    double hi_;
    std::optional<Failure> kind_;
};

// The eclipse geometry: the Sun fixed on the x axis; the Moon at longitude
// kMoonRate (t - kT0) and latitude kLatitude0 + kLatitudeRate (t - kT0), so
// that the longitudes meet at kT0 while the separation is least a little
// earlier, at kT0 - kLatitude0 kLatitudeRate / (kMoonRate^2 + kLatitudeRate^2)
// in the small-angle limit (0.0011 day).
constexpr double kT0 = 2451545.0;
constexpr double kSunKm = 1.496e8;
constexpr double kMoonKm = 384400.0;
constexpr double kMoonRate = 13.176358;  // degrees per day
constexpr double kLatitude0 = 0.2;       // degrees
constexpr double kLatitudeRate = 1.0;    // degrees per day
constexpr double kSunRadiusKm = 696000.0;
constexpr double kMoonRadiusKm = 1737.4;

class FixedSun final : public tn::IEvaluator {
public:
    void evaluate_state(double, double* out) const override {
        const double state[6] = {kSunKm, 0.0, 0.0, 0.0, 0.0, 0.0};
        std::copy(state, state + 6, out);
    }
};

class InclinedMoon final : public tn::IEvaluator {
public:
    void evaluate_state(double jd, double* out) const override {
        const double lon = kMoonRate * (jd - kT0) * tn::kDegToRad;
        const double lat = (kLatitude0 + kLatitudeRate * (jd - kT0)) * tn::kDegToRad;
        const double state[6] = {kMoonKm * std::cos(lat) * std::cos(lon),
                                 kMoonKm * std::cos(lat) * std::sin(lon),
                                 kMoonKm * std::sin(lat), 0.0, 0.0, 0.0};
        std::copy(state, state + 6, out);
    }
};

// The scan samples kT0 - 0.1, kT0 + 0.9 and kT0 + 1.9 and refines the root in
// the first step; the minimiser's first evaluation, 0.236 day before the
// root, falls in (kT0 - 0.5, kT0 - 0.15), which neither the scan nor the
// contacts (0.1 day either side of the root) reach.
std::vector<tn::Event> solar_eclipses(std::optional<Failure> kind) {
    const auto moon = std::make_shared<Failing>(std::make_shared<InclinedMoon>(), kT0 - 0.5,
                                                kT0 - 0.15, kind);
    return tn::find_solar_eclipses(std::make_shared<FixedSun>(), moon, kT0 - 0.1, kT0 + 1.9,
                                   kSunRadiusKm, kMoonRadiusKm, 1.0);
}

bool has_contacts(const tn::Event& e) { return e.t_start < e.t_mid && e.t_mid < e.t_end; }

void least_separation_fallback() {
    const double least = kT0 - kLatitude0 * kLatitudeRate /
                                   (kMoonRate * kMoonRate + kLatitudeRate * kLatitudeRate);
    const std::vector<tn::Event> found = solar_eclipses(std::nullopt);
    expect(found.size() == 1 && std::fabs(found[0].t_mid - least) < 1e-6 && has_contacts(found[0]),
           "without a failure the event is at the least separation, with its contacts");
    for (const Failure kind : kFallbackFailures) {
        const std::vector<tn::Event> fallback = solar_eclipses(kind);
        expect(fallback.size() == 1 && std::fabs(fallback[0].t_mid - kT0) < 1e-9 &&
                   has_contacts(fallback[0]),
               "a failed minimisation puts the event at the syzygy root, with its contacts");
    }
}

void least_separation_allocation() {
    expect(lets_bad_alloc_through([] { solar_eclipses(Failure::bad_alloc); }),
           "an allocation failure in the minimisation passes through");
}

// Contacts of a disc whose overlap spans 0.04 day either side of kMid:
// contact(t) = |t - kMid| - 0.04, failing strictly between lo and hi.
constexpr double kMid = 10.0;
constexpr double kHalfOverlap = 0.04;
constexpr double kWindow = 0.1;

tn::ContactTimes contacts(double lo, double hi, std::optional<Failure> kind) {
    const tn::ScalarFunction contact = [lo, hi, kind](double t) {
        if (kind && t > lo && t < hi) raise(*kind);
        return std::fabs(t - kMid) - kHalfOverlap;
    };
    return tn::refine_contacts(contact, kMid, kWindow, 1e-12, 100);
}

// Inside the first refinement, and at the last window end (once the first
// contact is found).
struct FailureWindow {
    double lo;
    double hi;
};
constexpr FailureWindow kContactWindows[] = {{kMid - kWindow, kMid}, {kMid + 0.05, kMid + 1.0}};

void contacts_fallback() {
    const tn::ContactTimes found = contacts(0.0, 0.0, std::nullopt);
    expect(std::fabs(found.t_start - (kMid - kHalfOverlap)) < 1e-12 &&
               std::fabs(found.t_end - (kMid + kHalfOverlap)) < 1e-12,
           "without a failure both contacts are found");
    for (const FailureWindow w : kContactWindows) {
        for (const Failure kind : kFallbackFailures) {
            const tn::ContactTimes fallback = contacts(w.lo, w.hi, kind);
            expect(fallback.t_start == kMid && fallback.t_end == kMid,
                   "a failed evaluation puts both contacts at the middle");
        }
    }
}

void contacts_allocation() {
    for (const FailureWindow w : kContactWindows) {
        expect(lets_bad_alloc_through([w] { contacts(w.lo, w.hi, Failure::bad_alloc); }),
               "an allocation failure in the contacts passes through");
    }
}

// The Sun crossing -6 degrees, rising, at (30 N, 31 E), with a fixed-star Sun
// and a nutation series of one term of zero amplitude; the first morning
// whose window brackets the crossing. The Sun fails strictly inside the
// window, not at its ends.
constexpr double kLat = 30.0;
constexpr double kLon = 31.0;
constexpr double kTarget = -6.0;
constexpr double kDeltaT = 64.184;

double sun_altitude(const tn::IEvaluator& sun, double jd) {
    return tn::target_topocentric_altitude(sun, jd, kLat, kLon, 1013.25, 10.0, false, kDeltaT,
                                           nullptr);
}

void register_zero_nutation() {
    tn::NutationTerm term;
    term.multipliers[0] = 1;
    term.argument_count = 1;
    tn::set_nutation_2000a_tables({term}, {term}, 1, 1);
}

struct Morning {
    std::shared_ptr<tn::IEvaluator> sun;
    double midnight;
};

Morning bracketing_morning() {
    register_zero_nutation();
    auto sun = std::make_shared<tn::FixedStarEvaluator>(130.0, 18.0, 0.0, 0.0, 0.0, 0.0);
    for (int k = 0; k < 30; ++k) {
        const double m = 2451545.0 + 0.05 * k;
        if (sun_altitude(*sun, m) <= kTarget && kTarget <= sun_altitude(*sun, m + 0.5)) {
            return {sun, m};
        }
    }
    throw std::logic_error("no bracketing morning");
}

// The Sun is evaluated at TT, delta_t after the UT of the window.
double tt(double jd_ut) { return jd_ut + kDeltaT / tn::kSecondsPerDay; }

std::optional<double> crossing(const Morning& morning, std::optional<Failure> kind) {
    const Failing sun(morning.sun, tt(morning.midnight), tt(morning.midnight + 0.5), kind);
    return tn::find_sun_at_alt(sun, morning.midnight, kLat, kLon, kTarget, true, kDeltaT,
                               nullptr);
}

void crossing_fallback() {
    const Morning morning = bracketing_morning();
    const std::optional<double> found = crossing(morning, std::nullopt);
    expect(found && *found > morning.midnight && *found < morning.midnight + 0.5 &&
               std::fabs(sun_altitude(*morning.sun, *found) - kTarget) < 1e-6,
           "without a failure the crossing is found");
    for (const Failure kind : kFallbackFailures) {
        expect(!crossing(morning, kind), "a failure inside the window gives no crossing");
    }
}

void crossing_allocation() {
    const Morning morning = bracketing_morning();
    expect(lets_bad_alloc_through([&morning] { crossing(morning, Failure::bad_alloc); }),
           "an allocation failure inside the window passes through");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        failure.clear();
        if (name == "least_separation_fallback") {
            least_separation_fallback();
        } else if (name == "least_separation_allocation") {
            least_separation_allocation();
        } else if (name == "contacts_fallback") {
            contacts_fallback();
        } else if (name == "contacts_allocation") {
            contacts_allocation();
        } else if (name == "crossing_fallback") {
            crossing_fallback();
        } else if (name == "crossing_allocation") {
            crossing_allocation();
        } else {
            failure = "unknown scenario";
        }
        if (failure.empty()) {
            std::printf("ok\n");
        } else {
            std::printf("FAIL %s: %s\n", name.c_str(), failure.c_str());
        }
    }
    return 0;
}

// Test driver of IEvaluator's one-entry cache, which Python cannot observe:
// how often the class's own computation runs, whether the cache mutex is held
// during it, and what concurrent evaluations see. Each scenario named on the
// command line prints "ok" or a line starting "FAIL".
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "evaluators/evaluator.hpp"

namespace tn = tavri::native;

namespace {

// State at jd: a distinct function of the epoch in every place, so a state
// served for the wrong epoch shows.
void reference_state(double jd, double* out) {
    for (int i = 0; i < 6; ++i) {
        out[i] = jd * (i + 1) + 0.25 * i;
    }
}

// Counts its computations; fails for epochs above `fail_above`; may sleep to
// make threads interleave; may evaluate itself at another epoch from inside
// its own computation (as a composite does with its sources).
class Probe final : public tn::IEvaluator {
public:
    mutable std::atomic<int> calls{0};
    double fail_above = std::numeric_limits<double>::infinity();
    bool sleep = false;
    bool reenter = false;

    void evaluate_state(double jd, double* out) const override {
        calls.fetch_add(1);
        if (jd > fail_above) {
            out[0] = -1.0;  // a partial write, as a failing computation may leave
            throw std::invalid_argument("probe epoch refused");
        }
        if (sleep) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        if (reenter && jd < 1e6) {
            double inner[6];
            evaluate(jd + 1e6, inner);
        }
        reference_state(jd, out);
    }
};

std::string failure;

void expect(bool condition, const char* what) {
    if (!condition && failure.empty()) {
        failure = what;
    }
}

bool same_state(const double* a, double jd) {
    double expected[6];
    reference_state(jd, expected);
    return std::memcmp(a, expected, sizeof expected) == 0;
}

void fresh_and_repeat() {
    Probe p;
    double out[6];
    p.evaluate(0.0, out);  // the empty cache must not match 0, the zero state's epoch
    expect(p.calls == 1 && same_state(out, 0.0), "a new evaluator computes its first state");
    p.evaluate(0.0, out);
    expect(p.calls == 1 && same_state(out, 0.0), "a repeated epoch is served from the cache");
    p.evaluate(2451545.0, out);
    p.evaluate(2451545.0, out);
    expect(p.calls == 2 && same_state(out, 2451545.0), "a new epoch computes once");
}

void batch_order() {
    Probe p;
    const double t = 2451545.0;
    const double u = 2451546.0;
    const double epochs[4] = {t, t, u, t};
    double out[24];
    p.evaluate_batch(epochs, 4, out);
    expect(p.calls == 3, "batch [t, t, u, t] computes t twice and u once");
    for (int i = 0; i < 4; ++i) {
        expect(same_state(out + 6 * i, epochs[i]), "batch row i holds the state at epoch i");
    }
}

void failure_keeps_cache() {
    Probe p;
    p.fail_above = 10.0;
    double out[6];
    p.evaluate(5.0, out);
    bool threw = false;
    try {
        p.evaluate(11.0, out);
    } catch (const std::invalid_argument& e) {
        threw = std::strcmp(e.what(), "probe epoch refused") == 0;
    }
    expect(threw, "the computation's exception reaches the caller unchanged");
    p.evaluate(5.0, out);
    expect(p.calls == 2 && same_state(out, 5.0), "a failed computation leaves the cache as it was");
}

void non_finite() {
    Probe p;
    double out[6];
    p.evaluate(1.0, out);
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        bool threw = false;
        try {
            p.evaluate(bad, out);
        } catch (const std::invalid_argument& e) {
            threw = std::strcmp(e.what(), "native evaluator epoch must be finite") == 0;
        }
        expect(threw, "a non-finite epoch is refused with its message");
    }
    expect(p.calls == 1, "a non-finite epoch never reaches the computation");
}

void batch_failure() {
    Probe p;
    p.fail_above = 10.0;
    const double epochs[5] = {1.0, 2.0, 11.0, 3.0, std::nan("")};
    double out[30];
    for (double& v : out) {
        v = 99.0;
    }
    bool threw = false;
    try {
        p.evaluate_batch(epochs, 5, out);
    } catch (const std::invalid_argument&) {
        threw = true;
    }
    expect(threw, "a batch throws at the failing epoch");
    expect(same_state(out, 1.0) && same_state(out + 6, 2.0), "rows before the failure are written");
    bool untouched = true;
    for (int i = 18; i < 30; ++i) {
        untouched = untouched && out[i] == 99.0;
    }
    expect(untouched, "rows after the failure are untouched");
    expect(p.calls == 3, "the batch stops at its first failure");
}

void empty_batch() {
    Probe p;
    p.evaluate_batch(nullptr, 0, nullptr);
    expect(p.calls == 0, "an empty batch computes nothing");
}

// With the mutex held during the computation, an evaluator whose computation
// evaluates the same evaluator would deadlock here.
void mutex_not_held() {
    Probe p;
    p.reenter = true;
    double out[6];
    p.evaluate(1.0, out);
    expect(p.calls == 2 && same_state(out, 1.0), "re-entrant evaluation completes");
    p.evaluate(1.0 + 1e6, out);
    expect(p.calls == 3, "the last store wins: the inner epoch was overwritten by the outer one");
}

// Threads hammer one evaluator with a few shared epochs: every result must be
// the state of the epoch asked for, whether it was a hit or a computation.
void threads() {
    Probe p;
    p.sleep = true;
    std::atomic<int> wrong{0};
    std::vector<std::thread> pool;
    for (int k = 0; k < 8; ++k) {
        pool.emplace_back([&p, &wrong, k] {
            double out[6];
            for (int i = 0; i < 2000; ++i) {
                const double jd = 2451545.0 + ((i + k) % 3);
                p.evaluate(jd, out);
                if (!same_state(out, jd)) {
                    wrong.fetch_add(1);
                }
            }
        });
    }
    for (auto& t : pool) {
        t.join();
    }
    expect(wrong == 0, "concurrent hits always return the state of their own epoch");
    expect(p.calls > 0 && p.calls <= 16000, "every evaluation is a hit or one computation");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        failure.clear();
        if (name == "fresh_and_repeat") {
            fresh_and_repeat();
        } else if (name == "batch_order") {
            batch_order();
        } else if (name == "failure_keeps_cache") {
            failure_keeps_cache();
        } else if (name == "non_finite") {
            non_finite();
        } else if (name == "batch_failure") {
            batch_failure();
        } else if (name == "empty_batch") {
            empty_batch();
        } else if (name == "mutex_not_held") {
            mutex_not_held();
        } else if (name == "threads") {
            threads();
        } else {
            failure = "unknown scenario";
        }
        if (failure.empty()) {
            std::printf("ok\n");
        } else {
            std::printf("FAIL %s\n", failure.c_str());
        }
    }
    return 0;
}

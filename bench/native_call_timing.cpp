// Times the native work behind the module's ephemeris calls, without Python:
// what SpkSegmentEvaluator.position_and_velocity, IEvaluator.evaluate and
// IEvaluator.evaluate_batch call (the batch with the allocation of its result
// block) and NativePlanetaryEvaluator.evaluate_all_planets_apparent_with_speed
// on arguments converted once. Built by CMake beside the module (option
// TAVRI_NATIVE_BUILD_PROBES), with its flags and against its native library,
// and run by bench_results.py, which writes the epochs and reads the lines
// "<case> <ns>" (median of repeated runs; per call, per epoch for batches).
//
// Reads its requests from standard input, one per line:
//   segment <spk path> <start_i> <end_i> <data_type>
//   pairs <file of jd, jd2 doubles>      position_and_velocity at each pair
//   fresh <file of jd doubles>           evaluate at each epoch (all distinct)
//   batch <file of jd doubles>           one evaluate_batch of them all
//   planets <spk path> <rate step days>
//   public <start_i> <end_i> <data_type>                      (14 times)
//   route <body> <count> <start_i> <end_i> <data_type> ...
//   bodies <name> ...
//   epoch <jd tdb> <obliquity deg> <9 matrix elements, row-major>  (main,
//                                                              minus, plus)
//   run_planets <calls>
// Files of doubles are in the machine's byte order.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "apparent/planetary_evaluator.hpp"
#include "driver_timing.hpp"
#include "ephemeris/spk_kernel_handle.hpp"
#include "evaluators/evaluator.hpp"
#include "evaluators/segment_evaluators.hpp"

namespace {

using namespace tavri::native;

std::vector<double> read_doubles(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw std::runtime_error("native_call_timing: cannot open " + path);
    const std::streamsize bytes = in.tellg();
    std::vector<double> values(static_cast<std::size_t>(bytes) / sizeof(double));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(values.data()),
            static_cast<std::streamsize>(values.size() * sizeof(double)));
    return values;
}

SegmentSpec read_spec(std::istream& in) {
    SegmentSpec spec{};
    in >> spec.start_i >> spec.end_i >> spec.data_type;
    return spec;
}

struct EpochArguments {
    double jd_tdb = 0.0;
    double obliquity_deg = 0.0;
    Mat3 rotation;
};

}  // namespace

int main() {
    std::shared_ptr<SpkSegmentEvaluator> segment;
    std::shared_ptr<NativePlanetaryEvaluator> planets;
    std::vector<SegmentSpec> publics;
    PlanetaryBodySpecs routes;
    std::vector<std::string> bodies;
    std::vector<EpochArguments> epochs;
    double rate_step_days = 0.0;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string what;
        in >> what;
        if (what == "segment") {
            std::string path;
            in >> path;
            const SegmentSpec spec = read_spec(in);
            const auto kernel = open_spk_kernel(path, kDefaultSegmentCacheLimit);
            segment = kernel->load_segment_evaluator(spec.start_i, spec.end_i, spec.data_type);
        } else if (what == "pairs") {
            std::string path;
            in >> path;
            const std::vector<double> pairs = read_doubles(path);
            const std::size_t n = pairs.size() / 2;
            const double ns = tavri::bench::median_ns_per_item(9, n, [&] {
                double position[3];
                double velocity[3];
                double acc = 0.0;
                for (std::size_t i = 0; i < n; ++i) {
                    segment->position_and_velocity(pairs[2 * i], pairs[2 * i + 1], position,
                                                   velocity);
                    acc += position[0] + velocity[0];
                }
                return acc;
            });
            std::printf("position_and_velocity %.3f\n", ns);
        } else if (what == "fresh") {
            std::string path;
            in >> path;
            const std::vector<double> jds = read_doubles(path);
            const double ns = tavri::bench::median_ns_per_item(9, jds.size(), [&] {
                double state[kEvaluatorStateSize];
                double acc = 0.0;
                for (const double jd : jds) {
                    segment->evaluate(jd, state);
                    acc += state[0];
                }
                return acc;
            });
            std::printf("evaluate %.3f\n", ns);
        } else if (what == "batch") {
            std::string path;
            in >> path;
            const std::vector<double> jds = read_doubles(path);
            const int repeats = jds.size() > 200000 ? 5 : 9;
            const double ns = tavri::bench::median_ns_per_item(repeats, jds.size(), [&] {
                std::vector<double> rows(jds.size() * kEvaluatorStateSize);
                segment->evaluate_batch(jds.data(), jds.size(), rows.data());
                return rows.back();
            });
            std::printf("evaluate_batch_%zu %.3f\n", jds.size(), ns);
        } else if (what == "planets") {
            std::string path;
            in >> path >> rate_step_days;
            planets = std::make_shared<NativePlanetaryEvaluator>(
                open_spk_kernel(path, kDefaultSegmentCacheLimit));
        } else if (what == "public") {
            publics.push_back(read_spec(in));
        } else if (what == "route") {
            std::string body;
            std::size_t count = 0;
            in >> body >> count;
            std::vector<SegmentSpec>& route = routes[body];
            for (std::size_t i = 0; i < count; ++i) route.push_back(read_spec(in));
        } else if (what == "bodies") {
            std::string body;
            while (in >> body) bodies.push_back(body);
        } else if (what == "epoch") {
            EpochArguments e;
            in >> e.jd_tdb >> e.obliquity_deg;
            for (auto& row : e.rotation.data) {
                for (double& value : row) in >> value;
            }
            epochs.push_back(e);
        } else if (what == "run_planets") {
            std::size_t calls = 0;
            in >> calls;
            const auto call = [&] {
                const std::vector<PlanetaryApparentRow> rows =
                    planets->evaluate_all_planets_apparent_with_speed(
                        bodies, publics, routes, epochs[0].jd_tdb, epochs[0].obliquity_deg,
                        epochs[0].rotation, rate_step_days, epochs[1].jd_tdb,
                        epochs[1].obliquity_deg, epochs[1].rotation, epochs[2].jd_tdb,
                        epochs[2].obliquity_deg, epochs[2].rotation);
                return rows.front().speed;
            };
            // Admits the segments, as the first Python call does.
            tavri::bench::sink = tavri::bench::sink + call();
            const double ns = tavri::bench::median_ns_per_item(9, calls, [&] {
                double acc = 0.0;
                for (std::size_t i = 0; i < calls; ++i) acc += call();
                return acc;
            });
            std::printf("planets_with_speed %.3f\n", ns);
        }
    }
    return 0;
}

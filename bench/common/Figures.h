#pragma once

// The figures scripts/bench sets beside their goals. A benchmark hands one over with
//   figures::report(state, "touch over a bare walk", touch / walk, "x", figures::atMost(1.5));
// which sets the counter of that name and, for each repetition's reported run (never for the short
// runs the library makes to choose an iteration count), prints the line scripts/bench reads:
//   figure: touch over a bare walk = 0.93x (goal <= 1.5x)
// The program's main must be WARELOFT_BENCHMARK_MAIN(); (in place of BENCHMARK_MAIN();), or call figures::runBenchmarks() where it
// would call benchmark::RunSpecifiedBenchmarks().
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace figures {

struct Goal {
    const char* op = nullptr;  // "<=" or ">="; null: a figure without a goal
    double bound = 0;
};
inline Goal atMost(double bound) { return {"<=", bound}; }
inline Goal atLeast(double bound) { return {">=", bound}; }

struct Spec {
    std::string unit;
    Goal goal;
};

inline std::map<std::string, Spec>& specs() {
    static std::map<std::string, Spec> m;
    return m;
}

inline void report(benchmark::State& state, const std::string& name, double value, const char* unit, Goal goal = {}) {
    state.counters[name] = value;
    specs()[name] = {unit ? unit : "", goal};
}

// Three significant digits, whole numbers from 1,000 up: never an exponent the script must read.
inline std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, std::fabs(v) >= 1000 ? "%.0f" : "%.3g", v);
    return buf;
}

inline std::string line(const std::string& name, double value, const Spec& s) {
    std::string out = "figure: " + name + " = " + number(value) + s.unit;
    if (s.goal.op) out += std::string(" (goal ") + s.goal.op + " " + number(s.goal.bound) + s.unit + ")";
    return out + "\n";
}

// The console's report, and after each repetition's run its figures. Where only the aggregates are
// shown (--benchmark_display_aggregates_only), the median stands for the repetitions.
class Reporter : public benchmark::ConsoleReporter {
public:
    // Coloured only on a terminal, as the library's own choice would be.
    Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name != "median" || shown_.count(name)) continue;
            } else {
                shown_.insert(name);
            }
            for (const auto& [counter, c] : r.counters) {
                auto it = specs().find(counter);
                if (it != specs().end()) GetOutputStream() << line(counter, c.value, it->second);
            }
        }
        GetOutputStream().flush();
    }

private:
    std::set<std::string> shown_;
};

inline void runBenchmarks() {
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

}  // namespace figures

#define WARELOFT_BENCHMARK_MAIN()                                         \
    int main(int argc, char** argv) {                                     \
        benchmark::Initialize(&argc, argv);                               \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        figures::runBenchmarks();                                         \
        return 0;                                                         \
    }                                                                     \
    int main(int, char**)

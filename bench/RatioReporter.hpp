#pragma once

// The one reporter of every benchmark here. A figure is a measured time against a floor (the least a
// small C program must do for the same task, written without our code) measured in the same run, printed
// on one line with its aim and whether it was met:
//
//   PASS  cold timeline (host + extension)         3.15 ms | C store reader        1.61 ms | ratio 1.96 | aim <= 2.00
//
// Figures with an aim:
//   RatioReporter report;
//   report.pairs("one message per process, 2 B", "C host", 1.3, 31, [&] { return RatioReporter::Pair{ours(), floor()}; });
//   report.bound("resident memory, peak", megabytes, "MB", 6.0, [&] { return measureAgain(); });
//   return report.exitCode();     // 1 when an aim was missed
// pairs() calls sample() `count` times; each call runs the task and then its floor once (A B A B ...), so
// both see the same machine, and the figure is the median of the pairwise ratios. A figure that misses
// its aim is measured once more, and fails only when the second measurement misses too: one noisy moment
// on a shared machine does not fail a run. Passing no aim (noAim) prints the figure for information;
// info() prints a time on its own, and count() a count (page faults, say) beside its floor's. An aim
// known to be out of reach is passed as Aim::unmet: its figure is printed with it, MISS or PASS, and does
// not fail the run (the line says why, next to it).
//
// Google Benchmark programs hand the reporter to RunSpecifiedBenchmarks: it prints the usual table and
// keeps the CPU time per iteration of every repetition by run name; ratio(measured, floor) is the median
// of the repetitions' ratios, and figure() prints it like the others (without a second measurement).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Microseconds since started, on the steady clock every figure here is timed with.
inline double microsecondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // One run of the task and one of its floor, in microseconds.
    struct Pair {
        double measured = 0;
        double floor = 0;
    };
    static constexpr double noAim = std::numeric_limits<double>::infinity();
    // Whether missing the aim fails the run.
    enum class Aim { binds, unmet };

    static double median(std::vector<double> values) {
        if (values.empty()) return std::nan("");
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }

    // The task against its floor, alternated `count` times; false when the aim was missed twice.
    bool pairs(const std::string& figure, const std::string& floorName, double aim, int count, const std::function<Pair()>& sample,
               Aim binding = Aim::binds) {
        Measured result = measurePairs(count, sample);
        if (!(result.ratio <= aim) && binding == Aim::binds) {
            print("again", figure, floorName, result, aim);
            result = measurePairs(count, sample);
        }
        return record(figure, floorName, result, aim, binding);
    }

    // A quantity against an upper bound (memory, growth); measureAgain gives it once more after a miss.
    bool bound(const std::string& figure, double value, const std::string& unit, double limit,
               const std::function<double()>& measureAgain = {}) {
        if (!(value <= limit) && measureAgain) {
            std::printf("again %-44s %10.2f %-3s | aim <= %.2f\n", figure.c_str(), value, unit.c_str(), limit);
            value = measureAgain();
        }
        const bool met = value <= limit;
        std::printf("%s  %-44s %10.2f %-3s | aim <= %.2f\n", met ? "PASS" : "FAIL", figure.c_str(), value, unit.c_str(), limit);
        std::fflush(stdout);
        if (!met) missed_.push_back(figure);
        return met;
    }

    // A time reported on its own, without a floor or an aim.
    void info(const std::string& figure, double microseconds) {
        std::printf("INFO  %-44s %s\n", figure.c_str(), time(microseconds).c_str());
        std::fflush(stdout);
    }

    // A count that does not depend on the machine's speed (page faults, context switches) against the
    // floor's, for information: where times are noisy, a change in what a run does still shows here.
    void count(const std::string& figure, double measured, const std::string& floorName, double floor) {
        std::printf("INFO  %-44s %10.0f    | %-24s %10.0f    | ratio %5.2f\n", figure.c_str(), measured, floorName.c_str(), floor,
                    floor > 0 ? measured / floor : std::nan(""));
        std::fflush(stdout);
    }

    // Google Benchmark runs: every repetition's CPU time per iteration, by run name.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) times_[run.benchmark_name()].push_back(run.GetAdjustedCPUTime());
    }

    // measured / floor by run names: the median of the repetitions' ratios (repetition i against
    // repetition i); nothing when either did not run.
    std::optional<double> ratio(const std::string& measured, const std::string& floor) const {
        const auto m = times_.find(measured);
        const auto f = times_.find(floor);
        if (m == times_.end() || f == times_.end()) return std::nullopt;
        std::vector<double> ratios;
        for (std::size_t i = 0; i < std::min(m->second.size(), f->second.size()); ++i)
            if (f->second[i] > 0) ratios.push_back(m->second[i] / f->second[i]);
        if (ratios.empty()) return std::nullopt;
        return median(ratios);
    }

    // Prints a Google Benchmark figure (see ratio) with its aim; false when it missed.
    bool figure(const std::string& figureName, const std::string& measured, const std::string& floorName,
                const std::string& floor, double aim = noAim) {
        const auto r = ratio(measured, floor);
        if (!r) return true;
        return record(figureName, floorName, {median(times_.at(measured)), median(times_.at(floor)), *r}, aim);
    }

    // 0 when every aim was met, 1 otherwise (with the misses listed).
    int exitCode() const {
        for (const auto& figure : missed_) std::printf("missed its aim: %s\n", figure.c_str());
        return missed_.empty() ? 0 : 1;
    }

private:
    struct Measured {
        double measured = 0;  // median, microseconds
        double floor = 0;     // median, microseconds
        double ratio = 0;     // median of the pairwise ratios
    };

    static Measured measurePairs(int count, const std::function<Pair()>& sample) {
        std::vector<double> measured, floor, ratios;
        for (int i = 0; i < count; ++i) {
            const Pair pair = sample();
            measured.push_back(pair.measured);
            floor.push_back(pair.floor);
            ratios.push_back(pair.floor > 0 ? pair.measured / pair.floor : std::nan(""));
        }
        return {median(measured), median(floor), median(ratios)};
    }

    static std::string time(double microseconds) {
        char text[32];
        if (microseconds >= 1000) std::snprintf(text, sizeof text, "%9.2f ms", microseconds / 1000);
        else std::snprintf(text, sizeof text, "%9.2f us", microseconds);
        return text;
    }

    static void print(const char* verdict, const std::string& figure, const std::string& floorName, const Measured& m, double aim) {
        std::printf("%-5s %-44s %s | %-24s %s | ratio %5.2f", verdict, figure.c_str(), time(m.measured).c_str(), floorName.c_str(),
                    time(m.floor).c_str(), m.ratio);
        if (std::isinf(aim)) std::printf(" | no aim\n");
        else std::printf(" | aim <= %.2f\n", aim);
        std::fflush(stdout);
    }

    bool record(const std::string& figure, const std::string& floorName, const Measured& m, double aim,
                Aim binding = Aim::binds) {
        const bool met = std::isinf(aim) || m.ratio <= aim;
        print(std::isinf(aim) ? "INFO" : met ? "PASS" : binding == Aim::unmet ? "MISS" : "FAIL", figure, floorName, m, aim);
        if (!met && binding == Aim::binds) missed_.push_back(figure);
        return met;
    }

    std::map<std::string, std::vector<double>> times_;
    std::vector<std::string> missed_;
};

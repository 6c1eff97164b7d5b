#pragma once

// Benchmarks here print their table as usual and then ratios against a floor measured in the same run.
// This reporter keeps each run's CPU time per iteration (steadier than wall time on a shared machine).

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }

    // measured / floor by benchmark names; nothing when either did not run.
    std::optional<double> ratio(const std::string& measured, const std::string& floor) const {
        const auto m = times_.find(measured);
        const auto f = times_.find(floor);
        if (m == times_.end() || f == times_.end() || f->second <= 0) return std::nullopt;
        return m->second / f->second;
    }

private:
    std::map<std::string, double> times_;
};

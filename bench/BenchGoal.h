#pragma once
// The goals of a benchmark program. Each goal's figure is printed at the end on a line of its
// own, "goal: <what>: <figure> [(<spread>)] (goal <= or >= <limit>): met" or "... MISSED", which `make
// bench` (scripts/run_benches) gathers; the program's exit status tells a wrong result (1)
// from a missed goal (2).
#include <cstdio>
#include <string>
#include <vector>

inline constexpr int kBenchWrongResult = 1;
inline constexpr int kBenchGoalMissed = 2;

class BenchGoals {
public:
    // Met when the figure is at most the limit (a time, a ratio against a reference).
    // `spread` is shown beside the figure (how it was taken, BenchRatio.h).
    bool AtMost(const std::string& what, double figure, double limit, const char* unit = "",
                const std::string& spread = {}) {
        return Note(what, figure, "<=", limit, unit, spread, figure <= limit);
    }
    // Met when the figure is at least the limit (a rate, a ratio of rates).
    bool AtLeast(const std::string& what, double figure, double limit, const char* unit = "",
                 const std::string& spread = {}) {
        return Note(what, figure, ">=", limit, unit, spread, figure >= limit);
    }
    bool AnyMissed() const { return m_missed; }
    // The goal lines, printed once at the end (a benchmark library's own lines may still be
    // open while its benchmarks run), and the exit status of the program: a wrong result
    // first, then a missed goal.
    int Status(bool wrongResult = false) {
        std::fflush(stdout);
        for (const std::string& line : m_lines) std::printf("%s\n", line.c_str());
        m_lines.clear();
        std::fflush(stdout);
        return wrongResult ? kBenchWrongResult : m_missed ? kBenchGoalMissed : 0;
    }

private:
    bool Note(const std::string& what, double figure, const char* op, double limit, const char* unit,
              const std::string& spread, bool met) {
        char line[768];
        const std::string beside = spread.empty() ? std::string() : " (" + spread + ")";
        std::snprintf(line, sizeof line, "goal: %s: %.3f%s%s (goal %s %.3f%s): %s", what.c_str(), figure, unit,
                      beside.c_str(), op, limit, unit, met ? "met" : "MISSED");
        m_lines.push_back(line);
        m_missed = m_missed || !met;
        return met;
    }
    std::vector<std::string> m_lines;
    bool m_missed = false;
};

// The goals of this program.
inline BenchGoals& Goals() {
    static BenchGoals goals;
    return goals;
}

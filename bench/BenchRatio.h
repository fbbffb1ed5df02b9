#pragma once
// The figure of a goal that is a ratio against a reference measured in the same run. Rounds
// of ours and of the reference are interleaved (which side goes first alternates from round
// to round), the ratio is taken within each round, so that a round in which the machine was
// busier moves both sides of its ratio alike, and the figure is the median of those ratios.
// Its spread is the 95 % confidence interval of that median, read from the order statistics
// of the ratios (no assumption on their distribution). Rounds go on past the least number
// until that interval lies wholly on one side of the goal's limit (the spread is then smaller
// than the margin), or the most rounds or the time allowed are spent. The goal is met or missed
// on the median alone.
//
//   const bench::RatioFigure f = bench::InterleavedRatio(
//       bench::ThreadCpuMsOf([&] { OurWork(); }), bench::ThreadCpuMsOf([&] { ReferenceWork(); }), 1.5);
//   bench::RatioAtMost("bench_x: our work over the reference", f, 1.5);   // or RatioAtLeast
//
// A round's measure gives any figure of one run of one side (a time, a rate); the ratio is
// ours over the reference's. A measure that cannot be taken (a wrong result) is the caller's
// to note: the rounds stop as soon as `failed` says so.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BenchGoal.h"

namespace bench {

struct RatioRounds {
    int least = 9;                 // rounds always run
    int most = 101;                // rounds at most
    double seconds = 40;           // wall-clock time the rounds may take past the least ones
    std::function<bool()> failed;  // true: stop (a wrong result was seen)
};

struct RatioFigure {
    double median = 0;                           // of the in-round ratios
    double low = 0, high = 0;                    // the 95 % confidence interval of that median
    double oursMedian = 0, referenceMedian = 0;  // the medians of each side's own figures
    int rounds = 0;
};

// The median (the mean of the two middle values of an even count).
inline double MiddleOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The figure of a set of in-round ratios (with the sides' own figures, which may be empty).
inline RatioFigure FigureOfRatios(std::vector<double> ratios, const std::vector<double>& ours = {},
                                  const std::vector<double>& reference = {}) {
    RatioFigure f;
    f.rounds = static_cast<int>(ratios.size());
    if (ratios.empty()) return f;
    f.median = MiddleOf(ratios);
    f.oursMedian = MiddleOf(ours);
    f.referenceMedian = MiddleOf(reference);
    std::sort(ratios.begin(), ratios.end());
    const double n = static_cast<double>(ratios.size()), half = 1.96 * std::sqrt(n) / 2;
    const long lo = std::max(0L, static_cast<long>(std::floor(n / 2 - half)));
    const long hi = std::min(static_cast<long>(n) - 1, static_cast<long>(std::ceil(n / 2 + half)));
    f.low = ratios[static_cast<size_t>(lo)];
    f.high = ratios[static_cast<size_t>(hi)];
    return f;
}

// One round: both sides measured (ours first when told), their figures given back.
using RatioRound = std::function<std::pair<double, double>(bool oursFirst)>;

inline RatioFigure RatioOfRounds(const RatioRound& round, double limit, const RatioRounds& how = {}) {
    std::vector<double> ratios, ours, reference;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < how.most; ++r) {
        const auto [mine, theirs] = round(r % 2 == 0);
        if (how.failed && how.failed()) break;
        ours.push_back(mine);
        reference.push_back(theirs);
        ratios.push_back(theirs != 0 ? mine / theirs : 0);
        if (r + 1 < how.least) continue;
        const RatioFigure f = FigureOfRatios(ratios);
        if (f.high < limit || f.low > limit) break;
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > how.seconds) break;
    }
    return FigureOfRatios(std::move(ratios), ours, reference);
}

using RoundMeasure = std::function<double()>;

// Ours and the reference, each measured once a round, interleaved.
inline RatioFigure InterleavedRatio(const RoundMeasure& ours, const RoundMeasure& reference, double limit,
                                    const RatioRounds& how = {}) {
    return RatioOfRounds(
        [&](bool oursFirst) {
            double mine = 0, theirs = 0;
            if (oursFirst) {
                mine = ours();
                theirs = reference();
            } else {
                theirs = reference();
                mine = ours();
            }
            return std::make_pair(mine, theirs);
        },
        limit, how);
}

// A measure: the processor time of this thread over one run of the work, in ms (on a shared
// machine the wall clock also counts other programs' turns).
inline RoundMeasure ThreadCpuMsOf(std::function<void()> work) {
    return [work = std::move(work)] {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        work();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        return static_cast<double>(b.tv_sec - a.tv_sec) * 1e3 + static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e6;
    };
}

// The spread as the goal line shows it.
inline std::string SpreadText(const RatioFigure& f) {
    char text[160];
    std::snprintf(text, sizeof text, "median of %d interleaved rounds, 95%% interval %.3f-%.3f", f.rounds, f.low,
                  f.high);
    return text;
}

// The goal on the median, with the spread beside it.
inline bool RatioAtMost(const std::string& what, const RatioFigure& f, double limit) {
    return Goals().AtMost(what, f.median, limit, "", SpreadText(f));
}
inline bool RatioAtLeast(const std::string& what, const RatioFigure& f, double limit) {
    return Goals().AtLeast(what, f.median, limit, "", SpreadText(f));
}

// Rounds that a bench times itself (both sides in one round, in its own order), gathered to
// one figure: the median of the in-round ratios with its interval.
class RoundRatios {
public:
    explicit RoundRatios(std::string what) : m_what(std::move(what)) {}
    void Add(double ours, double reference) {
        m_ours.push_back(ours);
        m_reference.push_back(reference);
        m_ratios.push_back(reference != 0 ? ours / reference : 0);
    }
    RatioFigure Figure() const { return FigureOfRatios(m_ratios, m_ours, m_reference); }
    double Median() const { return Figure().median; }
    // "<what>: x<median> (<spread>; ours <median>, reference <median> <unit>)"
    void Print(const char* unit = "ms") const {
        if (m_ratios.empty()) return;
        const RatioFigure f = Figure();
        std::printf("%s: x%.3f (%s; ours %.3f %s, reference %.3f %s)\n", m_what.c_str(), f.median,
                    SpreadText(f).c_str(), f.oursMedian, unit, f.referenceMedian, unit);
    }

private:
    std::string m_what;
    std::vector<double> m_ours, m_reference, m_ratios;
};

}  // namespace bench

#pragma once
// The ratio of a piece of work to its reference, taken round by round: each round times both,
// the figure is the median of the rounds' own ratios, printed with their spread.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchTiming.h"

class RoundRatios {
public:
    explicit RoundRatios(std::string what) : m_what(std::move(what)) {}
    void Add(double ours, double reference) {
        m_ours.push_back(ours);
        m_reference.push_back(reference);
        m_ratios.push_back(reference > 0 ? ours / reference : 0);
    }
    double Median() const { return m_ratios.empty() ? 0 : ::Median(m_ratios); }
    size_t Rounds() const { return m_ratios.size(); }
    // "<what>: x<median> (rounds' ratios <low>..<high>, n rounds; ours <median>, reference <median> <unit>)"
    void Print(const char* unit = "ms") const {
        if (m_ratios.empty()) return;
        const auto [low, high] = std::minmax_element(m_ratios.begin(), m_ratios.end());
        std::printf("%s: x%.3f (rounds' ratios %.3f..%.3f over %zu rounds; ours %.3f %s, reference %.3f %s)\n",
                    m_what.c_str(), Median(), *low, *high, m_ratios.size(), ::Median(m_ours), unit,
                    ::Median(m_reference), unit);
    }

private:
    std::string m_what;
    std::vector<double> m_ours, m_reference, m_ratios;
};

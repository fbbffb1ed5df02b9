// Reading settings texts of many entries: a registry root with N sibling keys (a value in
// each), and a chip definition file with N defines read back key by key. Both take time in
// proportion to N: the goal is the time per entry at 20,000 within 1.5 times that at 200, in
// processor time (Google Benchmark also fits the complexity over the sizes measured).
// Saving a device programmer's configuration as the programmer does it (120 values written
// together in one change of the settings file, then a flush) against one durable write of the
// same file in the same run, medians of the rounds (goal: at most 4 times it).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BenchGoal.h"
#include "BenchRatio.h"
#include "BenchTiming.h"
#include "platform/profile/Profile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/text/Text.h"
#include "programmer/rtl/Registry.h"

namespace {

constexpr int kSmall = 200, kLarge = 20000;
constexpr double kLinearLimit = 1.5;

std::string RegistryText(int keys) {
    std::string text = "[Software\\Vantrelco\\Components]\n";
    for (int i = 0; i < keys; ++i) {
        text += "[Software\\Vantrelco\\Components\\Control" + std::to_string(i) + "]\n";
        text += "\"Category\"=\"Outputs " + std::to_string(i) + "\"\n";
    }
    return text;
}

template <typename Work>
void TimePerEntry(benchmark::State& state, Work work) {
    for (auto _ : state) work();
    state.SetComplexityN(state.range(0));
}

void BM_RegistryParse(benchmark::State& state) {
    const std::string text = RegistryText(static_cast<int>(state.range(0)));
    TimePerEntry(state, [&] { benchmark::DoNotOptimize(plat::reg::ParseText(text)); });
}
BENCHMARK(BM_RegistryParse)->RangeMultiplier(10)->Range(kSmall, kLarge)->Unit(benchmark::kMillisecond)->Complexity();

// A chip definition file of n defines in the temporary folder, removed when it goes.
class DefinesFile {
public:
    explicit DefinesFile(int n)
        : m_n(n),
          m_file(std::filesystem::temp_directory_path() /
                 ("qv-bench-defines-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".qvd")) {
        std::string text = "[Defines]\r\n";
        for (int i = 1; i <= n; ++i) text += "Define" + std::to_string(i) + "=#define D" + std::to_string(i) + "\r\n";
        FILE* f = std::fopen(m_file.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    ~DefinesFile() { std::filesystem::remove(m_file); }
    // As the chip loader reads them: every key of one reading, in turn.
    size_t ReadAll() const {
        plat::ProfileSnapshot ini(plat::FromPath(m_file));
        size_t found = 0;
        for (int i = 1; i <= m_n + 1; ++i)
            found += ini.ReadString(L"Defines", L"Define" + std::to_wstring(i), L"NOTFOUND", 8192).size();
        return found;
    }

private:
    int m_n;
    std::filesystem::path m_file;
};

void BM_ChipDefines(benchmark::State& state) {
    const DefinesFile file(static_cast<int>(state.range(0)));
    TimePerEntry(state, [&] { benchmark::DoNotOptimize(file.ReadAll()); });
}
BENCHMARK(BM_ChipDefines)->RangeMultiplier(10)->Range(kSmall, kLarge)->Unit(benchmark::kMillisecond)->Complexity();

// The goals: for each work, interleaved rounds of the work at 20,000 entries and at 200 (run
// as often as takes about as long), each side's processor time per entry.
template <typename Work>
void PerEntryGoal(const char* what, Work&& atSmall, Work&& atLarge) {
    auto runsFor = [](const std::function<void()>& work) {
        const double ms = bench::ThreadCpuMsOf(work)();
        return std::max(1, static_cast<int>(30.0 / std::max(ms, 1e-3)));
    };
    const int smallRuns = runsFor(atSmall), largeRuns = runsFor(atLarge);
    auto perEntry = [](const std::function<void()>& work, int runs, int n) {
        return bench::ThreadCpuMsOf([&] {
                   for (int i = 0; i < runs; ++i) work();
               })() /
               (static_cast<double>(runs) * n);
    };
    const bench::RatioFigure f =
        bench::InterleavedRatio([&] { return perEntry(atLarge, largeRuns, kLarge); },
                                [&] { return perEntry(atSmall, smallRuns, kSmall); }, kLinearLimit);
    std::fprintf(stderr, "%s: %.3f us an entry at %d entries, %.3f us at %d (%s)\n", what, f.oursMedian * 1000, kLarge,
                 f.referenceMedian * 1000, kSmall, bench::SpreadText(f).c_str());
    bench::RatioAtMost(std::string("bench_registry: ") + what + ", time per entry at 20,000 entries over that at 200",
                       f, kLinearLimit);
}

void BM_PerEntryGrowth(benchmark::State& state) {
    for (auto _ : state) {
    }
    {
        const std::string small = RegistryText(kSmall), large = RegistryText(kLarge);
        PerEntryGoal("registry parsing",
                     std::function<void()>([&] { benchmark::DoNotOptimize(plat::reg::ParseText(small)); }),
                     std::function<void()>([&] { benchmark::DoNotOptimize(plat::reg::ParseText(large)); }));
    }
    const DefinesFile small(kSmall), large(kLarge);
    PerEntryGoal("chip defines", std::function<void()>([&] { benchmark::DoNotOptimize(small.ReadAll()); }),
                 std::function<void()>([&] { benchmark::DoNotOptimize(large.ReadAll()); }));
}
BENCHMARK(BM_PerEntryGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference: the file written once and made durable, as a single save at best does.
bool WriteDurably(const std::filesystem::path& file, const std::string& text) {
    const std::string tmp = file.string() + ".ref";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(tmp.c_str(), (file.string() + ".copy").c_str()) == 0;
    const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ok = ok && dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) ::close(dir);
    return ok;
}

void BM_ConfigurationSave(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qv-bench-registry-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const char* saved = std::getenv("QV_SETTINGS_DIR");
    const std::string savedText = saved ? saved : "";
    ::setenv("QV_SETTINGS_DIR", dir.c_str(), 1);
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration t) { return std::chrono::duration<double, std::milli>(t).count(); };
    // Medians: a flush waits for whatever else the disk is writing at that moment.
    std::vector<double> save, reference;
    int round = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        bool ok = true;
        try {
            vcl::TRegistryBatch batch;
            batch.OpenKey("Software\\Vantrelco\\QLPv3\\Config");
            for (int i = 0; i < 120; ++i) batch.WriteInteger("Word" + std::to_string(i), round + i);
            batch.Commit();
        } catch (const vcl::Exception&) {
            ok = false;
        }
        plat::RegKey key;
        ok = ok && key.Open(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QLPv3\\Config") == ERROR_SUCCESS;
        ok = ok && key.Flush() == ERROR_SUCCESS;
        const auto b = Clock::now();
        std::ostringstream text;
        text << std::ifstream(dir / "user.reg").rdbuf();
        const auto c = Clock::now();
        ok = ok && WriteDurably(dir / "user.reg", text.str());
        const auto d = Clock::now();
        DWORD last = 0;
        if (!ok || key.QueryDWORDValue(L"Word119", last) != ERROR_SUCCESS || last != static_cast<DWORD>(round + 119)) {
            state.SkipWithError("wrong result");
            break;
        }
        save.push_back(ms(b - a));
        reference.push_back(ms(d - c));
        ++round;
    }
    if (round > 0) {
        std::vector<double> ratios;
        for (size_t i = 0; i < save.size(); ++i) ratios.push_back(save[i] / reference[i]);
        const bench::RatioFigure f = bench::FigureOfRatios(ratios, save, reference);
        state.counters["save_ms"] = f.oursMedian;
        state.counters["one_write_ms"] = f.referenceMedian;
        state.counters["ratio"] = f.median;
        bench::RatioAtMost("bench_registry: configuration save over one durable write", f, 4);
    }
    if (saved)
        ::setenv("QV_SETTINGS_DIR", savedText.c_str(), 1);
    else
        ::unsetenv("QV_SETTINGS_DIR");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ConfigurationSave)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

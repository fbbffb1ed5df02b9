// HEX export of 1 MB of program memory by the programmer's firmware handler (its dumps as
// Intel HEX text) against avr-objcopy writing the same bytes as Intel HEX, and the import of
// that text against avr-objcopy reading it back, the two in turn. Figures are medians of
// processor time (avr-objcopy's own, its start included). Goal: the export within 3 times
// avr-objcopy's. A text that does not read back as the same bytes fails the program.
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchDisplay.h"
#include "BenchGoal.h"
#include "BenchRatio.h"
#include "BenchTiming.h"
#include "programmer/transports/HEXFileHandler.h"

namespace {

constexpr int kBytes = 1 << 20;
constexpr double kLimit = 3.0;

double CpuMs() {
    return ClockMs(CLOCK_PROCESS_CPUTIME_ID);
}

// Runs the program to its end; its processor time (user and system) in ms, or -1.
double ChildCpuMs(const std::vector<std::string>& args) {
    const pid_t pid = bench::Spawn(args);
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 + usage.ru_stime.tv_sec * 1000.0 +
           usage.ru_stime.tv_usec / 1000.0;
}

}  // namespace

int main() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qv-bench-hex-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string binary = (folder / "image.bin").string(), hex = (folder / "image.hex").string(),
                      back = (folder / "back.bin").string();
    std::vector<std::uint8_t> bytes(kBytes);
    std::uint32_t seed = 12345;
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    std::ofstream(binary, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), kBytes);

    HEXFileHandler handler;
    handler.ProgramDump = HEXFileHandler::DumpBytes(bytes.data(), kBytes);
    const std::string text = handler.HexText();
    HEXFileHandler reader;
    reader.ReadHexText(text);
    if (reader.ProgramDump != handler.ProgramDump) {
        std::printf("bench_hex: the exported text does not read back as the same bytes\n");
        return kBenchWrongResult;
    }
    std::ofstream(hex, std::ios::binary) << text;
    std::printf("bench_hex: load average %.2f\n", LoadAverage());
    // Interleaved rounds of each side's processor time: the export against avr-objcopy's, then
    // the import against avr-objcopy's.
    bool failed = false;
    bench::RatioRounds how;
    how.least = 7;
    how.failed = [&] { return failed; };
    const bench::RatioFigure exportFigure = bench::InterleavedRatio(
        [&] {
            const double start = CpuMs();
            const std::string out = handler.HexText();
            const double ms = CpuMs() - start;
            failed = failed || out.size() != text.size();
            return ms;
        },
        [&] {
            const double ms = ChildCpuMs({"avr-objcopy", "-I", "binary", "-O", "ihex", binary, hex + ".tool"});
            failed = failed || ms < 0;
            return ms;
        },
        kLimit, how);
    how.most = exportFigure.rounds;
    const bench::RatioFigure importFigure = bench::InterleavedRatio(
        [&] {
            const double start = CpuMs();
            HEXFileHandler in;
            in.ReadHexText(text);
            return CpuMs() - start;
        },
        [&] {
            const double ms = ChildCpuMs({"avr-objcopy", "-I", "ihex", "-O", "binary", hex, back});
            failed = failed || ms < 0;
            return ms;
        },
        0, how);
    std::filesystem::remove_all(folder);
    if (failed) {
        std::printf("bench_hex: avr-objcopy failed, or an export differed\n");
        return kBenchWrongResult;
    }
    std::printf(
        "bench_hex: 1 MB: export %.2f ms, avr-objcopy %.2f ms (x%.2f, %s); import %.2f ms, avr-objcopy %.2f ms "
        "(x%.2f); processor time, medians\n",
        exportFigure.oursMedian, exportFigure.referenceMedian, exportFigure.median,
        bench::SpreadText(exportFigure).c_str(), importFigure.oursMedian, importFigure.referenceMedian,
        importFigure.median);
    bench::RatioAtMost("bench_hex: HEX export of 1 MB over avr-objcopy's", exportFigure, kLimit);
    return Goals().Status();
}

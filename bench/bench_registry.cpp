// Reading settings texts of many entries: a registry root with N sibling keys (a value in
// each), and a chip definition file with N defines read back key by key. Both should take
// time in proportion to N; Google Benchmark fits the complexity over the sizes measured.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/profile/Profile.h"
#include "platform/registry/RegistryStore.h"
#include "platform/text/Text.h"

namespace {

std::string RegistryText(int keys) {
    std::string text = "[Software\\Vantrelco\\Components]\n";
    for (int i = 0; i < keys; ++i) {
        text += "[Software\\Vantrelco\\Components\\Control" + std::to_string(i) + "]\n";
        text += "\"Category\"=\"Outputs " + std::to_string(i) + "\"\n";
    }
    return text;
}

void BM_RegistryParse(benchmark::State& state) {
    const std::string text = RegistryText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto root = plat::reg::ParseText(text);
        benchmark::DoNotOptimize(root);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RegistryParse)->RangeMultiplier(10)->Range(200, 20000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ChipDefines(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("qv-bench-defines-" + std::to_string(::getpid()) + ".qvd");
    {
        std::string text = "[Defines]\r\n";
        for (int i = 1; i <= n; ++i) text += "Define" + std::to_string(i) + "=#define D" + std::to_string(i) + "\r\n";
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        // As the chip loader reads them: every key of one reading, in turn.
        plat::ProfileSnapshot ini(plat::FromPath(file));
        size_t found = 0;
        for (int i = 1; i <= n + 1; ++i)
            found += ini.ReadString(L"Defines", L"Define" + std::to_wstring(i), L"NOTFOUND", 8192).size();
        benchmark::DoNotOptimize(found);
    }
    std::filesystem::remove(file);
    state.SetComplexityN(n);
}
BENCHMARK(BM_ChipDefines)->RangeMultiplier(10)->Range(200, 20000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

// Building the web-links view from a catalogue of 10,000 entries, against parsing the same
// catalogue text (the reference, measured in the same run): the view must stay in step with
// the reader, so the ratio is what to watch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "document/CBrevantoDoc.h"
#include "explorer/ExplorerFixture.h"
#include "explorer/MacroTreeToolCore.h"
#include "explorer/MacroTreeWebLinks.h"
#include "support/XMLReader.h"

namespace {

// 100 titles of 100 entries each, 10,000 links in all; the node count checked in
// BM_PopulateWebLinks depends on both bounds. Entry names repeat from title to title, but links do
// not: title 3, entry 7 is "Link 7" with a link ending in /3/7.
std::wstring Catalogue() {
    std::wstring xml = L"<root>";
    for (int t = 0; t < 100; ++t) {
        xml += L"<title name=\"Group " + std::to_wstring(t) + L"\">";
        for (int i = 0; i < 100; ++i)
            xml += L"<entry name=\"Link " + std::to_wstring(i) + L"\" link=\"https://s.example/" + std::to_wstring(t) +
                   L"/" + std::to_wstring(i) + L"\"><filter lang=\"EN*|DE*\"/></entry>";
        xml += L"</title>";
    }
    return xml + L"</root>";
}

// Times one parse, including the reader's construction. The elapsed time is computed before the
// locals are destroyed, so their destruction is not counted, whereas each pass of
// BM_ParseCatalogue includes it.
double ParseSeconds(const std::wstring& text) {
    const auto start = std::chrono::steady_clock::now();
    XMLReader reader;
    XMLTagPtr tree(reader.LoadText(text));
    benchmark::DoNotOptimize(tree.Get());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ParseCatalogue(benchmark::State& state) {
    const std::wstring text = Catalogue();
    for (auto _ : state) {
        XMLReader reader;
        XMLTagPtr tree(reader.LoadText(text));
        benchmark::DoNotOptimize(tree.Get());
    }
}
BENCHMARK(BM_ParseCatalogue)->Unit(benchmark::kMillisecond);

void BM_PopulateWebLinks(benchmark::State& state) {
    const std::wstring text = Catalogue();
    WebLinkCatalogue catalogue;
    catalogue.site = L"https://s.example";
    if (!catalogue.LoadText(text)) state.SkipWithError("catalogue did not parse");
    // Declared before the source and the tool that reach it through a pointer, so it is destroyed
    // after them.
    CBrevantoDoc document;
    explorertest::DocumentSource source;
    source.document = &document;
    explorertest::MemoryTree tree;
    MacroTreeToolCore tool;
    tool.SetDocumentSource(&source);
    const std::wstring status;
    tool.AddStyle(MacroTreeStyle_WebLinks(&catalogue, &status), true);
    tool.CreateOver({&tree}, false);
    // 10,101 nodes: one per title, one per entry and one more. Checked before timing, so that a
    // view lacking links cannot pass for a fast one.
    if (tool.GetView(0)->GetNodeCount() != 1 + 100 + 10000) state.SkipWithError("not every link listed");
    const double reference = ParseSeconds(text);
    double spent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // True makes the items anew instead of refreshing those already there.
        tool.GetView(0)->Rebuild(true);
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Mean seconds per rebuild over the single parse: 20 rebuilds in 0.6 s against a parse of 0.02
    // s give 0.03 / 0.02 = 1.5.
    state.counters["vs_parse"] = spent / static_cast<double>(state.iterations()) / reference;
}
BENCHMARK(BM_PopulateWebLinks)->Unit(benchmark::kMillisecond);

}  // namespace

// Arbitrary bytes as what the HEX viewer is given and told: the lines that begin with ":" are
// the HEX file it shows (read under the 16F map, or the 18F map when the input begins with
// "18"), every other line is one command of the user with the text typed for it:
//   1..4 then a column, a row and the text  a double-click on a cell of that grid and the
//                                           value typed into its box
//   f, g then the text                      fill test program or EEPROM data, the size typed
//   a, l, c                                 convert to blank: all program, its latter part, EEPROM
//   P, E, I, C, X                           clear program, EEPROM, IDs, configuration, all
//   y, n                                    the answer to the next questions
//   A                                       apply the grids to the image
// Typed texts that are no number end in the conversion error the window shows. Whatever was
// typed, the image applied from the grids holds only values its memory can take, and it writes
// out as a HEX file that reads back.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "FuzzBound.h"
#include "FuzzProgrammer.h"
#include "programmer/data/KtHexFile.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/HexViewModel.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"

namespace {

class TypingHost : public QLPHost {
public:
    std::optional<std::string> typed;
    bool yes = false;
    void ShowMessage(const std::string&) override {}
    bool AskYesNo(const std::string&) override { return yes; }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
        return typed;
    }
};

int Byte(const std::string& line, size_t at) {
    return at < line.size() ? static_cast<unsigned char>(line[at]) : 0;
}

void Check(const KtHexFile& image) {
    for (int v : image.Program)
        if (v < -1 || v > 0xFF) std::abort();
    for (int v : image.EEPROM)
        if (v < -1 || v > 0xFF) std::abort();
    if (image.HighestProgramIndex >= static_cast<int>(image.Program.size())) std::abort();
    if (image.HighestEEPROMIndex >= static_cast<int>(image.EEPROM.size())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    FuzzBound bound;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> hex, commands;
    for (const std::string& line : vcl::SplitLines(text)) (line.rfind(':', 0) == 0 ? hex : commands).push_back(line);

    static TypingHost host;
    static QLPState state(fuzzfiles::Folder().string());
    static fuzzprog::NoDelays runtime;
    state.SetHost(&host);
    state.SetStdOut(nullptr);
    state.ChipName = text.rfind("18", 0) == 0 ? "PIC18F452" : "PIC16F84A";
    KtQLPComms engine{state, KtTransportSet{}, &runtime};
    KtHexFile image(state);
    try {
        image.ImportHEXFile(hex);
    } catch (const EVantrel&) {
        image.Clear();
    }

    HexViewModel view(state, engine, HexViewHooks{});
    view.Image = &image;
    view.Show();
    for (const std::string& line : commands) {
        if (line.empty()) continue;
        const char command = line[0];
        try {
            if (command >= '1' && command <= '4') {
                HexGrid* grid = view.GridOfTag(command - '0');
                const int column = grid && grid->columns > 0 ? Byte(line, 1) % (grid->columns + 1) : 0;
                const int row = grid && grid->rows > 0 ? (Byte(line, 2) * 256 + Byte(line, 3)) % (grid->rows + 1) : 0;
                host.typed = line.size() > 4 ? line.substr(4) : std::string();
                view.Edit(command - '0', column, row);
            } else if (command == 'f' || command == 'g') {
                host.typed = line.substr(1);
                if (command == 'f') {
                    view.FillTestProgramData();
                } else {
                    view.FillTestEepromData();
                }
            } else if (command == 'a') {
                view.ConvertAllProgram();
            } else if (command == 'l') {
                view.ConvertLatterProgram();
            } else if (command == 'c') {
                view.ConvertEEPROM();
            } else if (command == 'P') {
                view.ClearProgram();
            } else if (command == 'E') {
                view.ClearEEPROM();
            } else if (command == 'I') {
                view.ClearIds();
            } else if (command == 'C') {
                view.ClearConfig();
            } else if (command == 'X') {
                view.ClearHexFile();
            } else if (command == 'y' || command == 'n') {
                host.yes = command == 'y';
            } else if (command == 'A') {
                view.ApplyChanges();
                Check(image);
            }
        } catch (const vcl::Exception&) {
            // The window shows the error and the viewer goes on.
        }
    }
    view.ApplyChanges();
    Check(image);
    std::vector<std::string> lines;
    image.ExportHEXFile(lines);
    KtHexFile again(state);
    if (!again.ImportHEXFile(lines)) std::abort();
    engine.HexImage = nullptr;
    return 0;
}

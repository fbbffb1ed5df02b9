#pragma once
// The HEX viewer and editor apart from its window: one image shown as four grids of text,
// single values edited with their limits, regions cleared, erased-state values blanked, test
// patterns filled, the grids applied back into the image, saving and the configuration words
// edited through the expert screen.
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLPState;
class KtQLPComms;
class KtHexFile;

struct HexGrid {
    int tag = 0;
    int columns = 0;  // data columns
    int rows = 0;
    std::vector<std::string> rowLabels;  // the fixed first column, when the grid has one
    std::vector<std::string> cells;      // row-major
    int digits = 4;
    std::string& Cell(int column, int row) { return cells[static_cast<size_t>(row * columns + column)]; }
    const std::string& Cell(int column, int row) const { return cells[static_cast<size_t>(row * columns + column)]; }
};

// What the viewer asks of the main form and of its window.
struct HexViewHooks {
    // The main form's file name shortened to the caption's width.
    std::function<std::string(const std::string&)> fitPath;
    std::function<void(const std::string&)> setFileName;
    std::function<bool(KtHexFile&)> saveHexFile;
    std::function<std::optional<std::string>()> saveFileName;
    // Shows the expert configuration screen from the viewer; true when it closed with OK.
    std::function<bool()> configScreen;
};

class HexViewModel {
public:
    HexViewModel(QLPState& state, KtQLPComms& engine, HexViewHooks hooks);

    // Set by the caller before showing.
    KtHexFile* Image = nullptr;
    std::string ChipName;

    HexGrid Program, EEPROM, Ids, Config;
    std::string Caption;
    bool Modified = false;

    void Show();
    void RefreshGrids();
    // A double-click on a cell: asks for the value with the tag's prompt and limits.
    void Edit(int tag, int column, int row);
    void ApplyChanges();
    void SaveToFile();
    void ConfigScreen();

    // The pop-up menu's commands.
    void ClearHexFile();
    void ClearProgram();
    void ClearEEPROM();
    void ClearConfig();
    void ClearIds();
    void ConvertAllProgram();
    void ConvertLatterProgram();
    void ConvertEEPROM();
    void FillTestProgramData();
    void FillTestEepromData();
    // The captions of the two program items of "Con&vert to blank".
    std::string ConvertAllCaption() const;
    std::string ConvertLatterCaption() const;

    bool WordFamily() const;
    HexGrid* GridOfTag(int tag);

private:
    void SetModified();
    bool ApplyCheck(const std::string& question);
    void AfterCommand();
    int LargestOf(int tag) const;
    std::string Blank(int digits) const { return digits == 4 ? "----" : "--"; }
    std::string Hex(int value, int digits) const;
    void FitCaption(const std::string& name);

    QLPState& m_state;
    KtQLPComms& m_engine;
    HexViewHooks m_hooks;
};

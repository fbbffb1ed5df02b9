#include "programmer/forms/HexViewModel.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include "programmer/data/KtHexFile.h"
#include "programmer/engine/EVantrel.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/ConfigScreenModel.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Rtl.h"

namespace {

std::minstd_rand& Random() {
    static std::minstd_rand generator(std::random_device{}());
    return generator;
}

int RandomMod(int m) {
    return static_cast<int>(Random()() % static_cast<unsigned>(m));
}

}  // namespace

HexViewModel::HexViewModel(QLPState& state, KtQLPComms& engine, HexViewHooks hooks)
    : m_state(state), m_engine(engine), m_hooks(std::move(hooks)) {}

bool HexViewModel::WordFamily() const {
    return !Image || !Image->Is18F();
}

std::string HexViewModel::Hex(int value, int digits) const {
    return vcl::IntToHex(value, digits);
}

HexGrid* HexViewModel::GridOfTag(int tag) {
    switch (tag) {
        case 1:
            return &Program;
        case 2:
            return &EEPROM;
        case 3:
            return &Ids;
        case 4:
            return &Config;
        default:
            return nullptr;
    }
}

void HexViewModel::FitCaption(const std::string& name) {
    Caption = "HEX file: <" + (m_hooks.fitPath ? m_hooks.fitPath(name) : name) + ">";
}

void HexViewModel::Show() {
    Modified = false;
    FitCaption(m_state.GetFileName());
    if (!ChipName.empty()) Caption += " - [" + ChipName + "]";
    RefreshGrids();
}

void HexViewModel::RefreshGrids() {
    if (!Image) return;
    const KtHexFile& image = *Image;
    const bool word = WordFamily();
    const int wide = word ? 4 : 2;
    auto cell = [&](int value, int digits) { return value < 0 ? Blank(digits) : Hex(value, digits); };

    Program = HexGrid{1, 8, image.ProgramSize() / (word ? 16 : 8), {}, {}, wide};
    Program.cells.resize(static_cast<size_t>(Program.rows * 8));
    Program.rowLabels.resize(static_cast<size_t>(Program.rows));
    for (int r = 0; r < Program.rows; ++r) {
        Program.rowLabels[static_cast<size_t>(r)] = word ? Hex(r * 8, 4) : Hex(r * 8, 5);
        for (int c = 0; c < 8; ++c) {
            int k = r * 8 + c;
            if (word) {
                int low = image.Program[static_cast<size_t>(2 * k)];
                int high = image.Program[static_cast<size_t>(2 * k + 1)];
                Program.Cell(c, r) = low < 0 || high < 0 ? Blank(4) : Hex(high * 256 + low, 4);
            } else {
                Program.Cell(c, r) = cell(image.Program[static_cast<size_t>(k)], 2);
            }
        }
    }
    EEPROM = HexGrid{2, 8, image.EEPROMSize() / 8, {}, {}, 2};
    EEPROM.cells.resize(static_cast<size_t>(EEPROM.rows * 8));
    EEPROM.rowLabels.resize(static_cast<size_t>(EEPROM.rows));
    for (int r = 0; r < EEPROM.rows; ++r) {
        EEPROM.rowLabels[static_cast<size_t>(r)] = Hex(r * 8, 3);
        for (int c = 0; c < 8; ++c) EEPROM.Cell(c, r) = cell(image.EEPROM[static_cast<size_t>(r * 8 + c)], 2);
    }
    Ids = HexGrid{3, image.IdCount(), 1, {}, {}, wide};
    for (int i = 0; i < image.IdCount(); ++i) Ids.cells.push_back(cell(image.Id[static_cast<size_t>(i)], wide));
    const int count = image.ConfigCount();
    Config = HexGrid{4, word ? count : count / 2, word ? 1 : 2, {}, {}, wide};
    Config.cells.assign(static_cast<size_t>(Config.columns * Config.rows), Blank(wide));
    for (int i = 0; i < count; ++i) {
        int value = image.Config[static_cast<size_t>(i)];
        if (word) {
            Config.Cell(i, 0) = cell(value, 4);
        } else {
            Config.Cell(i / 2, i % 2) = cell(value, 2);
        }
    }
}

int HexViewModel::LargestOf(int tag) const {
    if (tag == 2) return 0xFF;
    return WordFamily() ? 0x3FFF : 0xFF;
}

void HexViewModel::SetModified() {
    if (Caption.empty() || Caption.back() != '*') Caption += "*";
    Modified = true;
}

void HexViewModel::Edit(int tag, int column, int row) {
    static const char* prompts[] = {
        "Edit Program Memory:", "Edit EEPROM Memory:", "Edit ID Location:", "Edit config word:"};
    HexGrid* grid = GridOfTag(tag);
    if (!grid) throw EVantrel("Illegal grid tag: " + std::to_string(tag), "TfrmHEXView::gridDblClick");
    if (column < 0 || row < 0 || column >= grid->columns || row >= grid->rows) return;
    std::string& cell = grid->Cell(column, row);
    const int largest = LargestOf(tag);
    const int digits = largest == 0xFF ? 2 : 4;
    const bool blank = cell == "--" || cell == "----";
    const std::string offered = blank ? cell : "0x" + cell;
    std::optional<std::string> answer = m_state.InputBox("", prompts[tag - 1], offered);
    if (!answer || *answer == offered) return;
    if (*answer == "--" || *answer == "----" || *answer == "-" || answer->empty()) {
        cell = Blank(digits);
        SetModified();
        return;
    }
    int value = vcl::StrToInt(*answer);
    if (value < 0 || value > largest) {
        m_state.ShowMessage("Only values between 0 and " + std::to_string(largest) + " (0x" + Hex(largest, digits) +
                            ") are allowed");
        return;
    }
    cell = Hex(value, digits);
    SetModified();
}

void HexViewModel::ApplyChanges() {
    if (!Image) return;
    KtHexFile& image = *Image;
    image.Clear();
    const bool word = WordFamily();
    auto read = [](const std::string& text) { return vcl::StrToInt("0x" + text); };
    auto isBlank = [](const std::string& text) { return text == "--" || text == "----"; };
    int index = 0;
    for (int r = 0; r < Program.rows; ++r) {
        for (int c = 0; c < Program.columns; ++c, index += word ? 2 : 1) {
            const std::string& text = Program.Cell(c, r);
            if (isBlank(text)) continue;
            int value = read(text);
            if (word) {
                image.Program[static_cast<size_t>(index)] = value & 0xFF;
                image.Program[static_cast<size_t>(index + 1)] = value / 256;
                image.HighestProgramIndex = std::max(image.HighestProgramIndex, index + 1);
            } else {
                image.Program[static_cast<size_t>(index)] = value;
                image.HighestProgramIndex = std::max(image.HighestProgramIndex, index);
            }
        }
    }
    index = 0;
    for (int r = 0; r < EEPROM.rows; ++r) {
        for (int c = 0; c < EEPROM.columns; ++c, ++index) {
            const std::string& text = EEPROM.Cell(c, r);
            if (isBlank(text)) continue;
            image.EEPROM[static_cast<size_t>(index)] = read(text);
            image.HighestEEPROMIndex = std::max(image.HighestEEPROMIndex, index);
        }
    }
    for (int i = 0; i < image.IdCount() && i < Ids.columns; ++i)
        if (!isBlank(Ids.Cell(i, 0))) image.Id[static_cast<size_t>(i)] = read(Ids.Cell(i, 0));
    for (int i = 0; i < image.ConfigCount(); ++i) {
        const std::string& text = word ? Config.Cell(i, 0) : Config.Cell(i / 2, i % 2);
        if (!isBlank(text)) image.Config[static_cast<size_t>(i)] = read(text);
    }
    image.Loaded = true;
    m_engine.HexImage = &image;
    Modified = false;
    Caption = "HEX file: <internal>";
    if (m_hooks.setFileName) m_hooks.setFileName(kInternalFileName);
}

bool HexViewModel::ApplyCheck(const std::string& question) {
    if (!Modified) return true;
    if (!m_state.AskYesNo(question)) return false;
    ApplyChanges();
    return true;
}

void HexViewModel::AfterCommand() {
    RefreshGrids();
    SetModified();
}

void HexViewModel::ClearHexFile() {
    Image->Clear();
    AfterCommand();
}

void HexViewModel::ClearProgram() {
    std::fill(Image->Program.begin(), Image->Program.begin() + Image->ProgramSize(), -1);
    Image->HighestProgramIndex = -1;
    AfterCommand();
}

void HexViewModel::ClearEEPROM() {
    std::fill(Image->EEPROM.begin(), Image->EEPROM.begin() + Image->EEPROMSize(), -1);
    Image->HighestEEPROMIndex = -1;
    AfterCommand();
}

void HexViewModel::ClearConfig() {
    std::fill(Image->Config.begin(), Image->Config.begin() + Image->ConfigCount(), -1);
    AfterCommand();
}

void HexViewModel::ClearIds() {
    std::fill(Image->Id.begin(), Image->Id.begin() + Image->IdCount(), -1);
    AfterCommand();
}

std::string HexViewModel::ConvertAllCaption() const {
    return WordFamily() ? "All 0x3FFF in program memory" : "All 0xFF in program memory";
}

std::string HexViewModel::ConvertLatterCaption() const {
    return WordFamily() ? "Latter 0x3FFF in program memory" : "Latter 0xFF in program memory";
}

namespace {

constexpr const char* kApplyBeforeCommand =
    "The changes must be 'applied' before selecting this command. Apply changes?";

bool ErasedWord(const KtHexFile& image, int k) {
    return image.Program[static_cast<size_t>(2 * k)] == 0xFF && image.Program[static_cast<size_t>(2 * k + 1)] == 0x3F;
}

// The highest program index after a conversion: the last entry still holding a value.
int LastProgramEntry(const KtHexFile& image) {
    for (int i = image.ProgramSize() - 1; i >= 0; --i)
        if (image.Program[static_cast<size_t>(i)] >= 0) return i;
    return -1;
}

}  // namespace

void HexViewModel::ConvertAllProgram() {
    if (!ApplyCheck(kApplyBeforeCommand)) return;
    KtHexFile& image = *Image;
    if (WordFamily()) {
        for (int k = 0; k < image.ProgramSize() / 2; ++k)
            if (ErasedWord(image, k))
                image.Program[static_cast<size_t>(2 * k)] = image.Program[static_cast<size_t>(2 * k + 1)] = -1;
    } else {
        for (int i = 0; i < image.ProgramSize(); ++i)
            if (image.Program[static_cast<size_t>(i)] == 0xFF) image.Program[static_cast<size_t>(i)] = -1;
    }
    image.HighestProgramIndex = LastProgramEntry(image);
    AfterCommand();
}

void HexViewModel::ConvertLatterProgram() {
    if (!ApplyCheck(kApplyBeforeCommand)) return;
    KtHexFile& image = *Image;
    const bool word = WordFamily();
    const int units = word ? image.ProgramSize() / 2 : image.ProgramSize();
    int last = -1;
    for (int k = units - 1; k >= 0 && last < 0; --k) {
        if (word) {
            bool any =
                image.Program[static_cast<size_t>(2 * k)] >= 0 || image.Program[static_cast<size_t>(2 * k + 1)] >= 0;
            if (any && !ErasedWord(image, k)) last = k;
        } else {
            int v = image.Program[static_cast<size_t>(k)];
            if (v >= 0 && v != 0xFF) last = k;
        }
    }
    for (int k = last + 1; k < units; ++k) {
        if (word) {
            if (ErasedWord(image, k))
                image.Program[static_cast<size_t>(2 * k)] = image.Program[static_cast<size_t>(2 * k + 1)] = -1;
        } else if (image.Program[static_cast<size_t>(k)] == 0xFF) {
            image.Program[static_cast<size_t>(k)] = -1;
        }
    }
    image.HighestProgramIndex = last < 0 ? -1 : (word ? 2 * last + 1 : last);
    AfterCommand();
}

void HexViewModel::ConvertEEPROM() {
    if (!ApplyCheck(kApplyBeforeCommand)) return;
    KtHexFile& image = *Image;
    int highest = -1;
    for (int i = 0; i < image.EEPROMSize(); ++i) {
        if (image.EEPROM[static_cast<size_t>(i)] == 0xFF) image.EEPROM[static_cast<size_t>(i)] = -1;
        if (image.EEPROM[static_cast<size_t>(i)] >= 0) highest = i;
    }
    image.HighestEEPROMIndex = highest;
    AfterCommand();
}

void HexViewModel::FillTestProgramData() {
    std::optional<std::string> answer = m_state.InputBox("",
                                                         "Enter prog memory size:\n\n"
                                                         "  e.g.  512 = 0x200\n"
                                                         "       1024 = 0x400\n"
                                                         "       2048 = 0x800\n"
                                                         "       4096 = 0x1000\n"
                                                         "       8192 = 0x2000\n",
                                                         "0x400");
    if (!answer) return;
    KtHexFile& image = *Image;
    // At most the image's own program memory.
    int n = std::clamp(vcl::StrToInt(*answer), 0, image.ProgramSize() / 2);
    bool random = m_state.AskYesNo("Random program data?");
    int m = WordFamily() ? 0x3F : 0xFF;
    for (int k = 0; k < n; ++k) {
        image.Program[static_cast<size_t>(2 * k)] = random ? RandomMod(255) : (2 * k) & 0xFF;
        image.Program[static_cast<size_t>(2 * k + 1)] = random ? RandomMod(m) : (2 * k + 1) & m;
    }
    image.HighestProgramIndex = std::min(2 * n + 1, image.ProgramSize() - 1);
    AfterCommand();
}

void HexViewModel::FillTestEepromData() {
    std::optional<std::string> answer = m_state.InputBox("", "Enter EEPROM memory size:\n\n  e.g.  64, 128, 256", "64");
    if (!answer) return;
    KtHexFile& image = *Image;
    int n = std::clamp(vcl::StrToInt(*answer), 0, image.EEPROMSize());
    bool random = m_state.AskYesNo("Random EEPROM data?");
    for (int k = 0; k < n; ++k) image.EEPROM[static_cast<size_t>(k)] = random ? RandomMod(255) : k & 0xFF;
    image.HighestEEPROMIndex = std::min(n, image.EEPROMSize() - 1);
    AfterCommand();
}

void HexViewModel::SaveToFile() {
    if (!ApplyCheck("The changes must be 'applied' before saving. Apply changes?")) return;
    std::optional<std::string> name = m_hooks.saveFileName ? m_hooks.saveFileName() : std::nullopt;
    if (!name) return;
    std::filesystem::path path(*name);
    if (!path.has_extension()) path += ".hex";
    std::error_code ec;
    if (std::filesystem::exists(path, ec) &&
        !m_state.AskYesNo("The file <" + path.filename().string() + "> exists. Replace?"))
        return;
    if (m_hooks.setFileName) m_hooks.setFileName(path.string());
    if (m_hooks.saveHexFile && m_hooks.saveHexFile(*Image)) FitCaption(path.string());
}

void HexViewModel::ConfigScreen() {
    const bool word = WordFamily();
    const int count = Image ? Image->ConfigCount() : 0;
    const std::string chip = m_state.ChipName;
    const auto words = m_state.ConfigWords;
    if (!ChipName.empty()) m_state.ChipName = ChipName;
    auto value = [&](const std::string& text, int blank) {
        return text == "--" || text == "----" ? blank : vcl::StrToInt("0x" + text);
    };
    try {
        if (word) {
            for (int i = 0; i < 2 && i < Config.columns; ++i)
                m_state.ConfigWords[static_cast<size_t>(i)] = value(Config.Cell(i, 0), 0x3FFF);
        } else {
            for (int i = 0; i < count && i < kConfigRegisterCount; ++i)
                m_state.ConfigWords[static_cast<size_t>(i)] = value(Config.Cell(i / 2, i % 2), 0xFF);
        }
        if (m_state.ConfigScreen) {
            m_state.ConfigScreen->ConfigOnly = false;
            m_state.ConfigScreen->FromHexView = true;
        }
        if (m_hooks.configScreen && m_hooks.configScreen()) {
            if (word) {
                for (int i = 0; i < 2 && i < Config.columns; ++i) {
                    int v = m_state.ConfigWords[static_cast<size_t>(i)];
                    Config.Cell(i, 0) = v < 0 ? "----" : Hex(v, 4);
                }
            } else {
                for (int i = 0; i < count && i < kConfigRegisterCount; ++i) {
                    int v = m_state.ConfigWords[static_cast<size_t>(i)];
                    Config.Cell(i / 2, i % 2) = v < 0 ? "--" : Hex(v, 2);
                }
            }
            SetModified();
        }
    } catch (...) {
        m_state.ChipName = chip;
        m_state.ConfigWords = words;
        throw;
    }
    m_state.ChipName = chip;
    m_state.ConfigWords = words;
}

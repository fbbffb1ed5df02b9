// The graphical LCD's C on a simulated ATmega328P against its simulation: the same macro calls
// (start, colours, lines, boxes, text at the four scales, numbers, points on and off the panel)
// made on the control and on the chip, whose transfers (software on the pins, or the SPI
// peripheral with the data/command bit or line) are decoded into a display controller's memory
// (column and row ranges, then pixels row by row); every pixel of that memory is the colour the
// simulation's panel shows, on a 9-bit board both ways and on a 16-bit-coordinate board.
#include <cstdio>
#include <string>
#include <vector>

#include "controls/framework/MacroArguments.h"
#include "controls/glcd/GlcdPixels.h"
#include "controls/glcd/GlcdTexts.h"
#include "controls/harness/ChipRun.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;
using controlcode::PinChange;

enum GlcdChipMacro { kStart = 2, kClear, kPrint, kPrintNumber, kPlot, kLine, kBox, kFore, kBack };

// Pins on port B: CS 2, CLK 5 (SCK), SDA 3 (MOSI), and the data/command line 0 of the 16-bit
// boards.
constexpr int kCsBit = 2, kClkBit = 5, kSdaBit = 3, kDcBit = 0;

// The display controller as the chip's transfers set it: 0x2A and 0x2B take a column and a row
// range, 0x2C starts the pixels of the window, every other command and its data are let be.
class GlcdControllerModel {
public:
    GlcdControllerModel(int maxX, int maxY, bool wide)
        : m_maxX(maxX),
          m_maxY(maxY),
          m_wide(wide),
          m_memory(static_cast<size_t>((maxX + 1) * (maxY + 1)), glcd::kBlank) {}

    void Transfer(bool data, int byte) {
        if (!data) {
            m_command = byte;
            m_arguments.clear();
            m_x = m_x1;
            m_y = m_y1;
            return;
        }
        if (m_command == 0x2A || m_command == 0x2B) {
            m_arguments.push_back(byte);
            const size_t need = m_wide ? 4 : 2;
            if (m_arguments.size() != need) return;
            const int from = m_wide ? m_arguments[0] * 256 + m_arguments[1] : m_arguments[0];
            const int to = m_wide ? m_arguments[2] * 256 + m_arguments[3] : m_arguments[1];
            (m_command == 0x2A ? m_x1 : m_y1) = from;
            (m_command == 0x2A ? m_x2 : m_y2) = to;
        } else if (m_command == 0x2C) {
            if (m_x <= m_maxX && m_y <= m_maxY) m_memory[static_cast<size_t>(m_y * (m_maxX + 1) + m_x)] = byte;
            if (++m_x > m_x2) {
                m_x = m_x1;
                ++m_y;
            }
        }
    }
    int At(int x, int y) const { return m_memory[static_cast<size_t>(y * (m_maxX + 1) + x)]; }

private:
    int m_maxX, m_maxY;
    bool m_wide;
    std::vector<int> m_memory;
    int m_command = -1;
    std::vector<int> m_arguments;
    int m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0, m_x = 0, m_y = 0;
};

class GlcdChipTest : public controltest::ControlFixture {
protected:
    GlcdChipTest() : ControlFixture(L"QV5_AVR_gLCD.so", glcd::kClsidgLCD) {}

    void Put(IUnknown* o, const wchar_t* name, std::int16_t v) { vb::PutIntegerProperty(Dispatch(o).Get(), name, v); }
};

// A text as the body of a C string literal.
std::string GlcdChipLiteral(const std::string& text) {
    std::string c;
    for (const char ch : text) {
        if (ch >= 32 && ch < 127 && ch != '"' && ch != '\\') {
            c += ch;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", static_cast<unsigned char>(ch));
            c += escaped;
        }
    }
    return c;
}

// One macro call: its C arguments and the numbers the simulation's bytes are made from (a
// text first when the macro prints one).
struct GlcdChipCall {
    GlcdChipMacro macro;
    std::vector<int> values;
    std::string text;
};

TEST_F(GlcdChipTest, ThePixelsTheChipSendsAreThePixelsTheSimulationShows) {
    static constexpr struct {
        int board;
        std::int16_t software;
        std::uint32_t clock;
    } kCases[] = {{1, 1, 16000000}, {0, 0, 16000000}, {4, 0, 4000000}, {4, 1, 8000000}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(testing::Message() << "board " << k.board << (k.software ? " software" : " SPI") << " at "
                                        << k.clock);
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetTarget(c, plat::ProgramPath(L"QVD/ATMEGA328P.qvd"), static_cast<LONG>(k.clock));
        SetInstance(c, 1);
        Put(o.Get(), L"prop_iBoardType", static_cast<std::int16_t>(k.board));
        Put(o.Get(), L"prop_bSW", k.software);
        Put(o.Get(), L"prop_iForeColour", 28);
        Put(o.Get(), L"prop_iBackColour", 3);
        for (LONG i = 0; i < c.PinCount(); ++i) {
            c.PutPort(i, 1);
            c.PutBit(i, c.DesiredBit(i));
        }
        int maxX = 0, maxY = 0;
        ASSERT_TRUE(glcd::BoardSize(k.board, maxX, maxY));
        const bool wide = glcd::WideCoordinates(k.board);
        // A coordinate below 0 as the macro's unsigned argument takes it: on the 16-bit boards
        // the simulation reads it as 0, on the others as a column past the panel.
        auto below = [wide](int v) { return v + (wide ? 65536 : 256); };
        const std::vector<GlcdChipCall> calls = {
            {kStart, {}, ""},
            {kLine, {2, 3, 40, 17}, ""},
            {kFore, {7, 3, 1}, ""},
            {kBack, {0, 0, 2}, ""},
            {kLine, {50, 60, 45, 5}, ""},
            {kLine, {10, 10, 10, 10}, ""},
            {kLine, {40, 30, 2, 20}, ""},
            {kLine, {20, 5, 24, 50}, ""},
            {kLine, {70, 50, 66, 62}, ""},
            {kLine, {maxX - 5, 3, maxX + 5, 8}, ""},
            {kBox, {60, 5, 90, 30, 1, 0}, ""},
            {kBox, {5, 40, 30, 60, 0, 1}, ""},
            {kBox, {35, 40, 55, 60, 0, 0}, ""},
            {kBox, {100, 10, 95, 20, 1, 0}, ""},
            {kBox, {100, 10, 95, 20, 0, 1}, ""},
            {kPrint, {3, 70, 0, 0}, "Ab~"},
            {kPrint, {10, 45, 1, 1}, "Q"},
            {kPrint, {40, 70, 2, 0}, "xy"},
            {kPrint, {90, 70, 3, 0}, "7\x7f"},
            {kPrintNumber, {-4071, 2, 100, 0, 0}, ""},
            {kPrintNumber, {0, 50, 100, 1, 1}, ""},
            {kPrintNumber, {-32768, 60, 110, 0, 0}, ""},
            {kPrint, {100, 90, 4, 0}, "Z"},
            {kPrint, {110, 90, 200, 0}, "Z"},
            {kFore, {9, 9, 9}, ""},
            {kPlot, {maxX, maxY}, ""},
            {kPlot, {maxX + 1, 0}, ""},
            {kPlot, {0, maxY + 1}, ""},
            {kPlot, {0, 0}, ""},
            {kFore, {0, 7, 0}, ""},
            {kPlot, {below(-5), 5}, ""},
            {kLine, {below(-1), 3, 6, below(-20)}, ""},
            {kBox, {below(-6), below(-60), 4, 3, 1, 0}, ""},
            {kBox, {100, below(-2), 104, 2, 0, 0}, ""},
            {kPrint, {below(-2), 30, 0, 0}, "W"},
            {kPrintNumber, {42, 20, below(-3), 0, 0}, ""},
        };
        static const char* const kNames[] = {
            "",     "",     "START", "CLEAR",           "PRINT",          "PRINT_NUMBER",
            "PLOT", "LINE", "BOX",   "SET_FORE_COLOUR", "SET_BACK_COLOUR"};
        std::string declarations, body;
        c.StartSimulation();
        for (size_t n = 0; n < calls.size(); ++n) {
            const GlcdChipCall& call = calls[n];
            std::vector<BYTE> bytes;
            std::string arguments;
            if (call.macro == kPrint) {
                bytes.assign(kMacroStringField, 0);
                std::copy(call.text.begin(), call.text.end(), bytes.begin());
                const std::string name = "text" + std::to_string(n);
                declarations += "static KT_CHAR " + name + "[" + std::to_string(call.text.size() + 1) + "] = \"" +
                                GlcdChipLiteral(call.text) + "\";\n";
                arguments = name + ", " + std::to_string(call.text.size() + 1);
            }
            // Each value's bytes for the simulation: c a coordinate, b a byte, w a signed word.
            static const char* const kLayouts[] = {"",   "",     "",       "",    "ccbb", "wccbb",
                                                   "cc", "cccc", "ccccbb", "bbb", "bbb"};
            const std::string layout = kLayouts[call.macro];
            ASSERT_EQ(layout.size(), call.values.size()) << "call " << n;
            for (size_t v = 0; v < call.values.size(); ++v) {
                const int value = call.values[v];
                if (layout[v] == 'w' || (layout[v] == 'c' && wide))
                    bytes.push_back(static_cast<BYTE>((value >> 8) & 0xFF));
                bytes.push_back(static_cast<BYTE>(value & 0xFF));
                if (!arguments.empty()) arguments += ", ";
                arguments += std::to_string(value);
            }
            c.SimMacroCall(call.macro, bytes);
            body += "\tQVD_G1_" + std::string(kNames[call.macro]) + "(" + arguments + ");\n";
        }

        // The rig's SPI takes 100 us a byte: the 16-bit board's screen is many seconds of them.
        ChipRun::Options options;
        options.clock = k.clock;
        options.maxCycles = 30ull * k.clock;
        ChipRun run(options);
        run.Declare(declarations);
        run.AddComponent(c, L"G1");
        run.Main(body);
        GlcdControllerModel screen(maxX, maxY, wide);
        std::vector<int> bits;
        int odd = 0;
        run.OnPinChange([&](ChipRun& r, const PinChange& change) {
            if (change.port != 'B') return;
            if (change.bit == kClkBit && change.level == 1 && r.Level('B', kCsBit) == 0)
                bits.push_back(r.Level('B', kSdaBit));
            if (change.bit != kCsBit) return;
            if (change.level == 0) {
                bits.clear();
                return;
            }
            const size_t length = wide ? 8 : 9;
            if (bits.empty()) return;
            if (bits.size() != length) {
                ++odd;
                return;
            }
            int byte = 0;
            for (size_t b = bits.size() - 8; b < bits.size(); ++b) byte = byte << 1 | bits[b];
            screen.Transfer(wide ? r.Level('B', kDcBit) != 0 : bits[0] != 0, byte);
            bits.clear();
        });
        run.SpiDevice([&](std::uint8_t sent) {
            for (int b = 7; b >= 0; --b) bits.push_back(sent >> b & 1);
            return std::uint8_t{0xFF};
        });
        ASSERT_TRUE(run.Run()) << run.Log();
        EXPECT_EQ(odd, 0) << "transfers of another length";

        c.Refresh();
        const auto picture = Render(o.Get());
        int wrong = 0;
        for (int y = 0; y <= maxY; ++y)
            for (int x = 0; x <= maxX; ++x) {
                const COLORREF shown = ColourAt(*picture, 8 + x, 20 + y);
                if (shown == glcd::ColourOfCode(screen.At(x, y))) continue;
                if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y << ": chip " << screen.At(x, y);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(screen.At(maxX, maxY), 255);
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

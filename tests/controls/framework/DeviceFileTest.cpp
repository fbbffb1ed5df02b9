// The target's device file as the controls read it: [Device] numbers and the look-up of a
// chip define's value in [Defines], with the port name it gives.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "controls/framework/DeviceFile.h"
#include "platform/text/Text.h"
#include "tests/controls/framework/CaughtBoxes.h"

namespace {

class DeviceFileTest : public ::testing::Test {
protected:
    DeviceFile Write(const std::string& text) {
        qvtest::WriteAll(dir / "chip.qvd", text);
        return DeviceFile(plat::FromPath(dir / "chip.qvd"));
    }

    qvtest::TempDir dir;
    controltest::CaughtBoxes caught;
    std::vector<std::wstring>& boxes = caught.texts;
};

TEST_F(DeviceFileTest, DeviceNumbersAndThePortWidth) {
    const DeviceFile chip = Write("[Device]\nPortBits=16\nDORNSystem=1\nUARTCount=2x\nQuorvaneProduct=AVR\n");
    EXPECT_EQ(chip.PortBits(), 16);
    EXPECT_TRUE(chip.IsDorn());
    EXPECT_EQ(chip.Number(L"UARTCount"), 2);
    EXPECT_EQ(chip.Number(L"EepromSize", 7), 7);
    EXPECT_EQ(chip.Text(L"QuorvaneProduct"), L"AVR");
    EXPECT_TRUE(boxes.empty());
    for (const char* text : {"[Device]\nPortBits=12\n", "[Device]\n", ""}) {
        EXPECT_EQ(Write(text).PortBits(), 8) << text;
        EXPECT_FALSE(Write(text).IsDorn());
    }
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(DeviceFile().PortBits(), 8);  // no file given
}

// The first line that defines the name wins; the value loses its blanks, not its tab.
TEST_F(DeviceFileTest, ADefinesValueByItsName) {
    struct Case {
        const char* defines;
        std::wstring value;
        std::int16_t port;
    };
    const Case cases[] = {
        {"Define1=#define KT_UART_1_TX_PORT portc\nDefine2=#define KT_SPI_1_MISO_PORT portb\n", L"portb", 1},
        {"Define2=#define KT_SPI_1_MISO_PORT portb\n", L"", -1},            // key 1 missing
        {"Define1=\nDefine2=#define KT_SPI_1_MISO_PORT portb\n", L"", -1},  // key 1 empty
        {"Define1=#define  KT_SPI_1_MISO_PORT portb\n", L"", -1},           // two blanks
        {"Define1=#define KT_SPI_1_MISO_PORT   porth   \n", L"porth", 7},   // blanks around
        {"Define1=#define KT_SPI_1_MISO_PORT\tportb\n", L"\tportb", -1},    // a tab stays
        {"Define1=#define KT_SPI_1_MISO_PORT PORTB\n", L"PORTB", -1},       // case counts
        {"Define1=#define KT_SPI_1_MISO_PORT porti\n", L"porti", -1},
        {"Define1=#define KT_SPI_1_MISO_PORT porta // the bus\n", L"porta // the bus", -1},  // comment stays
        // A longer name that begins with the wanted one is another define.
        {"Define1=#define KT_SPI_1_MISO_PORTX porta\nDefine2=#define KT_SPI_1_MISO_PORT portd\n", L"portd", 3},
    };
    for (const Case& k : cases) {
        const DeviceFile chip = Write(std::string("[Device]\nPortBits=8\n[Defines]\n") + k.defines);
        const std::wstring value = chip.GetDefineValue(L"KT_SPI_1_MISO_PORT");
        EXPECT_EQ(value, k.value) << k.defines;
        EXPECT_EQ(PortNameToNumber(value), k.port) << k.defines;
    }
    EXPECT_EQ(DeviceFile(plat::FromPath(dir / "missing.qvd")).GetDefineValue(L"KT_SPI_1_MISO_PORT"), L"");
    EXPECT_EQ(PortNameToNumber(L""), -1);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

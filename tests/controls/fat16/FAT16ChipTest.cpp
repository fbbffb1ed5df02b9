// The FAT16 control's C on a simulated chip, writing files through its SPI peripheral to a
// memory card answered from an image file that mkfs.fat made; afterwards mtools lists the files
// with their names, sizes and the date and time of the code's generation, reads them back as
// written, and the file system checker finds the volume sound. File names too long for the
// directory's form are refused and leave no trace on the card.
#include <cstdlib>

#include "SdCard.h"
#include "controls/fat16/FAT16Texts.h"
#include "controls/harness/ChipRun.h"
#include "tests/controls/framework/ControlFixture.h"

namespace {

using controlcode::ChipRun;

class FAT16ChipTest : public controltest::ControlFixture {
protected:
    FAT16ChipTest() : ControlFixture(L"QV5_AVR_FAT16.so", fat16::kClsidFAT16) {}

    void SetUp() override {
        ControlFixture::SetUp();
        // 22:49:59 on 13 December 2026: the moment the code is made, as a reproducible build.
        if (const char* old = std::getenv("SOURCE_DATE_EPOCH")) m_epoch = old;
        setenv("SOURCE_DATE_EPOCH", "1797202199", 1);
    }
    void TearDown() override {
        if (m_epoch.empty())
            unsetenv("SOURCE_DATE_EPOCH");
        else
            setenv("SOURCE_DATE_EPOCH", m_epoch.c_str(), 1);
        ControlFixture::TearDown();
    }

    plat::ComPtr<IUnknown> Fat(std::int16_t system) {
        plat::ComPtr<IUnknown> o = Create();
        IQuorvaneComponentV5Ptr c(o.Get());
        SetInstance(c, 1);
        SetTarget(c, DeviceFile(dir, 8, false));
        vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"sValue1", system);
        c.PutPort(0, 1);  // the card's select on B2
        c.PutBit(0, 2);
        return o;
    }
    // A fresh volume in an image file: mkfs.fat's options and the size in KiB.
    std::string Image(const std::string& name, const std::string& options, int kib) {
        const std::string path = (dir / name).string();
        std::string out;
        EXPECT_EQ(qvtest::RunCommand("PATH=$PATH:/usr/sbin:/sbin mkfs.fat " + options + " -C " + path + " " +
                                         std::to_string(kib) + " 2>&1",
                                     &out),
                  0)
            << out;
        return path;
    }
    static std::string Tool(const std::string& command) {
        std::string out;
        const int rc = qvtest::RunCommand("MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin " + command + " 2>&1", &out);
        return rc == 0 ? out : "failed (" + std::to_string(rc) + "): " + out;
    }

    qvtest::TempDir dir;
    std::string m_epoch;
};

// The program's steps, each result kept in r[]; the bytes read back in back[].
const char* const kDeclarations =
    "volatile KT_UINT8 r[16];\n"
    "volatile KT_UINT8 back[16];\n"
    "volatile KT_UINT32 size, sum, count;\n";

std::string WriteAndReadBack() {
    return "\tKT_UINT16 i;\n"
           "\tr[0] = QVD_FAT1_FAT_Initialise();\n"
           "\tr[1] = QVD_FAT1_FAT_Create_File(\"log.txt\", 8);\n"
           "\tr[2] = QVD_FAT1_FAT_Write_String(\"Hello, card\\r\\n\", 20);\n"
           "\tr[3] = QVD_FAT1_FAT_Write_Byte('!');\n"
           "\tsize = QVD_FAT1_FAT_File_Size();\n"
           "\tr[4] = QVD_FAT1_FAT_Close_File();\n"
           "\tr[5] = QVD_FAT1_FAT_Create_File(\"TOOLONGNAME.TXT\", 20);\n"
           "\tr[6] = QVD_FAT1_FAT_Create_File(\"LOG.TEXT\", 20);\n"
           "\tr[7] = QVD_FAT1_FAT_Create_File(\"LOG.TXT\", 20);\n"
           "\tr[8] = QVD_FAT1_FAT_Create_File(\"A*B.TXT\", 20);\n"
           "\tr[9] = QVD_FAT1_FAT_Create_File(\"DATA.BIN\", 20);\n"
           "\tfor (i = 0; i < 5000 && !r[10]; ++i)\n"
           "\t\tr[10] = QVD_FAT1_FAT_Write_Byte((KT_UINT8)(i * 7 + (i >> 8)));\n"
           "\tr[11] = QVD_FAT1_FAT_Close_File();\n"
           "\tr[12] = QVD_FAT1_FAT_Open_File(\"LOG.TXT\", 20);\n"
           "\tfor (i = 0; i < 16 && !QVD_FAT1_FAT_End_Of_File(); ++i)\n"
           "\t\tback[i] = QVD_FAT1_FAT_Read_Byte();\n"
           "\tr[13] = QVD_FAT1_FAT_Close_File();\n"
           "\tr[14] = QVD_FAT1_FAT_Open_File(\"DATA.BIN\", 20);\n"
           "\tfor (sum = 0, count = 0; !QVD_FAT1_FAT_End_Of_File(); ++count)\n"
           "\t\tsum += QVD_FAT1_FAT_Read_Byte();\n"
           "\tQVD_FAT1_FAT_Close_File();\n"
           "\tr[15] = QVD_FAT1_FAT_Open_File(\"NONE.TXT\", 20);\n";
}

std::uint32_t DataSum() {
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < 5000; ++i) sum += static_cast<std::uint8_t>(i * 7 + (i >> 8));
    return sum;
}

std::string DataBytes() {
    std::string bytes;
    for (std::uint32_t i = 0; i < 5000; ++i) bytes += static_cast<char>(static_cast<std::uint8_t>(i * 7 + (i >> 8)));
    return bytes;
}

struct Volume {
    const char* name;
    const char* options;
    int kib;
    std::int16_t system;  // the control's choice
    bool highCapacity;
};

TEST_F(FAT16ChipTest, FilesWrittenThroughTheCardAreListedWithTheirDate) {
    const Volume volumes[] = {{"fat16.img", "-F 16", 16384, 0, true}, {"fat32.img", "-F 32 -s 1", 40000, 2, false}};
    for (const Volume& v : volumes) {
        SCOPED_TRACE(v.name);
        const std::string path = Image(v.name, v.options, v.kib);
        fat16test::SdCard card(qvtest::ReadAll(path), v.highCapacity);
        plat::ComPtr<IUnknown> o = Fat(v.system);
        IQuorvaneComponentV5Ptr c(o.Get());
        ChipRun run;
        run.Declare(kDeclarations);
        run.AddComponent(c, L"FAT1");
        run.SpiDevice([&](std::uint8_t b) { return card.Transfer(b); });
        run.Main(WriteAndReadBack());
        ASSERT_TRUE(run.Run()) << run.Log();
        // Card up, the file made, written and closed; the bad names refused, the taken one too.
        const std::uint64_t expected[] = {0, 0, 0, 0, 0, 5, 5, 8, 5, 0, 0, 0, 0, 0, 0, 4};
        for (size_t i = 0; i < 16; ++i) EXPECT_EQ(run.Unsigned("r", 1, i), expected[i]) << "step " << i;
        EXPECT_EQ(run.Unsigned("size", 4), 14u);
        EXPECT_EQ(run.Text("back"), "Hello, card\r\n!");
        EXPECT_EQ(run.Unsigned("count", 4), 5000u);
        EXPECT_EQ(run.Unsigned("sum", 4), DataSum());
        EXPECT_EQ(card.Commands().front(), "CMD0");
        EXPECT_EQ(std::count(card.Commands().begin(), card.Commands().end(), "CMD16"), v.highCapacity ? 0 : 1);
        qvtest::WriteAll(path, card.Image());

        const std::string listing = Tool("mdir -i " + path + " ::");
        EXPECT_NE(listing.find("LOG      TXT        14 2026-12-13  22:49"), std::string::npos) << listing;
        EXPECT_NE(listing.find("DATA     BIN      5000 2026-12-13  22:49"), std::string::npos) << listing;
        EXPECT_NE(listing.find("2 files"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("TOOLONG"), std::string::npos) << listing;
        EXPECT_EQ(Tool("mtype -i " + path + " ::LOG.TXT"), "Hello, card\r\n!");
        EXPECT_EQ(Tool("mtype -i " + path + " ::DATA.BIN"), DataBytes());
        // The entry's own fields: the time to the two seconds, the date, the archive mark.
        const std::string check = Tool("fsck.fat -n " + path);
        EXPECT_EQ(check.find("failed"), std::string::npos) << check;
    }
}

// A volume of the other system is no volume for a control that names one.
TEST_F(FAT16ChipTest, AVolumeOfTheOtherSystemIsNotMounted) {
    const std::string path = Image("other.img", "-F 32 -s 1", 40000);
    fat16test::SdCard card(qvtest::ReadAll(path), true);
    plat::ComPtr<IUnknown> o = Fat(0);
    IQuorvaneComponentV5Ptr c(o.Get());
    ChipRun run;
    run.Declare(kDeclarations);
    run.AddComponent(c, L"FAT1");
    run.SpiDevice([&](std::uint8_t b) { return card.Transfer(b); });
    run.Main(
        "\tr[0] = QVD_FAT1_FAT_Initialise();\n"
        "\tr[1] = QVD_FAT1_FAT_Create_File(\"LOG.TXT\", 8);\n"
        "\tr[2] = QVD_FAT1_FAT_Write_Byte(1);\n"
        "\tr[3] = QVD_FAT1_FAT_Close_File();\n");
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(run.Unsigned("r", 1, 0), 3u);
    EXPECT_EQ(run.Unsigned("r", 1, 1), 3u);
    EXPECT_EQ(run.Unsigned("r", 1, 2), 6u);
    EXPECT_EQ(run.Unsigned("r", 1, 3), 6u);
    EXPECT_EQ(card.BlocksWritten(), 0u);
}

// Software SPI on port B: the card shifts its answer out on SDI (B4) while it reads SDO (B3) at
// each rising edge of the clock (B5), SPI mode 0.
TEST_F(FAT16ChipTest, TheSoftwareSpiSpeaksToTheCardOnItsFourPins) {
    const std::string path = Image("soft.img", "-F 16", 16384);
    fat16test::SdCard card(qvtest::ReadAll(path), true);
    plat::ComPtr<IUnknown> o = Fat(0);
    IQuorvaneComponentV5Ptr c(o.Get());
    vb::PutIntegerProperty(Dispatch(o.Get()).Get(), L"prop_bSW", 1);
    ASSERT_EQ(c.PinCount(), 4);
    const LONG bits[] = {2, 5, 3, 4};  // CS, SCK, SDO, SDI
    for (LONG i = 0; i < 4; ++i) {
        c.PutPort(i, 1);
        c.PutBit(i, bits[i]);
    }
    ChipRun run;
    run.Declare(kDeclarations);
    run.AddComponent(c, L"FAT1");
    std::uint8_t in = 0, out = 0xFF;
    int count = 0;
    run.Drive('B', 4, 1);
    run.OnPinChange([&](ChipRun& chip, const controlcode::PinChange& p) {
        if (p.port != 'B' || p.bit != 5 || !p.driven) return;
        if (p.level == 1) {
            in = static_cast<std::uint8_t>((in << 1) | chip.Level('B', 3));
            if (++count == 8) {
                card.Transfer(in);
                count = 0;
                in = 0;
            }
            return;
        }
        if (count == 0) out = card.Next();
        chip.Drive('B', 4, (out >> (7 - count)) & 1, chip.Now());
    });
    run.Main(
        "\tr[0] = QVD_FAT1_FAT_Initialise();\n"
        "\tr[1] = QVD_FAT1_FAT_Create_File(\"SOFT.TXT\", 9);\n"
        "\tr[2] = QVD_FAT1_FAT_Write_String(\"by hand\", 8);\n"
        "\tr[3] = QVD_FAT1_FAT_Close_File();\n");
    ASSERT_TRUE(run.Run()) << run.Log();
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(run.Unsigned("r", 1, i), 0u) << "step " << i;
    // The select pin went low around the commands.
    bool selected = false;
    for (const controlcode::PinChange& p : run.Changes('B', 2)) selected = selected || (p.driven && p.level == 0);
    EXPECT_TRUE(selected);
    qvtest::WriteAll(path, card.Image());
    const std::string listing = Tool("mdir -i " + path + " ::");
    EXPECT_NE(listing.find("SOFT     TXT         7 2026-12-13  22:49"), std::string::npos) << listing;
    EXPECT_EQ(Tool("mtype -i " + path + " ::SOFT.TXT"), "by hand");
}

// No card on the bus: every byte reads 0xFF.
TEST_F(FAT16ChipTest, NoCardIsReported) {
    plat::ComPtr<IUnknown> o = Fat(2);
    IQuorvaneComponentV5Ptr c(o.Get());
    ChipRun run;
    run.Declare(kDeclarations);
    run.AddComponent(c, L"FAT1");
    run.Main("\tr[0] = QVD_FAT1_FAT_Initialise();\n\tr[1] = QVD_FAT1_FAT_Open_File(\"A.TXT\", 8);\n");
    ASSERT_TRUE(run.Run()) << run.Log();
    EXPECT_EQ(run.Unsigned("r", 1, 0), 1u);
    EXPECT_EQ(run.Unsigned("r", 1, 1), 3u);
}

// A card whose volume is a partition: the master boot record's table (four entries of 16 bytes
// from byte 446: the type at +4, the first sector at +8, the sector count at +12, little-endian)
// names a FAT16 partition past sector 0, in the first entry or after an empty one.
TEST_F(FAT16ChipTest, AVolumeInAPartitionIsFoundFromTheBootRecord) {
    const struct {
        int entry;
        std::uint32_t start;  // sectors
    } cases[] = {{0, 100}, {1, 2049}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.entry);
        const std::string path = (dir / ("part" + std::to_string(k.entry) + ".img")).string();
        const std::uint32_t sectors = 4096 * 2;
        qvtest::WriteAll(path, std::string(512 * (k.start + sectors), '\0'));
        std::string out;
        ASSERT_EQ(qvtest::RunCommand("PATH=$PATH:/usr/sbin:/sbin mkfs.fat -F 16 -s 1 --offset " +
                                         std::to_string(k.start) + " " + path + " 4096 2>&1",
                                     &out),
                  0)
            << out;
        std::vector<std::uint8_t> image = qvtest::ReadAll(path);
        const auto put32 = [&image](size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        const size_t entry = 446 + 16 * static_cast<size_t>(k.entry);
        image[entry + 4] = 0x06;  // FAT16, over 32 MiB or LBA
        put32(entry + 8, k.start);
        put32(entry + 12, sectors);
        image[510] = 0x55;
        image[511] = 0xAA;

        fat16test::SdCard card(image, true);
        plat::ComPtr<IUnknown> o = Fat(0);
        IQuorvaneComponentV5Ptr c(o.Get());
        ChipRun run;
        run.Declare(kDeclarations);
        run.AddComponent(c, L"FAT1");
        run.SpiDevice([&](std::uint8_t b) { return card.Transfer(b); });
        run.Main(
            "\tr[0] = QVD_FAT1_FAT_Initialise();\n"
            "\tr[1] = QVD_FAT1_FAT_Create_File(\"PART.TXT\", 9);\n"
            "\tr[2] = QVD_FAT1_FAT_Write_String(\"in a partition\", 15);\n"
            "\tr[3] = QVD_FAT1_FAT_Close_File();\n");
        ASSERT_TRUE(run.Run()) << run.Log();
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(run.Unsigned("r", 1, i), 0u) << "step " << i;
        const std::vector<std::uint8_t> written = card.Image();
        // The boot record is left as it was.
        ASSERT_EQ(written.size(), image.size());
        EXPECT_TRUE(std::equal(image.begin(), image.begin() + 512, written.begin()));
        qvtest::WriteAll(path, written);
        const std::string volume = path + "@@" + std::to_string(512 * k.start);
        const std::string listing = Tool("mdir -i " + volume + " ::");
        EXPECT_NE(listing.find("PART     TXT        14 2026-12-13  22:49"), std::string::npos) << listing;
        EXPECT_EQ(Tool("mtype -i " + volume + " ::PART.TXT"), "in a partition");
    }
}

// A file far into the table: behind a filler of one-sector clusters, a small file's clusters
// have table entries in the second half of the table's first sector (FAT16 clusters 128 to
// 255, FAT32 64 to 127); the chip reads it through, then writes a file of its own behind it.
TEST_F(FAT16ChipTest, AFileFarIntoTheTableIsReadAndOneWrittenBehindIt) {
    std::string small;
    for (std::uint32_t i = 0; i < 2000; ++i) small += static_cast<char>(static_cast<std::uint8_t>(i * 13 + (i >> 9)));
    std::uint32_t smallSum = 0;
    for (char b : small) smallSum += static_cast<std::uint8_t>(b);
    const std::string smallPath = (dir / "small.bin").string();
    qvtest::WriteAll(smallPath, small);
    const struct {
        Volume volume;
        size_t filler;  // bytes
    } cases[] = {{{"far16.img", "-F 16 -s 1", 8192, 0, true}, 70000},
                 {{"far32.img", "-F 32 -s 1", 40000, 1, false}, 35000}};
    for (const auto& [v, filler] : cases) {
        SCOPED_TRACE(v.name);
        const std::string path = Image(v.name, v.options, v.kib);
        const std::string fillerPath = (dir / "filler.bin").string();
        qvtest::WriteAll(fillerPath, std::string(filler, 'x'));
        ASSERT_EQ(Tool("mcopy -i " + path + " " + fillerPath + " ::FILLER.BIN"), "");
        ASSERT_EQ(Tool("mcopy -i " + path + " " + smallPath + " ::SMALL.BIN"), "");
        fat16test::SdCard card(qvtest::ReadAll(path), v.highCapacity);
        plat::ComPtr<IUnknown> o = Fat(v.system);
        IQuorvaneComponentV5Ptr c(o.Get());
        ChipRun run;
        run.Declare(kDeclarations);
        run.AddComponent(c, L"FAT1");
        run.SpiDevice([&](std::uint8_t b) { return card.Transfer(b); });
        run.Main(
            "\tKT_UINT16 i;\n"
            "\tr[0] = QVD_FAT1_FAT_Initialise();\n"
            "\tr[1] = QVD_FAT1_FAT_Open_File(\"SMALL.BIN\", 10);\n"
            "\tfor (sum = 0, count = 0; !QVD_FAT1_FAT_End_Of_File(); ++count)\n"
            "\t\tsum += QVD_FAT1_FAT_Read_Byte();\n"
            "\tr[2] = QVD_FAT1_FAT_Close_File();\n"
            "\tr[3] = QVD_FAT1_FAT_Create_File(\"NEW.BIN\", 8);\n"
            "\tfor (i = 0; i < 1000 && !r[4]; ++i)\n"
            "\t\tr[4] = QVD_FAT1_FAT_Write_Byte((KT_UINT8)(i * 7 + (i >> 8)));\n"
            "\tr[5] = QVD_FAT1_FAT_Close_File();\n");
        ASSERT_TRUE(run.Run()) << run.Log();
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(run.Unsigned("r", 1, i), 0u) << "step " << i;
        EXPECT_EQ(run.Unsigned("count", 4), 2000u);
        EXPECT_EQ(run.Unsigned("sum", 4), smallSum);
        qvtest::WriteAll(path, card.Image());
        EXPECT_EQ(Tool("mtype -i " + path + " ::NEW.BIN"), DataBytes().substr(0, 1000));
        const std::string check = Tool("fsck.fat -n " + path);
        EXPECT_EQ(check.find("failed"), std::string::npos) << check;
    }
}

}  // namespace

// Archive records of the icons: the base record per version band, each kind's own fields,
// and hostile records refused with the archive exception.
#include <gtest/gtest.h>

#include "model/BVCCodeCmd.h"
#include "model/BVCalculationCmd.h"
#include "model/BVConPtCmd.h"
#include "model/BVPanelCmd.h"
#include "model/BVStartStopCmd.h"
#include "model/Calculation.h"
#include "model/IconFixture.h"

using namespace icontest;

namespace {

// An icon with every base field set apart from its default.
void Fill(BVCommand& icon) {
    // The values differ from one another and from the defaults, so a field that is skipped or
    // swapped shows up in the bytes. The default marker, for instance, is -1, and here it is 7.
    icon.SetDescription(L"D");
    icon.SetComment(L"C");
    icon.SetMarker(7);
    icon.SetFlag(kFlagBreakpoint, true, 0);
    icon.SetCustomCodeText(L"x");
    icon.SetFlag(kFlagCustomCode, true, 0);
    icon.SetAnnotationMode(2);
    icon.SetAnnotationPos({5, 6});
    icon.SetAnnotationSize({7, 8});
    icon.SetFlag(kFlagDisabled, true, 0);
}

// The record Fill should produce, in file order: description, marker, three flag bytes, custom
// code text, a zero integer, comment, a byte of 01, then annotation mode, position and size, and
// last the disabled byte. The 01 after the comment does not come from Fill, since an icon left at
// its defaults writes it too.
const std::string kBase = Str("D") + " " + I32(7) + " 01 00 01 " + Str("x") + " " + I32(0) + " " + Str("C") + " 01 " +
                          I32(2) + " " + I32(5) + " " + I32(6) + " " + I32(7) + " " + I32(8) + " 01";

}  // namespace

TEST(IconArchive, BaseRecordIsWrittenFieldByField) {
    BVCommand icon;
    Fill(icon);
    EXPECT_EQ(Hex(Record(icon)), kBase);
    EXPECT_FALSE(icon.GetFlag(kFlagModified, 0));  // writing a project file clears it

    // Undo steps and the clipboard keep the modified byte.
    icon.SetFlag(kFlagModified, true, 0);
    // The extra byte goes after the disabled byte, so the file form is an exact prefix of the undo
    // form.
    EXPECT_EQ(Hex(Record(icon, true)), kBase + " 01");
    EXPECT_TRUE(icon.GetFlag(kFlagModified, 0));
}

// Each string extends the one before it, because a newer version only appends to the record. The
// cases stand on both sides of each change: 24/25 adds the marker, 31/32 the flags and custom
// code, 34/35 the comment, 35/36 the annotation, 40/41 the disabled byte. A field the version
// lacks must keep its default, such as marker -1.
TEST(IconArchive, BaseRecordIsReadByVersionBand) {
    const std::string d = Str("D");
    const std::string marker = d + " " + I32(7);
    const std::string custom = marker + " 01 00 01 " + Str("x") + " " + I32(0);
    const std::string comment = custom + " " + Str("C");
    const std::string annotation =
        comment + " 01 " + I32(2) + " " + I32(5) + " " + I32(6) + " " + I32(7) + " " + I32(8);
    struct Case {
        int version;
        std::string hex;
        int marker;
        bool breakpoint;
        const wchar_t* comment;
        int mode;
        bool disabled;
    } cases[] = {
        {8, d, -1, false, L"", 0, false},
        {24, d, -1, false, L"", 0, false},
        {25, marker, 7, false, L"", 0, false},
        {31, marker, 7, false, L"", 0, false},
        {32, custom, 7, true, L"", 0, false},
        {34, custom, 7, true, L"", 0, false},
        {35, comment, 7, true, L"C", 0, false},
        {36, annotation, 7, true, L"C", 2, false},
        {40, annotation, 7, true, L"C", 2, false},
        {41, annotation + " 01", 7, true, L"C", 2, true},
        {42, annotation + " 01", 7, true, L"C", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        BVCommand icon;
        ReadRecord(icon, c.hex, c.version);
        EXPECT_EQ(icon.GetDescription(), L"D");
        EXPECT_EQ(icon.GetMarker(0), c.marker);
        EXPECT_EQ(icon.GetFlag(kFlagBreakpoint, 0), c.breakpoint);
        // The breakpoint column serves for custom code as well: both flags enter the record at
        // version 32 and both are set in it.
        EXPECT_EQ(icon.IsCustomCodeOn(), c.breakpoint);
        EXPECT_EQ(icon.GetComment(), c.comment);
        EXPECT_EQ(icon.GetAnnotationMode(), c.mode);
        EXPECT_EQ(icon.GetFlag(kFlagDisabled, 0), c.disabled);
        EXPECT_FALSE(icon.GetFlag(kFlagModified, 0));
        if (c.version >= 36) {
            EXPECT_EQ(icon.GetAnnotationPos(), (BVPoint{5, 6}));
            EXPECT_EQ(icon.GetAnnotationSize(true), (BVPoint{7, 8}));
        } else {
            // Without an annotation group in the record, the position stays at the default of a
            // new icon.
            EXPECT_EQ(icon.GetAnnotationPos(), (BVPoint{36, 0}));
        }
    }
    // With the switch on (undo, clipboard) the modified byte follows.
    BVCommand icon;
    // Of the two trailing bytes the first is the disabled flag and the second the modified flag.
    // Without the last argument the second would not be part of the record.
    ReadRecord(icon, annotation + " 01 01", 42, true);
    EXPECT_TRUE(icon.GetFlag(kFlagModified, 0));
}

// Annotation geometry from a file is bounded where it is read, so that no layout or paint of
// it runs over 32 bits or over a drawing of a billion units; what editing makes is kept.
TEST(IconArchive, AnnotationGeometryIsBoundedWhereRead) {
    // Positions are clamped to -k..k and sizes to 0..k, both ends included. In the fourth case the
    // largest x becomes k, the smallest y becomes -k and the smallest height becomes 0; in the
    // fifth a y of exactly k is kept and a width of -1 becomes 0. The smallest integer is spelled
    // -0x7FFFFFFF - 1 because the literal 0x80000000 is unsigned and would not fit the field
    // without narrowing.
    const std::int32_t k = kAnnotationGeometryLimit;
    struct Case {
        std::int32_t x, y, w, h;
        BVPoint pos, size;
    } cases[] = {
        {36, -200, 475, 300, {36, -200}, {475, 300}},
        {500, 200, 0, 1, {500, 200}, {0, 1}},
        {0x40000000, 0x40000000, 0x40000000, 0x40000000, {k, k}, {k, k}},
        {0x7FFFFFFF, -0x7FFFFFFF - 1, 0x7FFFFFFF, -0x7FFFFFFF - 1, {k, -k}, {k, 0}},
        {-5, k, -1, k, {-5, k}, {0, k}},
    };
    // Everything up to and including the annotation mode, so each case supplies only the four
    // geometry integers and the closing disabled byte.
    const std::string head =
        Str("D") + " " + I32(7) + " 01 00 01 " + Str("x") + " " + I32(0) + " " + Str("C") + " 01 " + I32(2) + " ";
    for (const Case& c : cases) {
        // The x values all differ, so x alone tells which case failed.
        SCOPED_TRACE(c.x);
        BVCommand icon;
        ReadRecord(icon, head + I32(c.x) + " " + I32(c.y) + " " + I32(c.w) + " " + I32(c.h) + " 01", 42);
        EXPECT_EQ(icon.GetAnnotationPos(), c.pos);
        EXPECT_EQ(icon.GetAnnotationSize(true), c.size);
    }
}

// The disabled byte is last and the four-byte height stands before it, so dropping 3 bytes cuts
// into the height and dropping 7 cuts into the width. A record that ends inside a field must raise
// an exception, not leave a half-read value.
TEST(IconArchive, ShortRecordsRaiseEndOfFile) {
    const std::string full = kBase;
    const std::vector<std::uint8_t> bytes = FromHex(full);
    // Cut inside the annotation size pair and inside the description.
    for (size_t cut : {bytes.size() - 3, bytes.size() - 7, size_t{3}}) {
        SCOPED_TRACE(cut);
        BVCommand icon;
        plat::MemFile file(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
        plat::Archive ar(file, plat::Archive::load);
        // A plain try block is used because the cause inside the exception matters, which
        // EXPECT_THROW would not check. ADD_FAILURE does not end the test, so the remaining cuts
        // still run.
        try {
            icon.Serialize(ar);
            ADD_FAILURE() << "no exception";
        } catch (const plat::ArchiveException& e) {
            EXPECT_EQ(e.m_cause, plat::ArchiveException::endOfFile);
        }
    }
}

TEST(IconArchive, StartStopFlagsAreThreeIntegers) {
    BVStartStopCmd icon;
    icon.SetDescription(L"M");
    icon.SetStart(true);
    const std::vector<std::uint8_t> bytes = Record(icon);
    // The icon's own fields follow the base record, so the last 12 bytes are its three four-byte
    // integers.
    const std::string own = Hex(std::vector<std::uint8_t>(bytes.end() - 12, bytes.end()));
    EXPECT_EQ(own, I32(1) + " " + I32(0) + " " + I32(0));

    // Any nonzero value reads as set and is written back as 1.
    BVStartStopCmd read;
    // Keeps the base record as written and replaces only the three integers behind it.
    std::vector<std::uint8_t> changed(bytes.begin(), bytes.end() - 12);
    const std::string hex = Hex(changed) + " " + I32(2) + " " + I32(2) + " " + I32(2);
    ReadRecord(read, hex, 42);
    EXPECT_TRUE(read.IsStart());
    EXPECT_TRUE(read.IsHidden());
    EXPECT_TRUE(read.HasAlternateEndText());
    const std::vector<std::uint8_t> again = Record(read);
    EXPECT_EQ(Hex(std::vector<std::uint8_t>(again.end() - 12, again.end())), I32(1) + " " + I32(1) + " " + I32(1));
    EXPECT_EQ(read.GetTypeName(), L"BVHiddenCmd");
    EXPECT_FALSE(read.GetFlag(kFlagModified, 0));  // never reads as modified
}

TEST(IconArchive, CalculationHoldsItsExpressionsAsObjects) {
    BVCalculationCmd icon;
    icon.SetDescription(L"D");
    // Sets the size pair to the two zeros that the expected base record below ends with, just
    // before its disabled byte.
    icon.SetAnnotationSize({0, 0});
    icon.AddCalculation(L"a = 1");
    icon.AddCalculation(L"b = 2");
    ASSERT_EQ(icon.GetCalculations()[0]->GetText(), L"a = 1");
    const std::string base = Str("D") + " " + I32(-1) + " 00 00 00 " + Str("") + " " + I32(0) + " " + Str("") + " 01 " +
                             I32(0) + " " + I32(36) + " " + I32(0) + " " + I32(0) + " " + I32(0) + " 00";
    const std::string operand = Str("") + " " + I32(1);
    // The list is a two-byte count followed by the objects. The first object brings its class
    // description after FF FF; the second refers back to that class with 01 80. Classes and
    // objects share one numbering, so the class is 1 and the first expression is 2, which is why
    // 02 00 further down means that expression again.
    const std::string expected = base + " 02 00 FF FF 01 00 0B 00 43 61 6C 63 75 6C 61 74 69 6F 6E " + Str("a = 1") +
                                 " " + operand + " " + Str("@set") + " 01 80 " + Str("b = 2") + " " + operand + " " +
                                 Str("@set");
    EXPECT_EQ(Hex(Record(icon)), expected);

    BVCalculationCmd read;
    // Reads the expected text itself, not the writer's output, so reader and writer are held to
    // the same bytes.
    ReadRecord(read, expected, 42);
    ASSERT_EQ(read.GetCalculations().size(), 2u);
    EXPECT_EQ(read.GetCalculations()[1]->GetText(), L"b = 2");
    EXPECT_EQ(read.GetCalculations()[1]->GetGrammar(), L"@set");

    // A back reference to an expression read before would be owned twice.
    BVCalculationCmd twice;
    const std::string shared = base + " 02 00 FF FF 01 00 0B 00 43 61 6C 63 75 6C 61 74 69 6F 6E " + Str("a = 1") +
                               " " + operand + " " + Str("@set") + " 02 00";
    EXPECT_THROW(ReadRecord(twice, shared, 42), plat::ArchiveException);
    // An object of another class in the list.
    BVCalculationCmd wrong;
    const std::string other = base + " 01 00 FF FF 01 00 09 00 42 56 4F 70 65 72 61 6E 64 " + operand;
    EXPECT_THROW(ReadRecord(wrong, other, 42), plat::ArchiveException);
}

TEST(IconArchive, StringCalculationOfOldFilesBecomesACalculation) {
    // Version 35: the base record without the annotation group, then the old list.
    const std::string base = Str("S") + " " + I32(-1) + " 00 00 00 " + Str("") + " " + I32(0) + " " + Str("");
    // StringCalculation: expression text, then the target operand.
    const std::string lines = "02 00 FF FF 01 00 11 00 53 74 72 69 6E 67 43 61 6C 63 75 6C 61 74 69 6F 6E " +
                              Str("\"ab\"") + " " + Str("s") + " " + I32(1) + " 01 80 " + Str("x + 1") + " " +
                              Str("0") + " " + I32(1);
    BVStringCalcCmd icon;
    ReadRecord(icon, base + " " + lines, 35);
    ASSERT_EQ(icon.GetCalculations().size(), 2u);
    // The target and the expression are joined into one assignment: "s" and "\"ab\"" give s =
    // "ab". A target of "0" stands for no assignment, so the second entry keeps its expression
    // text alone.
    EXPECT_EQ(icon.GetCalculations()[0]->GetText(), L"s = \"ab\"");
    EXPECT_EQ(icon.GetCalculations()[1]->GetText(), L"x + 1");
    EXPECT_EQ(icon.GetCalculations()[0]->GetGrammar(), L"@set");
    EXPECT_EQ(icon.GetKind(), kKindCalculation);
    EXPECT_EQ(icon.GetTypeName(), L"BVCalculationCmd");

    // Written back in the calculation form, which reads as an ordinary calculation.
    plat::MemFile file;
    {
        plat::Archive ar(file, plat::Archive::store);
        // WriteObject stores the class along with the fields, which Record does not, so the reader
        // below can choose the class to create from the file.
        ar.WriteObject(&icon);
        // The archive is closed before the file is rewound, so that all buffered bytes have
        // reached it.
        ar.Close();
    }
    file.Seek(0, plat::File::begin);
    plat::Archive in(file, plat::Archive::load);
    // The caller owns the returned object, hence the unique_ptr.
    std::unique_ptr<BVCommand> back(in.ReadOwnedObject<BVCommand>());
    auto* calc = dynamic_cast<BVCalculationCmd*>(back.get());
    ASSERT_TRUE(calc);
    EXPECT_EQ(calc->GetCalculations()[0]->GetText(), L"s = \"ab\"");
}

TEST(IconArchive, CodeAndCommentTextsOfOldFiles) {
    // A version 34 base record ends after the custom code group. The icon's own text comes right
    // behind it, in the place where version 35 puts the comment.
    const std::string base34 = Str("D") + " " + I32(-1) + " 00 00 01 " + Str("old") + " " + I32(0);
    BVCCodeCmd code;
    ReadRecord(code, base34 + " " + Str("new"), 34);
    EXPECT_EQ(code.GetCustomCode(), L"new");  // replaces the custom code of the base record
    BVCommentCmd comment;
    ReadRecord(comment, base34 + " " + Str("note"), 34);
    EXPECT_EQ(comment.GetComment(), L"note");

    // From version 35 the base record holds them and nothing follows.
    BVCCodeCmd current;
    current.SetCustomCodeText(L"a;");
    current.SetDescription(L"D");
    BVCCodeCmd back;
    ReadRecord(back, Hex(Record(current)), 42);
    EXPECT_EQ(back.GetCustomCode(), L"a;");
}

TEST(IconArchive, ConnectionPointRecord) {
    BVConPtCmd label(true, 2, nullptr);
    label.SetLabelText(L"loop");
    const std::vector<std::uint8_t> bytes = Record(label);
    const std::string tail = I32(1) + " " + I32(2) + " " + Str("loop");
    const std::string hex = Hex(bytes);
    // Compares only the end of the record: label flag, number and text, which follow the base
    // record.
    EXPECT_EQ(hex.substr(hex.size() - tail.size()), tail);

    const std::string base = Str("G");  // a version 20 base record is the description alone
    BVConPtCmd old;
    // Version 21 has the flag and the number but no text, so the text is derived from the number,
    // counting from A as 0: 3 gives D.
    ReadRecord(old, base + " " + I32(0) + " " + I32(3), 21);
    EXPECT_FALSE(old.IsLabel());
    EXPECT_EQ(old.GetLabelText(), L"D");  // the letter of its number
    BVConPtCmd newer;
    // From version 22 the stored text is used, so "t" wins over the D that number 3 would give. A
    // flag of 5 reads as set, like any nonzero value.
    ReadRecord(newer, base + " " + I32(5) + " " + I32(3) + " " + Str("t"), 22);
    EXPECT_TRUE(newer.IsLabel());
    EXPECT_EQ(newer.GetLabelText(), L"t");

    // A number outside the 26 letters is refused.
    for (int bad : {26, -1, 1000000}) {
        BVConPtCmd icon;
        EXPECT_THROW(ReadRecord(icon, base + " " + I32(1) + " " + I32(bad) + " " + Str("t"), 42),
                     plat::ArchiveException);
    }
}

TEST(IconArchive, PanelCommandRecord) {
    BVPanelCmd icon;
    ASSERT_TRUE(icon.ParseCommandText(L"Lamp : SetPos : x : y"));
    icon.SetDescription(L"P");
    const std::vector<std::uint8_t> bytes = Record(icon);
    std::string tail = I32(6) + " " + I32(0) + " " + Str("Lamp") + " " + I32(2) + " " + Str("x") + " " + Str("y");
    // All eight parameter slots are written whatever the count, with empty strings in the unused
    // ones.
    for (int i = 2; i < 8; ++i) tail += " " + Str("");
    const std::string hex = Hex(bytes);
    // Stops the test before the subtraction below could wrap around on a record shorter than the
    // tail.
    ASSERT_GE(hex.size(), tail.size());
    EXPECT_EQ(hex.substr(hex.size() - tail.size()), tail);

    BVPanelCmd back;
    ReadRecord(back, hex, 42);
    // The tail holds no "SetPos" text, so the command name is recovered from its integers. The
    // spaces around the colons were dropped in parsing.
    EXPECT_EQ(back.FormatCommandText(), L"Lamp:SetPos:x:y");

    // A parameter count beyond the eight slots is refused.
    std::string bad =
        Hex(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - static_cast<long>(FromHex(tail).size())));
    // Same fields as the good tail except for the count, 9 instead of 2. The eight strings that
    // follow fill every slot, so the count is what makes this record invalid.
    bad += " " + I32(6) + " " + I32(0) + " " + Str("Lamp") + " " + I32(9);
    for (int i = 0; i < 8; ++i) bad += " " + Str("");
    BVPanelCmd refused;
    EXPECT_THROW(ReadRecord(refused, bad, 42), plat::ArchiveException);
}

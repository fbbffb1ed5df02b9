// Byte-exact archive forms (hand-computed goldens), objects with back references,
// and what loading does with damaged or hostile bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/archive/Archive.h"
#include "platform/file/File.h"

using plat::Archive;
using plat::ArchiveException;
using plat::MemFile;
using Bytes = std::vector<std::uint8_t>;

namespace {

// --- Fixture classes ---------------------------------------------------------------

class TPoint : public plat::Object {
    // The smallest object with content: its body is the four bytes of x, which keeps the expected
    // bytes short enough to work out by hand.
    QV_DECLARE_SERIAL(TPoint)
public:
    LONG x = 0;
    void Serialize(Archive& ar) override {
        if (ar.IsStoring())
            ar << x;
        else
            ar >> x;
    }
};
// The last argument is the schema. It is written in the class record before the length of the
// name, and a record with another number is refused.
QV_IMPLEMENT_SERIAL(TPoint, plat::Object, 1)

// Derived, with its own schema and a string that may be cut short.
class TLabel : public TPoint {
    QV_DECLARE_SERIAL(TLabel)
public:
    std::wstring text;
    void Serialize(Archive& ar) override {
        // The base part goes first in both directions, so a stored label is x followed by the
        // text. Changing the order on one side only would misread the bytes.
        TPoint::Serialize(ar);
        if (ar.IsStoring())
            ar << text;
        else
            ar >> text;
    }
};
QV_IMPLEMENT_SERIAL(TLabel, TPoint, 2)

// Holds a reference to another object (not owned), which may be itself.
class TNode : public plat::Object {
    QV_DECLARE_SERIAL(TNode)
public:
    plat::Object* next = nullptr;
    void Serialize(Archive& ar) override {
        // Storing or loading the link happens inside this object's own body, so a chain of nodes
        // nests one call deeper per node. Passing nullptr on loading accepts an object of any
        // class. Whoever reads a chain has to delete the nodes behind the first.
        if (ar.IsStoring())
            ar.WriteObject(next);
        else
            next = ar.ReadObject(nullptr);
    }
};
QV_IMPLEMENT_SERIAL(TNode, plat::Object, 1)

class TOther : public plat::Object {
    // Has no body, so an object of this class is stored as its class tag alone. It also serves as
    // the unrelated class in the type checks.
    QV_DECLARE_SERIAL(TOther)
};
QV_IMPLEMENT_SERIAL(TOther, plat::Object, 1)

// Run-time class information only, and creatable but not serialisable.
class TDynamic : public plat::Object {
    QV_DECLARE_DYNAMIC(TDynamic)
};
QV_IMPLEMENT_DYNAMIC(TDynamic, plat::Object)

class TCreatable : public plat::Object {
    QV_DECLARE_DYNCREATE(TCreatable)
};
QV_IMPLEMENT_DYNCREATE(TCreatable, plat::Object)

// --- Helpers -------------------------------------------------------------------------

Bytes Hex(const std::string& text) {
    Bytes out;
    unsigned value = 0;
    int digits = 0;
    for (char c : text) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        // Characters that are not hex digits are passed over, so the goldens can be grouped with
        // spaces. They do not end a pair, and a single digit left at the end yields no byte.
        if (d < 0) continue;
        value = value * 16 + static_cast<unsigned>(d);
        if (++digits == 2) {
            out.push_back(static_cast<std::uint8_t>(value));
            value = 0;
            digits = 0;
        }
    }
    return out;
}

// For class names and 8-bit strings, which stand in the archive as plain bytes with no terminator.
Bytes Ascii(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Runs the writer on a memory file and returns what it wrote. The archive is closed before the
// data is taken, and the file is an object of this call, so the bytes are returned by value.
Bytes Store(const std::function<void(Archive&)>& write) {
    MemFile file;
    Archive ar(file, Archive::store);
    write(ar);
    ar.Close();
    return file.Data();
}

// Gives the cause of the failure, or none when the read succeeds. Exceptions of other types are
// not caught, so a failed allocation, for example, would fail the test and not pass as an archive
// error.
ArchiveException::Cause LoadCause(const Bytes& bytes, const std::function<void(Archive&)>& read) {
    MemFile file(bytes);
    Archive ar(file, Archive::load);
    try {
        read(ar);
    } catch (const ArchiveException& e) {
        return e.m_cause;
    }
    return ArchiveException::none;
}

}  // namespace

// --- Numbers ---------------------------------------------------------------------------

TEST(ArchiveNumbers, LittleEndianGoldensAndRoundTrip) {
    const Bytes bytes = Store([](Archive& ar) {
        ar << BYTE{0x12} << WORD{0x1234} << SHORT{-2} << DWORD{0x12345678} << LONG{-1} << std::int64_t{-2}
           << std::uint64_t{0x0102030405060708} << true << false << 1.0f << 1.0 << RGB(1, 2, 3);
    });
    // Lowest byte first throughout: SHORT -2 is FE FF and 1.0f, 0x3F800000, ends in 3F. A bool
    // takes one byte and a colour four, red first. The items add up to 47 bytes.
    EXPECT_EQ(bytes, Hex("12  34 12  FE FF  78 56 34 12  FF FF FF FF"
                         "  FE FF FF FF FF FF FF FF  08 07 06 05 04 03 02 01  01  00"
                         "  00 00 80 3F  00 00 00 00 00 00 F0 3F  01 02 03 00"));

    MemFile file(bytes);
    Archive ar(file, Archive::load);
    BYTE b;
    WORD w;
    SHORT s;
    DWORD d;
    LONG l;
    std::int64_t i64;
    std::uint64_t u64;
    bool t, f;
    float fl;
    double db;
    COLORREF c;
    // The bytes carry no type marks, so the items must be read in the order and with the types
    // they were written; one wrong size would shift all that follows.
    ar >> b >> w >> s >> d >> l >> i64 >> u64 >> t >> f >> fl >> db >> c;
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(d, 0x12345678u);
    EXPECT_EQ(l, -1);
    EXPECT_EQ(i64, -2);
    EXPECT_EQ(u64, 0x0102030405060708u);
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(fl, 1.0f);
    EXPECT_EQ(db, 1.0);
    EXPECT_EQ(c, RGB(1, 2, 3));
    // Nothing left over shows that the reading sizes add up to the stored ones.
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST(ArchiveNumbers, AnyNonzeroByteReadsAsTrue) {
    MemFile file(Hex("02 FF"));
    Archive ar(file, Archive::load);
    bool a = false, b = false;
    ar >> a >> b;
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}

TEST(ArchiveNumbers, ShortReadThrowsEndOfFileButRawReadReturnsCount) {
    EXPECT_EQ(LoadCause(Hex("01 02 03"),
                        [](Archive& ar) {
                            DWORD d;
                            ar >> d;
                        }),
              ArchiveException::endOfFile);
    EXPECT_EQ(LoadCause(Hex(""),
                        [](Archive& ar) {
                            BYTE b;
                            ar >> b;
                        }),
              ArchiveException::endOfFile);

    MemFile file(Hex("01 02 03"));
    Archive ar(file, Archive::load);
    BYTE buffer[8];
    // The raw read gives what there is, 3 of the 8 bytes asked for, and then 0, where the typed
    // operators above throw.
    EXPECT_EQ(ar.Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(ar.Read(buffer, sizeof buffer), 0u);
}

TEST(ArchiveNumbers, WrongDirectionIsAnError) {
    MemFile output;
    Archive storing(output, Archive::store);
    MemFile input(Hex("00 00 00 00"));
    Archive loading(input, Archive::load);
    // Each entry misuses one of the two archives. The cause is named after what the archive can
    // do: reading from the storing one is writeOnly, writing to the loading one is readOnly.
    const struct {
        std::function<void()> call;
        ArchiveException::Cause cause;
    } cases[] = {
        {[&] {
             BYTE b;
             storing >> b;
         },
         ArchiveException::writeOnly},
        {[&] { storing.ReadObject(nullptr); }, ArchiveException::writeOnly},
        {[&] { storing.ReadCount(); }, ArchiveException::writeOnly},
        {[&] { storing.ReadString(); }, ArchiveException::writeOnly},
        {[&] {
             BYTE b;
             storing.Read(&b, 1);
         },
         ArchiveException::writeOnly},
        {[&] { loading << BYTE{1}; }, ArchiveException::readOnly},
        {[&] { loading.WriteObject(nullptr); }, ArchiveException::readOnly},
        {[&] { loading.WriteCount(1); }, ArchiveException::readOnly},
        {[&] { loading << std::wstring(L"x"); }, ArchiveException::readOnly},
        {[&] { loading.Write("x", 1); }, ArchiveException::readOnly},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // Records the failure and goes on, so the remaining entries are still tried.
            ADD_FAILURE() << "no exception";
        } catch (const ArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
    // The refusal must come before any effect: no byte has been written and the input has not
    // moved.
    EXPECT_TRUE(output.Data().empty());
    EXPECT_EQ(input.GetPosition(), 0u);
}

TEST(ArchiveNumbers, ClosedArchiveRefusesWork) {
    MemFile file;
    Archive ar(file, Archive::store);
    EXPECT_EQ(ar.GetFile(), &file);
    ar << BYTE{1};
    ar.Close();
    // Closing lets go of the file, so the later write throws and the file keeps its single byte.
    EXPECT_EQ(ar.GetFile(), nullptr);
    EXPECT_THROW(ar << BYTE{2}, ArchiveException);
    EXPECT_EQ(file.Data(), Hex("01"));
}

// --- Counts ------------------------------------------------------------------------------

TEST(ArchiveCounts, WordOrEscapedDword) {
    // Counts up to 0xFFFE fit in a WORD. FFFF is the escape for a DWORD behind it, so the count
    // 0xFFFF has to be escaped itself. 0x12345 becomes FF FF and then 45 23 01 00.
    struct Case {
        std::uint64_t count;
        const char* bytes;
    } cases[] = {
        {0, "00 00"}, {1, "01 00"}, {0xFFFE, "FE FF"}, {0xFFFF, "FF FF FF FF 00 00"}, {0x12345, "FF FF 45 23 01 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const Bytes bytes = Store([&](Archive& ar) { ar.WriteCount(c.count); });
        EXPECT_EQ(bytes, Hex(c.bytes));
        // Reading needs at least one byte per element behind the count.
        Bytes padded = bytes;
        padded.resize(bytes.size() + c.count);
        MemFile file(padded);
        Archive ar(file, Archive::load);
        EXPECT_EQ(ar.ReadCount(), c.count);
    }
}

TEST(ArchiveCounts, CountBeyondRemainingBytesIsEndOfFile) {
    // A count of 3 with two bytes behind it is refused and with three it passes, since an element
    // takes at least one byte. This stops a false count before a caller reserves memory for it.
    // The later lines try the largest DWORD and an escape that is cut short.
    EXPECT_EQ(LoadCause(Hex("03 00 AA BB"), [](Archive& ar) { ar.ReadCount(); }), ArchiveException::endOfFile);
    EXPECT_EQ(LoadCause(Hex("03 00 AA BB CC"), [](Archive& ar) { ar.ReadCount(); }), ArchiveException::none);
    EXPECT_EQ(LoadCause(Hex("FF FF FF FF FF FF"), [](Archive& ar) { ar.ReadCount(); }), ArchiveException::endOfFile);
    EXPECT_EQ(LoadCause(Hex("FF FF 01"), [](Archive& ar) { ar.ReadCount(); }), ArchiveException::endOfFile);
    // The request is compared with the three bytes there are, before any memory of that size is
    // asked for.
    EXPECT_EQ(LoadCause(Hex("FF FF 01"), [](Archive& ar) { ar.ReadBytes(0x7FFFFFFFFFFFFFFFull); }),
              ArchiveException::endOfFile);
}

// --- Strings -----------------------------------------------------------------------------

TEST(ArchiveStrings, UnicodeFormGoldens) {
    // The form is the marker FF FE FF, a length in UTF-16 units, then the units with the low byte
    // first; an empty string is thus four bytes. U+1F600 splits into D83D and DE00, so one
    // character counts as 2.
    struct Case {
        std::wstring text;
        Bytes bytes;
    } cases[] = {
        {L"", Hex("FF FE FF 00")},
        {L"AB", Hex("FF FE FF 02 41 00 42 00")},
        {L"\u00e9\u20ac", Hex("FF FE FF 02 E9 00 AC 20")},
        // Outside the basic plane: one code point, two UTF-16 units.
        {L"\U0001F600", Hex("FF FE FF 02 3D D8 00 DE")},
    };
    for (const Case& c : cases) {
        const Bytes bytes = Store([&](Archive& ar) { ar << c.text; });
        EXPECT_EQ(bytes, c.bytes);
        MemFile file(bytes);
        Archive ar(file, Archive::load);
        std::wstring back;
        ar >> back;
        EXPECT_EQ(back, c.text);
        EXPECT_EQ(ar.GetRemaining(), 0u);
    }
}

TEST(ArchiveStrings, LengthPrefixAtEachBoundary) {
    // Up to 254 the length is one byte; FF leads to a WORD and FF FFFF to a DWORD. The WORD form
    // ends at 0xFFFD because FFFE there is the Unicode marker and FFFF the next escape, so 0xFFFE
    // already needs the DWORD.
    struct Case {
        size_t length;
        const char* prefix;
    } cases[] = {
        {254, "FF FE FF FE"},
        {255, "FF FE FF FF FF 00"},
        {0xFFFD, "FF FE FF FF FD FF"},
        {0xFFFE, "FF FE FF FF FF FF FE FF 00 00"},
        {0x10000, "FF FE FF FF FF FF 00 00 01 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::wstring text(c.length, L'a');
        // Builds the full expected form: the prefix, then 61 00 for each letter.
        Bytes expected = Hex(c.prefix);
        for (size_t i = 0; i < c.length; ++i) {
            expected.push_back('a');
            expected.push_back(0);
        }
        const Bytes bytes = Store([&](Archive& ar) { ar << text; });
        EXPECT_EQ(bytes, expected);
        MemFile file(bytes);
        Archive ar(file, Archive::load);
        EXPECT_EQ(ar.ReadString(), text);
        EXPECT_EQ(ar.GetRemaining(), 0u);
    }
}

TEST(ArchiveStrings, LengthCountsUtf16UnitsAtTheBoundary) {
    // 253 BMP characters and one surrogate pair: 255 units, so the WORD form.
    const std::wstring text = std::wstring(253, L'x') + L"\U00010400";
    const Bytes bytes = Store([&](Archive& ar) { ar << text; });
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), Hex("FF FE FF FF FF 00"));
    // Six bytes of prefix and 510 of text. Where wchar_t has 32 bits the string holds 254
    // elements, so its size() would give the wrong length and the one-byte form.
    EXPECT_EQ(bytes.size(), 6u + 255 * 2);
}

TEST(ArchiveStrings, WritesViewsAndLiterals) {
    EXPECT_EQ(Store([](Archive& ar) { ar << L"schema"; }), Hex("FF FE FF 06 73 00 63 00 68 00 65 00 6D 00 61 00"));
    // A view that starts inside a literal writes its own part only. Below, a null pointer is
    // written as an empty string, not refused.
    EXPECT_EQ(Store([](Archive& ar) { ar << std::wstring_view(L"ab").substr(1); }), Hex("FF FE FF 01 62 00"));
    EXPECT_EQ(Store([](Archive& ar) { ar << static_cast<const wchar_t*>(nullptr); }), Hex("FF FE FF 00"));
}

TEST(ArchiveStrings, EightBitFormsReadAsWindows1252) {
    // Without the marker the length counts bytes, and each byte is one character of the
    // Windows-1252 code page: 80 is the euro sign, not U+0080. These cases are read only; the
    // strings stored in these tests take the Unicode form.
    struct Case {
        Bytes bytes;
        std::wstring text;
    } cases[] = {
        {Hex("00"), L""},
        {Cat({Hex("03"), Hex("61 80 62")}), L"a\u20acb"},
        {Cat({Hex("02"), Hex("E9 FC")}), L"\u00e9\u00fc"},
        // Escaped 8-bit lengths: FF then a WORD other than FFFE, or FF FFFF then a DWORD.
        {Cat({Hex("FF 03 00"), Ascii("xyz")}), L"xyz"},
        {Cat({Hex("FF FF FF 02 00 00 00"), Ascii("ok")}), L"ok"},
    };
    for (const Case& c : cases) {
        MemFile file(c.bytes);
        Archive ar(file, Archive::load);
        std::wstring text;
        ar >> text;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(ar.GetRemaining(), 0u);
    }
}

TEST(ArchiveStrings, LoneSurrogateBecomesReplacementCharacter) {
    // D83D opens a surrogate pair, but the next unit is 0041. The lone half becomes U+FFFD, and
    // the A after it must not be swallowed.
    MemFile file(Hex("FF FE FF 02 3D D8 41 00"));
    Archive ar(file, Archive::load);
    std::wstring text;
    ar >> text;
    EXPECT_EQ(text, L"\uFFFDA");
}

TEST(ArchiveStrings, LengthsBeyondTheFileThrowBeforeAllocating) {
    // The length has to be checked against the bytes left before memory is taken. The check must
    // hold at the extremes too: 2^63 units times 2 bytes wraps to 0 in 64 bits, so a check that
    // multiplied first would let it pass.
    const Bytes cases[] = {
        Hex("FF FE FF 05 41 00"),                                      // 5 units, 1 present
        Hex("FF FE FF 01 41"),                                         // half a unit
        Hex("FF FE FF FF FF FF FF FF FF 7F"),                          // 2^31-1 units
        Hex("FF FE FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"),  // 64-bit length
        Hex("FF FE FF FF FF FF FF FF FF FF 00 00 00 00 00 00 00 80"),  // 2^63 units
        Hex("FF FF FF 00 00 00 40"),                                   // 8-bit, 1 GiB
        Hex("10 41 42"),                                               // 8-bit, 16 bytes
        Hex("FF FE"),                                                  // marker cut short
        Hex("FF"),
    };
    for (const Bytes& bytes : cases) {
        EXPECT_EQ(LoadCause(bytes,
                            [](Archive& ar) {
                                std::wstring s;
                                ar >> s;
                            }),
                  ArchiveException::endOfFile);
    }
}

// --- Objects -------------------------------------------------------------------------------

TEST(ArchiveObjects, NewClassClassReferenceObjectReferenceAndNull) {
    TPoint a, b;
    a.x = 0x11;
    b.x = 0x22;
    TLabel label;
    label.x = 3;
    label.text = L"hi";
    // Classes and objects share one numbering. FF FF starts a new class with schema, name length
    // and name; 01 80 is a new object of class 1, as 0x8000 marks a class; 02 00 refers to object
    // 2, and 00 00 is null. So b, written in full once, is 03 00 the second time.
    const Bytes bytes =
        Store([&](Archive& ar) { ar << &a << &b << &a << static_cast<TPoint*>(nullptr) << &label << &b; });
    // TPoint is index 1, a 2, b 3, TLabel 4, label 5.
    EXPECT_EQ(bytes, Cat({Hex("FF FF 01 00 06 00"), Ascii("TPoint"), Hex("11 00 00 00"),  //
                          Hex("01 80 22 00 00 00"),                                       //
                          Hex("02 00"),                                                   //
                          Hex("00 00"),                                                   //
                          Hex("FF FF 02 00 06 00"), Ascii("TLabel"), Hex("03 00 00 00"),  //
                          Hex("FF FE FF 02 68 00 69 00"),                                 //
                          Hex("03 00")}));

    MemFile file(bytes);
    Archive ar(file, Archive::load);
    // Just the first reading of an object is put in a unique_ptr. A reference returns the same
    // pointer again, and a second owner would delete the object twice.
    std::unique_ptr<TPoint> ra(ar.ReadObject<TPoint>());
    std::unique_ptr<TPoint> rb(ar.ReadObject<TPoint>());
    TPoint* again = ar.ReadObject<TPoint>();
    TPoint* null = ar.ReadObject<TPoint>();
    TPoint* rawLabel = nullptr;
    ar >> rawLabel;  // a TLabel is a TPoint
    std::unique_ptr<TPoint> rl(rawLabel);
    TPoint* bAgain = ar.ReadObject<TPoint>();
    ASSERT_TRUE(ra && rb && rl);
    EXPECT_EQ(ra->x, 0x11);
    EXPECT_EQ(rb->x, 0x22);
    EXPECT_EQ(again, ra.get());
    EXPECT_EQ(null, nullptr);
    EXPECT_EQ(bAgain, rb.get());
    ASSERT_TRUE(rl->IsKindOf(QV_RUNTIME_CLASS(TLabel)));
    EXPECT_EQ(static_cast<TLabel*>(rl.get())->text, L"hi");
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST(ArchiveObjects, ObjectMayReferToItself) {
    TNode node;
    node.next = &node;
    const Bytes bytes = Store([&](Archive& ar) { ar.WriteObject(&node); });
    // The class is index 1 and the node 2, and its link is already 02 00. This works because an
    // object gets its number before its body is written, and on loading before its body is read.
    EXPECT_EQ(bytes, Cat({Hex("FF FF 01 00 05 00"), Ascii("TNode"), Hex("02 00")}));
    MemFile file(bytes);
    Archive ar(file, Archive::load);
    std::unique_ptr<TNode> back(ar.ReadObject<TNode>());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->next, back.get());
}

TEST(ArchiveObjects, NumberingContinuesAcrossMappedObjectsAndClassRecords) {
    TPoint mapped, p;
    // Mapping gives an object an index without writing anything, so the first bytes in the file
    // are the class record with index 2. The last class is written as 02 80, a reference to that
    // record.
    const Bytes bytes = Store([&](Archive& ar) {
        ar.MapObject(&mapped);                    // index 1
        ar.WriteClass(QV_RUNTIME_CLASS(TOther));  // 2
        ar << &p << &mapped;                      // TPoint 3, p 4; mapped by reference
        ar.WriteClass(QV_RUNTIME_CLASS(TOther));
    });
    EXPECT_EQ(bytes, Cat({Hex("FF FF 01 00 06 00"), Ascii("TOther"), Hex("FF FF 01 00 06 00"), Ascii("TPoint"),
                          Hex("00 00 00 00 01 00 02 80")}));

    MemFile file(bytes);
    Archive ar(file, Archive::load);
    TPoint external;
    // The reader must map an object of its own at the same place, or all later indexes would be
    // off by one. The stored reference 1 then leads to this object.
    ar.MapObject(&external);
    EXPECT_EQ(ar.ReadClass(), QV_RUNTIME_CLASS(TOther));
    std::unique_ptr<TPoint> rp(ar.ReadObject<TPoint>());
    EXPECT_EQ(ar.ReadObject<TPoint>(), &external);
    UINT schema = 0;
    // The schema is reported for a class found by reference too, although the reference itself
    // does not hold it.
    EXPECT_EQ(ar.ReadClass(nullptr, &schema), QV_RUNTIME_CLASS(TOther));
    EXPECT_EQ(schema, 1u);
}

TEST(ArchiveObjects, ReadingOnFromAReadPointAgainGivesTheSameObjects) {
    TPoint first, second;
    first.x = 1;
    second.x = 2;
    TLabel label;
    label.text = L"on";
    TNode back;
    back.next = &first;
    // The rest refers to TPoint's class record and, in its second form, back to the first object.
    const Bytes head = Store([&](Archive& ar) { ar << &first; });
    // Both files begin with the same record for the first object, so the size of head is where the
    // rest begins in either of them.
    const Bytes plain = Store([&](Archive& ar) { ar << &first << &second << &label; });
    const Bytes referring = Store([&](Archive& ar) { ar << &first << &second << &back; });

    MemFile file(plain);
    Archive ar(file, Archive::load);
    std::unique_ptr<TPoint> a(ar.ReadObject<TPoint>());
    // Taken after the first object, when TPoint has index 1 and the object index 2. A new archive
    // needs this state to understand the references in the rest.
    const Archive::ReadPoint point = ar.GetReadPoint();
    std::unique_ptr<TPoint> b(ar.ReadObject<TPoint>());
    std::unique_ptr<TPoint> c(ar.ReadObject<TPoint>());
    // The second object does use TPoint's class record from before the point. This does not count;
    // the flag is about references to objects.
    EXPECT_FALSE(ar.ReferredBackPastReadPoint());

    MemFile again(plain);
    // The file must stand at the same place as when the point was taken; the archive is then told
    // the numbering that goes with it.
    again.Seek(static_cast<std::int64_t>(head.size()), plat::File::begin);
    Archive rest(again, Archive::load);
    rest.StartFromReadPoint(point);
    // This object's tag is 01 80, which a fresh archive could not resolve; the class comes from
    // the read point.
    std::unique_ptr<TPoint> b2(rest.ReadObject<TPoint>());
    std::unique_ptr<TPoint> c2(rest.ReadObject<TPoint>());
    ASSERT_TRUE(b2 && c2 && c2->IsKindOf(QV_RUNTIME_CLASS(TLabel)));
    EXPECT_EQ(b2->x, 2);
    EXPECT_EQ(static_cast<TLabel*>(c2.get())->text, L"on");
    EXPECT_EQ(rest.GetRemaining(), 0u);

    // A back reference past the point is seen, and reading on from the point refuses it.
    MemFile withReference(referring);
    Archive first2(withReference, Archive::load);
    std::unique_ptr<TPoint> a3(first2.ReadObject<TPoint>());
    const Archive::ReadPoint point2 = first2.GetReadPoint();
    std::unique_ptr<TPoint> b3(first2.ReadObject<TPoint>());
    // The node's link is 02 00, the first object. This archive has read it and returns it, but has
    // to note that it went back past the point.
    std::unique_ptr<TNode> n3(first2.ReadObject<TNode>());
    ASSERT_TRUE(n3);
    EXPECT_EQ(n3->next, a3.get());
    EXPECT_TRUE(first2.ReferredBackPastReadPoint());
    MemFile restFile(referring);
    restFile.Seek(static_cast<std::int64_t>(head.size()), plat::File::begin);
    Archive rest2(restFile, Archive::load);
    rest2.StartFromReadPoint(point2);
    // Read first because it comes first in the file, and it still succeeds: it needs the class
    // from before the point, not an object. The node after it needs the object and fails.
    std::unique_ptr<TPoint> b4(rest2.ReadObject<TPoint>());
    try {
        std::unique_ptr<TNode> n4(rest2.ReadObject<TNode>());
        ADD_FAILURE() << "read a reference to an object before the point";
    } catch (const ArchiveException& e) {
        EXPECT_EQ(e.m_cause, ArchiveException::badIndex);
    }
}

TEST(ArchiveObjects, BigIndexesUseTheEscapedForm) {
    // TPoint is index 1 and the k-th point index k + 2, so index 0x7FFF is reached at k = 0x7FFD.
    constexpr size_t kCount = 0x8000;
    std::vector<TPoint> points(kCount);
    TOther o1, o2;
    const Bytes bytes = Store([&](Archive& ar) {
        for (TPoint& p : points) ar << &p;
        ar << &points[0x7FFC] << &points[0x7FFD] << &points[kCount - 1];  // 0x7FFE, 0x7FFF, 0x8001
        ar << &o1 << &o2;  // TOther 0x8002, o1 0x8003; o2 refers to the class by the big form
    });
    // The first point takes 6 bytes of class record, 6 of name and 4 of x; each of the others
    // takes a 2-byte tag and 4 of x. That is 16 + 32767 * 6 = 196618.
    const size_t head = 6 + 6 + 4 + (kCount - 1) * 6;
    ASSERT_GT(bytes.size(), head);
    // 0x7FFE is the last index with a short reference, FE 7F. From 0x7FFF on, 7FFF is itself the
    // escape, followed by a DWORD. In it the top bit marks a class, so class 0x8002 is 02 80 00
    // 80.
    EXPECT_EQ(Bytes(bytes.begin() + head, bytes.end()),
              Cat({Hex("FE 7F  FF 7F FF 7F 00 00  FF 7F 01 80 00 00"),  //
                   Hex("FF FF 01 00 06 00"), Ascii("TOther"),           //
                   Hex("FF 7F 02 80 00 80")}));

    MemFile file(bytes);
    Archive ar(file, Archive::load);
    std::vector<std::unique_ptr<TPoint>> back;
    for (size_t i = 0; i < kCount; ++i) back.emplace_back(ar.ReadObject<TPoint>());
    EXPECT_EQ(ar.ReadObject<TPoint>(), back[0x7FFC].get());
    EXPECT_EQ(ar.ReadObject<TPoint>(), back[0x7FFD].get());
    EXPECT_EQ(ar.ReadObject<TPoint>(), back[kCount - 1].get());
    std::unique_ptr<plat::Object> r1(ar.ReadObject(QV_RUNTIME_CLASS(TOther)));
    std::unique_ptr<plat::Object> r2(ar.ReadObject(QV_RUNTIME_CLASS(TOther)));
    // Two different objects show that the big class reference created a new one and was not taken
    // for a reference to an object.
    EXPECT_TRUE(r1 && r2 && r1 != r2);
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST(ArchiveObjects, ClassIndexesAroundTheNewClassTag) {
    // A short class tag is 0x8000 | index, so index 0x7FFF would read as the new-class tag:
    // from there on class references take the escaped form.
    std::vector<TPoint> mapped(0x7FFC);  // indexes 1 ... 0x7FFC
    const plat::RuntimeClass* classes[] = {QV_RUNTIME_CLASS(TOther), QV_RUNTIME_CLASS(TLabel), QV_RUNTIME_CLASS(TNode),
                                           QV_RUNTIME_CLASS(TPoint)};
    const Bytes bytes = Store([&](Archive& ar) {
        // Uses up the indexes without writing a byte, so the four classes land right at the limit.
        for (TPoint& p : mapped) ar.MapObject(&p);
        for (const auto* cls : classes) ar.WriteClass(cls);  // 0x7FFD ... 0x8000
        for (const auto* cls : classes) ar.WriteClass(cls);
    });
    // Skips the first pass: four new-class records with 6 fixed bytes each and names of 6, 6, 5
    // and 6 letters, 47 bytes in all.
    const size_t head = 4 * 6 + 6 + 6 + 5 + 6;
    ASSERT_GT(bytes.size(), head);
    // The second pass writes references. 0x7FFD and 0x7FFE become FFFD and FFFE; 0x7FFF would
    // become FFFF, the mark of a new class, so it and 0x8000 take the escape and a DWORD with the
    // top bit set.
    EXPECT_EQ(Bytes(bytes.begin() + head, bytes.end()), Hex("FD FF  FE FF  FF 7F FF 7F 00 80  FF 7F 00 80 00 80"));

    MemFile file(bytes);
    Archive ar(file, Archive::load);
    // The loading side maps as many objects as the storing side did, which puts the classes at the
    // same indexes. The first pass reads the records and the second the references to them.
    for (TPoint& p : mapped) ar.MapObject(&p);
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto* cls : classes) EXPECT_EQ(ar.ReadClass(), cls) << pass;
    }
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST(ArchiveObjects, DamagedAndHostileRecords) {
    // A whole record, in which the class gets index 1 and the object index 2. The reference cases
    // at the end of the table are built on these numbers.
    const Bytes point = Cat({Hex("FF FF 01 00 06 00"), Ascii("TPoint"), Hex("07 00 00 00")});
    // An expected class of nullptr accepts any, so such a case fails for its bytes alone. The name
    // must match in full length and case: with a zero byte inside, a comparison that stopped at
    // the zero would take it for TPoint.
    struct Case {
        const char* what;
        Bytes bytes;
        const plat::RuntimeClass* expected;
        ArchiveException::Cause cause;
    } cases[] = {
        {"whole record", point, QV_RUNTIME_CLASS(TPoint), ArchiveException::none},
        {"cut in the name", Cat({Hex("FF FF 01 00 06 00"), Ascii("TPo")}), nullptr, ArchiveException::endOfFile},
        {"cut in the object", Cat({Hex("FF FF 01 00 06 00"), Ascii("TPoint"), Hex("07 00")}), nullptr,
         ArchiveException::endOfFile},
        {"cut in the tag", Hex("FF"), nullptr, ArchiveException::endOfFile},
        {"unknown class", Cat({Hex("FF FF 01 00 05 00"), Ascii("TNope")}), nullptr, ArchiveException::badClass},
        {"name differs in case", Cat({Hex("FF FF 01 00 06 00"), Ascii("tpoint")}), nullptr, ArchiveException::badClass},
        {"name too long", Cat({Hex("FF FF 01 00 40 00"), Bytes(64, 'A')}), nullptr, ArchiveException::badClass},
        {"name with a zero byte", Cat({Hex("FF FF 01 00 07 00"), Ascii("TPoint"), Hex("00")}), nullptr,
         ArchiveException::badClass},
        {"empty name", Hex("FF FF 01 00 00 00"), nullptr, ArchiveException::badClass},
        {"not serialisable", Cat({Hex("FF FF FF FF 08 00"), Ascii("TDynamic")}), nullptr, ArchiveException::badClass},
        {"creatable only", Cat({Hex("FF FF FF FF 0A 00"), Ascii("TCreatable")}), nullptr, ArchiveException::badClass},
        {"the root", Cat({Hex("FF FF FF FF 06 00"), Ascii("Object")}), nullptr, ArchiveException::badClass},
        {"other schema", Cat({Hex("FF FF 02 00 06 00"), Ascii("TPoint"), Hex("07 00 00 00")}), nullptr,
         ArchiveException::badSchema},
        {"unrelated class expected", point, QV_RUNTIME_CLASS(TOther), ArchiveException::badClass},
        {"derived class expected", point, QV_RUNTIME_CLASS(TLabel), ArchiveException::badClass},
        {"object reference to nothing", Hex("01 00"), nullptr, ArchiveException::badIndex},
        {"class reference to nothing", Hex("01 80"), nullptr, ArchiveException::badIndex},
        {"class reference 0", Hex("00 80"), QV_RUNTIME_CLASS(TPoint), ArchiveException::badIndex},
        {"big object reference", Hex("FF 7F 00 00 01 00"), nullptr, ArchiveException::badIndex},
        {"big class reference", Hex("FF 7F 05 00 00 80"), nullptr, ArchiveException::badIndex},
        {"big reference cut short", Hex("FF 7F 05 00"), nullptr, ArchiveException::endOfFile},
        {"object reference to a class", Cat({point, Hex("01 00")}), nullptr, ArchiveException::badIndex},
        {"class reference to an object", Cat({point, Hex("02 80")}), QV_RUNTIME_CLASS(TPoint),
         ArchiveException::badIndex},
        {"reference ahead", Cat({point, Hex("03 00")}), nullptr, ArchiveException::badIndex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ArchiveException::Cause cause = LoadCause(c.bytes, [&](Archive& ar) {
            std::vector<std::unique_ptr<plat::Object>> owned;
            // Reads to the end of the bytes, so a case can have a good record before the bad one.
            // The vector is inside the function, which frees the good objects when a later read
            // throws.
            while (ar.GetRemaining() > 0) {
                plat::Object* object = ar.ReadObject(c.expected);
                // A reference returns an object that is already owned; adding it again would
                // delete it twice.
                bool seen = false;
                for (auto& o : owned) seen = seen || o.get() == object;
                if (!seen) owned.emplace_back(object);
            }
        });
        EXPECT_EQ(cause, c.cause);
    }
}

TEST(ArchiveObjects, BackReferenceOfTheWrongKindIsBadClass) {
    // One point, which gets index 2, and then two references to it. They are the same bytes, read
    // with different expectations.
    const Bytes bytes = Cat({Hex("FF FF 01 00 06 00"), Ascii("TPoint"), Hex("07 00 00 00 02 00 02 00")});
    MemFile file(bytes);
    Archive ar(file, Archive::load);
    std::unique_ptr<plat::Object> first(ar.ReadObject(nullptr));
    EXPECT_EQ(ar.ReadObject(QV_RUNTIME_CLASS(TPoint)), first.get());
    try {
        // The object exists, but a TPoint is not a TLabel. The kind has to be checked for
        // references as well, or the caller would get a pointer of the wrong type.
        ar.ReadObject(QV_RUNTIME_CLASS(TLabel));
        FAIL() << "a TPoint read as a TLabel";
    } catch (const ArchiveException& e) {
        EXPECT_EQ(e.m_cause, ArchiveException::badClass);
    }
}

TEST(ArchiveObjects, ObjectTagWhereAClassIsExpectedIsBadIndex) {
    EXPECT_EQ(LoadCause(Hex("00 00"), [](Archive& ar) { ar.ReadClass(); }), ArchiveException::badIndex);
    MemFile file(Hex("02 00"));
    Archive ar(file, Archive::load);
    // Given a place for the tag, ReadClass does not throw on an object tag. It returns no class
    // and hands over the tag, here 2, for the caller to deal with.
    DWORD tag = 0;
    EXPECT_EQ(ar.ReadClass(nullptr, nullptr, &tag), nullptr);
    EXPECT_EQ(tag, 2u);
}

TEST(ArchiveObjects, FailedObjectIsDeletedAndLaterUseRefused) {
    // A label whose string is cut short: the half-read label must not leak (the leak
    // checker would report it) and the archive reports the end of the file.
    const Bytes bytes = Cat({Hex("FF FF 02 00 06 00"), Ascii("TLabel"), Hex("03 00 00 00 FF FE FF 09 41 00")});
    EXPECT_EQ(LoadCause(bytes, [](Archive& ar) { delete ar.ReadObject(nullptr); }), ArchiveException::endOfFile);
}

TEST(ArchiveObjects, NestingIsBoundedOnBothSides) {
    // A chain of nodes, each read inside the one before: TNode, then class references.
    auto chain = [](int depth) {
        // A depth of 3 gives the TNode class record, 01 80 twice, and 00 00 for the last link.
        // Each class reference is the link of the node before it, so depth counts the nodes.
        Bytes bytes = Cat({Hex("FF FF 01 00 05 00"), Ascii("TNode")});
        for (int i = 1; i < depth; ++i) bytes.insert(bytes.end(), {0x01, 0x80});
        bytes.insert(bytes.end(), {0x00, 0x00});
        return bytes;
    };
    auto readChain = [](Archive& ar) {
        std::unique_ptr<TNode> head(ar.ReadObject<TNode>());
        for (plat::Object* o = head->next; o;) {
            // The link is taken before the node is deleted. The head has its own owner, so the
            // loop starts at the second node.
            plat::Object* next = static_cast<TNode*>(o)->next;
            delete o;
            o = next;
        }
    };
    // The limit itself is still allowed and one more is refused. The long chain shows why there is
    // a limit: 200 KB of input would otherwise cause 100000 nested calls.
    EXPECT_EQ(LoadCause(chain(Archive::kMaxObjectDepth), readChain), ArchiveException::none);
    EXPECT_EQ(LoadCause(chain(Archive::kMaxObjectDepth + 1), readChain), ArchiveException::genericException);
    EXPECT_EQ(LoadCause(chain(100000), readChain), ArchiveException::genericException);

    std::vector<TNode> nodes(Archive::kMaxObjectDepth + 1);
    // From nodes[1] the chain has exactly the allowed depth, from nodes[0] one node more. One
    // vector thus serves both the accepted and the refused case.
    for (size_t i = 0; i + 1 < nodes.size(); ++i) nodes[i].next = &nodes[i + 1];
    EXPECT_EQ(Store([&](Archive& ar) { ar.WriteObject(&nodes[1]); }), chain(Archive::kMaxObjectDepth));
    MemFile file;
    Archive ar(file, Archive::store);
    EXPECT_THROW(ar.WriteObject(&nodes[0]), ArchiveException);
}

TEST(ArchiveObjects, StoringRefusesClassesWithoutSchema) {
    TDynamic dynamic;
    TCreatable creatable;
    MemFile file;
    Archive ar(file, Archive::store);
    EXPECT_THROW(ar.WriteObject(&dynamic), ArchiveException);
    EXPECT_THROW(ar.WriteObject(&creatable), ArchiveException);
    EXPECT_THROW(ar.WriteClass(nullptr), ArchiveException);
    // Each refusal comes before the tag is written, so no half record is left behind.
    EXPECT_TRUE(file.Data().empty());
}

TEST(ArchiveObjects, RuntimeClassesAndKindTests) {
    TLabel label;
    EXPECT_TRUE(label.IsKindOf(QV_RUNTIME_CLASS(TLabel)));
    EXPECT_TRUE(label.IsKindOf(QV_RUNTIME_CLASS(TPoint)));
    EXPECT_TRUE(label.IsKindOf(QV_RUNTIME_CLASS(plat::Object)));
    EXPECT_FALSE(label.IsKindOf(QV_RUNTIME_CLASS(TOther)));
    EXPECT_STREQ(label.GetRuntimeClass()->m_lpszClassName, "TLabel");
    EXPECT_EQ(label.GetRuntimeClass()->m_wSchema, 2u);
    EXPECT_EQ(label.GetRuntimeClass()->GetBaseClass(), QV_RUNTIME_CLASS(TPoint));

    EXPECT_EQ(plat::RuntimeClass::FromName("TLabel"), QV_RUNTIME_CLASS(TLabel));
    // The lookup also finds classes that cannot be stored, so finding a class by name does not yet
    // mean that it may be loaded. The name has to match as a whole.
    EXPECT_EQ(plat::RuntimeClass::FromName("TDynamic"), QV_RUNTIME_CLASS(TDynamic));
    EXPECT_EQ(plat::RuntimeClass::FromName("TLabe"), nullptr);
    std::unique_ptr<plat::Object> made(plat::RuntimeClass::FromName("TLabel")->CreateObject());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsKindOf(QV_RUNTIME_CLASS(TLabel)));
    // Without creation support the result is null and not an exception. A creatable class does
    // give an object, but one that still cannot be archived.
    EXPECT_EQ(QV_RUNTIME_CLASS(TDynamic)->CreateObject(), nullptr);
    std::unique_ptr<plat::Object> creatable(QV_RUNTIME_CLASS(TCreatable)->CreateObject());
    EXPECT_TRUE(creatable && !creatable->IsSerializable());
    EXPECT_TRUE(label.IsSerializable());
}

// --- Over a disk file ----------------------------------------------------------------------

TEST(ArchiveDiskFile, RoundTripAndFileNameInTheException) {
    qvtest::TempDir dir;
    const std::wstring path = (dir.path() / "doc.bin").wstring();
    {
        plat::DiskFile file;
        ASSERT_TRUE(file.Open(path, plat::DiskFile::modeCreate | plat::DiskFile::modeWrite));
        Archive ar(file, Archive::store);
        TLabel label;
        label.x = 9;
        // Longer than 254 units, so the string takes the WORD form of its length on disk.
        label.text = std::wstring(300, L'q');
        ar << LONG{42} << &label;
        // A count with no elements behind it, for the failure at the end: the two bytes of the
        // count are then all that is left.
        ar.WriteCount(2);
        // The archive is closed before the file it writes to.
        ar.Close();
        file.Close();
    }
    plat::DiskFile file;
    ASSERT_TRUE(file.Open(path, plat::DiskFile::modeRead));
    Archive ar(file, Archive::load);
    LONG version = 0;
    ar >> version;
    EXPECT_EQ(version, 42);
    std::unique_ptr<TLabel> label(ar.ReadObject<TLabel>());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, std::wstring(300, L'q'));
    EXPECT_EQ(ar.GetRemaining(), 2u);
    try {
        ar.ReadCount();
        FAIL() << "a count of 2 with no elements behind it";
    } catch (const ArchiveException& e) {
        EXPECT_EQ(e.m_cause, ArchiveException::endOfFile);
        // The exception names the file, which a user needs in order to know which document failed.
        EXPECT_EQ(e.m_strFileName, path);
    }
}

// --- Program-wide state --------------------------------------------------------------------

TEST(ArchiveState, DocumentVersionAndModifiedFlagsScopesRestoreOnEveryExit) {
    EXPECT_EQ(plat::DocumentVersion(), plat::kCurrentDocumentVersion);
    EXPECT_FALSE(plat::ModifiedFlagsSwitch());
    try {
        // Both settings are shared by the whole program, and the scopes put back the earlier
        // values in their destructors. The throw below leaves the block early on purpose, to show
        // that this exit restores them too.
        plat::DocumentVersionScope version(30);
        plat::ModifiedFlagsScope flags(true);
        EXPECT_EQ(plat::DocumentVersion(), 30);
        EXPECT_TRUE(plat::ModifiedFlagsSwitch());
        throw ArchiveException(ArchiveException::endOfFile);
    } catch (const ArchiveException&) {
    }
    EXPECT_EQ(plat::DocumentVersion(), 42);
    EXPECT_FALSE(plat::ModifiedFlagsSwitch());
}

// --- Buffering ----------------------------------------------------------------------------

namespace {

// A memory file whose bytes from `damagedFrom` on cannot be read (as a damaged block of a
// compound file): a read that reaches them throws.
class DamagedFile : public MemFile {
public:
    DamagedFile(Bytes bytes, size_t damagedFrom) : MemFile(std::move(bytes)), m_damagedFrom(damagedFrom) {}
    // The read fails as a whole and gives no part of the data. With damage from byte 40, reading 8
    // bytes at position 36 throws, while reading 4 succeeds. A read of no bytes is let through.
    size_t Read(void* buffer, size_t count) override {
        if (count && GetPosition() + count > m_damagedFrom) throw plat::FileException(plat::FileException::hardIO);
        return MemFile::Read(buffer, count);
    }

private:
    size_t m_damagedFrom;
};

}  // namespace

TEST(ArchiveBuffering, TheFileIsUpToDateWheneverItIsLookedAt) {
    // Storing: each item is in the file at once, in a memory file (appended in place, or
    // written over where the file was set back) as in any other file.
    MemFile out;
    // The damage starts far behind anything written here; what matters is that the class is not
    // MemFile itself.
    DamagedFile other(Bytes{}, 1000);  // a file of another class
    for (MemFile* file : {&out, static_cast<MemFile*>(&other)}) {
        Archive ar(*file, Archive::store);
        ar << WORD{0x0201} << BYTE{3};
        EXPECT_EQ(file->Data(), Hex("01 02 03"));
        // The file is moved behind the archive's back. The next byte must go where the file now
        // stands, so 9 replaces 02, and after the move to the end the last two bytes are appended.
        file->Seek(1, plat::File::begin);
        ar << BYTE{9};
        file->SeekToEnd();
        ar.Write("\x04\x05", 2);
        EXPECT_EQ(file->Data(), Hex("01 09 03 04 05"));
    }

    // Loading: the file is set back to the first byte not used, after Close, GetFile and
    // the destructor alike, so archives can take turns over one file.
    Bytes bytes(20000);
    // Neighbouring bytes differ, so a read that starts one byte off is noticed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    MemFile in(bytes);
    {
        Archive ar(in, Archive::load);
        BYTE b = 0;
        ar >> b;
        EXPECT_EQ(b, bytes[0]);
        // However much the archive has read ahead, asking for the file sets it to the first byte
        // not used. Reading then goes on from there with no byte lost or repeated.
        EXPECT_EQ(ar.GetFile()->GetPosition(), 1u);
        WORD w = 0;
        ar >> w;
        EXPECT_EQ(w, bytes[1] | (bytes[2] << 8));
        EXPECT_EQ(ar.GetRemaining(), bytes.size() - 3);
        ar.Close();
    }
    EXPECT_EQ(in.GetPosition(), 3u);
    {
        Archive ar(in, Archive::load);
        BYTE b = 0;
        // Goes on with byte 3, where the first archive stopped. This block ends without Close, so
        // the position checked after it is the destructor's work.
        ar >> b;
        EXPECT_EQ(b, bytes[3]);
    }
    EXPECT_EQ(in.GetPosition(), 4u);
}

TEST(ArchiveBuffering, ItemsAcrossBlockBoundariesAndLargeReads) {
    std::vector<std::wstring> texts;
    // Lengths from 0 to 129 make the strings start and end at changing places. All stay below 255,
    // so each takes 4 bytes plus 2 per letter, as the size check assumes.
    for (int i = 0; i < 600; ++i) texts.push_back(std::wstring(static_cast<size_t>(i % 130), L'a' + i % 26));
    Bytes big(30000);
    // The high part of the index is mixed in, so the pattern changes every 256 bytes and a block
    // copied to the wrong place does not match.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    const Bytes bytes = Store([&](Archive& ar) {
        // Items of five bytes move against any even block size, so some of the DWORDs come to lie
        // across a boundary.
        for (DWORD i = 0; i < 3000; ++i) ar << i << BYTE{0xA5};
        for (const auto& t : texts) ar << t;
        ar.Write(big.data(), big.size());
        ar << std::uint64_t{0x1122334455667788};
    });
    EXPECT_EQ(
        bytes.size(), 3000u * 5 + [&] {
            size_t n = 0;
            for (const auto& t : texts) n += 4 + 2 * t.size();
            return n;
        }() + big.size() + 8);

    MemFile file(bytes);
    Archive ar(file, Archive::load);
    for (DWORD i = 0; i < 3000; ++i) {
        DWORD d = 0;
        BYTE b = 0;
        ar >> d >> b;
        ASSERT_EQ(d, i);
        ASSERT_EQ(b, 0xA5);
    }
    for (const auto& t : texts) ASSERT_EQ(ar.ReadString(), t);
    Bytes back(big.size());
    // One read of 30000 bytes that starts in the middle of the stream: it must join what is
    // already buffered to what follows, and leave the last number intact.
    EXPECT_EQ(ar.Read(back.data(), back.size()), back.size());
    EXPECT_EQ(back, big);
    std::uint64_t q = 0;
    ar >> q;
    EXPECT_EQ(q, 0x1122334455667788u);
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST(ArchiveBuffering, DamageBeyondWhatIsReadIsNeverReached) {
    // Reading ahead must not turn a file that reads into one that fails.
    Bytes bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    DamagedFile file(bytes, 40);
    Archive ar(file, Archive::load);
    // Byte 39 is the last good one. All 40 must arrive, even if an attempt to read ahead has met
    // the damage.
    for (int i = 0; i < 40; ++i) {
        BYTE b = 0xFF;
        ar >> b;
        ASSERT_EQ(b, i);
    }
    BYTE b = 0;
    // The error appears when the damaged byte itself is asked for, and it is the file's own
    // exception, not one of the archive's.
    EXPECT_THROW(ar >> b, plat::FileException);
}

TEST(ArchiveBuffering, SkipIfNextReadsPastOnlyAnExactMatch) {
    const Bytes record = Hex("FF FE FF 00 05 00 00 00");
    Bytes bytes;
    for (int i = 0; i < 1500; ++i) bytes.insert(bytes.end(), record.begin(), record.end());  // beyond one block
    bytes.push_back(0x42);
    MemFile file(bytes);
    Archive ar(file, Archive::load);
    BYTE first = 0;
    ar >> first;  // the records now start one byte into the buffer
    EXPECT_EQ(first, 0xFF);
    // One byte in, the data repeats as the last seven bytes of a record and the first byte of the
    // next, so the pattern is turned by one place.
    const Bytes shifted = Cat({Bytes(record.begin() + 1, record.end()), Bytes{record[0]}});
    int skipped = 0;
    while (ar.SkipIfNext(shifted.data(), shifted.size())) ++skipped;
    // After the first byte 12000 are left, 1500 groups of eight. The last group ends in 42 and not
    // in FF, so 1499 match and eight bytes remain.
    EXPECT_EQ(skipped, 1499);
    // Not an exact match (and then too few bytes left): nothing is read.
    EXPECT_FALSE(ar.SkipIfNext(record.data(), record.size()));
    EXPECT_EQ(ar.GetRemaining(), record.size());
    const Bytes tail = Cat({Bytes(record.begin() + 1, record.end()), Bytes{0x42}});
    // The eight bytes left do match, but nine are asked for. Too few is a mismatch, not an error,
    // and the next line can still read them.
    EXPECT_FALSE(ar.SkipIfNext(Cat({tail, Bytes{0}}).data(), tail.size() + 1));
    EXPECT_TRUE(ar.SkipIfNext(tail.data(), tail.size()));
    EXPECT_EQ(ar.GetRemaining(), 0u);

    // Before damaged bytes it matches what can be read, and never throws.
    DamagedFile damaged(bytes, 20);
    Archive before(damaged, Archive::load);
    EXPECT_TRUE(before.SkipIfNext(record.data(), record.size()));
    EXPECT_TRUE(before.SkipIfNext(record.data(), record.size()));
    // The third record would need bytes 16 to 23, and from 20 on they cannot be read. The answer
    // is false, and the position stays at 16.
    EXPECT_FALSE(before.SkipIfNext(record.data(), record.size()));
    EXPECT_EQ(before.GetFile()->GetPosition(), 16u);

    MemFile storing;
    Archive wrong(storing, Archive::store);
    // False would be misleading here: on a storing archive the call is a mistake, so it throws
    // like the other reads.
    EXPECT_THROW(wrong.SkipIfNext(record.data(), record.size()), ArchiveException);
}

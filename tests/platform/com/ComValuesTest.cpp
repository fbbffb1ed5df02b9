// BSTR, GUID forms, SAFEARRAY and VARIANT with the coercions the component calls rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

namespace {

using plat::ComBstr;
using plat::ComVariant;

TEST(ComBstrTest, LengthPrefixedUtf16WithTerminator) {
    const OLECHAR text[] = {u'a', 0, u'b'};
    // The length is passed explicitly because the text has a zero in the middle, where a search
    // for the terminator would stop after one unit.
    BSTR s = SysAllocStringLen(text, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    std::uint32_t prefix;
    // The pointer addresses the first unit, and the four bytes before it hold the length. Copying
    // them out avoids reading character storage through an integer pointer.
    std::memcpy(&prefix, reinterpret_cast<char*>(s) - 4, 4);
    EXPECT_EQ(prefix, 6u);  // the byte count before the units
    EXPECT_EQ(s[1], 0);     // embedded zero kept
    EXPECT_EQ(s[3], 0);     // terminator after the units
    SysFreeString(s);

    // Null is the empty string; a character outside the basic plane is two units.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(plat::FromBstr(nullptr), L"");
    ComBstr wide(L"x\U0001F600");
    EXPECT_EQ(wide.Length(), 3u);
    EXPECT_EQ(wide.Str(), L"x\U0001F600");

    // Three bytes make one whole unit and a half. The byte length keeps the 3, while the unit
    // count rounds down to 1.
    BSTR bytes = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    EXPECT_EQ(SysStringLen(bytes), 1u);
    SysFreeString(bytes);
}

TEST(ComGuidTest, TextAndBinaryForms) {
    const GUID iid{0xEE2FF9B5, 0x6794, 0x45DA, {0x9E, 0x9E, 0x03, 0x04, 0xAF, 0xBC, 0x2B, 0x2C}};
    EXPECT_EQ(plat::GuidToText(iid), L"{EE2FF9B5-6794-45DA-9E9E-0304AFBC2B2C}");
    OLECHAR buffer[39];
    // The text has 32 digits, 4 hyphens and 2 braces, 38 characters in all, and the terminator
    // makes 39. A buffer of 38 is refused with 0 instead of getting a cut text.
    EXPECT_EQ(StringFromGUID2(iid, buffer, 39), 39);
    EXPECT_EQ(StringFromGUID2(iid, buffer, 38), 0);

    GUID parsed;
    // Lower-case digits are accepted, although GuidToText writes upper case.
    ASSERT_TRUE(plat::GuidFromText(L"{ee2ff9b5-6794-45da-9e9e-0304afbc2b2c}", &parsed));
    EXPECT_EQ(parsed, iid);
    // In turn: no braces, one digit short, X in place of the closing brace, a plus in place of a
    // hyphen, a Z among the digits, and nothing at all.
    for (const wchar_t* bad : {L"ee2ff9b5-6794-45da-9e9e-0304afbc2b2c", L"{EE2FF9B5-6794-45DA-9E9E-0304AFBC2B2}",
                               L"{EE2FF9B5-6794-45DA-9E9E-0304AFBC2B2CX", L"{EE2FF9B5+6794-45DA-9E9E-0304AFBC2B2C}",
                               L"{EE2FF9B5-6794-45DA-9E9E-0304AFBC2BZC}", L""})
        EXPECT_FALSE(plat::GuidFromText(bad, &parsed)) << plat::ToUtf8(bad);
    CLSID clsid;
    EXPECT_EQ(CLSIDFromString(u"{EE2FF9B5-6794-45DA-9E9E-0304AFBC2B2C}", &clsid), S_OK);
    EXPECT_EQ(clsid, iid);
    EXPECT_EQ(CLSIDFromString(u"EE2FF9B5", &clsid), E_INVALIDARG);

    // The platform's binary order: the first three fields little-endian.
    BYTE bytes[16];
    plat::GuidToBytes(iid, bytes);
    // EE2FF9B5 is stored as B5 F9 2F EE and 6794 as 94 67, while the last eight bytes keep the
    // order in which they are written.
    const BYTE expected[16] = {0xB5, 0xF9, 0x2F, 0xEE, 0x94, 0x67, 0xDA, 0x45,
                               0x9E, 0x9E, 0x03, 0x04, 0xAF, 0xBC, 0x2B, 0x2C};
    EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
    EXPECT_EQ(plat::GuidFromBytes(bytes), iid);
}

TEST(ComSafeArrayTest, ElementTypesBoundsAndOwnership) {
    // Every element type the interface passes, with bounds 0 to n-1.
    for (VARTYPE vt : {VT_UI1, VT_I2, VT_I4, VT_R4, VT_R8, VT_BOOL, VT_BSTR, VT_VARIANT}) {
        plat::SafeArrayHolder a(SafeArrayCreateVector(vt, 0, 3));
        ASSERT_NE(a.Get(), nullptr) << vt;
        // Neither bound starts at its expected value, so a call that reports success without
        // writing is noticed.
        LONG lo = -1, hi = -1;
        EXPECT_EQ(SafeArrayGetLBound(a.Get(), 1, &lo), S_OK);
        EXPECT_EQ(SafeArrayGetUBound(a.Get(), 1, &hi), S_OK);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 2);
        VARTYPE got = 0;
        EXPECT_EQ(SafeArrayGetVartype(a.Get(), &got), S_OK);
        EXPECT_EQ(got, vt);
        // Dimensions are numbered from 1 and a vector has just one, so asking for the second is an
        // error.
        EXPECT_EQ(SafeArrayGetUBound(a.Get(), 2, &hi), DISP_E_BADINDEX);
    }
    EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);

    // Strings are copied in and out; the array frees its own.
    plat::SafeArrayHolder strings(plat::MakeStringArray({L"one", L"two"}));
    // The array functions take the address of the index because they expect one LONG per
    // dimension.
    LONG index = 1;
    ComBstr replacement(L"zwei");
    EXPECT_EQ(SafeArrayPutElement(strings.Get(), &index, replacement.Get()), S_OK);
    BSTR out = nullptr;
    EXPECT_EQ(SafeArrayGetElement(strings.Get(), &index, &out), S_OK);
    // The element comes out as a copy that the caller must free; Attach takes it over and frees
    // it.
    EXPECT_EQ(ComBstr::Attach(out).Str(), L"zwei");
    // The two elements have the indices 0 and 1, so 2 is the first one past the end.
    index = 2;
    EXPECT_EQ(SafeArrayGetElement(strings.Get(), &index, &out), DISP_E_BADINDEX);

    // A copy is deep; a locked array cannot go.
    SAFEARRAY* copy = nullptr;
    EXPECT_EQ(SafeArrayCopy(strings.Get(), &copy), S_OK);
    // From here the holder owns the copy, and the direct SafeArrayDestroy below is expected to
    // fail, so the array is not destroyed twice.
    plat::SafeArrayHolder copyHolder(copy);
    std::vector<std::wstring> texts;
    ASSERT_TRUE(plat::ReadStringArray(copy, texts));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"one", L"zwei"}));
    void* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(copy, &data), S_OK);
    EXPECT_EQ(SafeArrayDestroy(copy), DISP_E_ARRAYISLOCKED);
    // The lock must be given back before the holder goes out of scope, since its own destroy would
    // otherwise be refused like the one above and the array would leak.
    EXPECT_EQ(SafeArrayUnaccessData(copy), S_OK);

    // Variant elements own their values.
    plat::SafeArrayHolder variants(SafeArrayCreateVector(VT_VARIANT, 0, 2));
    ComVariant text = ComVariant::String(L"held");
    index = 0;
    // The array stores its own copy of the variant, so text and the array each free a separate
    // string.
    EXPECT_EQ(SafeArrayPutElement(variants.Get(), &index, &text), S_OK);

    // Vectors of the interface's types round-trip; the wrong type is refused.
    std::vector<bool> flags;
    plat::SafeArrayHolder bools(plat::MakeBoolArray({true, false, true}));
    ASSERT_TRUE(plat::ReadBoolArray(bools.Get(), flags));
    EXPECT_EQ(flags, (std::vector<bool>{true, false, true}));
    // True is stored as the 16-bit value -1, not 1, so the elements cannot be filled by copying
    // C++ bools.
    EXPECT_EQ(static_cast<VARIANT_BOOL*>(bools.Get()->pvData)[0], VARIANT_TRUE);
    std::vector<LONG> longs;
    // The element type is checked first: 16-bit Booleans must not be read as 32-bit Longs.
    EXPECT_FALSE(plat::ReadLongArray(bools.Get(), longs));
    // An empty vector still gives a real array with a count of zero, not a null pointer.
    plat::SafeArrayHolder none(plat::MakeByteArray({}));
    ASSERT_NE(none.Get(), nullptr);
    EXPECT_EQ(plat::SafeArrayCount(none.Get()), 0u);
}

// A variant of each kind, for the coercion table.
ComVariant Make(const std::string& kind) {
    if (kind == "empty") return ComVariant();
    if (kind == "null") {
        // Null is a type of its own, distinct from Empty: the table expects Empty to become 0 and
        // Null to be refused.
        ComVariant v;
        v.vt = VT_NULL;
        return v;
    }
    if (kind == "i4 123") return ComVariant::Long(123);
    if (kind == "i4 70000") return ComVariant::Long(70000);
    if (kind == "i4 -1") return ComVariant::Long(-1);
    if (kind == "r8 2.5") return ComVariant::Double(2.5);
    if (kind == "r8 3.5") return ComVariant::Double(3.5);
    if (kind == "r8 -2.5") return ComVariant::Double(-2.5);
    if (kind == "r8 0.1") return ComVariant::Double(0.1);
    if (kind == "r8 1e20") return ComVariant::Double(1e20);
    if (kind == "r8 nan") return ComVariant::Double(std::nan(""));
    if (kind == "r4 1.5") return ComVariant::Single(1.5f);
    if (kind == "r4 0.1") return ComVariant::Single(0.1f);
    if (kind == "bool true") return ComVariant::Bool(true);
    if (kind == "bool false") return ComVariant::Bool(false);
    if (kind == "ui1 255") return ComVariant::Byte(255);
    if (kind == "i2 -5") return ComVariant::Short(-5);
    if (kind == "array") return ComVariant::Array(VT_I4, plat::MakeLongArray({1}));
    // Whatever matches no name above ends here and loses its first four characters, so "str  42 "
    // becomes " 42 " with both blanks, and "str " becomes the empty string. A misspelt kind would
    // also turn into a String without any warning.
    return ComVariant::String(plat::FromUtf8(kind.substr(4)));  // "str <text>"
}

TEST(ComVariantTest, CoercionsTable) {
    struct Row {
        const char* source;
        VARTYPE to;
        HRESULT hr;
        const wchar_t* text;  // the result as text, when it succeeds
    };
    // The limits are those of the target type: 255 is above the 127 of VT_I1, and 2147483648 is
    // one more than a VT_I4 holds. An empty String is refused as a number although an Empty
    // variant gives 0, and the word True converts to a Boolean but not to a Long.
    const Row rows[] = {
        {"i4 123", VT_BSTR, S_OK, L"123"},
        {"i4 -1", VT_UI4, DISP_E_OVERFLOW, nullptr},
        {"i4 70000", VT_I2, DISP_E_OVERFLOW, nullptr},
        {"i4 70000", VT_R4, S_OK, L"70000"},
        {"r8 2.5", VT_I4, S_OK, L"2"},  // half to even
        {"r8 3.5", VT_I4, S_OK, L"4"},
        {"r8 -2.5", VT_I2, S_OK, L"-2"},
        {"r8 0.1", VT_BSTR, S_OK, L"0.1"},
        {"r8 1e20", VT_BSTR, S_OK, L"1E+20"},
        {"r8 1e20", VT_I4, DISP_E_OVERFLOW, nullptr},
        {"r8 nan", VT_I4, DISP_E_OVERFLOW, nullptr},
        {"r4 1.5", VT_BSTR, S_OK, L"1.5"},
        {"r4 0.1", VT_BSTR, S_OK, L"0.1"},  // seven digits from a single
        {"bool true", VT_I4, S_OK, L"-1"},
        {"bool true", VT_BSTR, S_OK, L"-1"},
        {"bool false", VT_BSTR, S_OK, L"0"},
        {"ui1 255", VT_I1, DISP_E_OVERFLOW, nullptr},
        {"i2 -5", VT_R8, S_OK, L"-5"},
        {"empty", VT_I4, S_OK, L"0"},
        {"empty", VT_BSTR, S_OK, L""},
        {"null", VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"array", VT_BSTR, DISP_E_TYPEMISMATCH, nullptr},
        {"str  42 ", VT_I4, S_OK, L"42"},
        {"str 4.5", VT_I4, S_OK, L"4"},
        {"str -1e3", VT_I2, S_OK, L"-1000"},
        {"str 2147483648", VT_I4, DISP_E_OVERFLOW, nullptr},
        {"str abc", VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"str 12ab", VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"str ", VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"str True", VT_BOOL, S_OK, L"-1"},
        {"str false", VT_BOOL, S_OK, L"0"},
        {"str 0", VT_BOOL, S_OK, L"0"},
        {"str True", VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"str 1.25", VT_R4, S_OK, L"1.25"},
    };
    for (const Row& r : rows) {
        // Names the row in any failure message, since the checks below are the same for all rows.
        SCOPED_TRACE(std::string(r.source) + " -> " + std::to_string(r.to));
        const ComVariant source = Make(r.source);
        ComVariant result;
        EXPECT_EQ(VariantChangeType(&result, &source, 0, r.to), r.hr);
        if (FAILED(r.hr)) {
            // A failed conversion must not leave a partial value in the target.
            EXPECT_TRUE(result.IsEmpty());
            // Rows that fail have a null text, and comparing a string with a null pointer would be
            // undefined, so the rest is skipped.
            continue;
        }
        EXPECT_EQ(result.vt, r.to);
        std::wstring text;
        // Turning each result into text lets one column describe all target types; a Boolean true,
        // for instance, appears as "-1".
        EXPECT_EQ(result.ToString(text), S_OK);
        EXPECT_EQ(text, r.text);
    }
    // The alphabetic Boolean form, on request.
    ComVariant yes = ComVariant::Bool(true), text;
    // Without this flag the same conversion gives "-1", as the table shows.
    EXPECT_EQ(VariantChangeType(&text, &yes, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(plat::FromBstr(text.bstrVal), L"True");
}

TEST(ComVariantTest, ByReferenceValuesAreReadThroughAndNotOwned) {
    // The host passes the instance number as VT_UINT by reference; the control makes text of it.
    UINT instance = 7;
    // A plain VARIANT has no destructor, so nothing is cleared when it goes out of scope. That
    // suits a value that only points at the local variable.
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_UINT | VT_BYREF;
    ref.puintVal = &instance;
    ComVariant text;
    EXPECT_EQ(VariantChangeType(&text, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(plat::FromBstr(text.bstrVal), L"7");

    BSTR owned = plat::ToBstr(L"mine");
    VARIANT byRefText;
    VariantInit(&byRefText);
    byRefText.vt = VT_BSTR | VT_BYREF;
    byRefText.pbstrVal = &owned;
    ComVariant copy;
    // The copy follows the reference and drops the by-reference flag, so it holds a new string of
    // its own at another address.
    EXPECT_EQ(VariantCopyInd(&copy, &byRefText), S_OK);
    EXPECT_EQ(copy.vt, VT_BSTR);
    EXPECT_NE(copy.bstrVal, owned);
    EXPECT_EQ(VariantClear(&byRefText), S_OK);  // frees nothing it refers to
    EXPECT_EQ(plat::FromBstr(owned), L"mine");
    SysFreeString(owned);

    // In place: dest may be the source.
    ComVariant v = ComVariant::Long(5);
    // The 5 has to be read before the target is cleared, as both are the same variant.
    EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
    EXPECT_EQ(plat::FromBstr(v.bstrVal), L"5");
}

TEST(ComVariantTest, HoldersCopyMoveAndDetach) {
    ComVariant a = ComVariant::Array(VT_BSTR, plat::MakeStringArray({L"x"}));
    ComVariant b = a;  // deep copy
    // If both variants held the same array, each destructor would destroy it.
    EXPECT_NE(a.parray, b.parray);
    // The move hands the array over and leaves the source Empty, so it still has a single owner.
    ComVariant c = std::move(a);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(c.IsArrayOf(VT_BSTR));
    // After Detach the plain VARIANT owns the array and must be cleared by hand, as it has no
    // destructor to do so.
    VARIANT raw = c.Detach();
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(VariantClear(&raw), S_OK);
    // A zero-element array is neither Empty nor a String.
    ComVariant none = ComVariant::Array(VT_BSTR, plat::MakeStringArray({}));
    EXPECT_TRUE(none.IsArrayOf(VT_BSTR));
    EXPECT_EQ(plat::SafeArrayCount(none.parray), 0u);
}

TEST(ComErrorTest, CarriesCodeInterfaceAndText) {
    const IID iid{0xEE2FF9B5, 0x6794, 0x45DA, {0x9E, 0x9E, 0x03, 0x04, 0xAF, 0xBC, 0x2B, 0x2C}};
    try {
        // A failure code becomes an exception that carries both the code and the interface id
        // given here.
        plat::ComCheck(REGDB_E_CLASSNOTREG, iid);
        FAIL();
    } catch (const plat::ComError& e) {
        EXPECT_EQ(e.Error(), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(e.Guid(), iid);
        EXPECT_EQ(e.ErrorMessage(), L"Class not registered");
        EXPECT_NE(std::string(e.what()).find("{EE2FF9B5-6794-45DA-9E9E-0304AFBC2B2C}"), std::string::npos);
    }
    // S_FALSE is a success code, so a check for S_OK alone would wrongly throw here.
    EXPECT_NO_THROW(plat::ComCheck(S_FALSE));
    // A code without a known text is shown as eight hexadecimal digits.
    EXPECT_EQ(plat::ComErrorText(static_cast<HRESULT>(0x80001234u)), L"Unknown error 0x80001234");
    // Nothing thrown inside an implementation leaves it.
    EXPECT_EQ(plat::ComBoundary([]() -> HRESULT { plat::ComIssueError(CTL_E_OVERFLOW); }), CTL_E_OVERFLOW);
    // A ComError keeps its own code, while a standard exception has none to offer and becomes
    // E_FAIL. The return type is spelled out because a lambda that only throws would be deduced to
    // return void.
    EXPECT_EQ(plat::ComBoundary([]() -> HRESULT { throw std::runtime_error("x"); }), E_FAIL);
    // Success codes other than S_OK pass through unchanged.
    EXPECT_EQ(plat::ComBoundary([] { return S_FALSE; }), S_FALSE);
}

}  // namespace

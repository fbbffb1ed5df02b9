// The component macro record: prototypes, code text, the getter rule and its archive record.
#include <gtest/gtest.h>

#include "components/host/ArchiveBytes.h"
#include "components/host/Function.h"
#include "platform/file/File.h"

namespace {

// Checks the record of one component macro: its prototype text, code lines, parameter getters and
// stored form. Macro fills a record through the setters, and Stored writes one to memory so that
// its bytes can be compared. Names, types and the parameter count are set separately and may
// disagree, and several tests make them differ on purpose to show which one wins. The archive
// tests compare exact bytes, so changing the order or width of a stored field breaks them.
Function Macro(const std::wstring& name, const std::wstring& ret,
               std::vector<std::pair<std::wstring, std::wstring>> params) {
    Function f(1);
    f.SetName(name);
    f.SetReturnType(ret);
    for (auto& [n, t] : params) {
        f.AddParameterName(n);
        f.AddParameterType(t);
    }
    f.SetParamCount(static_cast<int>(params.size()));
    return f;
}

// The function is not const because Serialize both loads and stores. The archive is closed before
// the bytes are taken, so that the record is complete.
std::vector<BYTE> Stored(Function& f) {
    plat::MemFile file;
    plat::Archive ar(file, plat::Archive::store);
    f.Serialize(ar);
    ar.Close();
    return file.Data();
}

}  // namespace

TEST(FunctionTest, PrototypeTable) {
    struct Case {
        Function f;
        const wchar_t* prototype;
    };
    // A string result turns into a void function with two leading parameters for the buffer and
    // its size. A parameter name loses its "[20]", and each STRING or char* parameter is followed
    // by a char named MSZ_ plus that name. So "Buffer[20]" becomes "STRING Buffer, char
    // MSZ_Buffer", while BYTE and plain char stay single.
    const Case cases[] = {
        {Macro(L"SendText", L"STRING", {{L"Buffer[20]", L"STRING"}, {L"Port", L"BYTE"}}),
         L"void SendText (char* QVR_RETVAL, char QVR_RETVAL_SIZE, STRING Buffer, char MSZ_Buffer, BYTE Port)"},
        {Macro(L"Name", L"string", {}), L"void Name (char* QVR_RETVAL, char QVR_RETVAL_SIZE)"},
        {Macro(L"Init", L"void", {}), L"void Init ()"},
        {Macro(L"Get", L"BYTE", {{L"Index", L"INT"}}), L"BYTE Get (INT Index)"},
        // A name beginning with "[" is kept whole.
        {Macro(L"Put", L"void", {{L"[x]", L"STRING"}}), L"void Put (STRING [x], char MSZ_[x])"},
        {Macro(L"Put", L"void", {{L"Buf[20]", L"char*"}, {L"n", L"char"}}),
         L"void Put (char* Buf, char MSZ_Buf, char n)"},
        // The names decide how many parameters there are, not the count field.
        {[] {
             Function f = Macro(L"Two", L"void", {{L"a", L"INT"}});
             f.SetParamCount(5);
             return f;
         }(),
         L"void Two (INT a)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.f.BuildPrototype(), c.prototype);
}

TEST(FunctionTest, ReturnValueAndConstructors) {
    const struct {
        const wchar_t* type;
        bool returns;
    } rows[] = {{L"void", false}, {L"", false}, {L"VOID", true}, {L"BYTE", true}};
    // Only an empty type or exactly "void" means no result. The comparison minds letter case, so
    // "VOID" counts as a return type.
    for (const auto& row : rows) {
        Function f(1);
        f.SetReturnType(row.type);
        EXPECT_EQ(f.HasReturnValue(), row.returns) << row.type;
    }

    const Function plain(7);
    EXPECT_EQ(plain.GetId(), 7);
    EXPECT_EQ(plain.GetReturnType(), L"void");
    EXPECT_EQ(plain.GetCodeLineCount(), 0);
    EXPECT_FALSE(plain.IsCustomised() || plain.IsFromCodeFile() || plain.IsPrivate());

    // A macro created with a name starts with one line of code and counts as customised, unlike
    // one created from an id alone.
    const Function added(3, std::wstring(L"MyMacro"));
    EXPECT_EQ(added.GetCode(), L"return;\n");
    EXPECT_TRUE(added.IsCustomised());
    EXPECT_EQ(Function().GetId(), -1);

    Function copy(9);
    // Assignment takes over the id as well, so 9 becomes 3.
    copy = added;
    EXPECT_EQ(copy.GetName(), L"MyMacro");
    EXPECT_EQ(copy.GetId(), 3);
    // Copying a record onto itself must not empty the code before it is read.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.GetCode(), L"return;\n");
}

TEST(FunctionTest, CodeTextSplitsAtLineEnds) {
    Function f(1);
    f.SetCodeText(L"a = 1;\r\nb = 2;\n\nc = 3;");
    // The blank line is kept, which makes four lines. GetCode ends every line with "\n", including
    // the last, which had none in the input.
    ASSERT_EQ(f.GetCodeLineCount(), 4);
    EXPECT_EQ(f.GetCodeLine8(2), "");
    EXPECT_EQ(f.GetCode(), L"a = 1;\nb = 2;\n\nc = 3;\n");

    Function again(1);
    // Setting the text that GetCode returned gives the same lines, so the final "\n" must not add
    // an empty fifth one.
    again.SetCodeText(f.GetCode());
    EXPECT_EQ(again.GetCodeLines(), f.GetCodeLines());

    Function none(1);
    none.SetCodeText(L"");
    EXPECT_EQ(none.GetCodeLineCount(), 0);
    none.SetCodeText(L"x\ry\n");  // cut at the last "\r"
    EXPECT_EQ(none.GetCodeLines(), std::vector<std::string>{"x"});
    // Not cleared first.
    none.SetCodeText(L"z");
    EXPECT_EQ(none.GetCodeLineCount(), 2);
}

TEST(FunctionTest, GetterRuleForParametersAndLines) {
    Function f(1);
    // With no parameters the getter gives an empty text. Once there are some, an index outside the
    // range gives the last one, so with two names both 5 and -1 return "b".
    EXPECT_EQ(f.GetParameterName(0), L"");
    f.AddParameterName(L"a");
    f.AddParameterName(L"b");
    EXPECT_EQ(f.GetParameterName(0), L"a");
    EXPECT_EQ(f.GetParameterName(1), L"b");
    EXPECT_EQ(f.GetParameterName(5), L"b");
    EXPECT_EQ(f.GetParameterName(-1), L"b");
    f.ClearParameters();
    EXPECT_EQ(f.GetParameterNameCount(), 0);
    // The engine's form keeps the count with the names.
    f.AddParameter(L"x", L"float");
    f.AddParameter(L"y", L"long");
    EXPECT_EQ(f.GetParameterCount(), 2);
    EXPECT_EQ(f.GetParameterType(1), L"long");
    // Flag 2 is the private flag under another name, and an unknown number such as 7 reads as
    // false.
    f.SetFlag(2, true);
    EXPECT_TRUE(f.IsPrivate());
    EXPECT_TRUE(f.GetFlag(2));
    EXPECT_FALSE(f.GetFlag(0));
    EXPECT_FALSE(f.GetFlag(7));
}

TEST(FunctionTest, ArchiveRecordBytes) {
    Function f(4);
    f.SetName(L"Go");
    f.SetReturnType(L"BYTE");
    f.AddParameterName(L"p");
    f.AddParameterType(L"INT");
    f.SetParamCount(2);  // one stored pair: written twice
    f.AddCodeLine("x;");
    f.SetSecondText(L"d");
    f.SetFromCodeFile(1);
    f.SetPrivate(1);
    f.SetStartLine(10);
    f.SetEndLine(12);

    // The expected record in stored order: name, return type, count, the name and type pairs, the
    // code as one text, id, second text, three flag bytes and the two line numbers. The middle
    // flag byte is the customised flag, the only one of the three left at 0.
    std::vector<BYTE> want;
    Str(want, "Go");
    Str(want, "BYTE");
    I32(want, 2);
    Str(want, "p");
    Str(want, "INT");
    Str(want, "p");
    Str(want, "INT");
    Str(want, "x;\n");
    I32(want, 4);
    Str(want, "d");
    want.insert(want.end(), {1, 0, 1});
    I32(want, 10);
    I32(want, 12);
    const std::vector<BYTE> bytes = Stored(f);
    EXPECT_EQ(bytes, want);

    plat::MemFile file(bytes);
    plat::Archive ar(file, plat::Archive::load);
    Function back;
    back.Serialize(ar);
    EXPECT_EQ(back.GetName(), L"Go");
    EXPECT_EQ(back.GetParamCount(), 2);
    // The count of 2 made the single pair appear twice in the record, so loading gives two real
    // names. Storing that again must give the same bytes.
    EXPECT_EQ(back.GetParameterNameCount(), 2);
    EXPECT_EQ(back.GetCodeLines(), std::vector<std::string>{"x;"});
    EXPECT_EQ(back.GetId(), 4);
    EXPECT_TRUE(back.IsFromCodeFile());
    EXPECT_FALSE(back.IsCustomised());
    EXPECT_TRUE(back.IsPrivate());
    EXPECT_EQ(back.GetEndLine(), 12);
    EXPECT_EQ(Stored(back), bytes);
}

TEST(FunctionTest, DamagedRecordsRaiseTheArchiveError) {
    // A parameter count far beyond the bytes left, and a record cut short.
    std::vector<BYTE> huge;
    Str(huge, "Go");
    Str(huge, "void");
    // The count promises over two thousand million parameters and nothing follows. Loading has to
    // end in the archive error and not in a huge allocation or loop.
    I32(huge, 0x7FFFFFFF);
    std::vector<BYTE> cut;
    // This record ends after the name, so reading the return type already fails.
    Str(cut, "Go");
    for (const auto& bytes : {huge, cut}) {
        plat::MemFile file(bytes);
        plat::Archive ar(file, plat::Archive::load);
        Function f;
        EXPECT_THROW(f.Serialize(ar), plat::ArchiveException);
    }
}

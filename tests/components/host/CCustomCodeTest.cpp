// The customised-code store: reconciling with the code file, the user's changes, and the
// customised-code file, byte for byte, with hostile files.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "components/host/ArchiveBytes.h"
#include "components/host/CCustomCode.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

// Send has a parameter and Stop has none, so a test can change Send's signature in the file while
// Stop stays as it was. The Defines block adds a record that is not a macro.
const char* const kCodeFile = R"([MacroNames]
Count=2
1=Send
2=Stop
[MacroParameters_Send]
Count=1
1=Data
[MacroParamTypes_Send]
1=BYTE
/*DefinesCode_Start*/
#define X 1
/*DefinesCode_End*/
void Send(BYTE Data)
/*Macro_Send_Start*/
put(Data);
/*Macro_Send_End*/
void Stop()
/*Macro_Stop_Start*/
halt();
/*Macro_Stop_End*/
)";

// The same component a release later: Send takes two parameters and a third macro exists.
const char* const kChangedCodeFile = R"([MacroNames]
Count=3
1=Send
2=Stop
3=Third
[MacroParameters_Send]
Count=2
1=Data
2=Len
[MacroParamTypes_Send]
1=BYTE
2=INT
void Send(BYTE Data, INT Len)
/*Macro_Send_Start*/
put2(Data, Len);
/*Macro_Send_End*/
void Stop()
/*Macro_Stop_Start*/
halt();
/*Macro_Stop_End*/
void Third()
/*Macro_Third_Start*/
/*Macro_Third_End*/
)";

// The string form takes 4 bytes and then 2 for each character. The 19 characters here give 4 + 2 *
// 19 = 42 bytes, an offset that the damaged-file test relies on.
std::vector<BYTE> Header() {
    std::vector<BYTE> out;
    Str(out, "KT_CUSTOM_CODE_FILE");
    return out;
}

// The fields of a macro the user added with AddFunction.
void AddedRecord(std::vector<BYTE>& out, const std::string& name, int id, BYTE customised = 1) {
    // The order of these calls is the byte layout being checked, so it must not be rearranged. For
    // the name "Go" the record comes to 63 bytes: 8 for the name, 12 for "void", 4, 20 for the
    // code, 4 for the id, 4 for the empty string, 3 single bytes and 8 for the last two integers.
    Str(out, name);
    Str(out, "void");
    I32(out, 0);
    Str(out, "return;\n");
    I32(out, id);
    Str(out, "");
    // The middle byte is the customised flag. Passing 0 for it builds a record that the store
    // itself would not export.
    out.insert(out.end(), {0, customised, 0});
    I32(out, 0);
    I32(out, 0);
}

class CustomCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxHook([](const std::wstring&, UINT, UINT) { return IDOK; });
        // Each test starts from this text on disk. Writing another text later changes nothing in a
        // store already built until it is given the code file again with SetCodeFile.
        Write(kCodeFile);
    }
    void TearDown() override { SetMessageBoxHook(nullptr); }

    void Write(const std::string& text) { qvtest::WriteAll(dir / "QV5_AVR_X.c", text); }
    std::wstring CodeFile() const { return plat::FromPath(dir / "QV5_AVR_X.c"); }
    std::wstring File(const std::string& name) const { return plat::FromPath(dir / name); }

    // GetName takes a position from 0 here, not an id: [Defines] is at position 0 and has id 1000.
    // The result shows the order of the records as well as which ones exist.
    static std::vector<std::wstring> Names(const CCustomCode& store) {
        std::vector<std::wstring> names;
        for (int i = 0; i < store.GetCount(); ++i) names.push_back(store.GetName(i));
        return names;
    }

    qvtest::TempDir dir;
};

}  // namespace

TEST_F(CustomCodeTest, ReadsTheCodeFileInOrder) {
    CCustomCode store(CodeFile());
    EXPECT_EQ(Names(store), (std::vector<std::wstring>{L"[Defines]", L"Send", L"Stop"}));
    EXPECT_EQ(store.GetCodeById(1000), L"#define X 1\n");
    EXPECT_EQ(store.FindDefinesSection(), store.FindFunction(1000));
    EXPECT_EQ(store.FindInterruptSection(), nullptr);
    EXPECT_EQ(store.GetPrototype(1), L"void Send (BYTE Data)");
    EXPECT_EQ(store.GetParameterName(1, 0), L"Data");
    EXPECT_EQ(store.GetParamCount(1), 1);
    // An unknown id gives -1 and not 0, since 0 is a proper answer for a macro without parameters
    // such as Stop.
    EXPECT_EQ(store.GetParamCount(99), -1);
    EXPECT_EQ(store.GetReturnTypeCode(99), -1);
    EXPECT_EQ(store.GetParamTypeCode(2, 0), -1);
    EXPECT_TRUE(store.IsFromCodeFile(1));
    EXPECT_FALSE(store.IsCustomised(1));
    EXPECT_FALSE(store.IsOverridden(L"Send"));
    EXPECT_TRUE(store.IsFixedSectionName(L"[Initialization]"));
    // The section name is spelled with a z, although the tags in a code file read
    // InitialisationCode; the two spellings must not be mixed up.
    EXPECT_FALSE(store.IsFixedSectionName(L"[Initialisation]"));
    EXPECT_TRUE(store.GetMacroFunctions().empty());
}

TEST_F(CustomCodeTest, ChangesAndTheirUndoing) {
    CCustomCode store(CodeFile());
    store.SetCode(1, L"mine();\n");
    store.SetCode(1, L"mine2();\n");  // the code-file version is saved once
    // The saved text is what the code file held, not the mine(); of the first change. Saving again
    // on the second SetCode would lose the text that RemoveCustomisation has to bring back.
    EXPECT_EQ(store.GetSavedCodeTexts(), std::vector<std::wstring>{L"put(Data);\n"});
    EXPECT_EQ(store.GetCodeByName(L"Send"), L"mine2();\n");
    EXPECT_TRUE(store.IsOverridden(L"Send"));
    EXPECT_EQ(store.GetCodeFileVersion(1), L"put(Data);\n");

    const int extra = store.AddFunction(L"Extra");
    EXPECT_EQ(extra, 3);  // 1000, 1 and 2 are taken
    EXPECT_EQ(store.GetCodeById(extra), L"return;\n");
    ASSERT_EQ(store.GetMacroFunctions().size(), 1u);

    FunctionSignature sig;
    // The id picks the record to update, which is why the name can change from Extra to Extra2 in
    // the same call.
    sig.id = extra;
    sig.name = L"Extra2";
    sig.secondText = L"my macro";
    sig.parameterCount = 2;
    sig.parameterNames[0] = L"a";
    sig.parameterTypes[0] = 1;
    sig.parameterNames[1] = L"s";
    sig.parameterTypes[1] = 2;
    sig.returnType = 4;  // no C type of its own
    sig.isPrivate = 1;
    store.UpdateFunction(sig);
    // Type 1 is written as short. Type 2 becomes two C parameters, the pointer char* s and its
    // companion char MSZ_s, so a count of 2 prints three. Return type 4 comes out as void.
    EXPECT_EQ(store.GetPrototype(extra), L"void Extra2 (short a, char* s, char MSZ_s)");
    EXPECT_EQ(store.GetSecondText(extra), L"my macro");
    EXPECT_TRUE(store.IsPrivate(extra));
    EXPECT_EQ(store.GetCodeById(extra), L"return;\n");  // the code is not touched
    sig.parameterCount = 40;                            // held to the twelve slots there are
    store.UpdateFunction(sig);
    EXPECT_EQ(store.GetParamCount(extra), 12);

    store.RemoveCustomisation(1);
    EXPECT_EQ(store.GetCodeById(1), L"put(Data);\n");
    EXPECT_FALSE(store.IsCustomised(1));
    EXPECT_TRUE(store.GetSavedCodeTexts().empty());
    store.RemoveCustomisation(2);  // not customised: left alone
    EXPECT_EQ(store.GetCodeById(2), L"halt();\n");
    // An added macro has no code-file version to go back to, so removing its customisation removes
    // the whole record.
    store.RemoveCustomisation(extra);
    EXPECT_EQ(store.FindFunction(extra), nullptr);
    EXPECT_EQ(Names(store), (std::vector<std::wstring>{L"[Defines]", L"Send", L"Stop"}));
}

TEST_F(CustomCodeTest, AddFunctionTakesTheSmallestFreeId) {
    CCustomCode store;
    EXPECT_EQ(store.AddFunction(L"A"), 1);
    EXPECT_EQ(store.AddFunction(L"B"), 2);
    EXPECT_EQ(store.AddFunction(L"C"), 3);
    EXPECT_EQ(store.AddFunction(L"D"), 4);
    // Ids 1, 2 and 4 remain in use, so the next macro fills the gap at 3 and does not get 5.
    store.RemoveCustomisation(3);
    EXPECT_EQ(store.AddFunction(L"E"), 3);
    EXPECT_EQ(store.GetName(3), L"E");
}

TEST_F(CustomCodeTest, ReconcileScenarios) {
    // Unchanged file: every customisation and added macro survives, and the code-file
    // version is saved again from the fresh read.
    {
        CCustomCode store(CodeFile());
        store.SetCode(1, L"mine();\n");
        const int extra = store.AddFunction(L"Extra");
        // Giving the same path again makes the store read the file afresh and match its own
        // records against the new ones.
        store.SetCodeFile(CodeFile());
        EXPECT_EQ(Names(store), (std::vector<std::wstring>{L"[Defines]", L"Send", L"Stop", L"Extra"}));
        EXPECT_EQ(store.GetCodeById(1), L"mine();\n");
        EXPECT_TRUE(store.IsFromCodeFile(1) && store.IsCustomised(1));
        EXPECT_EQ(store.GetCodeFileVersion(1), L"put(Data);\n");
        EXPECT_EQ(store.GetCodeById(extra), L"return;\n");
    }
    // Changed parameters: the fresh record keeps the file's code; the old customisation stays
    // apart after the code-file records, both flags set, with no code-file version.
    {
        CCustomCode store(CodeFile());
        store.SetCode(1, L"mine();\n");
        const int extra = store.AddFunction(L"Extra");
        EXPECT_EQ(extra, 3);
        Write(kChangedCodeFile);
        store.SetCodeFile(CodeFile());
        // [Defines] is gone because the changed file has no such block. The first Send is the
        // file's new record and the second is the user's old one, which no longer fits the two
        // parameters.
        EXPECT_EQ(Names(store), (std::vector<std::wstring>{L"Send", L"Stop", L"Third", L"Send", L"Extra"}));
        EXPECT_EQ(store.GetCodeById(1), L"put2(Data, Len);\n");
        EXPECT_FALSE(store.IsCustomised(1));
        // The old record has to be taken by position: both Send records have id 1, and a look-up
        // by id stops at the fresh one.
        const Function* old = store.GetWorkingList()[3];
        EXPECT_TRUE(old->IsFromCodeFile() && old->IsCustomised());
        EXPECT_EQ(old->GetCode(), L"mine();\n");
        EXPECT_TRUE(store.GetSavedCodeTexts().empty());
        EXPECT_EQ(store.GetCodeFileVersion(1), L"");
        // Id collision: the code file's third macro now has the added macro's id; look-ups
        // find the code-file record, which comes first.
        EXPECT_EQ(store.FindFunction(3)->GetName(), L"Third");
    }
}

TEST_F(CustomCodeTest, CustomisedCodeFileBytes) {
    // Empty store: the header and a count of 0.
    CCustomCode empty;
    ASSERT_EQ(empty.ExportToFile(File("empty.qvc")), CCustomCode::FileResult::ok);
    std::vector<BYTE> want = Header();
    ASSERT_EQ(want.size(), 42u);
    I32(want, 0);
    EXPECT_EQ(qvtest::ReadAll(dir / "empty.qvc"), want);

    // Two added macros: the class record once, then a reference to it.
    CCustomCode filled;
    filled.AddFunction(L"Go");
    filled.AddFunction(L"Do");
    ASSERT_EQ(filled.ExportToFile(File("filled.qvc")), CCustomCode::FileResult::ok);
    want = Header();
    I32(want, 2);
    // The first object brings its class along: the marker FF FF, schema 1 and name length 8 as
    // little-endian 16-bit values, then the name in plain ASCII without the string form's prefix.
    want.insert(want.end(), {0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00});
    for (char c : std::string("Function")) want.push_back(static_cast<BYTE>(c));
    AddedRecord(want, "Go", 1);
    // Read as a little-endian 16-bit value this is 0x8001: the high bit marks a reference to a
    // class, and 1 is the index the class got when it was first written.
    want.insert(want.end(), {0x01, 0x80});
    AddedRecord(want, "Do", 2);
    EXPECT_EQ(qvtest::ReadAll(dir / "filled.qvc"), want);
}

TEST_F(CustomCodeTest, CustomisedCodeFileRoundTrip) {
    CCustomCode source(CodeFile());
    source.SetCode(2, L"stop_now();\n");
    const int extra = source.AddFunction(L"Extra");
    source.SetCode(extra, L"a();\nb();\n");
    ASSERT_EQ(source.ExportToFile(File("a.qvc")), CCustomCode::FileResult::ok);

    // The file's records replace every customisation and added macro of the target.
    CCustomCode target(CodeFile());
    // These two changes must both vanish on import: Send goes back to the code file's put(Data);
    // and Lost disappears, since neither is in a.qvc.
    target.SetCode(1, L"other();\n");
    target.AddFunction(L"Lost");
    ASSERT_EQ(target.ImportFromFile(File("a.qvc")), CCustomCode::FileResult::ok);
    EXPECT_EQ(Names(target), (std::vector<std::wstring>{L"[Defines]", L"Send", L"Stop", L"Extra"}));
    EXPECT_EQ(target.GetCodeById(1), L"put(Data);\n");
    EXPECT_EQ(target.GetCodeById(2), L"stop_now();\n");
    EXPECT_EQ(target.GetCodeFileVersion(2), L"halt();\n");
    EXPECT_EQ(target.GetCodeById(extra), L"a();\nb();\n");
    ASSERT_EQ(target.ExportToFile(File("b.qvc")), CCustomCode::FileResult::ok);
    // Equal bytes after an export, an import and a second export show that no field is lost or
    // altered on the way.
    EXPECT_EQ(qvtest::ReadAll(dir / "b.qvc"), qvtest::ReadAll(dir / "a.qvc"));
}

TEST_F(CustomCodeTest, ARecordReadWithoutItsCustomisedFlagIsNotTaken) {
    // It would show in the store and be gone at the next save.
    std::vector<BYTE> bytes = Header();
    // The count takes in the record that will be dropped. Plain still has to be read to its end,
    // or the reading of Mine would start at the wrong byte.
    I32(bytes, 2);
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00});
    for (char c : std::string("Function")) bytes.push_back(static_cast<BYTE>(c));
    AddedRecord(bytes, "Plain", 7, 0);
    bytes.insert(bytes.end(), {0x01, 0x80});
    AddedRecord(bytes, "Mine", 8);
    qvtest::WriteAll(dir / "flag.qvc", bytes);
    CCustomCode store(CodeFile());
    ASSERT_EQ(store.ImportFromFile(File("flag.qvc")), CCustomCode::FileResult::ok);
    EXPECT_EQ(Names(store), (std::vector<std::wstring>{L"[Defines]", L"Send", L"Stop", L"Mine"}));
}

TEST_F(CustomCodeTest, ProjectArchiveOrder) {
    // Saving: rebuild, serialise; loading: serialise, reconcile, rebuild.
    CCustomCode source(CodeFile());
    source.SetCode(1, L"mine();\n");
    plat::MemFile file;
    {
        plat::Archive ar(file, plat::Archive::store);
        source.RebuildCustomisedList();
        source.Serialize(ar);
        ar.Close();
    }
    CCustomCode target(CodeFile());
    // Storing leaves the position at the end of the data, so loading has to start from the
    // beginning again.
    file.SeekToBegin();
    plat::Archive ar(file, plat::Archive::load);
    target.Serialize(ar);
    target.Reconcile();
    target.RebuildCustomisedList();
    EXPECT_EQ(target.GetCodeById(1), L"mine();\n");
    // The count stays at [Defines], Send and Stop: the loaded Send still has the same parameters,
    // so it is merged with the code file's record and does not stand beside it.
    EXPECT_EQ(target.GetCount(), 3);
    EXPECT_EQ(target.GetCustomisedList().size(), 1u);
}

TEST_F(CustomCodeTest, HostileFilesGiveTheErrorAndChangeNothing) {
    CCustomCode good;
    good.AddFunction(L"Go");
    ASSERT_EQ(good.ExportToFile(File("good.qvc")), CCustomCode::FileResult::ok);
    const std::vector<BYTE> bytes = qvtest::ReadAll(dir / "good.qvc");
    const size_t classAt = 42 + 4;  // the class record of the first object

    // Overwrites bytes of a copy in place and keeps the length, so the new bytes must fit before
    // the end. With classAt at 46, offset 2 is the low byte of the schema and offset 6 the first
    // letter of the class name.
    auto patched = [&](size_t at, std::vector<BYTE> with) {
        std::vector<BYTE> b = bytes;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    std::vector<BYTE> foreignHeader;
    Str(foreignHeader, "KT_OTHER_FILE");
    I32(foreignHeader, 0);
    std::vector<BYTE> hugeCount = Header();
    I32(hugeCount, 0x7FFFFFFF);
    std::vector<BYTE> nullObject = Header();
    I32(nullObject, 1);
    nullObject.insert(nullObject.end(), {0, 0});
    std::vector<BYTE> backReference = Header();
    I32(backReference, 1);
    backReference.insert(backReference.end(), {1, 0});
    std::vector<BYTE> otherKind = Header();
    I32(otherKind, 1);
    // The length 0x0B is the 11 letters of CCustomCode. The record is well formed, so it is the
    // kind of object that has to be refused, not a broken layout.
    otherKind.insert(otherKind.end(), {0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00});
    for (char c : std::string("CCustomCode")) otherKind.push_back(static_cast<BYTE>(c));
    I32(otherKind, 0);
    std::vector<BYTE> twice = bytes;  // a second record that refers to the first object
    // Offset 42 is the low byte of the count, right after the header. It goes from 1 to 2 to match
    // the reference added below, where index 2 is the first object because its class took index 1.
    twice[42] = 2;
    twice.insert(twice.end(), {2, 0});

    // The results split at the header: a file whose header is missing, different or cut short is
    // notCustomCode, and a fault after a good header is damaged.
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
        CCustomCode::FileResult result;
    } cases[] = {
        {"empty file", {}, CCustomCode::FileResult::notCustomCode},
        {"another header", foreignHeader, CCustomCode::FileResult::notCustomCode},
        {"cut in the header", std::vector<BYTE>(bytes.begin(), bytes.begin() + 20),
         CCustomCode::FileResult::notCustomCode},
        {"cut in a record", std::vector<BYTE>(bytes.begin(), bytes.end() - 5), CCustomCode::FileResult::damaged},
        {"count beyond the records", hugeCount, CCustomCode::FileResult::damaged},
        {"unknown class", patched(classAt + 6, {'X'}), CCustomCode::FileResult::damaged},
        {"other schema", patched(classAt + 2, {2}), CCustomCode::FileResult::damaged},
        {"a record of another class", otherKind, CCustomCode::FileResult::damaged},
        {"null record", nullObject, CCustomCode::FileResult::damaged},
        {"reference before any object", backReference, CCustomCode::FileResult::damaged},
        {"one object twice", twice, CCustomCode::FileResult::damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::WriteAll(dir / "bad.qvc", c.bytes);
        CCustomCode store(CodeFile());
        store.SetCode(1, L"kept();\n");
        // Puts the changed Send into the customised list before the import, so the size check at
        // the end of the loop can tell whether a failed import touched that list too.
        store.RebuildCustomisedList();
        EXPECT_EQ(store.ImportFromFile(File("bad.qvc")), c.result);
        EXPECT_EQ(Names(store), (std::vector<std::wstring>{L"[Defines]", L"Send", L"Stop"}));
        EXPECT_EQ(store.GetCodeById(1), L"kept();\n");
        EXPECT_EQ(store.GetCustomisedList().size(), 1u);
    }
    CCustomCode store;
    EXPECT_EQ(store.ImportFromFile(File("missing.qvc")), CCustomCode::FileResult::cannotOpen);
}

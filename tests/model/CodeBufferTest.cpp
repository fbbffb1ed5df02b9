/*
 * Exercises CodeBuffer, which collects generated C text together with spans that tie stretches of
 * it to icons, and with errors noted at text positions. Writers append text between BeginSpan and
 * EndSpan; Finish then trims the spans and turns positions into line numbers, and Generate runs
 * the whole sequence for one icon or a macro. The fixture icon and macro act as writers and
 * remember the arguments they were given. Offsets count characters from 0, while lines count from
 * 1.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "model/BVCommand.h"
#include "model/CodeBuffer.h"
#include "model/DocFixture.h"
#include "platform/file/File.h"
#include "support/CDualFile.h"

namespace {

// An icon with an id that writes a condition line, its branch and a closing line, the way
// a decision does.
class FixtureIcon : public BVCommand {
public:
    // The number is accepted but not used; tests read an icon's id through GetId.
    explicit FixtureIcon(std::uint32_t = 0) {}
    bool IsActive(int) const override { return true; }
    // Part 0 covers the condition and the opening brace, part 1 the closing brace. The branch
    // writes between them, so its spans lie between the icon's two spans in the list instead of
    // inside one of them.
    void WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline* macro, int depth) override {
        seenChip = chip;
        seenMacro = macro;
        seenDepth = depth;
        const std::wstring tabs(static_cast<size_t>(depth), L'\t');
        out.BeginSpan(this, 0, 4, depth, 0);
        out.Append(tabs + L"if (x)\n" + tabs + L"{\n");
        // Slot 0 refers to the branch's icon with value 0. An empty branch is marked by the icon
        // itself with value 2.
        out.SetSpanSlot(0, branch ? branch : this, branch ? 0 : 2);
        // Has to come before the branch writes: the branch's own BeginSpan makes a new span the
        // current one, and a later EndSpan would act on that.
        out.EndSpan();
        if (branch) branch->WriteCode(chip, out, macro, depth + 1);
        out.BeginSpan(this, 1, 4, depth, 1);
        out.Append(tabs + L"}\n");
        out.EndSpan();
    }

    FixtureIcon* branch = nullptr;
    BVPICDevice* seenChip = nullptr;
    BVFlowline* seenMacro = nullptr;
    // Stays -1 until WriteCode has run, since 0 is a real depth.
    int seenDepth = -1;
};

// A macro with an id whose function is a head, its icon's code and a closing brace.
class FixtureMacro : public qvfix::TestMacro {
public:
    FixtureMacro(std::wstring name, std::uint32_t, FixtureIcon* first) : TestMacro(std::move(name)), first(first) {}
    // The head and the closing brace are booked to the first icon with kind 0. That icon's own
    // spans have kind 4 but the same reference and the same parts 0 and 1, so a lookup by
    // reference and part meets the head first.
    void WriteFunction(BVProject* document, BVPICDevice* chip, CodeBuffer& out) override {
        seenDocument = document;
        out.BeginSpan(first, 0, 0, 0, 0);
        out.Append(L"void QVM_" + GetName() + L"()\n{\n");
        out.EndSpan();
        first->WriteCode(chip, out, this, 1);
        out.BeginSpan(first, 1, 0, 0, 4);
        out.Append(L"}\n");
        out.EndSpan();
    }

    FixtureIcon* first;
    BVProject* seenDocument = nullptr;
};

// Main holds a decision whose branch holds another decision.
struct Program {
    Program() {
        main.AppendCommand(&outer);
        auto* body = new BVFlowline();
        // Linking the body behind outer makes it outer's branch, so inner's top flowline is main.
        // The document finds the macro of a nested icon that way.
        body->link.InsertAfter(&outer.link, nullptr);
        body->AppendCommand(&inner);
        outer.branch = &inner;
        doc.Add(&main);
    }
    BVCommandRef Ref(const BVCommand& icon) const { return {main.GetId(), icon.GetId()}; }
    // The icons come before main because members are initialised in order and main's constructor
    // takes the address of outer.
    FixtureIcon& outer = *new FixtureIcon();
    FixtureIcon& inner = *new FixtureIcon();
    FixtureMacro main{L"Main", 100, &outer};
    qvfix::TestDoc doc;
    qvfix::TestChip chip{{L"PORTA"}};
};

// A lookup that finds nothing returns a span with its fields at their defaults. Checking them
// together tells it from a real span, which may well have part 0 or start 0.
bool IsZero(const CodeSpan& s) {
    const BVCommandRef none;
    return s.command == none && s.part == 0 && s.kind == 0 && s.depth == 0 && s.start == 0 && s.end == 0 &&
           s.flags == 0 && s.startLine == 0 && s.lineCount == 0 && s.slots[0].command == none &&
           s.slots[0].value == 0 && s.slots[1].command == none && s.slots[1].value == 0;
}

// A buffer holding the pieces, each as one span of an icon-less reference.
CodeBuffer Pieces(const std::vector<std::wstring>& texts, const std::wstring& before = L"") {
    CodeBuffer b;
    b.Append(before);
    for (size_t i = 0; i < texts.size(); ++i) {
        // The part number is the piece's index, so a test can tell which piece a lookup returned.
        b.BeginSpan(nullptr, static_cast<int>(i), 11, 0, 0);
        b.Append(texts[i]);
        b.EndSpan();
    }
    return b;
}

TEST(CodeBufferTest, AppendReplacesCharactersAbove255AlsoForTheListener) {
    qvtest::TempDir dir;
    const auto path = dir / "out.c";
    plat::DiskFile file;
    ASSERT_TRUE(file.Open(path.wstring(), plat::DiskFile::modeCreate | plat::DiskFile::modeWrite));
    CDualFile sink(&file);
    CodeBuffer b(&sink);
    EXPECT_EQ(b.GetListener(), &sink);

    // Euro sign, a character outside the basic plane (two UTF-16 units), and Latin-1 kept.
    b.Append(L"a\u20ACb");
    b.Append(std::wstring(L"x") + static_cast<wchar_t>(0x1F600) + L"\u00E9\n");
    file.Close();

    const std::wstring expected = L"a?bx??\u00E9\n";
    EXPECT_EQ(b.GetText(), expected);
    std::vector<unsigned char> bytes;
    for (wchar_t c : expected) {
        bytes.push_back(static_cast<unsigned char>(c & 0xFF));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    EXPECT_EQ(qvtest::ReadAll(path), bytes);
}

TEST(CodeBufferTest, DisabledBufferKeepsTextButRecordsNoSpansOrErrors) {
    Program p;
    CodeBuffer b;
    b.BeginSpan(&p.outer, 0, 4, 0, 0);
    b.Append(L"first;\n");
    b.EndSpan();
    b.AddError(5, L"m", L"d");
    b.SetEnabled(false);

    CodeSpan extra;
    extra.part = 9;
    const std::vector<std::function<void()>> operations = {
        [&] { b.BeginSpan(&p.inner, 3, 4, 1, 0); }, [&] { b.EndSpan(); },
        [&] { b.SetSpanSlot(0, &p.inner, 2); },     [&] { b.AddSpan(extra); },
        [&] { b.AddError(1, L"x", L""); },
    };
    // Text is added before each operation, so a span end that wrongly followed the text would move
    // off 7, the length of "first;\n".
    for (size_t i = 0; i < operations.size(); ++i) {
        SCOPED_TRACE(i);
        b.Append(L"more;\n");
        operations[i]();
        ASSERT_EQ(b.GetSpanCount(), 1);
        EXPECT_EQ(b.GetSpans()[0].end, 7);
        EXPECT_EQ(b.GetSpans()[0].slots[0].value, 0);
        EXPECT_EQ(b.GetErrorCount(), 1);
        EXPECT_TRUE(IsZero(b.GetOpenSpan()));
    }
    // Text still grows while disabled: 7 characters plus five times the 6 of "more;\n" makes 37.
    EXPECT_EQ(b.GetText().size(), 7u + 6u * operations.size());

    b.SetEnabled(true);
    // The span was hidden, not lost: once enabled again, the buffer reports the last recorded span
    // as the open one.
    EXPECT_EQ(b.GetOpenSpan().command.iconId, p.outer.GetId());
}

TEST(CodeBufferTest, SpansCarryTheIconReferenceAndSlots) {
    Program p;
    CodeBuffer b;
    // One character in front makes the span start at 1, which a default of 0 could not imitate.
    b.Append(L"x");
    b.BeginSpan(&p.outer, 2, 4, 3, 1);
    // A copy taken while the span is still empty, with end equal to start; it is used again
    // further down for AddSpan.
    const CodeSpan open = b.GetOpenSpan();
    EXPECT_EQ(open.command, (p.Ref(p.outer)));
    EXPECT_EQ(open.part, 2);
    EXPECT_EQ(open.kind, 4);
    EXPECT_EQ(open.depth, 3);
    EXPECT_EQ(open.flags, 1);
    EXPECT_EQ(open.start, 1);
    EXPECT_EQ(open.end, 1);

    b.SetSpanSlot(1, &p.inner, 5);
    // There are slots 0 and 1; an index outside them is ignored, as the untouched slot 0 shows
    // below.
    for (int bad : {-1, 2}) b.SetSpanSlot(bad, &p.outer, 9);
    b.Append(L"yz");
    b.EndSpan();
    // GetOpenSpan still returns the last span after EndSpan, now with its end at 1 + 2 = 3.
    const CodeSpan s = b.GetOpenSpan();
    EXPECT_EQ(s.end, 3);
    EXPECT_EQ(s.slots[1].command, (p.Ref(p.inner)));
    EXPECT_EQ(s.slots[1].value, 5);
    EXPECT_EQ(s.slots[0].command, BVCommandRef{});
    EXPECT_EQ(b.GetSpanText(s), L"yz");

    // An icon in no macro gets the empty reference.
    FixtureIcon loose(9);
    b.BeginSpan(&loose, 0, 1, 0, 0);
    EXPECT_FALSE(b.GetOpenSpan().command.IsSet());

    // Re-opening a piece after nested code appends a copy.
    b.AddSpan(open);
    // The spans are outer's, the loose icon's and the added copy.
    EXPECT_EQ(b.GetSpanCount(), 3);
    EXPECT_EQ(b.GetOpenSpan().command, open.command);

    // Starts at a wrong value to show that FindSpan writes it. The copy at index 2 has the same
    // reference and part, but the first match, index 0, wins.
    int index = 7;
    EXPECT_EQ(b.FindSpan(p.Ref(p.outer), 2, index).start, 1);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(IsZero(b.FindSpan(p.Ref(p.outer), 5, index)));
    EXPECT_EQ(index, -1);
}

TEST(CodeBufferTest, FinishTrimsOneEndCharacterAndNumbersLines) {
    struct Case {
        const wchar_t* name;
        std::wstring before;
        std::wstring piece;
        int trimmedLength;  // piece length after the trim
        int startLine;
        int lineCount;
    };
    // The start line is the number of line feeds before the piece plus one. The line count is the
    // line feeds left after the trim plus one, or 0 if no text is left. "p;\nq;\nr;\n" shrinks
    // from 9 to 8 characters and keeps two line feeds, so it has 3 lines; "y;\r\n" loses just its
    // line feed.
    const Case cases[] = {
        {L"statement at line 3", L"a;\nb;\n", L"x = 1;\n", 6, 3, 1},
        {L"two line feeds lose one", L"", L"y;\n\n", 3, 1, 2},
        {L"carriage return", L"", L"y;\r\n", 3, 1, 1},
        {L"blank", L"", L"y; ", 2, 1, 1},
        {L"tab", L"a\n", L"\ty;\t", 3, 2, 1},
        {L"nothing to trim", L"", L"y;", 2, 1, 1},
        {L"three lines", L"a\n", L"p;\nq;\nr;\n", 8, 2, 3},
        {L"empty piece", L"a\nb\n", L"", 0, 3, 0},
        {L"only a line feed", L"a\n", L"\n", 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeBuffer b = Pieces({c.piece}, c.before);
        b.Finish();
        const CodeSpan s = b.GetSpans()[0];
        EXPECT_EQ(s.start, static_cast<int>(c.before.size()));
        EXPECT_EQ(s.end - s.start, c.trimmedLength);
        EXPECT_EQ(s.startLine, c.startLine);
        EXPECT_EQ(s.lineCount, c.lineCount);
        EXPECT_EQ(b.GetSpanText(s), c.piece.substr(0, static_cast<size_t>(c.trimmedLength)));
    }
}

TEST(CodeBufferTest, FindSpanAtCoversTheLinesOfEachPiece) {
    CodeBuffer b = Pieces({L"one;\n", L"", L"two;\nthree;\n", L"four;\n"}, L"// head\n");
    b.Finish();
    const std::vector<int> partAtLine = {-1, -1, 0, 2, 2, 3, -1};  // index = line; -1 none
    for (int line = 0; line < static_cast<int>(partAtLine.size()); ++line) {
        SCOPED_TRACE(line);
        const CodeSpan s = b.FindSpanAt(line);
        if (partAtLine[line] < 0)
            EXPECT_TRUE(IsZero(s));
        else
            EXPECT_EQ(s.part, partAtLine[line]);
    }
}

TEST(CodeBufferTest, FinishNumbersErrorsBeforeInsideBetweenAndAfterSpans) {
    CodeBuffer b;
    b.Append(L"l1\nl2\n");
    b.AddError(1, L"before any span", L"");
    b.BeginSpan(nullptr, 0, 11, 0, 0);
    b.Append(L"s1\n");
    b.AddError(2, L"inside", L"");
    b.Append(L"s2\n");
    b.EndSpan();
    b.Append(L"gap\n");
    b.AddError(3, L"between", L"");
    b.BeginSpan(nullptr, 1, 11, 0, 0);
    b.Append(L"t1\n");
    b.EndSpan();
    b.Append(L"tail\n\n");
    b.AddError(4, L"after", L"more");
    b.Finish();

    // The line is one more than the number of line feeds before the error: 2 before the first, 3
    // inside the span, 5 after the gap and 8 at the end. Trimming the spans does not shift these
    // numbers.
    const int lines[] = {3, 4, 6, 9};
    ASSERT_EQ(b.GetErrorCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.GetError(i).code, i + 1);
        EXPECT_EQ(b.GetError(i).line, lines[i]);
    }
    EXPECT_EQ(b.GetError(0).position, 6);
    EXPECT_EQ(b.GetError(3).detail, L"more");
    EXPECT_EQ(b.GetSpans()[0].startLine, 3);
    EXPECT_EQ(b.GetSpans()[0].lineCount, 2);
    EXPECT_EQ(b.GetSpans()[1].startLine, 6);

    // An index outside the list yields a default error instead of failing.
    for (int bad : {-1, 4}) {
        const CodeError e = b.GetError(bad);
        EXPECT_EQ(e.position + e.code + e.line, 0);
        EXPECT_TRUE(e.message.empty() && e.detail.empty());
    }
}

TEST(CodeBufferTest, ClearKeepsListenerAndEnabledFlagAndCopyTakesEverything) {
    plat::MemFile file;
    CDualFile sink(&file);
    CodeBuffer b(&sink);
    b.BeginSpan(nullptr, 0, 1, 0, 0);
    b.Append(L"a\n");
    b.EndSpan();
    b.AddError(1, L"m", L"");

    CodeBuffer copy;
    copy = b;
    EXPECT_EQ(copy.GetText(), L"a\n");
    EXPECT_EQ(copy.GetSpanCount(), 1);
    EXPECT_EQ(copy.GetErrorCount(), 1);
    // The copy refers to the same listener; the text, in contrast, is its own and survives the
    // Clear of the source below.
    EXPECT_EQ(copy.GetListener(), &sink);

    // Switched off first, so that a Clear which reset the flag to enabled would be noticed.
    b.SetEnabled(false);
    b.Clear();
    EXPECT_TRUE(b.GetText().empty());
    EXPECT_EQ(b.GetSpanCount(), 0);
    EXPECT_EQ(b.GetErrorCount(), 0);
    EXPECT_EQ(b.GetListener(), &sink);
    EXPECT_FALSE(b.IsEnabled());
    EXPECT_EQ(copy.GetText(), L"a\n");
}

TEST(CodeBufferTest, GenerateWritesOneIconOrAWholeFunction) {
    Program p;
    CodeBuffer b;
    // Leftovers from earlier use have to be gone after Generate, both the text and the error.
    b.Append(L"stale text\n");
    b.AddError(1, L"stale", L"");

    // One icon: its macro comes from the document, depth 0.
    b.Generate(&p.doc, &p.chip, nullptr, &p.outer);
    EXPECT_EQ(p.outer.seenMacro, &p.main);
    EXPECT_EQ(p.outer.seenChip, &p.chip);
    EXPECT_EQ(p.outer.seenDepth, 0);
    EXPECT_EQ(p.inner.seenDepth, 1);
    EXPECT_EQ(b.GetText(), L"if (x)\n{\n\tif (x)\n\t{\n\t}\n}\n");
    EXPECT_EQ(b.GetErrorCount(), 0);
    int index = -1;
    const CodeSpan innerClose = b.FindSpan(p.Ref(p.inner), 1, index);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(innerClose.startLine, 5);
    EXPECT_EQ(innerClose.lineCount, 1);
    EXPECT_EQ(b.GetSpanText(innerClose), L"\t}");
    // The outer condition's slot names the branch's first icon, the empty branch itself.
    EXPECT_EQ(b.FindSpan(p.Ref(p.outer), 0, index).slots[0].command, (p.Ref(p.inner)));
    EXPECT_EQ(b.FindSpan(p.Ref(p.inner), 0, index).slots[0].value, 2);

    // A given macro wins over the document's.
    FixtureMacro other(L"Other", 200, &p.inner);
    // inner also sits in Main, so the document would have answered with that macro had none been
    // passed.
    b.Generate(&p.doc, &p.chip, &other, &p.inner);
    EXPECT_EQ(p.inner.seenMacro, &other);

    // No icon: the macro's whole function.
    b.Generate(&p.doc, &p.chip, &p.main, nullptr);
    EXPECT_EQ(p.main.seenDocument, &p.doc);
    EXPECT_EQ(b.GetText(), L"void QVM_Main()\n{\n\tif (x)\n\t{\n\t\tif (x)\n\t\t{\n\t\t}\n\t}\n}\n");
    // The head and outer's condition share reference and part 0. The head was written first, so it
    // is the one found, with kind 0 and its two lines.
    const CodeSpan head = b.FindSpan(p.Ref(p.outer), 0, index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(head.kind, 0);
    EXPECT_EQ(head.lineCount, 2);
    const CodeSpan close = b.FindSpanAt(9);
    EXPECT_EQ(close.flags, 4);
    EXPECT_EQ(close.part, 1);
    EXPECT_EQ(b.GetSpanText(close), L"}");

    // Neither a macro nor an icon: an empty, finished buffer.
    b.Generate(&p.doc, &p.chip, nullptr, nullptr);
    EXPECT_TRUE(b.GetText().empty());
    EXPECT_EQ(b.GetSpanCount(), 0);
}

TEST(CodeBufferTest, GenerateFeedsTheListenerAndGenerateQuietLeavesItAlone) {
    Program p;
    plat::MemFile file;
    CDualFile sink(&file);
    CodeBuffer b(&sink);

    // The listener is taken off for the run and put back afterwards, so the file stays empty while
    // the buffer fills.
    b.GenerateQuiet(&p.doc, &p.chip, &p.main, nullptr);
    EXPECT_EQ(b.GetListener(), &sink);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_FALSE(b.GetText().empty());

    b.SetListener(nullptr);
    b.GenerateQuiet(&p.doc, &p.chip, &p.main, nullptr);
    EXPECT_EQ(b.GetListener(), nullptr);

    b.SetListener(&sink);
    b.Generate(&p.doc, &p.chip, nullptr, &p.inner);
    // The file was still empty before this run, and a character takes two bytes in it.
    EXPECT_EQ(file.GetLength(), 2 * b.GetText().size());

    // A writer that fails still gets the listener put back.
    struct FailingIcon : FixtureIcon {
        FailingIcon() : FixtureIcon(9) {}
        void WriteCode(BVPICDevice*, CodeBuffer&, BVFlowline*, int) override { throw std::runtime_error("fails"); }
    } failing;
    // The exception passes through to the caller, and the listener must be back in place by then.
    EXPECT_THROW(b.GenerateQuiet(&p.doc, &p.chip, &p.main, &failing), std::runtime_error);
    EXPECT_EQ(b.GetListener(), &sink);
}

}  // namespace

// The table-driven parser: tree shapes, positions, errors and their consumed counts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/GS_ParseTable.h"
#include "engine/GS_ParseTree.h"
#include "engine/KTE_Exception.h"
#include "engine/KTE_Grammar.h"
#include "engine/KTE_Parser.h"
#include "platform/text/Text.h"

namespace {

// Dump format: a node is its name ("_" when nameless), optionally "@offset:line", then its
// entries in brackets; a keyword entry is "TEXT" in double quotes, a token entry `text` in
// backticks, a child link the child's dump.
std::string Dump(const GS_PARSE_LINE* node, bool positions = false) {
    std::string out = node->name.empty() ? "_" : plat::ToUtf8(node->name);
    if (positions) out += "@" + std::to_string(node->offset) + ":" + std::to_string(node->line);
    out += "(";
    // Recurses once for each child link, so the brackets of a dump nest as the nodes do. The space
    // goes in front of an entry that is not the first, which is why a node without entries prints
    // as its name and an empty pair of brackets. An entry of some other kind would add no text of
    // its own.
    for (const GS_PARSE_ENTRY* e = node->first; e; e = e->next) {
        if (e != node->first) out += " ";
        if (e->kind == GS_ENTRY_KEYWORD)
            out += "\"" + plat::ToUtf8(e->text) + "\"";
        else if (e->kind == GS_ENTRY_TOKEN)
            out += "`" + plat::ToUtf8(e->text) + "`";
        else if (e->kind == GS_ENTRY_CHILD)
            out += Dump(e->child, positions);
    }
    return out + ")";
}

// The dump of what the statement's expression node holds.
std::string DumpExpression(const std::wstring& text) {
    GS_ParseTree tree;
    KTE_Parse(text, tree, 0);
    // FindNode gives the first match in walk order. For a call such as f(a), which holds a second
    // expression node for its argument, this is therefore the statement's own expression.
    const GS_PARSE_LINE* expression = tree.FindNode(L"expression");
    // The expression node has to hold exactly one entry, a link to the operator or operand below
    // it. Otherwise the text returned here matches no expected dump, and the case fails with a
    // readable message instead of a null dereference.
    if (!expression || expression->count != 1 || expression->first->kind != GS_ENTRY_CHILD) return "no expression";
    return Dump(expression->first->child);
}

// The consumed count of a failing parse, or -1 when it parses.
int ConsumedAtFailure(const std::wstring& text) {
    // Declared outside the try block so that the handler can still inspect the tree after the
    // throw.
    GS_ParseTree tree;
    try {
        KTE_Parse(text, tree, 0);
        return -1;
    } catch (const KTE_Exception& e) {
        // Checked on every failure, whatever the caller tests: the error has category 7 and text
        // number 33300, and the tree is left without root or nodes. The exception's number is the
        // count of characters consumed, which callers compare with their own figure.
        EXPECT_EQ(e.GetCategory(), 7);
        EXPECT_EQ(e.GetTextNumber(), 33300);
        EXPECT_EQ(tree.GetRoot(), nullptr);
        EXPECT_EQ(tree.GetNodeCount(), 0u);
        return e.GetNumber();
    }
}

// Builds the long inputs of the nesting and length tests. A count of zero or less gives an empty
// text.
std::wstring Repeat(const std::wstring& piece, int times) {
    std::wstring out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

}  // namespace

TEST(ParserTable, GeneratedFromTheGrammarWithOnlyTheArgumentListConflict) {
    const GS_ParseTable& table = GS_GetParseTable();
    // These counts pin the generated table to the present grammar. Adding or removing a rule
    // changes them, so the numbers here have to move together with the grammar.
    EXPECT_EQ(table.rules.size(), 104u);
    EXPECT_EQ(table.nonterminalNames.size(), 45u);
    // The grammar's LR(0) states; a generator that also shifts the end of input has one more.
    EXPECT_EQ(table.stateCount, 167);
    // The two cells where shifting the comma wins over ending an argument list.
    ASSERT_EQ(table.IndirectCellCount(), 2);
    // Each of the two cells owns a list of three words: the preferred action, the other action and
    // a closing 0. That makes 2 * 3 = 6.
    ASSERT_EQ(table.indirect.size(), 6u);
    // Looks at every pair of state and terminal. An indirect cell holds no action itself; its
    // operand is the index in table.indirect where its list begins. Action takes the terminal
    // first and the state second.
    for (std::int32_t s = 0; s < table.stateCount; ++s)
        for (std::int32_t t = 0; t < KTE_TERMINAL_COUNT; ++t)
            if (GS_CellCode(table.Action(t, s)) == GS_ACT_INDIRECT) {
                EXPECT_EQ(t, KTE_T_COMMA);
                const std::uint32_t* list = &table.indirect[GS_CellOperand(table.Action(t, s))];
                // The order inside the list matters: the shift stands first because it is the one
                // that wins. In f(1, 2), with 1 read and the comma ahead, shifting goes on to the
                // next argument, while the reduce would end the list there.
                EXPECT_EQ(GS_CellCode(list[0]), GS_ACT_SHIFT);
                EXPECT_EQ(GS_CellCode(list[1]), GS_ACT_REDUCE);
                EXPECT_EQ(table.rules[GS_CellOperand(list[1])].lhsName, L"exp_args#01");
                EXPECT_EQ(list[2], 0u);
            }
}

TEST(ParserTable, GeneratorRefusesAConflictItCannotResolve) {
    // e -> e '+' e is ambiguous on "+".
    const KTE_RuleDef ambiguous[] = {
        {L"main", L"e", L"root", 0},
        {L"e", L"e '+' e", L"add", 0},
        {L"e", L"T:name", L"var", 0},
    };
    // After "e + e" with another "+" ahead, the generator could reduce the finished sum or shift
    // the plus, and the rules do not say which. It has to throw rather than pick one silently. The
    // second argument is the number of rules in the array.
    EXPECT_THROW(GS_BuildParseTable(ambiguous, 3), std::logic_error);
    // Here "nosuch" is neither a quoted text, nor a T: token, nor the left side of a rule, so
    // nothing could ever derive it.
    const KTE_RuleDef unknown[] = {{L"main", L"nosuch", L"root", 0}};
    EXPECT_THROW(GS_BuildParseTable(unknown, 1), std::logic_error);
}

TEST(ParserTree, ShapesOfTheLanguage) {
    struct Case {
        const wchar_t* text;
        const char* dump;
    };
    // The dumps start below the expression node, so the tag and the command nodes do not show.
    // Keyword entries come out in one fixed spelling, so "mod" gives "MOD", while token entries
    // keep the typed text. The rule for "=" depends on its place: the first one in @set builds
    // exp_assign, a later one exp_eq. In a call, the last argument is followed by an empty
    // nameless node, and an earlier one by a node that holds the comma and the next exp_args.
    const Case cases[] = {
        // Precedence and associativity.
        {L"@exp a+b*c", "exp_add(exp_var(`a`) \"+\" exp_mul(exp_var(`b`) \"*\" exp_var(`c`)))"},
        {L"@exp a-b-c", "exp_sub(exp_sub(exp_var(`a`) \"-\" exp_var(`b`)) \"-\" exp_var(`c`))"},
        {L"@exp -a^b", "exp_xor(exp_neg(\"-\" exp_var(`a`)) \"^\" exp_var(`b`))"},
        {L"@exp a || b && c | d ^ e & f == g < h << i + j * -k[1]",
         "exp_borr(exp_var(`a`) \"||\" exp_band(exp_var(`b`) \"&&\" exp_orr(exp_var(`c`) \"|\" "
         "exp_xor(exp_var(`d`) \"^\" exp_and(exp_var(`e`) \"&\" exp_eq(exp_var(`f`) \"==\" "
         "exp_lt(exp_var(`g`) \"<\" exp_lsl(exp_var(`h`) \"<<\" exp_add(exp_var(`i`) \"+\" "
         "exp_mul(exp_var(`j`) \"*\" exp_neg(\"-\" exp_array(exp_var(`k`) \"[\" exp_integer(`1`) \"]\"))))))))))))"},
        {L"@exp a>b>=c<=d",
         "exp_le(exp_ge(exp_gt(exp_var(`a`) \">\" exp_var(`b`)) \">=\" exp_var(`c`)) \"<=\" exp_var(`d`))"},
        {L"@exp a>>1<<2", "exp_lsl(exp_lsr(exp_var(`a`) \">>\" exp_integer(`1`)) \"<<\" exp_integer(`2`))"},
        {L"@exp a/b%c mod d",
         "exp_mod(exp_mod(exp_div(exp_var(`a`) \"/\" exp_var(`b`)) \"%\" exp_var(`c`)) \"MOD\" exp_var(`d`))"},
        {L"@exp (a+b)*c",
         "exp_mul(exp_bracket(\"(\" exp_add(exp_var(`a`) \"+\" exp_var(`b`)) \")\") \"*\" exp_var(`c`))"},
        // Comparison and assignment.
        {L"@exp a = b", "exp_eq(exp_var(`a`) \"=\" exp_var(`b`))"},
        {L"@exp a <> b != c", "exp_ne(exp_ne(exp_var(`a`) \"<>\" exp_var(`b`)) \"!=\" exp_var(`c`))"},
        {L"@set x = y + 1", "exp_assign(exp_var(`x`) \"=\" exp_add(exp_var(`y`) \"+\" exp_integer(`1`)))"},
        {L"@set x = y = 2", "exp_assign(exp_var(`x`) \"=\" exp_eq(exp_var(`y`) \"=\" exp_integer(`2`)))"},
        {L"@set a[i][2] = Left$(s, 1)",
         "exp_assign(exp_array(exp_array(exp_var(`a`) \"[\" exp_var(`i`) \"]\") \"[\" exp_integer(`2`) \"]\") \"=\" "
         "exp_call(`Left$` \"(\" _(exp_args(expression(exp_var(`s`)) _(_(\",\" exp_args(expression(exp_integer(`1`)) "
         "_())) _()))) \")\"))"},
        // Prefix operators and their keyword forms.
        {L"@exp NOT ~!+-x",
         "exp_not(\"NOT\" exp_not(\"~\" exp_bnot(\"!\" exp_pos(\"+\" exp_neg(\"-\" exp_var(`x`))))))"},
        {L"@exp a or b xor c AND d",
         "exp_orr(exp_var(`a`) \"OR\" exp_xor(exp_var(`b`) \"XOR\" exp_and(exp_var(`c`) \"AND\" exp_var(`d`))))"},
        {L"@exp a AnD b", "exp_and(exp_var(`a`) \"AND\" exp_var(`b`))"},
        {L"@exp x mod 3", "exp_mod(exp_var(`x`) \"MOD\" exp_integer(`3`))"},
        // Literals and names, token texts as typed.
        {L"@exp \"a %d\"", "exp_string(`\"a %d\"`)"},
        {L"@exp \"a\\\"b\"", "exp_string(`\"a\\\"b\"`)"},
        {L"@exp 'A'", "exp_char(`'A'`)"},
        {L"@exp 0x1F + 0b101 + 017 + 0",
         "exp_add(exp_add(exp_add(exp_integer(`0x1F`) \"+\" exp_integer(`0b101`)) \"+\" "
         "exp_integer(`017`)) \"+\" exp_integer(`0`))"},
        {L"@exp 1.5 + .5", "exp_add(exp_float(`1.5`) \"+\" exp_float(`.5`))"},
        {L"@exp $PORTB + $PORTB.7", "exp_add(exp_port(`$PORTB`) \"+\" exp_portpin(`$PORTB.7`))"},
        {L"@exp .x + m.y", "exp_add(exp_struct(\".\" `x`) \"+\" exp_struct(`m` \".\" `y`))"},
        {L"@exp ANDY", "exp_var(`ANDY`)"},
        {L"@exp s[0]", "exp_array(exp_var(`s`) \"[\" exp_integer(`0`) \"]\")"},
        // The longest token wins: the tag takes "@EXP" and leaves "a".
        {L"@expa", "exp_var(`a`)"},
        // Calls: n arguments nest n exp_args nodes, the first outermost.
        {L"@exp f()", "exp_call(`f` \"(\" _() \")\")"},
        {L"@exp f(1, 2, 3)",
         "exp_call(`f` \"(\" _(exp_args(expression(exp_integer(`1`)) _(_(\",\" exp_args(expression(exp_integer(`2`)) "
         "_(_(\",\" exp_args(expression(exp_integer(`3`)) _())) _()))) _()))) \")\")"},
        {L"@exp Left$(s, 2)",
         "exp_call(`Left$` \"(\" _(exp_args(expression(exp_var(`s`)) _(_(\",\" exp_args(expression(exp_integer(`2`)) "
         "_())) _()))) \")\")"},
        {L"@exp f(Left$(s))",
         "exp_call(`f` \"(\" _(exp_args(expression(exp_call(`Left$` \"(\" _(exp_args(expression(exp_var(`s`)) _())) "
         "\")\")) _())) \")\")"},
        // Statements.
        {L"@call foo()", "exp_macro(`foo` \"(\" _() \")\")"},
        {L"@call r = foo(1)",
         "exp_assign(exp_var(`r`) \"=\" exp_macro(`foo` \"(\" _(exp_args(expression(exp_integer(`1`)) _())) \")\"))"},
        {L"@call LCD::Print(s)",
         "exp_component(`LCD` \"::\" `Print` \"(\" _(exp_args(expression(exp_var(`s`)) _())) \")\")"},
        {L"@call a[1] = C::M()",
         "exp_assign(exp_array(exp_var(`a`) \"[\" exp_integer(`1`) \"]\") \"=\" "
         "exp_component(`C` \"::\" `M` \"(\" _() \")\"))"},
        {L"@lval $PORTB.7", "exp_portpin(`$PORTB.7`)"},
        {L"@lval .x[1]", "exp_array(exp_struct(\".\" `x`) \"[\" exp_integer(`1`) \"]\")"},
        {L"@int 'c'", "exp_char(`'c'`)"},
        {L"@int 0x1F", "exp_integer(`0x1F`)"},
        {L"@imm \"s\"", "_(exp_string(`\"s\"`))"},
        {L"@imm 2.5", "_(exp_float(`2.5`))"},
        {L"@imm 7", "_(exp_integer(`7`))"},
        {L"@vdef x", "exp_var(`x`)"},
        {L"@vdef m.x", "exp_struct(`m` \".\" `x`)"},
        {L"  @EXP\ta  ", "exp_var(`a`)"},
    };
    for (const Case& c : cases) EXPECT_EQ(DumpExpression(c.text), c.dump) << plat::ToUtf8(c.text);
}

TEST(ParserTree, WholeTreeWithCommentsAndPositions) {
    struct Case {
        const wchar_t* text;
        const char* dump;
    };
    const Case cases[] = {
        {L"@exp a + b",
         "root@0:0(command@0:0(cmd_exp@0:0(\"@EXP\" expression@5:0(exp_add@5:0(exp_var@5:0(`a`) \"+\" "
         "exp_var@9:0(`b`))))) _@10:0())"},
        {L"@exp a // note",
         "root@0:0(command@0:0(cmd_exp@0:0(\"@EXP\" expression@5:0(exp_var@5:0(`a`)))) _@7:0(comment@7:0(`// note`)))"},
        {L"@exp a /* note */",
         "root@0:0(command@0:0(cmd_exp@0:0(\"@EXP\" expression@5:0(exp_var@5:0(`a`)))) "
         "_@7:0(comment@7:0(`/* note */`)))"},
        // Line feeds inside a string and a comment count as lines.
        {L"@exp \"x\ny\" + b /* 1\n2 */",
         "root@0:0(command@0:0(cmd_exp@0:0(\"@EXP\" expression@5:0(exp_add@5:0(exp_string@5:0(`\"x\ny\"`) \"+\" "
         "exp_var@13:1(`b`))))) _@15:1(comment@15:1(`/* 1\n2 */`)))"},
        // Two block comments are one: the longest text that closes wins.
        {L"@exp a /* x */ + /* y */",
         "root@0:0(command@0:0(cmd_exp@0:0(\"@EXP\" expression@5:0(exp_var@5:0(`a`)))) "
         "_@7:0(comment@7:0(`/* x */ + /* y */`)))"},
    };
    for (const Case& c : cases) {
        GS_ParseTree tree;
        ASSERT_TRUE(KTE_Parse(c.text, tree, 0));
        EXPECT_EQ(Dump(tree.GetRoot(), true), c.dump) << plat::ToUtf8(c.text);
    }
}

TEST(ParserTree, NodesRecordTheRuleThatBuiltThem) {
    GS_ParseTree tree;
    // One statement that mixes a component call, an ordinary call, array, port pin, both member
    // forms, literals, a keyword operator and a trailing comment, so that many different rules
    // leave nodes to check.
    KTE_Parse(L"@call r[1] = LCD::Print(-a + b * (c OR d), \"s\", 'c', f(1.5, $P.1, .x, m.y), 0x1F) // end", tree, 0);
    std::int32_t count = 0;
    const KTE_RuleDef* rules = KTE_GetRules(&count);
    std::set<std::wstring> seen;
    size_t nodes = 0;
    // Here next links all nodes of the tree in one list that starts at the root, not the children
    // of one node. The loop thus reaches each stored node without recursion, and its count can be
    // compared with GetNodeCount below.
    for (const GS_PARSE_LINE* node = tree.GetRoot(); node; node = node->next, ++nodes) {
        ASSERT_GE(node->rule, 0);
        ASSERT_LT(node->rule, count);
        // A rule with the pass flag builds no node of its own, so its index must not turn up in a
        // finished tree.
        EXPECT_FALSE(rules[node->rule].flags & KTE_RULE_PASS);
        EXPECT_EQ(std::wstring(rules[node->rule].node), node->name);
        seen.insert(node->name);
        std::uint32_t entries = 0;
        for (const GS_PARSE_ENTRY* e = node->first; e; e = e->next, ++entries) {
            // The back links that walks and edits depend on: an entry knows the node that owns it,
            // and a child's parent is the entry that links to it, not the node above. Going up one
            // level is therefore parent->owner.
            EXPECT_EQ(e->owner, node);
            if (e->kind == GS_ENTRY_CHILD) {
                EXPECT_EQ(e->child->parent, e);
            }
        }
        // The stored count has to agree with the entries really linked.
        EXPECT_EQ(entries, node->count);
    }
    EXPECT_EQ(nodes, tree.GetNodeCount());
    EXPECT_EQ(tree.GetRoot()->name, L"root");
    EXPECT_EQ(tree.GetRoot()->rule, 0);
    EXPECT_EQ(tree.GetRoot()->parent, nullptr);
    // Makes sure the statement really exercised these rules; without this the loop above would
    // pass even for a trivial tree.
    for (const wchar_t* name : {L"exp_component", L"exp_call", L"exp_portpin", L"exp_struct", L"comment", L"exp_orr"})
        EXPECT_TRUE(seen.count(name)) << plat::ToUtf8(name);
}

TEST(ParserTree, FindNodeInWalkOrder) {
    GS_ParseTree tree;
    KTE_Parse(L"@exp f(a+1) // c", tree, 0);
    const GS_PARSE_LINE* expression = tree.FindNode(L"expression");
    ASSERT_NE(expression, nullptr);
    // The statement's expression, not the argument's.
    EXPECT_EQ(expression->parent->owner->name, L"cmd_exp");
    const GS_PARSE_LINE* comment = tree.FindNode(L"comment");
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(tree.GetTokenText(comment->first), L"// c");
    // Names are compared with case, so a capital letter is enough to miss.
    EXPECT_EQ(tree.FindNode(L"Expression"), nullptr);
    EXPECT_EQ(tree.FindNode(L"nosuch"), nullptr);
    // In "@exp f(a+1)" the f is at 5 and the bracket at 6, so the sum inside the call begins at 7.
    EXPECT_EQ(tree.FindNode(L"exp_add")->offset, 7);
}

TEST(ParserErrors, SyntaxAndLexicalErrorsWithTheirConsumedCounts) {
    struct Case {
        const wchar_t* text;
        int consumed;
    };
    // The count depends on the kind of failure. A token that does not fit is counted in full: in
    // "@exp 1 2" the 2 at offset 7 gives 8. A character that cannot begin a token is not counted:
    // the lone ":" at offset 7 gives 7. At the end of the input the count is the length of the
    // text. A consumed value of -1 marks a text that must parse.
    const Case cases[] = {
        {L"", 0},              // a statement is required
        {L"@exp", 4},          // end of input where an expression belongs
        {L"@exp 1 2", 8},      // just past the trailing token
        {L"@exp 1 +   ", 11},  // end of input after the blanks
        {L"exp 1", 3},         // no tag
        {L"@exp a\n", 6},      // a line feed outside a string
        {L"@exp a\rb", 6},
        {L"@exp a : b", 7},  // a lone ":"
        {L"@exp $", 5},      // "$" must start a port name
        {L"@exp a # b", 7},
        {L"@exp \x00e9", 5},            // letters are ASCII
        {L"@exp \"abc", 5},             // unclosed string
        {L"@exp 'a", 5},                // unclosed character
        {L"@exp a /* x **/", 9},        // not closed: "/" then "*"
        {L"@exp 1.", 7},                // integer, then "." without a name
        {L"@exp 08", 7},                // two integers
        {L"@exp Left$(s, 2) + t", 18},  // a string call is a whole expression
        {L"@exp x + Left$(s, 2)", 14},
        {L"@exp (Left$(s))", 11},
        {L"@set (x) = 1", 6},  // only places on the left
        {L"@set 5 = x", 6},
        {L"@set x", 6},
        {L"@lval a + 1", 9},
        {L"@int -1", 6},
        {L"@int 1.5", 8},
        {L"@vdef a.b.c", 10},
        {L"@vdef $P", 8},
        {L"@call a + b", 9},
        {L"@call foo", 9},
        {L"@exp // c", 9},  // a comment only after a statement
        {L"@exp a // c\n", 11},
        {L"@exp a // c /* d */ e", -1},  // ... where it takes the rest of the line
        {L"@exp @exp", 9},
        {L"@exp f(1,)", 10},
        {L"@exp f(,1)", 8},
        {L"@exp a[]", 8},
        {L"@exp \"a\\\" + \"b\"", 14},  // the longest string is "a\" + " and then b follows
    };
    for (const Case& c : cases) EXPECT_EQ(ConsumedAtFailure(c.text), c.consumed) << plat::ToUtf8(c.text);
}

TEST(ParserErrors, GrammarIndexOtherThanZeroLeavesTheTreeAlone) {
    GS_ParseTree tree;
    KTE_Parse(L"@exp a", tree, 0);
    // Kept to compare the pointer later: a wrong grammar index must be refused before the tree is
    // touched, unlike a syntax error, which empties it.
    const GS_PARSE_LINE* root = tree.GetRoot();
    for (std::int32_t grammar : {1, -1, 2}) {
        try {
            KTE_Parse(L"@exp b", tree, grammar);
            // Reached only if the call did not throw; it reports the failure and lets the loop go
            // on to the next index.
            ADD_FAILURE() << "grammar " << grammar;
        } catch (const KTE_Exception& e) {
            EXPECT_EQ(e.GetCategory(), 4);
            EXPECT_EQ(e.GetTextNumber(), 33299);
        }
    }
    EXPECT_EQ(tree.GetRoot(), root);
}

TEST(ParserErrors, AFailedParseEmptiesTheTreeAndAGoodOneReplacesIt) {
    GS_ParseTree tree;
    KTE_Parse(L"@exp a + b", tree, 0);
    EXPECT_GT(tree.GetNodeCount(), 0u);
    EXPECT_THROW(KTE_Parse(L"@exp a +", tree, 0), KTE_Exception);
    EXPECT_EQ(tree.GetRoot(), nullptr);
    EXPECT_EQ(tree.GetNodeCount(), 0u);
    KTE_Parse(L"@exp c", tree, 0);
    // Two good parses in a row: were the second added to the first, the count below would be 12
    // instead of 6.
    KTE_Parse(L"@exp d", tree, 0);
    EXPECT_EQ(tree.GetNodeCount(), 6u);  // root, command, cmd_exp, expression, exp_var, nameless
    EXPECT_EQ(tree.GetTokenText(tree.FindNode(L"exp_var")->first), L"d");
}

TEST(ParserErrors, DeepNestingIsASyntaxErrorNotAStackOverflow) {
    // Within the limit these parse.
    EXPECT_EQ(ConsumedAtFailure(L"@exp " + Repeat(L"(", 60) + L"a" + Repeat(L")", 60)), -1);
    EXPECT_EQ(ConsumedAtFailure(L"@exp f(" + Repeat(L"1,", 60) + L"1)"), -1);
    // Two hundred additions are still within the limit, although each "+a" wraps the sum so far in
    // one more exp_add and so deepens the tree by a level.
    EXPECT_EQ(ConsumedAtFailure(L"@exp a" + Repeat(L"+a", 200)), -1);

    // One text for each way to nest: brackets, prefix operators, a long sum, repeated indexing, a
    // long argument list and calls within calls. Sums and indexing look flat but build a tree as
    // deep as they are long.
    const std::wstring deep[] = {
        L"@exp " + Repeat(L"(", 100000) + L"a" + Repeat(L")", 100000),
        L"@exp " + Repeat(L"-", 100000) + L"a",
        L"@exp a" + Repeat(L"+a", 100000),
        L"@exp a" + Repeat(L"[1]", 100000),
        L"@exp f(" + Repeat(L"1,", 100000) + L"1)",
        L"@exp " + Repeat(L"f(", 100000) + L"1" + Repeat(L")", 100000),
    };
    for (const std::wstring& text : deep) {
        const int consumed = ConsumedAtFailure(text);
        // A text that parsed would give -1 and fail here. The bound below shows that the parser
        // stops at its limit, somewhere inside the text, instead of reading to the end first.
        EXPECT_GT(consumed, 0);
        EXPECT_LT(consumed, static_cast<int>(text.size()));
    }
}

TEST(ParserErrors, LongButFlatTextsParse) {
    // Length alone is no reason to refuse: a string and a comment of a million characters are one
    // token each and add no depth.
    const std::wstring text = L"@exp \"" + Repeat(L"x", 1000000) + L"\" // " + Repeat(L"y", 1000000);
    EXPECT_EQ(ConsumedAtFailure(text), -1);
    // The comment never closes, so the longest token at offset 5 is the single "/", which cannot
    // start an expression: 5 + 1 = 6. The scanner has to come back to it after looking through a
    // million asterisks.
    EXPECT_EQ(ConsumedAtFailure(L"@exp /*" + Repeat(L"*", 1000000)), 6);
}

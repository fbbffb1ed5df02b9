/*
 * Makes random flowchart programs from a seed and works out what their global variables should
 * hold after running as C. A generator fills a tree of macros, statements and expressions; the
 * same tree is then written into a document as icons, printed as a listing, or interpreted by a
 * model of C arithmetic that predicts the final values. Those three uses only read the tree and
 * have to agree on its conventions, such as which switch branch is the default and where a loop
 * counter is reset. Expressions hold plain pointers to variables the program owns, so they are
 * valid only while it lives.
 */
#include "cgen/FlowchartPrograms.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <set>
#include <sstream>

#include "document/CBrevantoDoc.h"
#include "model/BVDecisionCmd.h"
#include "model/BVFlowline.h"
#include "model/BVLoopCmd.h"
#include "model/BVSwitchCmd.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "tools/ProjectBuilder.h"

namespace flowgen {

namespace {

// VAR_NONE lands in Int too, so code that must notice a missing result tests the type itself. The
// model's call case relies on this: a macro without a result takes the non-text path.
Class ClassOf(int type) {
    if (type == VAR_FLOAT) return Class::Float;
    if (type == VAR_STRING) return Class::Text;
    return Class::Int;
}

// The C type an integer variable's value has in an expression (after the promotions).
cmodel::Type CTypeOf(int type) {
    switch (type) {
        // A 16-bit int cannot hold each uint16 value, so C promotes to unsigned int instead: with
        // w1 at 0, w1 - 1 is 65535 and not -1.
        case VAR_UINT16:
            return cmodel::Type::UInt;
        case VAR_LONG:
            return cmodel::Type::Long;
        case VAR_UINT32:
            return cmodel::Type::ULong;
        default:
            return cmodel::Type::Int;  // byte, bool and int promote to int
    }
}

// The value a C variable of the type holds after being given v (KT_BOOL is a byte).
std::int64_t StoreC(std::int64_t v, int type) {
    // Only the low bits survive a store: 300 in a byte becomes 44, -1 in a byte becomes 255, and
    // 40000 in an int becomes -25536.
    switch (type) {
        case VAR_INT:
            return cmodel::WrapTo(static_cast<std::uint64_t>(v), 16, false);
        case VAR_LONG:
            return cmodel::WrapTo(static_cast<std::uint64_t>(v), 32, false);
        case VAR_UINT16:
            return cmodel::WrapTo(static_cast<std::uint64_t>(v), 16, true);
        case VAR_UINT32:
            return cmodel::WrapTo(static_cast<std::uint64_t>(v), 32, true);
        default:
            return cmodel::WrapTo(static_cast<std::uint64_t>(v), 8, true);
    }
}

// --- Text ---------------------------------------------------------------------------------------

std::wstring Text(const Expr& e) {
    // Unary, binary, division and shift nodes bring their own parentheses, so the text keeps the
    // tree's shape whatever the precedence rules are, and a negated negative number is written
    // -(-5) and not as a decrement.
    auto arg = [&](size_t i) { return Text(*e.args[i]); };
    switch (e.kind) {
        case Expr::Literal:
            return e.op;
        case Expr::Read:
            return e.var->name;
        case Expr::Unary:
            return e.op + L"(" + arg(0) + L")";
        case Expr::Binary:
            return L"(" + arg(0) + L" " + e.op + L" " + arg(1) + L")";
        case Expr::DivMod:
            // The | 1 makes the divisor odd and so never zero: 0 becomes 1 and 6 becomes 7. The
            // model repeats this step, and the two must change together.
            return L"(" + arg(0) + L" " + e.op + L" (" + arg(1) + L" | 1))";
        case Expr::Shift:
            return L"(" + arg(0) + L" " + e.op + L" " + std::to_wstring(e.n1) + L")";
        case Expr::FloatToInt:
            return L"float2int(" + arg(0) + L")";
        case Expr::IntToFloat:
            return L"int2float(" + arg(0) + L")";
        case Expr::Fabs:
            return L"fabs(" + arg(0) + L")";
        case Expr::Length:
            return L"Length$(" + e.var->name + L")";
        case Expr::Cut:
            if (e.op == L"Mid$")
                return L"Mid$(" + e.var->name + L", " + std::to_wstring(e.n1) + L", " + std::to_wstring(e.n2) + L")";
            return e.op + L"(" + e.var->name + L", " + std::to_wstring(e.n1) + L")";
        case Expr::Case:
            return e.op + L"(" + e.var->name + L")";
        case Expr::ToText:
            return L"ToString$(" + arg(0) + L")";
        // Joins need no parentheses, as the generator nests them only on the left: a + b + c reads
        // back in the same order.
        case Expr::Join:
            return arg(0) + L" + " + arg(1);
    }
    return {};
}

std::wstring Assignment(const Var* target, const ExprP& value) {
    return target->name + L" = " + Text(*value);
}

// --- The generator ------------------------------------------------------------------------------

ExprP Make(Expr e) {
    // Nodes are const once made, so one node can sit in several places; a loop's test and its step
    // share the read of the counter.
    return std::make_shared<const Expr>(std::move(e));
}

// All choices draw from one random stream, so adding, dropping or reordering a draw changes what a
// seed produces from there on. m_macro, m_readable and m_writable describe the macro whose body is
// being made, and Body() sets them afresh.
class Generator {
public:
    explicit Generator(std::uint32_t seed, Program& program) : m_random(seed), m_program(program) {}

    void Run() {
        static const int globalTypes[] = {VAR_BYTE,   VAR_BYTE, VAR_INT,   VAR_INT,   VAR_LONG,   VAR_UINT16,
                                          VAR_UINT32, VAR_BOOL, VAR_FLOAT, VAR_FLOAT, VAR_STRING, VAR_STRING};
        static const wchar_t* const globalNames[] = {L"b1", L"b2", L"i1", L"i2", L"l1", L"w1",
                                                     L"u1", L"bo", L"f1", L"f2", L"s1", L"s2"};
        // The two tables run in parallel. The strings sit at positions 10 and 11, so s1 gets size
        // 12 and s2 size 20, terminator included; the other types carry 0.
        for (size_t i = 0; i < std::size(globalTypes); ++i)
            m_program.globals.push_back(
                NewVar(globalNames[i], globalTypes[i], globalTypes[i] == VAR_STRING ? 12 + 8 * (i % 2) : 0));
        // Signatures first: a macro calls only macros after it, so none calls itself.
        const int helpers = 1 + Pick(2);
        // Macro 0 is the main macro, with no parameters, locals or result; Build() writes its body
        // into the document's first macro.
        m_program.macros.push_back(std::make_unique<Macro>());
        m_program.macros[0]->name = L"Main";
        m_program.macros[0]->result = NewVar(L".Return", VAR_NONE, 0);
        for (int m = 1; m <= helpers; ++m) {
            auto macro = std::make_unique<Macro>();
            macro->name = L"M" + std::to_wstring(m);
            static const int paramTypes[] = {VAR_BYTE,   VAR_INT,  VAR_LONG,  VAR_UINT16,
                                             VAR_UINT32, VAR_BOOL, VAR_FLOAT, VAR_STRING};
            static const int resultTypes[] = {VAR_NONE,   VAR_BYTE,   VAR_INT,   VAR_LONG,
                                              VAR_UINT16, VAR_UINT32, VAR_FLOAT, VAR_STRING};
            for (int i = 0, n = Pick(4); i < n; ++i) {
                const int type = From(paramTypes);
                macro->params.push_back(
                    NewVar(L".p" + std::to_wstring(i + 1), type, type == VAR_STRING ? kDefaultStringSize : 0));
            }
            for (int i = 0, n = Pick(4); i < n; ++i) {
                const int type = From(paramTypes);
                macro->locals.push_back(
                    NewVar(L".x" + std::to_wstring(i + 1), type, type == VAR_STRING ? kDefaultStringSize : 0));
            }
            const int resultType = From(resultTypes);
            macro->result = NewVar(L".Return", resultType, resultType == VAR_STRING ? kDefaultStringSize : 0);
            m_program.macros.push_back(std::move(macro));
        }
        // Bodies are made from the last macro to the first. The loop counters that helpers add to
        // the globals thus exist when the main body is made, and its first statement gives them a
        // value too.
        for (size_t m = m_program.macros.size(); m-- > 0;) Body(m);
    }

private:
    std::unique_ptr<Var> NewVar(const std::wstring& name, int type, int size) {
        auto v = std::make_unique<Var>();
        v->name = name;
        v->type = type;
        v->size = size;
        return v;
    }

    // n must be above zero. The remainder of mt19937's output is the same with any standard
    // library, which the library's distributions do not promise.
    int Pick(int n) { return static_cast<int>(m_random() % static_cast<std::uint32_t>(n)); }
    template <class T, size_t N>
    const T& From(const T (&items)[N]) {
        return items[Pick(N)];
    }
    template <class T>
    T From(const std::vector<T>& items) {
        // The list must not be empty: callers pass one they have checked, or m_writable, which
        // holds at least the plain globals.
        return items[static_cast<size_t>(Pick(static_cast<int>(items.size())))];
    }

    // The macro's body: every local and the return value get a value first (C leaves them
    // undefined), the main macro also gives every global one.
    void Body(size_t index) {
        m_macro = index;
        Macro& macro = *m_program.macros[index];
        // Both lists hold pointers to variables owned through unique_ptr, so they stay valid when
        // a loop adds its counter to the globals and that vector grows.
        m_readable.clear();
        m_writable.clear();
        for (const auto& v : m_program.globals) {
            m_readable.push_back(v.get());
            // Counters can be read anywhere but never picked as a target, since a random write to
            // one could keep its loop from ending.
            if (!v->counter) m_writable.push_back(v.get());
        }
        for (const auto* list : {&macro.params, &macro.locals})
            for (const auto& v : *list) {
                m_readable.push_back(v.get());
                m_writable.push_back(v.get());
            }
        if (macro.result->type != VAR_NONE) {
            m_readable.push_back(macro.result.get());
            m_writable.push_back(macro.result.get());
        }
        Stmt first;
        std::vector<const Var*> start;
        if (index == 0)
            for (const auto& v : m_program.globals) start.push_back(v.get());
        for (const auto& v : macro.locals) start.push_back(v.get());
        if (macro.result->type != VAR_NONE) start.push_back(macro.result.get());
        // Only literals are used, so this first statement reads nothing that has no value yet.
        for (const Var* v : start) first.lines.push_back({v, LiteralOf(ClassOf(v->type))});
        if (!first.lines.empty()) macro.body.push_back(std::move(first));
        // The main macro gets three to six statements and two levels of nesting, a helper two to
        // four statements and one or two levels.
        const int depth = index == 0 ? 2 : 1 + Pick(2);
        Statements(macro.body, depth, index == 0 ? 3 + Pick(4) : 2 + Pick(3));
        // Setting the result once more at the end lets it draw on what the body computed, not just
        // on the literal from the first statement.
        if (macro.result->type != VAR_NONE) {
            Stmt last;
            last.lines.push_back({macro.result.get(), Value(ClassOf(macro.result->type), 2)});
            macro.body.push_back(std::move(last));
        }
    }

    void Statements(Block& block, int depth, int count) {
        for (int i = 0; i < count; ++i) block.push_back(Statement(depth));
    }

    Stmt Statement(int depth) {
        Stmt s;
        // Of twelve equal chances, four give assignments, one a call, two a decision, three a loop
        // and two a switch. At depth 0 only the first five are drawn, which ends the nesting.
        const int choice = depth > 0 ? Pick(12) : Pick(5);
        if (choice < 4) {
            for (int n = 0, lines = 1 + Pick(3); n < lines; ++n) {
                const Var* target = From(m_writable);
                // A bool mostly gets a truth value: any other value is one of the known
                // differences (one bit in the engine, a byte in C), which would hide the rest.
                if (target->type == VAR_BOOL && Pick(4))
                    s.lines.push_back(
                        {target, Pick(3) ? Condition() : Make({Expr::Literal, Class::Int, Pick(2) ? L"1" : L"0"})});
                else
                    s.lines.push_back({target, Value(ClassOf(target->type), 3)});
            }
        } else if (choice == 4) {
            // The last macro has nothing to call, so the choice is drawn again at the same depth.
            if (!CallInto(s)) return Statement(depth);
        } else if (choice < 7) {
            s.kind = Stmt::If;
            s.expr = Condition();
            s.branches.resize(2);
            Statements(s.branches[0], depth - 1, 1 + Pick(2));
            // This branch may stay empty; the true branch has at least one statement.
            Statements(s.branches[1], depth - 1, Pick(3));
        } else if (choice < 10) {
            s.kind = Stmt::Loop;
            static const int kinds[] = {BVLoopCmd::kWhile, BVLoopCmd::kUntil, BVLoopCmd::kCount};
            s.loopKind = From(kinds);
            s.count = 1 + Pick(4);
            s.testAtStart = Pick(2) == 0;
            s.branches.resize(1);
            Statements(s.branches[0], depth - 1, 1 + Pick(3));
            // The counter makes a condition loop run exactly count times. With count 3, a while
            // loop tested first enters at 0, 1 and 2; tested last, it sees 1, 2 and 3 after its
            // passes and stops at 3. The until form tests k >= 3 and gives the same three passes.
            if (s.loopKind != BVLoopCmd::kCount) {
                // Numbering runs on across all macros, so each loop has a global of its own and a
                // called macro cannot disturb its caller's counter.
                auto counter = NewVar(L"k" + std::to_wstring(++m_counters), VAR_BYTE, 0);
                counter->counter = true;
                s.counter = counter.get();
                m_program.globals.push_back(std::move(counter));
                const ExprP read = Make({Expr::Read, Class::Int, L"", s.counter});
                const ExprP bound = Make({Expr::Literal, Class::Int, std::to_wstring(s.count)});
                s.expr = Make({Expr::Binary,
                               Class::Int,
                               s.loopKind == BVLoopCmd::kWhile ? L"<" : L">=",
                               nullptr,
                               0,
                               0,
                               {read, bound}});
                Stmt step;
                step.lines.push_back({s.counter, Make({Expr::Binary,
                                                       Class::Int,
                                                       L"+",
                                                       nullptr,
                                                       0,
                                                       0,
                                                       {read, Make({Expr::Literal, Class::Int, L"1"})}})});
                // Placed after the random statements, the step still comes before a test at the
                // end; without it the condition would never change.
                s.branches[0].push_back(std::move(step));
            }
        } else {
            s.kind = Stmt::Switch;
            // Masking with 3 keeps the selector within 0 to 3, the range the case values are drawn
            // from.
            s.expr = Make(
                {Expr::Binary, Class::Int, L"&", nullptr, 0, 0, {Int(1), Make({Expr::Literal, Class::Int, L"3"})}});
            // The set drops duplicates and sorts: draws of 2, 0 and 2 give the cases 0 and 2.
            // Branch 0 is the default and cases[k] has branch k + 1, so here the values 1 and 3
            // take branch 0.
            std::set<int> values;
            for (int n = 0, count = 1 + Pick(3); n < count; ++n) values.insert(Pick(4));
            s.cases.assign(values.begin(), values.end());
            s.branches.resize(s.cases.size() + 1);
            // One time in three a branch is left empty.
            for (Block& b : s.branches)
                if (Pick(3)) Statements(b, depth - 1, 1 + Pick(2));
        }
        return s;
    }

    // A call of a later macro; false when there is none.
    bool CallInto(Stmt& s) {
        // With three macros, the main one can pick 1 or 2, macro 1 only 2, and macro 2 none.
        // Nothing in s has been changed when this returns false.
        if (m_macro + 1 >= m_program.macros.size()) return false;
        const Macro& callee =
            *m_program.macros[m_macro + 1 +
                              static_cast<size_t>(Pick(static_cast<int>(m_program.macros.size() - m_macro - 1)))];
        s.kind = Stmt::Call;
        s.callee = &callee;
        for (const auto& p : callee.params) {
            const Class c = ClassOf(p->type);
            // A string argument is a variable or a literal.
            s.args.push_back(c == Class::Text ? Term(true) : Value(c, 2));
        }
        // A string return value always has a variable to go to (see Model: a dropped one
        // is written into the string temporary).
        if (callee.result->type != VAR_NONE && (ClassOf(callee.result->type) == Class::Text || Pick(4))) {
            // Targets are matched by class and not by exact type, so a long result may go into a
            // byte and be cut there as in any assignment.
            std::vector<const Var*> same;
            for (const Var* v : m_writable)
                if (ClassOf(v->type) == ClassOf(callee.result->type)) same.push_back(v);
            if (!same.empty()) s.target = From(same);
        }
        return true;
    }

    ExprP LiteralOf(Class c) {
        static const wchar_t* const ints[] = {L"0",   L"1",    L"2",    L"3",     L"7",      L"-1",   L"-5", L"100",
                                              L"255", L"1000", L"-300", L"40000", L"100000", L"0x7F", L"'A'"};
        // Float() takes its divisors from this list, so a zero must not be added.
        static const wchar_t* const floats[] = {L"2.5", L"-1.25", L"0.5", L"3.0", L"10.0", L"1000.75"};
        static const wchar_t* const texts[] = {L"\"ab\"", L"\"XyZ\"", L"\"\"", L"\"Hello\"", L"\"q1 w2\""};
        switch (c) {
            case Class::Int:
                return Make({Expr::Literal, c, From(ints)});
            case Class::Float:
                return Make({Expr::Literal, c, From(floats)});
            case Class::Text:
                return Make({Expr::Literal, c, From(texts)});
        }
        return nullptr;
    }

    const Var* ReadableOf(Class c) {
        std::vector<const Var*> vars;
        for (const Var* v : m_readable)
            if (ClassOf(v->type) == c) vars.push_back(v);
        return vars.empty() ? nullptr : From(vars);
    }

    // Half of the draws ask for a variable; if the class has none in reach, a literal takes its
    // place.
    ExprP Leaf(Class c) {
        const Var* v = Pick(2) ? ReadableOf(c) : nullptr;
        if (v) return Make({Expr::Read, c, L"", v});
        return LiteralOf(c);
    }

    // A value for a target of the class: integers and floats also take the other's values.
    ExprP Value(Class c, int depth) {
        // Seven in eight values stay integer expressions; the rest are split between a Length$
        // call and a float that the assignment has to convert.
        if (c == Class::Int) return Pick(8) ? Int(depth) : Pick(2) ? Length() : Float(depth - 1);
        if (c == Class::Float) return Pick(3) ? Float(depth) : Int(depth - 1);
        // A string function's call is a whole expression; joins take variables and literals.
        if (Pick(2)) return Term(false);
        // Two leaves make a join, and one time in three another is added on the right.
        ExprP joined = Join(Leaf(Class::Text), Leaf(Class::Text));
        return Pick(3) ? joined : Join(joined, Leaf(Class::Text));
    }

    // Each level hands depth - 1 to its operands, through Float() as well, so the tree has to end;
    // one draw in four ends early with a leaf. Half of the remaining draws are two-operand
    // operators.
    ExprP Int(int depth) {
        if (depth <= 0 || Pick(4) == 0) return Leaf(Class::Int);
        switch (Pick(12)) {
            case 0:
            case 1: {
                static const wchar_t* const ops[] = {L"-", L"~", L"!"};
                return Make({Expr::Unary, Class::Int, From(ops), nullptr, 0, 0, {Int(depth - 1)}});
            }
            case 2:
                return Make({Expr::DivMod,
                             Class::Int,
                             Pick(2) ? L"/" : L"MOD",
                             nullptr,
                             0,
                             0,
                             {Int(depth - 1), Int(depth - 1)}});
            case 3:
                // Counts run from 0 to 8, within the 0 to 15 that C defines for a 16-bit operand.
                return Make({Expr::Shift, Class::Int, Pick(2) ? L"<<" : L">>", nullptr, Pick(9), 0, {Int(depth - 1)}});
            case 4:
                return Make({Expr::FloatToInt, Class::Int, L"", nullptr, 0, 0, {Float(depth - 1)}});
            case 5:
                return Make({Expr::FloatToInt, Class::Int, L"", nullptr, 0, 0, {Float(depth - 1)}});
            default: {
                static const wchar_t* const ops[] = {L"+", L"-", L"*", L"&", L"|", L"^"};
                return Make({Expr::Binary, Class::Int, From(ops), nullptr, 0, 0, {Int(depth - 1), Int(depth - 1)}});
            }
        }
    }

    // Length$ is a string function: its call is a whole expression or a whole argument.
    ExprP Length() {
        if (const Var* s = ReadableOf(Class::Text)) return Make({Expr::Length, Class::Int, L"", s});
        return Leaf(Class::Int);
    }

    ExprP Float(int depth) {
        if (depth <= 0 || Pick(3) == 0) return Leaf(Class::Float);
        switch (Pick(6)) {
            case 0:
                return Make(
                    {Expr::IntToFloat, Class::Float, L"", nullptr, 0, 0, {Pick(5) ? Int(depth - 1) : Length()}});
            case 1:
                return Make({Expr::Fabs, Class::Float, L"", nullptr, 0, 0, {Float(depth - 1)}});
            case 2:
                return Make({Expr::Unary, Class::Float, L"-", nullptr, 0, 0, {Float(depth - 1)}});
            default: {
                static const wchar_t* const ops[] = {L"+", L"-", L"*", L"/"};
                // op points to a literal, so the test below wraps one side in a wstring to compare
                // characters; two equal literals need not share an address.
                const wchar_t* op = From(ops);
                // Divisors are literals, none of them zero.
                ExprP right = op == std::wstring(L"/") ? LiteralOf(Class::Float) : Float(depth - 1);
                return Make({Expr::Binary, Class::Float, op, nullptr, 0, 0, {Float(depth - 1), right}});
            }
        }
    }

    // A string term: string functions take variables.
    ExprP Term(bool plain) {
        // With plain set, the result is just a variable or a literal. Otherwise counts of 0 to 5
        // and starts of 0 to 4 are drawn without regard to the text's length, so on "ab" many cuts
        // reach past the end and exercise the clipping.
        const Var* v = ReadableOf(Class::Text);
        if (plain || !v || Pick(3) == 0) return Leaf(Class::Text);
        switch (Pick(5)) {
            case 0:
                return Make({Expr::Cut, Class::Text, L"Left$", v, Pick(6)});
            case 1:
                return Make({Expr::Cut, Class::Text, L"Right$", v, Pick(6)});
            case 2:
                return Make({Expr::Cut, Class::Text, L"Mid$", v, Pick(5), Pick(5)});
            case 3:
                return Make({Expr::Case, Class::Text, Pick(2) ? L"ToUpper$" : L"ToLower$", v});
            default:
                return Make({Expr::ToText, Class::Text, L"", nullptr, 0, 0, {Pick(5) ? Int(2) : Length()}});
        }
    }

    ExprP Join(ExprP a, ExprP b) { return Make({Expr::Join, Class::Text, L"+", nullptr, 0, 0, {a, b}}); }

    // The node has class Int even when it compares floats, so the model looks at the first
    // operand's class to tell the two forms apart; both operands must therefore share one class.
    ExprP Comparison() {
        static const wchar_t* const ops[] = {L"==", L"<>", L"<", L">", L"<=", L">="};
        const wchar_t* op = From(ops);
        if (Pick(4) == 0) return Make({Expr::Binary, Class::Int, op, nullptr, 0, 0, {Float(1), Float(1)}});
        return Make({Expr::Binary, Class::Int, op, nullptr, 0, 0, {Int(2), Int(1)}});
    }

    ExprP Condition() {
        if (Pick(4) == 0)
            return Make(
                {Expr::Binary, Class::Int, Pick(2) ? L"&&" : L"||", nullptr, 0, 0, {Comparison(), Comparison()}});
        return Comparison();
    }

    std::mt19937 m_random;
    Program& m_program;
    size_t m_macro = 0;
    int m_counters = 0;
    std::vector<const Var*> m_readable, m_writable;
};

// --- The model of C -----------------------------------------------------------------------------

struct MValue {
    // known turns false when the model cannot say what the value is; undefined marks a result that
    // C leaves open. Both spread through expressions, and either one withdraws the prediction. Of
    // i, f and s, only the member that fits the variable's class counts.
    bool known = true;
    bool undefined = false;
    cmodel::Value i;
    float f = 0;
    std::string s;
};

// Walks the statement tree and keeps one value for each variable in m_values. Globals are entered
// at the start, while parameters, locals and results appear on their first assignment. Reading one
// before that throws from at(), which is why a body has to begin by giving its locals a value.
class Model {
public:
    explicit Model(const Program& program) : m_program(program) {
        for (const auto& v : program.globals) m_values[v.get()] = Zero(*v);
    }

    void Run() { Execute(m_program.macros[0]->body); }

    std::map<std::wstring, Predicted> Result() const {
        std::map<std::wstring, Predicted> out;
        for (const auto& v : m_program.globals) {
            const MValue& m = m_values.at(v.get());
            Predicted p;
            // One uncertain branch withdraws all predictions, not just those for the variables it
            // wrote, as the branch not taken could have changed others.
            p.known = m.known && !m.undefined && !m_uncertain;
            switch (ClassOf(v->type)) {
                case Class::Int:
                    // The simulator's values are formatted by the same helpers, so prediction and
                    // observation can be compared as text.
                    p.text = examplechip::IntText(m.i.v);
                    break;
                case Class::Float:
                    p.text = examplechip::FloatText(m.f);
                    if (std::isnan(m.f)) p.known = false;  // the sign of a NaN is not followed
                    break;
                case Class::Text:
                    p.text = examplechip::StringText(m.s);
                    break;
            }
            out[v->name] = p;
        }
        return out;
    }

private:
    static MValue Zero(const Var&) { return {}; }

    // Evaluates the operands first, merges their flags into the result and then computes by node
    // kind. Both sides of && and || are evaluated as well, so an unknown right side makes the
    // whole unknown even where the left side would decide; nothing else can differ, since
    // expressions change no variable.
    MValue Eval(const Expr& e) {
        std::vector<MValue> a;
        for (const ExprP& x : e.args) a.push_back(Eval(*x));
        MValue r;
        for (const MValue& x : a) {
            r.known = r.known && x.known;
            r.undefined = r.undefined || x.undefined;
        }
        // An empty Ref makes the result unknown, while a result flagged undefined keeps its number
        // and passes the flag on to the MValue.
        auto integer = [&](const cmodel::Ref& v) {
            if (!v)
                r.known = false;
            else {
                r.i = *v;
                r.undefined = r.undefined || v->undefined;
            }
        };
        // The flag lives in the MValue, so it is copied onto the operand here for cmodel to take
        // into account.
        auto in = [&](size_t k) -> cmodel::Ref {
            if (!a[k].known) return std::nullopt;
            cmodel::Value v = a[k].i;
            v.undefined = a[k].undefined;
            return v;
        };
        switch (e.kind) {
            case Expr::Literal:
                // Literals are kept as source text: numbers are parsed here, and a text loses its
                // first and last character, the quotes.
                if (e.cls == Class::Int)
                    r.i = cmodel::Literal(e.op);
                else if (e.cls == Class::Float)
                    r.f = std::stof(e.op);
                else
                    r.s = plat::ToUtf8(e.op.substr(1, e.op.size() - 2));
                break;
            case Expr::Read: {
                const MValue& v = Value(e.var);
                r = v;
                // Reading gives the promoted type, so a byte holding 200 takes part as an int and
                // 200 + 100 is 300, not 44.
                if (ClassOf(e.var->type) == Class::Int) r.i = {v.i.v, CTypeOf(e.var->type)};
                break;
            }
            case Expr::Unary:
                if (e.cls == Class::Float)
                    r.f = -a[0].f;
                else
                    integer(cmodel::Unary(e.op[0], in(0)));
                break;
            case Expr::Binary:
                if (e.cls == Class::Float) {
                    const float x = a[0].f, y = a[1].f;
                    r.f = e.op == L"+" ? x + y : e.op == L"-" ? x - y : e.op == L"*" ? x * y : x / y;
                } else if (e.args[0]->cls == Class::Float) {
                    const float x = a[0].f, y = a[1].f;
                    const bool t = e.op == L"=="   ? x == y
                                   : e.op == L"<>" ? x != y
                                   : e.op == L"<"  ? x < y
                                   : e.op == L">"  ? x > y
                                   : e.op == L"<=" ? x <= y
                                                   : x >= y;
                    r.i = {t, cmodel::Type::Int};
                } else {
                    integer(cmodel::Binary(e.op, in(0), in(1)));
                }
                break;
            case Expr::DivMod:
                integer(cmodel::Binary(e.op, in(0), cmodel::Binary(L"|", in(1), cmodel::Value{1})));
                break;
            case Expr::Shift:
                integer(cmodel::Binary(e.op, in(0), cmodel::Value{e.n1}));
                break;
            case Expr::FloatToInt:
                r.i = cmodel::FloatToLong(a[0].f);
                break;
            case Expr::IntToFloat:
                r.f = static_cast<float>(a[0].i.v);
                break;
            case Expr::Fabs:
                r.f = std::fabs(a[0].f);
                break;
            case Expr::Length: {
                const MValue& v = Value(e.var);
                // Copying the whole variable brings its flags along; after that only the integer
                // part is replaced.
                r = v;
                r.i = {static_cast<std::int64_t>(v.s.size()), cmodel::Type::Long};
                break;
            }
            case Expr::Cut: {
                const MValue& v = Value(e.var);
                r = v;
                const std::string& s = v.s;
                // With "Hello", n is 5: Left$ 2 gives "He", Right$ 2 starts at 5 - 2 = 3 and gives
                // "lo", and Mid$ 1, 3 gives "ell". A start at or past the end is answered with an
                // empty text before substr is called, which would throw for a start above n.
                const auto n = static_cast<std::int64_t>(s.size());
                if (e.op == L"Left$")
                    r.s = s.substr(0, static_cast<size_t>(std::min<std::int64_t>(e.n1, n)));
                else if (e.op == L"Right$")
                    r.s = e.n1 <= 0 ? "" : s.substr(static_cast<size_t>(e.n1 >= n ? 0 : n - e.n1));
                else
                    r.s = e.n1 >= n ? "" : s.substr(static_cast<size_t>(e.n1), static_cast<size_t>(e.n2));
                break;
            }
            case Expr::Case: {
                const MValue& v = Value(e.var);
                r = v;
                // The cast is needed because toupper and tolower are undefined for negative char
                // values.
                for (char& c : r.s)
                    c = static_cast<char>(e.op == L"ToUpper$" ? std::toupper(static_cast<unsigned char>(c))
                                                              : std::tolower(static_cast<unsigned char>(c)));
                break;
            }
            case Expr::ToText:
                r.s = std::to_string(static_cast<std::int32_t>(a[0].i.v));
                break;
            case Expr::Join:
                // A full s1 and a full s2 have 11 + 19 = 30 characters, of which 19 remain. A join
                // of three is cut after each step.
                r.s = (a[0].s + a[1].s).substr(0, 19);
                break;  // the runtime's temporary
        }
        return r;
    }

    // Gives the target the value as the C assignment does.
    void Assign(const Var* target, MValue v, Class from) {
        // Resolving the alias first means the size used below is that of the variable really
        // written: a text result sent to s1 keeps 11 characters, whatever size the macro's own
        // result has.
        target = Storage(target);
        MValue& t = m_values[target];
        if (target == &m_lostText) v.known = false;
        t.known = v.known;
        t.undefined = v.undefined;
        switch (ClassOf(target->type)) {
            case Class::Int: {
                // A float passes through a long before it is cut to the target: 1000.75 into a
                // byte gives 1000 and then 232.
                const std::int64_t x = from == Class::Float ? cmodel::FloatToLong(v.f).v : v.i.v;
                t.i = {StoreC(x, target->type), CTypeOf(target->type)};
                break;
            }
            case Class::Float:
                t.f = from == Class::Float ? v.f : static_cast<float>(v.i.v);
                break;
            case Class::Text:
                t.s = v.s.substr(0, static_cast<size_t>(std::max(target->size - 1, 0)));
                break;
        }
    }

    bool Truth(const Expr& e) {
        // An unknown condition is taken as false so that the walk can go on, but m_uncertain then
        // keeps Result() from marking anything as known.
        const MValue v = Eval(e);
        if (!v.known || v.undefined) m_uncertain = true;
        return v.known && v.i.v != 0;
    }

    void Execute(const Block& block) {
        for (const Stmt& s : block) Execute(s);
    }

    void Execute(const Stmt& s) {
        switch (s.kind) {
            case Stmt::Calc:
                for (const auto& [target, value] : s.lines) Assign(target, Eval(*value), value->cls);
                break;
            case Stmt::If:
                Execute(s.branches[Truth(*s.expr) ? 0 : 1]);
                break;
            case Stmt::Loop:
                if (s.loopKind == BVLoopCmd::kCount) {
                    for (int n = 0; n < s.count; ++n) Execute(s.branches[0]);
                    break;
                }
                // The listing and the built flowchart reset the counter at the same point; without
                // it, a loop inside another loop would start its second round with the counter
                // already at its bound.
                m_values[s.counter] = MValue{};  // the icon before the loop
                // Generated loops finish after one to four passes, far below this limit.
                for (int guard = 0; guard < 1000; ++guard) {
                    const bool whileLoop = s.loopKind == BVLoopCmd::kWhile;
                    // A while loop stops on false and an until loop on true, so in both cases the
                    // loop ends when the truth value differs from whileLoop.
                    if (s.testAtStart && Truth(*s.expr) != whileLoop) break;
                    Execute(s.branches[0]);
                    if (!s.testAtStart && Truth(*s.expr) != whileLoop) break;
                }
                break;
            case Stmt::Switch: {
                const MValue v = Eval(*s.expr);
                if (!v.known || v.undefined) m_uncertain = true;
                // Stays at 0, the default branch, unless a case matches below.
                size_t branch = 0;
                for (size_t k = 0; k < s.cases.size(); ++k)
                    if (v.i.v == s.cases[k]) branch = k + 1;
                Execute(s.branches[branch]);
                break;
            }
            case Stmt::Call: {
                std::vector<MValue> args;
                // All arguments are evaluated before the first parameter is written, so no
                // argument sees a half-filled parameter list.
                for (const ExprP& a : s.args) args.push_back(Eval(*a));
                for (size_t k = 0; k < args.size(); ++k) Assign(s.callee->params[k].get(), args[k], s.args[k]->cls);
                const Var* result = s.callee->result.get();
                if (ClassOf(result->type) != Class::Text) {
                    Execute(s.callee->body);
                    if (s.target) Assign(s.target, m_values[result], ClassOf(result->type));
                    break;
                }
                // C passes the caller's variable as the string return value: in the macro,
                // its "Return" is that variable, of that size. A dropped value goes to the
                // one string temporary, which the macro's own string expressions overwrite
                // (the model does not follow that).
                const Var* before = m_alias.count(result) ? m_alias[result] : nullptr;
                // Storage() follows the caller's own alias, so a single lookup is enough later: if
                // main sends M1's text to s1 and M1 returns M2's text, M2 writes to s1 directly.
                // The alias holds while the body runs, so s1 changes with the macro's first
                // statement and not just when the macro ends.
                m_alias[result] = s.target ? Storage(s.target) : &m_lostText;
                Execute(s.callee->body);
                // The entry goes back to what it was, since the next call of this macro may name
                // another variable.
                if (before)
                    m_alias[result] = before;
                else
                    m_alias.erase(result);
                break;
            }
        }
    }

    // Where the variable's value lives: a string return value in the caller's variable.
    const Var* Storage(const Var* v) const {
        const auto it = m_alias.find(v);
        return it == m_alias.end() ? v : it->second;
    }
    const MValue& Value(const Var* v) {
        const Var* at = Storage(v);
        // Whatever was written there, a text read from a dropped result counts as unknown.
        if (at == &m_lostText) {
            MValue& lost = m_values[at];
            lost.known = false;
            return lost;
        }
        return m_values.at(at);
    }

    const Program& m_program;
    std::map<const Var*, MValue> m_values;
    std::map<const Var*, const Var*> m_alias;  // a called macro's string return value: its storage
    // Recognised by its address; its size of 20 matches the 19 characters that a join keeps.
    const Var m_lostText{L"QVI_TMP_STR", VAR_STRING, 20};
    bool m_uncertain = false;  // a branch was chosen on a value the model lost
};

// --- Building and listing -----------------------------------------------------------------------

std::wstring Bare(const Var& v) {
    // Declarations take p1 where expressions say .p1.
    return v.name[0] == L'.' ? v.name.substr(1) : v.name;
}

// Appends one icon after another to the flowline and calls itself for the flowlines inside
// decisions, loops and switches, so the icons come out in the tree's order.
void Emit(const Block& block, BVFlowline* flowline) {
    using namespace qvexamples;
    for (const Stmt& s : block) {
        switch (s.kind) {
            case Stmt::Calc: {
                std::vector<std::wstring> lines;
                for (const auto& [target, value] : s.lines) lines.push_back(Assignment(target, value));
                Calc(flowline, lines);
                break;
            }
            case Stmt::If: {
                BVDecisionCmd* d = Decision(flowline, Text(*s.expr));
                Emit(s.branches[0], d->GetTrueBranch());
                Emit(s.branches[1], d->GetFalseBranch());
                break;
            }
            case Stmt::Loop: {
                // A counter starts from zero in the icon before its loop.
                if (s.counter) Calc(flowline, {s.counter->name + L" = 0"});
                // Count loops carry no expression, so s.expr may be read only in the other form.
                BVLoopCmd* loop = s.loopKind == BVLoopCmd::kCount
                                      ? CountLoop(flowline, s.count)
                                      : ConditionLoop(flowline, s.loopKind, Text(*s.expr), s.testAtStart);
                Emit(s.branches[0], loop->GetBody());
                break;
            }
            case Stmt::Switch: {
                std::vector<std::wstring> cases;
                for (int c : s.cases) cases.push_back(std::to_wstring(c));
                BVSwitchCmd* sw = Switch(flowline, Text(*s.expr), cases);
                // The index is passed on unchanged: 0 is the default and b belongs to cases[b -
                // 1], as in the model and the listing.
                for (size_t b = 0; b < s.branches.size(); ++b) Emit(s.branches[b], sw->GetBranch(static_cast<int>(b)));
                break;
            }
            case Stmt::Call: {
                std::vector<std::wstring> args;
                for (const ExprP& a : s.args) args.push_back(Text(*a));
                // An empty name stands for a result that is not stored, or for a macro without
                // one.
                Call(flowline, s.callee->name, args, s.target ? s.target->name : L"");
                break;
            }
        }
    }
}

// Uses the same Text() and Assignment() as Emit(), so the printed expressions are the very strings
// the icons receive.
void List(const Block& block, int indent, std::wostringstream& out) {
    const std::wstring tabs(static_cast<size_t>(indent) * 2, L' ');
    for (const Stmt& s : block) {
        switch (s.kind) {
            case Stmt::Calc:
                for (const auto& [target, value] : s.lines) out << tabs << Assignment(target, value) << L"\n";
                break;
            case Stmt::If:
                out << tabs << L"if " << Text(*s.expr) << L"\n";
                List(s.branches[0], indent + 1, out);
                out << tabs << L"else\n";
                List(s.branches[1], indent + 1, out);
                break;
            case Stmt::Loop:
                if (s.loopKind == BVLoopCmd::kCount)
                    out << tabs << L"loop " << s.count << L" times\n";
                else {
                    out << tabs << s.counter->name << L" = 0\n";
                    out << tabs << (s.loopKind == BVLoopCmd::kWhile ? L"while " : L"until ") << Text(*s.expr)
                        << (s.testAtStart ? L" (tested first)\n" : L" (tested last)\n");
                }
                List(s.branches[0], indent + 1, out);
                break;
            case Stmt::Switch:
                out << tabs << L"switch " << Text(*s.expr) << L"\n";
                for (size_t b = 0; b < s.branches.size(); ++b) {
                    out << tabs << (b == 0 ? L"default" : L"case " + std::to_wstring(s.cases[b - 1])) << L":\n";
                    List(s.branches[b], indent + 1, out);
                }
                break;
            case Stmt::Call: {
                out << tabs << (s.target ? s.target->name + L" = " : L"") << s.callee->name << L"(";
                for (size_t k = 0; k < s.args.size(); ++k) out << (k ? L", " : L"") << Text(*s.args[k]);
                out << L")\n";
                break;
            }
        }
    }
}

std::wstring TypeName(int type) {
    switch (type) {
        case VAR_BYTE:
            return L"byte";
        case VAR_INT:
            return L"int";
        case VAR_STRING:
            return L"string";
        case VAR_FLOAT:
            return L"float";
        case VAR_LONG:
            return L"long";
        case VAR_BOOL:
            return L"bool";
        case VAR_UINT16:
            return L"uint16";
        case VAR_UINT32:
            return L"uint32";
        default:
            return L"none";
    }
}

}  // namespace

// Gives callers outside the unnamed namespace the same way to build nodes that the generator uses.
ExprP MakeExpr(Expr e) {
    return Make(std::move(e));
}

std::unique_ptr<Program> Generate(std::uint32_t seed) {
    auto program = std::make_unique<Program>();
    program->seed = seed;
    // The generator is a temporary that fills the program through a reference; nothing in the
    // program points back to it.
    Generator(seed, *program).Run();
    return program;
}

void Build(const Program& program, CBrevantoDoc& document) {
    using namespace qvexamples;
    // String globals are declared with their size, as in s1[12], so the document knows the length
    // at which the model cuts them. Loop counters are declared here too.
    for (const auto& v : program.globals)
        Global(document, v->type == VAR_STRING ? v->name + L"[" + std::to_wstring(v->size) + L"]" : v->name, v->type);
    // Runs parallel to program.macros. Entry 0 is the main macro, which the document must already
    // have.
    std::vector<BVFlowline*> flowlines{document.GetFirstMacro()};
    for (size_t m = 1; m < program.macros.size(); ++m) {
        const Macro& macro = *program.macros[m];
        BVFlowline& f = NewMacro(document, macro.name, L"");
        // Strings among the parameters and locals are declared without a size, so the
        // kDefaultStringSize the generator recorded for them has to be the size such a declaration
        // gets.
        for (const auto& p : macro.params) AddParam(f, Bare(*p), p->type);
        for (const auto& l : macro.locals) AddLocal(f, Bare(*l), l->type);
        f.GetReturnValue()->SetType(macro.result->type);
        flowlines.push_back(&f);
    }
    // Bodies follow only when all macros have their signatures, because a call names a macro
    // further down the list.
    for (size_t m = 0; m < program.macros.size(); ++m) Emit(program.macros[m]->body, flowlines[m]);
}

// Starts with the seed, so a printed program can be made again with Generate().
std::string Listing(const Program& program) {
    std::wostringstream out;
    out << L"seed " << program.seed << L"\nglobals:";
    for (const auto& v : program.globals) out << L" " << TypeName(v->type) << L" " << v->name;
    out << L"\n";
    for (const auto& macro : program.macros) {
        out << L"macro " << macro->name << L"(";
        for (size_t k = 0; k < macro->params.size(); ++k)
            out << (k ? L", " : L"") << TypeName(macro->params[k]->type) << L" " << macro->params[k]->name;
        out << L") returns " << TypeName(macro->result->type) << L"; locals:";
        for (const auto& l : macro->locals) out << L" " << TypeName(l->type) << L" " << l->name;
        out << L"\n";
        List(macro->body, 1, out);
    }
    return plat::ToUtf8(out.str());
}

// Loop counters are globals and are therefore watched as well.
std::vector<examplechip::Watch> Watches(const Program& program) {
    std::vector<examplechip::Watch> watches;
    for (const auto& v : program.globals) watches.push_back({v->name, v->type, v->size});
    return watches;
}

// The result is keyed by the names that Watches() hands out, so predicted and observed values can
// be matched by name.
std::map<std::wstring, Predicted> Predict(const Program& program) {
    Model model(program);
    model.Run();
    return model.Result();
}

}  // namespace flowgen

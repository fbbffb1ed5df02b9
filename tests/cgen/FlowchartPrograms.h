#pragma once
// Random small whole flowcharts for the differential checker: a main macro and one or two
// called macros (parameters, locals, return values) made of calculation, decision, loop,
// switch, macro call and string calculation icons over variables of every type. A program
// is built into a project through the model, and it is also run by a small model of what
// its C does on the chip (CModel's integers, single-precision floats, the runtime's string
// routines), which says which final values C itself computes differently from the engine.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cgen/CModel.h"
#include "cgen/ExampleRun.h"

class CBrevantoDoc;

namespace flowgen {

// The class of an expression's value.
enum class Class { Int, Float, Text };

struct Var {
    std::wstring name;     // as the flowchart writes it: "b1", ".x", ".Return"
    int type = 0;          // VAR_*
    int size = 0;          // strings: the array's length
    bool counter = false;  // a loop's counter: only its loop writes it
};

struct Expr;
using ExprP = std::shared_ptr<const Expr>;

struct Expr {
    enum Kind {
        Literal,
        Read,
        Unary,
        Binary,
        DivMod,
        Shift,
        FloatToInt,
        IntToFloat,
        Fabs,
        Length,
        Cut,
        Case,
        ToText,
        Join
    };
    Kind kind = Literal;
    Class cls = Class::Int;
    std::wstring op;  // operator or function name; the literal's text
    const Var* var = nullptr;
    int n1 = 0, n2 = 0;  // a shift's count, the counts of Left$, Right$, Mid$
    std::vector<ExprP> args;
};

struct Macro;

struct Stmt {
    enum Kind { Calc, If, Loop, Switch, Call };
    Kind kind = Calc;
    std::vector<std::pair<const Var*, ExprP>> lines;  // Calc
    ExprP expr;                                       // If's condition, Switch's value
    std::vector<std::vector<Stmt>> branches;          // If: yes, no; Loop: body; Switch: default, cases
    std::vector<int> cases;
    int loopKind = 0;  // BVLoopCmd's kinds
    int count = 0;     // a count loop's count; a condition loop's bound
    bool testAtStart = true;
    const Var* counter = nullptr;
    const Macro* callee = nullptr;
    std::vector<ExprP> args;
    const Var* target = nullptr;
};
using Block = std::vector<Stmt>;

struct Macro {
    std::wstring name;
    std::vector<std::unique_ptr<Var>> params, locals;
    std::unique_ptr<Var> result;  // ".Return" (type VAR_NONE: no return value)
    Block body;
};

struct Program {
    std::uint32_t seed = 0;
    std::vector<std::unique_ptr<Var>> globals;
    std::vector<std::unique_ptr<Macro>> macros;  // the first is the main macro
};

// An expression node (for hand-made programs).
ExprP MakeExpr(Expr e);

// A random program of the seed.
std::unique_ptr<Program> Generate(std::uint32_t seed);

// The program as a new project of the document (which has its chip and its main macro).
void Build(const Program& program, CBrevantoDoc& document);

// The program as text, for failure messages.
std::string Listing(const Program& program);

// The globals the checker reads on both sides.
std::vector<examplechip::Watch> Watches(const Program& program);

// What the model says C computes for one global at the end of the run.
struct Predicted {
    std::string text;    // in the form ExampleRun.h's readers give
    bool known = false;  // false: the model lost the value (a conversion it does not follow,
                         // signed overflow, a path chosen on such a value)
};
std::map<std::wstring, Predicted> Predict(const Program& program);

}  // namespace flowgen

#pragma once
// The interface of the built-in functions and the process-wide table that holds one
// instance of each.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/KTE_CText.h"
#include "engine/KTE_Operand.h"
#include "engine/KTE_Var.h"
#include "engine/KTE_VarRef.h"

class KTE_Function {
public:
    virtual ~KTE_Function() = default;

    // The name as typed in expressions ("Left$", "sin").
    virtual std::wstring GetName() const = 0;
    // The call shape shown in help and lists ("Left$(txt,si)").
    virtual std::wstring GetSignature() const = 0;
    virtual std::wstring GetDescription() const = 0;
    // With a C template: sets the record's text to it, its rule index and group to -1, and
    // returns true; otherwise returns false and leaves the record alone.
    virtual bool GetCTemplate(KTE_CText& ctext) const = 0;
    virtual std::unique_ptr<KTE_Function> Clone() const = 0;
    virtual std::uint32_t GetArgCount() const = 0;
    // Type code of argument index; isString tells a string argument.
    virtual std::uint32_t GetArgType(std::uint32_t index, bool& isString) const = 0;
    // Raises engine error 12 / 33316 when the actual argument may not be used.
    virtual void CheckArgument(std::uint32_t index, const KTE_Operand& expected, const KTE_Operand& actual) const = 0;
    virtual std::uint32_t GetResultType(bool& isString) const = 0;
    // The result in simulation; args holds count references, the first argument first.
    virtual KTE_Var Evaluate(std::uint32_t count, const KTE_VarRef* args) const = 0;
};

constexpr std::uint32_t KTE_BUILTIN_COUNT = 47;

// The built-in table in its fixed order, followed by a null entry. It is filled before
// the program starts and freed at exit by whoever owns the compiler's teardown.
extern KTE_Function* KTE_BuiltinFunctions[KTE_BUILTIN_COUNT + 1];

// Fills the table (one heap instance per class in table order); a static instance of
// this class does so at start-up. An instance that cannot be made ends the table there.
class KTE_BuildFunctionTable {
public:
    KTE_BuildFunctionTable();
};

// Index of the first built-in whose name equals name without regard to case; -1 when none.
std::int32_t KTE_FindFunction(const std::wstring& name);

#include "model/VarValue.h"

#include <utility>

#include "engine/KTE_Exception.h"
#include "engine/KTE_Var.h"
#include "model/Calculation.h"
#include "model/Variable.h"
#include "platform/text/Text.h"
#include "support/BitAndCLiteral.h"

namespace {

// Value texts are evaluated as calculations are, unless a caller installs another evaluator.
VarExpressionEvaluator& Evaluator() {
    static VarExpressionEvaluator evaluator = [](const std::wstring& text, const std::wstring& grammar,
                                                 BVFlowline* macro, KTE_Var& result, std::wstring& error) {
        return Calculation::Execute(text, grammar, macro, result, error);
    };
    return evaluator;
}

// Language texts of the type display names.
std::uint32_t TypeTextNumber(int type) {
    switch (type) {
        case VAR_NONE:
            return 352;
        case VAR_BYTE:
            return 353;
        case VAR_INT:
            return 354;
        case VAR_STRING:
            return 355;
        case VAR_FLOAT:
            return 435;
        case VAR_LONG:
            return 33237;
        case VAR_BOOL:
            return 33235;
        case VAR_UINT16:
            return 33236;
        case VAR_UINT32:
            return 33238;
        default:
            return 0;
    }
}

std::wstring TypeDisplayName(int type) {
    std::uint32_t n = TypeTextNumber(type);
    return n ? KTE_LoadText(n) : std::wstring();
}

}  // namespace

void VarValue::Parse(int type, const std::wstring& source) {
    switch (type) {
        case VAR_BYTE:
        case VAR_UINT16:
        case VAR_UINT32: {
            std::uint32_t v = 0;
            ParseCInteger(source, v);
            integer = static_cast<std::int32_t>(v);
            break;
        }
        case VAR_INT:
        case VAR_LONG:
        case VAR_BOOL:
            integer = plat::ToInt(source);
            break;
        case VAR_STRING:
            UnquoteCLiteral(source, text);
            break;
        case VAR_FLOAT:
            real = plat::ToDouble(source);
            break;
        default:
            break;
    }
}

std::wstring VarValue::Format(int type, bool isArray) const {
    switch (type) {
        case VAR_BYTE:
            if (isArray) return EscapeCString(text, false);
            return plat::Format(L"0x%x", static_cast<std::uint32_t>(integer));
        case VAR_UINT16:
        case VAR_UINT32:
            return plat::Format(L"0x%x", static_cast<std::uint32_t>(integer));
        case VAR_INT:
        case VAR_LONG:
            return plat::Format(L"%d", integer);
        case VAR_STRING:
            return EscapeCString(text, false);
        case VAR_FLOAT:
            return plat::Format(L"%f", real);
        case VAR_BOOL:
            return plat::Format(L"%s", integer != 0 ? L"1" : L"0");
        default:
            return std::wstring();
    }
}

void SetVarExpressionEvaluator(VarExpressionEvaluator evaluator) {
    Evaluator() = std::move(evaluator);
}

int EvaluateValueText(BVFlowline* macro, const std::wstring& text, const VarValue& value, VarValue& result) {
    if (text.empty() || !Evaluator()) return VAR_NONE;
    KTE_Var outcome;
    std::wstring error;
    if (Evaluator()(text, L"@exp", macro, outcome, error) != 0) return VAR_NONE;

    // The result changes only when the outcome converts.
    VarValue converted = value;
    int type = VAR_NONE;
    try {
        const std::uint32_t kind = outcome.GetType() & KTE_KIND_MASK;
        if (outcome.GetDimCount() > 0) {
            converted.text = outcome.GetString(0);
            type = VAR_STRING;
        } else if (kind == KTE_KIND_INTEGER || kind == KTE_KIND_CHAR || kind == KTE_KIND_UNSIGNED ||
                   kind == KTE_KIND_SIGNED) {
            const std::int64_t v = outcome.GetInt64();
            converted.integer = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
            if (v >= -32768 && v <= 32767)
                type = VAR_INT;
            else if (v < 0 || v <= 2147483647)
                type = VAR_LONG;
            else
                type = VAR_UINT32;
        } else if (kind == KTE_KIND_FLOAT) {
            converted.real = outcome.GetFloat();
            type = VAR_FLOAT;
        }
    } catch (const KTE_Exception&) {
        // An array that is not text has no value of these types.
        return VAR_NONE;
    }
    if (type != VAR_NONE) result = std::move(converted);
    return type;
}

int RefreshInitialValue(BVFlowline* macro, Variable* variable) {
    if (!variable || !variable->IsInitialised()) return VAR_NONE;
    const std::wstring text = variable->GetValueText(false);
    VarValue result = variable->GetInitialValue();
    int type = EvaluateValueText(macro, text, variable->GetInitialValue(), result);
    if (type != VAR_NONE) variable->SetInitialValue(result, text);
    return type;
}

std::wstring GetVarTypeText(int type, int size) {
    std::wstring text = TypeDisplayName(type);
    if (size != 0) text += plat::Format(L"[%d]", size);
    return text;
}

int ParseVarTypeText(const std::wstring& text) {
    const std::wstring name = text.substr(0, text.find(L'['));
    for (int type : {VAR_BOOL, VAR_BYTE, VAR_INT, VAR_UINT16, VAR_LONG, VAR_UINT32, VAR_FLOAT, VAR_STRING}) {
        if (name == TypeDisplayName(type)) return type;
    }
    if (name == TypeDisplayName(VAR_NONE)) return VAR_NONE;
    return -1;
}

std::wstring GetTypeClassText(int type) {
    switch (type) {
        case VAR_STRING:
            return KTE_LoadText(362);
        case VAR_FLOAT:
            return KTE_LoadText(602);
        case VAR_NONE:
            return L"<>";
        case -1:
            return L"<...>";
        default:
            return KTE_LoadText(363);
    }
}

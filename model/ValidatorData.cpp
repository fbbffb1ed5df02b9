#include "model/ValidatorData.h"

#include <algorithm>

#include "engine/KTE_Grammar.h"
#include "engine/KTE_Scanner.h"
#include "engine/KTE_VarRef.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVProject.h"
#include "model/Calculation.h"
#include "model/PortVariable.h"
#include "model/VarManager.h"
#include "model/VarValue.h"
#include "platform/text/Text.h"
#include "support/TextUtilities.h"

namespace {

bool Both(const ValidatorData& r, std::uint32_t bit) {
    return (r.checks & bit) && (r.settings & bit);
}

std::uint32_t TextOf(std::uint32_t bit, bool required) {
    switch (bit) {
        case kValEmpty:
            return required ? 33269 : 33268;
        case kValNonEmpty:
            return required ? 33267 : 33266;
        case kValPlainVariable:
            return required ? 33272 : 33273;
        case kValConstant:
            return required ? 33270 : 33271;
        case kValChipName:
            return required ? 33276 : 33277;
        case kValMacroName:
            return required ? 33278 : 33279;
        case kValIndexed:
        case kValHasSizes:
            return required ? 33274 : 33275;
        case kValTemporary:
        case kValTemporaryType:
            return required ? 33470 : 33469;
        case kValDeclaration:
            return required ? 33280 : 33281;
        case kValRange:
            return required ? 33282 : 33283;
        default:
            return 33263;
    }
}

BVProject* DocumentOf(const ValidatorData& r) {
    return r.ownerMacro ? r.ownerMacro->GetDocument() : nullptr;
}

KTE_Var TempValue(int type, int size) {
    KTE_Var v;
    MakeTempEngineValue(v, 0, type, size);
    return v;
}

bool IsIntegerElement(const KTE_Var& v) {
    return !v.IsString() && v.GetDimCount() == 0 && (v.GetType() & 0x1000) == 0;
}

// The names a text uses as operands, "macro.name" joined.
std::vector<std::wstring> NamesUsed(const std::wstring& text) {
    std::vector<std::wstring> names;
    std::int32_t previous = -1;
    for (size_t pos = 0; pos < text.size();) {
        std::int32_t symbol = -1;
        const size_t n = KTE_ScanToken(text, pos, true, symbol);
        if (n == 0) {
            ++pos;
            continue;
        }
        if (symbol == KTE_T_NAME) {
            std::wstring name = text.substr(pos, n);
            if (previous == KTE_T_DOT && !names.empty())
                names.back() += L"." + name;
            else
                names.push_back(name);
        } else if (symbol == KTE_T_DOT && previous != KTE_T_NAME) {
            names.push_back(std::wstring());  // ".name" of the current macro
        }
        if (symbol >= 0) previous = symbol;
        pos += n;
    }
    // One entry per name, as a name map holds them.
    std::vector<std::wstring> unique;
    for (const std::wstring& n : names) {
        if (!n.empty() &&
            std::none_of(unique.begin(), unique.end(), [&](const std::wstring& u) { return plat::EqualsNoCase(u, n); }))
            unique.push_back(n);
    }
    return unique;
}

// Values compared without their types: 3 equals 3.0, texts compare as texts.
bool SameValue(const KTE_Var& a, const KTE_Var& b) {
    if (a.IsString() || b.IsString()) return a.IsString() && b.IsString() && a.GetString(0) == b.GetString(0);
    const bool floats = (a.GetType() & 0x1000) || (b.GetType() & 0x1000);
    auto number = [](const KTE_Var& v) {
        return (v.GetType() & 0x1000) ? static_cast<double>(v.GetFloat(0)) : static_cast<double>(v.GetInt64(0));
    };
    if (floats) return number(a) == number(b);
    return a.GetUInt64(0) == b.GetUInt64(0);
}

std::wstring CanonicalName(const std::wstring& name) {
    if (!HasScopeDot(name)) return name;
    std::wstring macro, bare, size;
    SplitVarName(name, macro, bare, size);
    return QualifyVarName(bare, macro);
}

}  // namespace

// --- ValidatorData -------------------------------------------------------------------------

ValidatorData::ValidatorData() {
    Reset();
}

ValidatorData::ValidatorData(BVCommand* icon) : ValidatorData() {
    ownerIcon = icon;
    ownerMacro = icon ? icon->GetTopFlowline() : nullptr;
}

void ValidatorData::Reset() {
    grammar.clear();
    text.clear();
    group = 0;
    checks = 0;
    settings = 0;
    ownerValue2 = 0;
    rangeLow = 0;
    rangeHigh = 0xFFFFFFFFu;
    result = 0;
    parseError = 0;
    checkRequested = false;
    evaluated = false;
}

std::wstring ValidatorData::GetResultMessage() const {
    switch (result) {
        case 0:
            return {};
        case 2:
            return message;
        case 3:
            return ModelText(33264);
        case 4:
            return FormatMessageText(ModelText(33265), {plat::MakeLower(GetVarTypeText(assignType, assignSize))});
        case 5:
            return FormatMessageText(ModelText(33265), {plat::MakeLower(GetVarTypeText(exactType, exactSize))});
        case 6:
            return ModelText(33266);
        case 7:
            return ModelText(33268);
        case 8: {
            const std::wstring t = ModelText(TextOf(failedProperty, (settings & failedProperty) != 0));
            if (failedProperty == kValRange)
                return FormatMessageText(t, {std::to_wstring(rangeLow), std::to_wstring(rangeHigh)});
            return t;
        }
        default:
            return ModelText(33263);
    }
}

// --- ValidatorList ----------------------------------------------------------------------------

int ValidatorList::Add(const ValidatorData& record) {
    m_records.push_back(record);
    return GetCount() - 1;
}

ValidatorData& ValidatorList::GetAt(int index) {
    if (index >= 0 && index < GetCount()) return m_records[static_cast<size_t>(index)];
    static ValidatorData shared;
    shared = ValidatorData();
    return shared;
}

void ValidatorList::SetAt(int index, const ValidatorData& record) {
    if (index >= 0 && index < GetCount()) m_records[static_cast<size_t>(index)] = record;
}

bool ValidatorList::GetNext(ValidatorData& record) {
    if (m_cursor >= m_records.size()) return false;
    record = m_records[m_cursor++];
    return true;
}

void ValidatorList::RemoveAll() {
    m_records.clear();
    m_cursor = 0;
}

void ValidatorList::SetOwner(BVFlowline* macro, BVCommand* icon) {
    for (ValidatorData& r : m_records) {
        r.ownerMacro = macro;
        r.ownerIcon = icon;
    }
}

void ValidatorList::SetIcon(BVCommand* icon) {
    SetOwner(icon ? icon->GetTopFlowline() : nullptr, icon);
}

bool ValidatorList::HasPendingChecks(bool fromCursor) const {
    for (size_t i = fromCursor ? m_cursor : 0; i < m_records.size(); ++i) {
        if (m_records[i].checkRequested) return true;
    }
    return false;
}

bool ValidatorList::Evaluate(ValidatorData& r) {
    std::wstring error;
    r.parseError = Calculation::Execute(TrimExpressionText(r.text, true), r.grammar, r.ownerMacro, r.value, error);
    r.evaluated = true;
    if (r.parseError != 0) {
        r.result = 2;
        r.message = error;
        return false;
    }
    return true;
}

int ValidatorList::Check(int index) {
    if (index < 0 || index >= GetCount()) return 0;
    ValidatorData r = m_records[static_cast<size_t>(index)];
    auto store = [&](int result) {
        r.result = result;
        m_records[static_cast<size_t>(index)] = r;
        return result;
    };
    auto fail = [&](std::uint32_t property) {
        r.failedProperty = property;
        return store(8);
    };
    if (Both(r, kValSkip)) return store(0);
    if (!r.checkRequested) return r.result;
    r.result = 0;
    r.parseError = 0;
    r.message.clear();
    const std::wstring text = TrimExpressionText(r.text, true);
    if (text.empty()) {
        if (Both(r, kValNonEmpty)) return store(6);
        if (r.checks & kValNonEmpty) return store(0);
        return 0;
    }
    if (Both(r, kValEmpty)) return store(7);
    if (Both(r, kValNotCircular)) {
        std::wstring repeated;
        if (!CheckCircularDefinition(r.definedName, text, r.ownerMacro, repeated)) {
            r.message = ModelText(33318) + L" : " + repeated;
            return store(2);
        }
    }
    r.parseResult = KTE_Var();
    if (!r.grammar.empty()) {
        Calculation calc;
        r.parseError = calc.Parse(text, r.grammar, r.ownerMacro, true);
        if (r.parseError != 0) {
            r.message = calc.GetErrorText();
            return store(2);
        }
        r.parseResult = calc.GetResult();
    }
    if (r.exactType != -2) {
        KTE_Var target = TempValue(r.exactType, r.exactSize);
        if (!KTE_VarRef(&target).Equals(r.parseResult, true, false)) return store(5);
    }
    if (r.assignType != -2) {
        KTE_Var target = TempValue(r.assignType, r.assignSize);
        const bool stringConstant = (r.checks & kValStringConstant) && IsIntegerElement(target) &&
                                    r.parseResult.IsString() && (r.parseResult.GetFlags() & KTE_FLAG_CONSTANT);
        if (!stringConstant && !KTE_VarRef(&target).CanAssign(r.parseResult)) return store(4);
    }
    // The range is tested on the value of this evaluation (the previous value's constant
    // flag would keep a lone range check from ever evaluating).
    constexpr std::uint32_t kEvaluating =
        kValPlainVariable | kValConstant | kValIndexed | kValTemporary | kValTemporaryType | kValRange;
    if (r.group != 0 || (r.checks & kEvaluating)) {
        if (!Evaluate(r)) return store(2);
        const std::uint32_t flags = r.value.GetFlags();
        const bool constant = flags & KTE_FLAG_CONSTANT;
        const bool temporary = flags & KTE_FLAG_TEMPORARY;
        auto mismatch = [&](std::uint32_t bit, bool holds) {
            return (r.checks & bit) && holds != ((r.settings & bit) != 0);
        };
        if (mismatch(kValConstant, constant)) return fail(kValConstant);
        if (mismatch(kValIndexed, (flags & kValueFlagIndexed) != 0)) return fail(kValIndexed);
        if (mismatch(kValTemporary, temporary)) return fail(kValTemporary);
        if ((r.checks & kValTemporaryType) && temporary) {
            KTE_Var t = TempValue(r.tempType, r.tempSize);
            if (mismatch(kValTemporaryType, KTE_VarRef(&t).Equals(r.value, true, false)))
                return fail(kValTemporaryType);
        }
        if (mismatch(kValPlainVariable, !constant && !temporary)) return fail(kValPlainVariable);
        if ((r.checks & kValRange) && constant) {
            const std::uint64_t v = r.value.GetUInt64(0);
            if (mismatch(kValRange, v >= r.rangeLow && v <= r.rangeHigh)) return fail(kValRange);
        }
    }
    if (r.checks & (kValDistinct | kValStringConstant)) {
        for (int j = 0; j < GetCount(); ++j) {
            if (j == index) continue;
            ValidatorData& other = m_records[static_cast<size_t>(j)];
            if (Both(other, kValSkip) || other.group != r.group || TrimExpressionText(other.text, true).empty())
                continue;
            if (r.checks & kValDistinct) {
                if (!other.evaluated) Evaluate(other);
                if (SameValue(other.value, r.value)) return store(3);
            }
            if (r.checks & kValStringConstant) {
                KTE_Var mine = TempValue(r.assignType, r.assignSize);
                KTE_Var theirs = TempValue(other.assignType, r.assignSize);
                if (r.parseResult.IsString() && IsIntegerElement(mine) && other.parseResult.IsString() &&
                    IsIntegerElement(theirs))
                    return store(4);
            }
        }
    }
    if (r.checks & (kValChipName | kValMacroName | kValDeclaration)) {
        KTE_Var declared;
        if (!MakeValueFromText(declared, 0, text, VAR_NONE, false)) return fail(r.checks & 0x460);
        auto mismatch = [&](std::uint32_t bit, bool holds) {
            return (r.checks & bit) && holds != ((r.settings & bit) != 0);
        };
        if (mismatch(kValChipName, IsChipVariableName(text))) return fail(kValChipName);
        if (mismatch(kValHasSizes, declared.GetDimCount() > 0)) return fail(kValHasSizes);
        if (r.checks & kValMacroName) {
            BVProject* document = DocumentOf(r);
            const bool exists = document && document->FindMacro(StripArrayIndex(text), true);
            if (mismatch(kValMacroName, exists)) return fail(kValMacroName);
        }
    }
    return store(0);
}

int ValidatorList::FindFirstInvalid() {
    for (int i = 0; i < GetCount(); ++i) {
        if (Check(i) != 0) return i;
    }
    return -1;
}

// --- ValidatorListSet ---------------------------------------------------------------------------

ValidatorList& ValidatorListSet::GetAt(int index) {
    if (index >= 0 && index < GetCount()) return m_lists[static_cast<size_t>(index)];
    static ValidatorList shared;
    shared.RemoveAll();
    return shared;
}

ValidatorData ValidatorListSet::GetValidator(int list, int record) {
    if (list < 0 || list >= GetCount()) return ValidatorData();
    return m_lists[static_cast<size_t>(list)].GetAt(record);
}

int ValidatorListSet::FindListOfIcon(const BVCommand* icon) const {
    const auto owner = [this](int i) {
        ValidatorList& l = const_cast<ValidatorList&>(m_lists[static_cast<size_t>(i)]);
        return l.GetCount() > 0 ? l.GetAt(0).ownerIcon : nullptr;
    };
    const auto known = m_lastOfIcon.find(icon);
    if (known == m_lastOfIcon.end()) return -1;
    if (owner(known->second) == icon) return known->second;
    // A list changed through GetAt since: the scan.
    for (int i = GetCount() - 1; i >= 0; --i)
        if (owner(i) == icon) return i;
    return -1;
}

void ValidatorListSet::Merge(BVCommand* icon, const ValidatorList& list) {
    if (!m_lists.empty() && m_lists.back().GetCount() > 0 && m_lists.back().GetAt(0).ownerIcon != icon) {
        const int at = FindListOfIcon(icon);
        if (at >= 0) {
            ValidatorList copy = list;
            for (int i = 0; i < copy.GetCount(); ++i) m_lists[static_cast<size_t>(at)].Add(copy.GetAt(i));
            return;
        }
    }
    m_lists.push_back(list);
    ValidatorList& added = m_lists.back();
    if (added.GetCount() > 0) m_lastOfIcon[added.GetAt(0).ownerIcon] = GetCount() - 1;
}

int ValidatorListSet::FindFirstInvalid(int& record) {
    for (int i = 0; i < GetCount(); ++i) {
        const int r = m_lists[static_cast<size_t>(i)].FindFirstInvalid();
        if (r >= 0) {
            record = r;
            return i;
        }
    }
    record = -1;
    return -1;
}

// --- Circularity --------------------------------------------------------------------------------

bool CheckCircularDefinition(const std::wstring& definedName, const std::wstring& text, BVFlowline* macro,
                             std::wstring& repeated) {
    BVProject* document = macro ? macro->GetDocument() : nullptr;
    VarManager* variables = document ? &document->GetVarManager() : nullptr;
    std::vector<std::wstring> visited;
    std::vector<Variable*> queue;
    std::wstring current = CanonicalName(definedName);
    std::wstring currentText = text;
    for (;;) {
        if (!current.empty()) visited.insert(visited.begin(), current);
        if (variables) {
            for (const std::wstring& name : NamesUsed(currentText)) {
                if (Variable* v = variables->LookupVariable(macro, name)) queue.push_back(v);
            }
        }
        if (queue.empty()) return true;
        Variable* next = queue.front();
        queue.erase(queue.begin());
        current = next->IsLocal() ? CanonicalName(next->GetQualifiedName()) : next->GetQualifiedName();
        if (std::any_of(visited.begin(), visited.end(),
                        [&](const std::wstring& n) { return plat::EqualsNoCase(n, current); })) {
            repeated = current;
            return false;
        }
        currentText = next->GetValueText(false);
    }
}

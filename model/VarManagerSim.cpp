// The document's variable set during a simulation: values by the names the user sees, and
// the watch marks of members and array elements.
#include <algorithm>
#include <cwctype>

#include "engine/KTE_Core.h"
#include "engine/KTE_Var.h"
#include "engine/KTE_VarRef.h"
#include "model/BVExecContext.h"
#include "model/BVProject.h"
#include "model/VarManager.h"
#include "platform/text/Text.h"
#include "support/BitAndCLiteral.h"

namespace {

bool IsDigits(const std::wstring& t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// The signedness bit of the type picks the getter, and the result is then cut to its low 32 bits
// rather than clamped. With a 32-bit LONG, an unsigned 4294967295 therefore comes back as -1.
LONG ReadInt(const KTE_VarRef& ref) {
    if (ref.GetType() & KTE_KIND_UNSIGNED) return static_cast<LONG>(static_cast<std::uint32_t>(ref.GetUInt64()));
    return static_cast<LONG>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ref.GetInt64())));
}

}  // namespace

// The scope part of the name is split off and ignored, so "Main.x" and "x" both search for the key
// "X". A hit from the first lookup wins over one from the second. Without a document or an
// execution context there is no core to ask, and the result is null.
KTE_Var* VarManager::FindEngineVariable(const std::wstring& name) const {
    BVExecContext* context = m_document ? m_document->GetExecContext() : nullptr;
    if (!context) return nullptr;
    std::wstring macro, bare, size;
    SplitVarName(name, macro, bare, size);
    const std::wstring key = plat::MakeUpper(bare);
    KTE_Core& core = context->GetCore();
    if (KTE_Var* local = core.FindVariable(key, true, false)) return local;
    return core.FindVariable(key, false, true);
}

bool VarManager::GetValueRef(const std::wstring& name, KTE_VarRef& ref) const {
    KTE_Var* var = FindEngineVariable(StripArrayIndex(name));
    if (!var) return false;
    ref = KTE_VarRef(var);
    if (HasArrayIndex(name)) {
        const std::wstring index = plat::Trim(GetArrayIndexText(name));
        // An index that is not all digits is read as a variable through GetIntValue, which comes
        // back into this method. With i holding 3, "a[i]" selects element 3; an index name that is
        // not found counts as 0 and selects element 0.
        const LONG i =
            IsDigits(index) ? static_cast<LONG>(std::wcstoul(index.c_str(), nullptr, 10)) : GetIntValue(index);
        // The cast keeps the low 16 bits, so an index of 65536 selects element 0.
        ref.Subscript(static_cast<WORD>(i));
    }
    return true;
}

LONG VarManager::GetIntValue(const std::wstring& name) const {
    KTE_VarRef ref;
    return GetValueRef(name, ref) ? ReadInt(ref) : 0;
}

// The index is applied on top of one already in the name: "m[1]" with index 2 subscripts twice,
// first by 1 and then by 2.
LONG VarManager::GetIntElement(const std::wstring& name, int index) const {
    KTE_VarRef ref;
    if (!GetValueRef(name, ref)) return 0;
    ref.Subscript(static_cast<WORD>(index));
    return ReadInt(ref);
}

std::wstring VarManager::GetValueText(const std::wstring& name) const {
    KTE_VarRef ref;
    return GetValueRef(name, ref) ? ref.GetString() : std::wstring();
}

double VarManager::GetFloatValue(const std::wstring& name) const {
    KTE_VarRef ref;
    return GetValueRef(name, ref) ? static_cast<double>(ref.GetFloat()) : 0.0;
}

double VarManager::GetFloatElement(const std::wstring& name, int index) const {
    KTE_VarRef ref;
    if (!GetValueRef(name, ref)) return 0.0;
    ref.Subscript(static_cast<WORD>(index));
    return static_cast<double>(ref.GetFloat());
}

void VarManager::SetIntValue(const std::wstring& name, LONG value) {
    KTE_VarRef ref;
    if (GetValueRef(name, ref)) ref.AssignVar(KTE_Var::FromInt32(0, value));
}

void VarManager::SetFloatValue(const std::wstring& name, double value) {
    KTE_VarRef ref;
    if (GetValueRef(name, ref)) ref.AssignVar(KTE_Var::FromDouble(0, value));
}

void VarManager::SetIntElement(const std::wstring& name, int index, LONG value) {
    KTE_VarRef ref;
    if (!GetValueRef(name, ref)) return;
    ref.Subscript(static_cast<WORD>(index));
    ref.AssignVar(KTE_Var::FromInt32(0, value));
}

void VarManager::SetFloatElement(const std::wstring& name, int index, double value) {
    KTE_VarRef ref;
    if (!GetValueRef(name, ref)) return;
    ref.Subscript(static_cast<WORD>(index));
    ref.AssignVar(KTE_Var::FromDouble(0, value));
}

void VarManager::SetWatch(const std::wstring& name, bool watched) {
    const std::wstring upper = plat::MakeUpper(name);
    // Without a bracket the mark goes to the member as a whole, and the upper-cased name must
    // equal its key exactly.
    if (upper.find(L'[') == std::wstring::npos) {
        if (Variable* v = FindKey(upper)) v->SetWatched(watched);
        return;
    }
    Variable* v = FindVariable(upper.substr(0, upper.find(L'[')));
    if (!v) return;
    const std::wstring index = plat::Trim(GetArrayIndexText(upper));
    const size_t dash = index.find(L'-');
    // A bound is tried as an integer literal first and only then as a simulation variable, which
    // reads as 0 when no run is active.
    auto bound = [this](std::wstring text) -> LONG {
        text = plat::Trim(text);
        std::uint32_t n = 0;
        if (ParseCInteger(text, n)) return static_cast<LONG>(n);
        return GetIntValue(text);
    };
    const LONG low = bound(dash == std::wstring::npos ? index : index.substr(0, dash));
    const LONG high = dash == std::wstring::npos ? low : bound(index.substr(dash + 1));
    // An array size of 0 is raised to 1, so a member without elements still accepts index 0.
    const LONG size = std::max<LONG>(1, v->GetArraySize());
    // Both ends are clipped to the array: with 8 elements, "buf[2-4]" marks 2, 3 and 4, and
    // "buf[6-20]" marks 6 and 7. A single index that evaluates to -1 marks nothing, because the
    // loop starts at 0, already above the upper bound.
    for (LONG i = std::max<LONG>(0, std::min(low, high)); i <= high && i < size; ++i)
        v->SetElementWatched(watched, static_cast<int>(i));
}

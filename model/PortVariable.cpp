#include "model/PortVariable.h"

#include <string_view>

#include "engine/KTE_Parser.h"
#include "engine/KTE_TextUtil.h"
#include "model/BVProject.h"
#include "model/Variable.h"
#include "support/BitAndCLiteral.h"
#include "targets/BVPICDevice.h"
#include "targets/PortState.h"

namespace {

constexpr std::uint64_t kMaxElements = 0x100000;

// A chip register: every read and write goes to the running simulation's port state. The
// register is resolved against the project's chip once, when the variable is made.
class KteVar_Port : public KTE_Var {
public:
    explicit KteVar_Port(BVProject* project) : m_project(project) {}

    void OnRead(std::uint32_t, KTE_Value& value) const override {
        PortState* state = nullptr;
        PortRef ref;
        if (!Locate(state, ref)) return;
        value.u = (state->Read(ref) & m_mask) >> m_shift;
    }
    void OnWrite(std::uint32_t, KTE_Value& value) override {
        PortState* state = nullptr;
        PortRef ref;
        if (!Locate(state, ref)) return;
        const DWORD low = static_cast<DWORD>(value.u);
        state->Write(ref, m_shift < 32 ? low << m_shift : 0, m_mask);
    }
    // Hooks stay off while the variable is being declared, so that setting up its
    // value never writes to a running simulation's pins.
    void SetLive() {
        std::wstring reg;
        int shift = 0;
        DWORD mask = 0;
        ParseChipVariableName(GetName(), reg, shift, mask);
        m_register = reg;
        m_shift = static_cast<std::uint32_t>(shift);
        // Only the variable's own width of the port's word, at the register's byte.
        const std::uint32_t width = GetWidth();
        const std::uint64_t field = width >= 32 ? 0xFFFFFFFFull : ((std::uint64_t{1} << width) - 1);
        m_mask = mask & static_cast<DWORD>(m_shift < 32 ? field << m_shift : 0);
        BVPICDevice* chip = m_project ? m_project->GetDevice() : nullptr;
        if (!chip) return;
        const PortRef port = chip->ParsePortRef(m_register);
        if (port.GetIndex() == static_cast<int>(PortRef::kNoPort)) return;
        // The port's whole word: the register's byte is picked by shift and mask.
        m_port = PortRef(PortRef::MakeRaw(static_cast<DWORD>(port.GetIndex()), 32, 0));
        m_live = true;
    }

private:
    bool Locate(PortState*& state, PortRef& ref) const {
        if (!m_live) return false;
        state = m_project->GetPortState();
        ref = m_port;
        return state != nullptr;
    }

    BVProject* m_project;  // not owned
    PortRef m_port;
    std::wstring m_register;
    std::uint32_t m_shift = 0;
    DWORD m_mask = 0xFFFFFFFFu;
    bool m_live = false;
};

}  // namespace

bool MakeValueFromText(KTE_Var& variable, std::uint32_t id, const std::wstring& text, int type, bool plainOnly) {
    const std::int32_t length = KTE_ScanName(text, plainOnly);
    if (length <= 0) return false;
    int defaultSize = 0;
    const std::uint32_t code = VarTypeToCType(type, defaultSize);
    variable.Init(static_cast<std::int32_t>(id), code, KTE_Value());
    variable.SetName(text.substr(0, static_cast<size_t>(length)));

    size_t pos = static_cast<size_t>(length);
    while (pos < text.size()) {
        if (text[pos] != L'[') return false;
        ++pos;
        std::wstring_view cls;
        const std::wstring_view rest = std::wstring_view(text).substr(pos);
        const std::int32_t n = KTE_NextToken(rest, cls, 0);
        if (n <= 0 || cls != L"integer") return false;
        // Sizes are 16-bit (never wrapped into range), and a declaration never takes more than
        // a million elements.
        std::uint32_t size = 0;
        if (!ParseArraySizeText(rest.substr(0, static_cast<size_t>(n)), size) || size == 0) return false;
        if (std::uint64_t{variable.GetElementCount()} * size > kMaxElements) return false;
        variable.AddDimension(size);
        pos += static_cast<size_t>(n);
        if (pos >= text.size() || text[pos] != L']') return false;
        ++pos;
    }
    if (variable.GetDimCount() == 0 && defaultSize > 0) variable.AddDimension(static_cast<std::uint32_t>(defaultSize));
    return true;
}

bool MakeEngineValue(KTE_Var& variable, std::uint32_t id, const std::wstring& text, int type, bool plainOnly) {
    variable = KTE_Var();
    return MakeValueFromText(variable, id, text, type, plainOnly);
}

void MakeTempEngineValue(KTE_Var& variable, std::uint32_t id, int type, int size) {
    MakeEngineValue(variable, id, L"x", type, true);
    if (size != 0) {
        if (variable.GetDimCount() > 0)
            variable.SetLastDimension(static_cast<std::uint32_t>(size));
        else
            variable.AddDimension(static_cast<std::uint32_t>(size));
    }
    variable.SetName(std::wstring());
}

std::unique_ptr<KTE_Var> CreatePortVariable(std::uint32_t id, const std::wstring& name, int type, BVProject* project) {
    std::wstring macro, bare, sizeText;
    SplitVarName(name, macro, bare, sizeText);
    const std::wstring text = sizeText.empty() ? bare : bare + L"[" + sizeText + L"]";
    if (IsChipVariableName(name)) {
        auto port = std::make_unique<KteVar_Port>(project);
        MakeValueFromText(*port, id, text, type, false);
        port->SetLive();
        return port;
    }
    auto var = std::make_unique<KTE_Var>();
    MakeValueFromText(*var, id, text, type, false);
    return var;
}

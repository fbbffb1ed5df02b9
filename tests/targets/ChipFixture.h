#pragma once
// A small chip definition file that tests change key by key, written into a temporary
// folder and loaded from there.
#include <string>
#include <utility>
#include <vector>

#include "common/TestSupport.h"
#include "model/Calculation.h"
#include "platform/text/Text.h"
#include "targets/BVPICDevice.h"

namespace chiptest {

class ChipFixture {
public:
    // A valid chip "TEST": 4 pins (A0, A1, a supply pin, B0), ports A (2 bits) and B,
    // configuration words at 0x2007, placeholder-revealing [Code] texts, no interrupts.
    ChipFixture();

    // Sets or adds a key (a new section goes at the end).
    void Set(const std::string& section, const std::string& key, const std::string& value);
    void Remove(const std::string& section, const std::string& key);
    void RemoveSection(const std::string& section);
    std::string Text() const;

    // Writes the file as "<name>.qvd" into the folder and loads it from there.
    int Load(BVPICDevice& chip, const std::string& name = "TEST");
    const qvtest::TempDir& Folder() const { return m_folder; }

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> keys;
    };
    Section* Find(const std::string& section);

    std::vector<Section> m_sections;
    qvtest::TempDir m_folder;
};

// An expression whose C text and value the test gives.
class FakeCalculation : public Calculation {
public:
    FakeCalculation(std::wstring code, KTE_Var result) : m_code(std::move(code)), m_result(std::move(result)) {}
    std::wstring GetCCode(BVFlowline*) const override { return m_code; }
    KTE_Var GetResult() const override { return m_result; }

    // A literal of the expression language: an unsigned 32-bit constant.
    static FakeCalculation Constant(std::uint32_t n);
    // A variable of the given engine type.
    static FakeCalculation OfType(const std::wstring& code, std::uint32_t type);

private:
    std::wstring m_code;
    KTE_Var m_result;
};

// What the interrupt icon writes for a chip interrupt: the option pieces and the general
// initialisation (when enabling) and the enable or disable code, each through the chip's
// placeholder expansion, with its line-break and tab escapes resolved.
std::wstring InterruptIconCode(const BVPICDevice& chip, const InterruptDef& def, const InterruptSettings& settings,
                               bool enable);
// The icon's contribution to the interrupt routine.
std::wstring InterruptHandlerText(const InterruptDef& def, const std::wstring& handlerMacro);

}  // namespace chiptest

/*
 * Builds a component's C text by asking it for each macro's name, parameters and body under one
 * shared index, then hands that text to the row runner behind the test's declarations.
 */
#include "controls/harness/ControlCode.h"

#include "components/host/BVDeviceMacro.h"
#include "platform/text/Text.h"

namespace controlcode {

std::string ComponentProgram(IQuorvaneComponentV5Ptr& c, const std::wstring& instance) {
    std::wstring out = c.MacroCodeOverride(c.DefinesCode()) + L"\n";
    const std::vector<std::wstring> names = c.MacroNames();
    for (size_t i = 0; i < names.size(); ++i) {
        const LONG index = static_cast<LONG>(i);
        BVDeviceMacro m;
        m.returnsValue = c.MacroIsFunction(index);
        m.ParseSignature(names[i]);
        for (const std::wstring& p : c.MacroParameters(index)) m.AddParameter(p);
        // The closing brace follows the body directly, so a body ending in a directive or line
        // comment must bring its own newline.
        out += m.BuildPrototype(instance) + L"\n{\n" + c.MacroCodeOverride(c.MacroCode(index)) + L"}\n\n";
    }
    return plat::ToUtf8(out);
}

avrrun::Outcome Run(IQuorvaneComponentV5Ptr& c, const std::wstring& instance, const std::vector<avrrun::Row>& rows,
                    const std::string& declarations) {
    // Rows may leave macros uncalled; the flag silences the warning for unused static functions.
    return avrrun::RunRows(declarations + "\n" + ComponentProgram(c, instance), rows, "-Wno-unused-function");
}

avrrun::Row CallThenRead(const std::string& statements, const std::string& reg) {
    // Statements bring their own semicolons: "f();" with PORTB gives "{ f(); out = PORTB; }", and
    // the braces keep their locals inside the row.
    return {avrrun::Kind::Unsigned, "{ " + statements + " out = " + reg + "; }"};
}

}  // namespace controlcode

#pragma once
// One operand text of an icon (a macro call's argument, an old calculation line's target)
// with its compiled-program slot.
#include <string>

#include "engine/KTE_Code.h"
#include "platform/archive/Object.h"

class BVOperand : public plat::Object {
    QV_DECLARE_SERIAL(BVOperand)
public:
    BVOperand() = default;
    BVOperand(const BVOperand&) = default;
    BVOperand& operator=(const BVOperand&) = default;

    const std::wstring& GetText() const { return m_text; }
    bool SetText(const std::wstring& text) {
        m_text = text;
        return true;
    }
    bool GetFlag() const { return m_flag; }
    KTE_Code& GetProgram() { return m_program; }

    // The text, then the flag as a 32-bit 1 or 0 (any non-zero value reads as set).
    void Serialize(plat::Archive& ar) override;

private:
    KTE_Code m_program;  // not stored
    std::wstring m_text;
    bool m_flag = true;
};

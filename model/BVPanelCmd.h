#pragma once
// The panel command icon: sends one command of the panel command table to an object of
// the simulation panel while a simulation runs; its C text is a comment.
#include <array>
#include <string>

#include "model/BVCommand.h"

struct PanelCommandRow {
    const wchar_t* name;
    int number;
    int parameterCount;
    bool returnsValue;
};

// The first row whose name equals name ignoring case; null when there is none.
const PanelCommandRow* LookupPanelCommand(const std::wstring& name);
// The name of the first row with that number; empty when there is none.
std::wstring GetPanelCommandName(int number);

class BVPanelCmd : public BVCommand {
    QV_DECLARE_SERIAL(BVPanelCmd)
public:
    static constexpr int kMaxParameters = 8;

    BVPanelCmd();

    const std::wstring& GetObjectName() const { return m_objectName; }
    int GetCommandNumber() const { return m_command; }
    bool ReturnsValue() const { return m_returnsValue; }
    int GetParameterCount() const { return m_parameterCount; }
    const std::wstring& GetParameter(int i) const { return m_parameters[static_cast<size_t>(i & 7)]; }

    std::wstring FormatCommandText() const;
    // "object:command:param...": true and taken when the command and its parameter count
    // are the table's; false and nothing changed otherwise.
    bool ParseCommandText(const std::wstring& text);

    void Serialize(plat::Archive& ar) override;
    std::wstring GetIconText() const override;
    std::wstring GetDetailsText(bool withDescription, const BVHitInfo* hit) const override;
    bool Execute(BVExecContext& context, BVPICDevice* chip, BVProject* document, int part) override;
    bool EditProperties(BVProject* document, bool isNew, BVPoint point) override;
    void WriteCode(BVPICDevice* chip, CodeBuffer& out, BVFlowline* macro, int depth) override;
    std::wstring GetTypeName() const override { return L"BVPanelCmd"; }
    int GetKind() const override { return kKindPanel; }
    std::wstring GetCode(int indent, const std::wstring& macroName) const override;

private:
    std::wstring JoinedParameters() const;

    std::wstring m_objectName;
    std::int32_t m_command = 0;
    bool m_returnsValue = false;
    std::int32_t m_parameterCount = 0;
    std::array<std::wstring, kMaxParameters> m_parameters;
};

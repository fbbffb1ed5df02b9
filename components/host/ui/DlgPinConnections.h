#pragma once
// The pin connections of one placed component: each pin to a port and bit of the target
// chip (digital), to an analogue channel (analogue component), or, on the industrial
// controller, all pins to one module instance and each to a terminal. Every choice goes into
// the control at once; there is nothing to roll back.
#include <list>
#include <string>

#include "components/host/DornModuleTable.h"
#include "platform/ui/Dialog.h"

class BVComponent;
class BVPICDevice;
class CBrevantoDoc;
class wxChoice;
class wxListCtrl;
class wxListEvent;

class DlgPinConnections : public plat::ui::Dialog {
public:
    static constexpr UINT kTemplate = 173;
    DlgPinConnections(CBrevantoDoc& document, BVComponent& component, wxWindow* parent);
    ~DlgPinConnections() override;

    bool OnInitDialog() override;
    void OnOK() override;

    bool IsDornMode() const { return m_dorn; }
    bool HasTerminalColumn() const { return m_terminalColumn; }
    int GetCurrentPin() const { return m_currentPin; }

    void OnPortChange();
    void OnBitChange();
    void OnPinSelChange();

private:
    void OnListItem(wxListEvent& event);
    void FillPortCombo();
    void FillBitCombo();
    void UpdatePinRow(int pin);
    void ShowCurrentPin();
    void UpdateStatus();
    void SetPortForPins(LONG value);
    LONG GetSelectedPort() const;
    LONG GetSelectedModule() const;
    std::wstring ModuleText(LONG value) const;
    std::wstring GetTerminalName(LONG value, LONG terminal) const;
    std::list<std::wstring> TerminalNames(int module) const;
    static bool IsSameTerminal(const std::wstring& a, const std::wstring& b);
    void AddBitEntries(LONG port);
    bool IsAnalogue();
    const BVPICDevice* Chip() const;

    CBrevantoDoc& m_document;
    BVComponent& m_component;
    int m_currentPin = 0;
    bool m_dorn = false;
    bool m_terminalColumn = false;
    std::list<KT_DORN_MODULE> m_modules;
    int m_terminalKind = 0;

    wxChoice* m_port = nullptr;
    wxChoice* m_bit = nullptr;
    wxListCtrl* m_list = nullptr;
};

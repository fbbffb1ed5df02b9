#pragma once
// The network client's two modal dialogs: the names under which this instance creates or
// joins a net (with the recently used instance names), and the server's address and port.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "vnet/model/VName.h"

class wxComboBox;

// Where the dialogs' Help goes: the context number (0x20000 + template); the application sets it.
void SetVNetHelpHandler(std::function<void(DWORD context)> handler);
bool HasVNetHelpHandler();
void ShowVNetHelp(DWORD context);

class CVNetCreateJoinDialog : public plat::ui::Dialog {
public:
    static constexpr UINT kTemplate = 450;
    static constexpr int kInstanceCombo = 1487;
    static constexpr int kNetCombo = 1488;
    static constexpr int kRecentLimit = 10;

    CVNetCreateJoinDialog(const VName& start, bool create, wxWindow* parent = nullptr);
    ~CVNetCreateJoinDialog() override;

    // The chosen names (wxWindow::GetName is the window's own name).
    virtual VName GetChosenName() const { return VName(m_netName, m_instanceName); }
    virtual void OnHelp();

    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    // The drop-down of the net combo: the client's net names, when there are any.
    void FillNetNames();
    wxComboBox* GetNetCombo() const { return m_netCombo; }

    // The registry's recent instance names (Name0 first).
    static std::vector<std::wstring> ReadRecentNames();

private:
    void LoadRecentNames();
    void SaveRecentNames();

    wxComboBox* m_netCombo = nullptr;
    std::wstring m_instanceName;
    std::wstring m_netName;
    bool m_create;
};

class CVNetOptionsDialog : public plat::ui::Dialog {
public:
    static constexpr UINT kTemplate = 449;
    static constexpr int kPortEdit = 1484;
    static constexpr int kAddressControl = 1485;

    explicit CVNetOptionsDialog(wxWindow* parent = nullptr);

    virtual void OnHelp();
    bool OnInitDialog() override;
    void DoDataExchange(plat::ui::DataExchange& dx) override;
    void OnOK() override;

    // The four fields of the address control as dotted text; empty when all four are blank.
    std::wstring ReadAddress() const;
    void WriteAddress(const std::wstring& address);

    std::wstring m_port;
    std::wstring m_address;

private:
    std::vector<wxWindow*> m_fields;
};

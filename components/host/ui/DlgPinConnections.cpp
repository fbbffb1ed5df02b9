/*
 * Connects the pins of one component to port bits or ADC channels of the chip or, in the m_dorn
 * layout of an industrial controller, to modules and their terminals. A choice is written to the
 * control at once through PutPort and PutBit; the rows and the status sentence are then read back
 * from it. m_currentPin follows the list and tells the port and bit choices which pin they edit.
 * OnInitDialog settles the layout before it fills the choices, since the later branches depend on
 * it.
 */
#include "components/host/ui/DlgPinConnections.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "components/host/BVComponent.h"
#include "components/host/ComponentRegistry.h"
#include "components/host/ui/ComponentDialogHelp.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "document/CBrevantoDoc.h"
#include "platform/text/Text.h"
#include "platform/ui/ResourceModule.h"
#include "support/BitAndCLiteral.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "targets/BVPICDevice.h"
#include "targets/PortRef.h"

namespace {

constexpr int IDC_PORT_LABEL = 1091, IDC_PORT = 1024, IDC_BIT_LABEL = 1173, IDC_BIT = 1102, IDC_PINS = 1126,
              IDC_STATUS = 1127, IDC_KEYMAP = 1183;
// Row images.
constexpr int kImageConnected = 0, kImageNotConnected = 1, kImageAnalogue = 3;

std::wstring T(UINT n) {
    return LanguageText(n);
}
std::wstring T(UINT n, const std::vector<std::wstring>& values) {
    return FormatMessageText(LanguageText(n), values);
}

std::wstring Text(const wxChoice* c) {
    // A null choice reads as empty text, like one without a selection.
    const int i = c ? c->GetSelection() : wxNOT_FOUND;
    return i == wxNOT_FOUND ? std::wstring() : plat::FromUtf8(c->GetString(static_cast<unsigned>(i)).utf8_string());
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
    return plat::MakeUpper(a) == plat::MakeUpper(b);
}

// The pin-list pictures: connected, not connected, (unused), connected analogue.
wxImageList* MakeRowImages() {
    auto* images = new wxImageList(16, 16, true, 4);
    if (auto module = plat::ui::GetResourceModule()) {
        wxImage strip = module->LoadImage(175);
        // Four pictures of 16 pixels need a strip 64 wide; a narrower or missing one leads to the
        // coloured squares below, which keep the same index order.
        if (strip.IsOk() && strip.GetWidth() >= 64) {
            strip.SetMaskColour(255, 0, 255);
            for (int i = 0; i < 4; ++i) images->Add(wxBitmap(strip.GetSubImage(wxRect(16 * i, 0, 16, 16))));
            return images;
        }
    }
    const wxColour colours[4] = {wxColour(0, 160, 0), wxColour(200, 0, 0), wxColour(128, 128, 128),
                                 wxColour(0, 96, 200)};
    for (const wxColour& c : colours) {
        wxImage image(16, 16);
        // The magenta border is masked out, so only the inner 8 by 8 square shows.
        image.SetRGB(wxRect(0, 0, 16, 16), 255, 0, 255);
        image.SetRGB(wxRect(4, 4, 8, 8), c.Red(), c.Green(), c.Blue());
        image.SetMaskColour(255, 0, 255);
        images->Add(wxBitmap(image));
    }
    return images;
}

}  // namespace

DlgPinConnections::DlgPinConnections(CBrevantoDoc& document, BVComponent& component, wxWindow* parent)
    : plat::ui::Dialog(kTemplate, parent), m_document(document), m_component(component) {}

DlgPinConnections::~DlgPinConnections() {
    // The list reports its items going while the window is destroyed, after this part is gone.
    if (m_list) {
        // Unbind finds a handler by the method and object that Bind was given, which is why these
        // two events go through the member OnListItem and not a lambda. If opening ended before
        // the Bind calls, Unbind finds nothing and returns false.
        m_list->Unbind(wxEVT_LIST_ITEM_SELECTED, &DlgPinConnections::OnListItem, this);
        m_list->Unbind(wxEVT_LIST_ITEM_FOCUSED, &DlgPinConnections::OnListItem, this);
    }
}

void DlgPinConnections::OnListItem(wxListEvent&) {
    OnPinSelChange();
}

const BVPICDevice* DlgPinConnections::Chip() const {
    return m_document.GetDevice();
}

bool DlgPinConnections::IsAnalogue() {
    return m_component.GetInterface().IsAnalogue();
}

bool DlgPinConnections::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    m_port = dynamic_cast<wxChoice*>(GetDlgItem(IDC_PORT));
    m_bit = dynamic_cast<wxChoice*>(GetDlgItem(IDC_BIT));
    m_list = dynamic_cast<wxListCtrl*>(GetDlgItem(IDC_PINS));
    if (!m_port || !m_bit || !m_list) return true;
    const wxFont font(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma");
    for (wxWindow* w : {static_cast<wxWindow*>(m_list), static_cast<wxWindow*>(m_port), static_cast<wxWindow*>(m_bit)})
        w->SetFont(font);

    const BVPICDevice* chip = Chip();
    // Fills both what FillPortCombo may offer, the modules, and the kind that decides the layout.
    if (chip && chip->IsIndustrialController())
        GetDornModulesForComponent(m_component.GetClassId(), m_modules, &m_terminalKind);
    m_dorn = m_terminalKind >= 1;
    // Kinds 2 to 5 need a terminal as well as a module. For other module kinds, such as 1, the
    // module alone makes the connection, and the bit choice is hidden.
    m_terminalColumn = m_terminalKind >= 2 && m_terminalKind <= 5;

    IQuorvaneComponentV5Ptr control = m_component.GetInterface();
    // The module layout takes precedence over an analogue control, here and in the branches of the
    // other methods.
    const bool analogue = !m_dorn && control.IsAnalogue();
    auto column = [&](int i, const std::wstring& heading, int width) {
        m_list->InsertColumn(i, wxString(heading), wxLIST_FORMAT_CENTRE, width);
    };
    if (m_dorn) {
        column(0, L"Pin Name", 200);
        column(1, L"Module", 100);
        if (m_terminalColumn) column(2, L"Terminal", 100);
    } else {
        column(0, T(201), 200);
        column(1, T(analogue ? 268 : 203), 100);
        if (!analogue) column(2, T(202), 100);
    }
    // AssignImageList hands the images over to the list control, which deletes them; with
    // SetImageList they would stay ours to delete.
    m_list->AssignImageList(MakeRowImages(), wxIMAGE_LIST_SMALL);
    // Must come before the rows are updated: in the module layout UpdatePinRow looks up each pin's
    // module text among these entries.
    FillPortCombo();
    const LONG pins = control.PinCount();
    for (LONG i = 0; i < pins; ++i) m_list->InsertItem(i, wxString(control.PinName(i)), kImageNotConnected);
    if (pins > 0)
        m_list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // The list handlers are bound further down, so selecting row 0 above did not reach
    // OnPinSelChange and the pin is shown by a direct call.
    ShowCurrentPin();
    for (LONG i = 0; i < pins; ++i) UpdatePinRow(i);
    UpdateStatus();

    m_port->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnPortChange(); });
    m_bit->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnBitChange(); });
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &DlgPinConnections::OnListItem, this);
    m_list->Bind(wxEVT_LIST_ITEM_FOCUSED, &DlgPinConnections::OnListItem, this);
    BindComponentDialogHelp(*this, 0x20000 + DlgPinConnections::kTemplate);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_document.EditKeyMap(this); }, IDC_KEYMAP);
    return true;
}

void DlgPinConnections::FillPortCombo() {
    auto* portLabel = dynamic_cast<wxStaticText*>(GetDlgItem(IDC_PORT_LABEL));
    wxWindow* bitLabel = GetDlgItem(IDC_BIT_LABEL);
    m_port->Clear();
    // Entry 0 stands for no connection, so real entries start at 1; GetSelectedPort and
    // ShowCurrentPin count on this.
    m_port->Append(wxString(T(204)));
    const BVPICDevice* chip = Chip();
    if (m_dorn) {
        if (portLabel) portLabel->SetLabel(wxString(T(33494)));
        if (bitLabel) bitLabel->Show(m_terminalColumn);
        m_bit->Show(m_terminalColumn);
        for (int i = 0; i < m_document.GetComponentCount(); ++i) {
            BVComponent* c = m_document.GetComponent(i);
            const int kind = FindDornComponentIndex(c->GetClassId());
            if (kind <= 0) continue;
            bool fits = false;
            // Only placed components of a kind this component can connect to are offered.
            for (KT_DORN_MODULE m : m_modules) fits = fits || m == kind;
            if (fits) m_port->Append(wxString(c->FormatName(1)));
        }
        return;
    }
    if (IsAnalogue()) {
        if (bitLabel) bitLabel->Hide();
        m_bit->Hide();
        if (portLabel) portLabel->SetLabel(wxString(T(270)));
        const int channels = chip ? chip->GetADCCount() : 0;
        // A channel without a pin still gets an entry, with the unconnected text, so that the
        // entry number minus one stays the channel: entry 3 is channel 2. OnPortChange turns the
        // choice of such an entry into -1.
        for (int i = 0; i < channels; ++i)
            m_port->Append(wxString(chip->GetADCPin(i) < 1 ? T(204) : T(269, {std::to_wstring(i)})));
        return;
    }
    const int ports = chip ? chip->GetPortCount() : 0;
    for (int p = 0; p < ports; ++p) {
        const std::wstring name = chip->GetPortName(PortRef(static_cast<DWORD>(p)));
        // Ports without a name get no entry, so a position here is not a port number.
        // GetSelectedPort therefore parses the text, and ShowCurrentPin counts named ports.
        if (!name.empty()) m_port->Append(wxString(name));
    }
}

void DlgPinConnections::AddBitEntries(LONG port) {
    const BVPICDevice* chip = Chip();
    const PortRef ref(static_cast<DWORD>(port));
    // Without a chip or a port the mask is 0 and the highest bit 7, which gives eight blank
    // entries.
    const DWORD mask = chip && port != -1 ? chip->GetPortMask(ref) : 0;
    const int highest = port != -1 && chip && ref.IsValid(chip->GetPortCount())
                            ? HighestSetBit(static_cast<std::int32_t>(ref.GetMask()))
                            : 7;
    // A bit missing from the mask gets a blank entry, so that bit b is found at entry b + 1. With
    // mask 0x05 and highest bit 2 the added entries are "0", blank and "2"; OnBitChange refuses
    // the blank one.
    for (int b = 0; b <= highest; ++b) m_bit->Append(mask & (DWORD{1} << b) ? wxString::Format("%d", b) : wxString());
}

std::list<std::wstring> DlgPinConnections::TerminalNames(int module) const {
    std::list<std::wstring> names;
    GetDornTerminalNames(module, m_terminalKind, names);
    return names;
}

std::wstring DlgPinConnections::ModuleText(LONG v) const {
    // The low byte holds the module index and the next byte the instance, so 0x10302 gives the
    // name of module 2 followed by "(3)". Index 0 means no module, as -1 does.
    if (v == -1 || (v & 0xFF) == 0) return T(204);
    return GetDornModuleName(static_cast<int>(v & 0xFF)) + plat::Format(L"(%d)", static_cast<int>((v >> 8) & 0xFF));
}

std::wstring DlgPinConnections::GetTerminalName(LONG v, LONG n) const {
    const int module = static_cast<int>(v & 0xFF);
    const std::list<std::wstring> names = TerminalNames(module);
    if (module == kDornController || module == kDornSlave) {
        // On these two modules n is a position, not a label. Kind kDornOutput counts from 9 and
        // the others from 1, so the second name is 10 for the former and 2 for the latter.
        const LONG position = m_terminalKind == kDornOutput ? n - 9 : n - 1;
        // An unset terminal, n = -1, falls below 0 and gives empty text, which the callers read as
        // not connected.
        if (position < 0 || position >= static_cast<LONG>(names.size())) return std::wstring();
        auto it = names.begin();
        std::advance(it, position);
        return *it;
    }
    // On other modules n is the number in the label: 3 means "T3", and it counts only if the
    // module lists that name.
    const std::wstring name = plat::Format(L"T%d", static_cast<int>(n));
    for (const std::wstring& candidate : names)
        if (candidate == name) return name;
    return std::wstring();
}

LONG DlgPinConnections::GetSelectedModule() const {
    const std::wstring text = Text(m_port);
    // Takes "NAME(3)" apart into the name and instance 3. If the name has index 2 the result is
    // 0x10302, the packing ModuleText reads. Text without a parenthesis gives 0, not -1.
    const size_t open = text.find(L'(', 1);
    if (open == std::wstring::npos || text.size() < open + 2) return 0;
    const int instance = plat::ToInt(text.substr(open + 1, text.size() - open - 2));
    const int index = FindDornComponentByName(text.substr(0, open));
    return 0x10000 | ((instance & 0xFF) << 8) | (index & 0xFF);
}

LONG DlgPinConnections::GetSelectedPort() const {
    const int selection = m_port->GetSelection();
    if (selection < 1) return -1;
    // Analogue entries are read by position: entry 1 is channel 0.
    if (const_cast<DlgPinConnections*>(this)->IsAnalogue()) return selection - 1;
    const BVPICDevice* chip = Chip();
    if (!chip) return -1;
    const PortRef ref = chip->ParsePortRef(Text(m_port));
    return ref.IsValid(chip->GetPortCount()) ? static_cast<LONG>(ref.GetRaw(true)) : -1;
}

void DlgPinConnections::UpdatePinRow(int i) {
    IQuorvaneComponentV5Ptr control = m_component.GetInterface();
    const LONG p = control.GetPort(i), b = control.GetBit(i);
    if (m_dorn) {
        bool connected = false;
        std::wstring module = T(204);
        // No module is either -1 or the 0 from GetSelectedModule, so both are tested.
        if (p != -1 && p != 0) {
            module = ModuleText(p);
            // A stored module without an entry in the port choice is shown as not connected; the
            // control's own value is left alone.
            connected = m_port->FindString(wxString(module)) != wxNOT_FOUND;
            if (!connected) module = T(204);
        }
        m_list->SetItem(i, 1, wxString(module));
        if (m_terminalColumn) {
            const std::wstring name = connected && b != -1 ? GetTerminalName(p, b) : std::wstring();
            // With a terminal column the row needs both a listed module and a terminal name to get
            // the connected picture.
            if (name.empty()) connected = false;
            m_list->SetItem(i, 2, wxString(name.empty() ? T(204) : name));
        }
        m_list->SetItemImage(i, connected ? kImageConnected : kImageNotConnected);
        return;
    }
    if (control.IsAnalogue()) {
        m_list->SetItemImage(i, p == -1 ? kImageNotConnected : kImageAnalogue);
        m_list->SetItem(i, 1, wxString(p == -1 ? T(204) : T(269, {std::to_wstring(p)})));
        return;
    }
    m_list->SetItemImage(i, p == -1 || b == -1 ? kImageNotConnected : kImageConnected);
    std::wstring port = T(204);
    if (p != -1 && Chip()) {
        port = Chip()->GetPortName(PortRef(static_cast<DWORD>(p)));
        if (port.empty()) port = T(204);
    }
    m_list->SetItem(i, 1, wxString(port));
    m_list->SetItem(i, 2, b == -1 ? wxString(T(204)) : wxString::Format("%d", static_cast<int>(b)));
}

void DlgPinConnections::OnPortChange() {
    LONG value;
    if (m_dorn) {
        value = GetSelectedModule();
    } else {
        value = GetSelectedPort();
        const BVPICDevice* chip = Chip();
        if (value != -1 && IsAnalogue() && (!chip || chip->GetADCPin(static_cast<int>(value)) < 1)) value = -1;
    }
    // The control must hold the new port first, because the bit selected below is read back from
    // it and SetPortForPins may have changed it.
    SetPortForPins(value);
    FillBitCombo();
    // The box shows the bit the new port gave the pin (its wanted bit, or none), as its row does.
    if (!m_dorn && !IsAnalogue()) {
        // Bit b sits at entry b + 1, so an unset bit, -1, selects entry 0.
        const int entry = m_component.GetInterface().GetBit(m_currentPin) + 1;
        m_bit->SetSelection(entry >= 0 && entry < static_cast<int>(m_bit->GetCount()) ? entry : 0);
    }
    UpdateStatus();
}

void DlgPinConnections::SetPortForPins(LONG v) {
    IQuorvaneComponentV5Ptr control = m_component.GetInterface();
    const LONG pins = control.PinCount();
    if (m_dorn) {
        // The component goes to one module as a whole, so all its pins get the same value.
        for (LONG i = 0; i < pins; ++i) {
            control.PutPort(i, v);
            // A terminal number survives the change only if it names a terminal of the new module.
            if (m_terminalColumn && GetTerminalName(v, control.GetBit(i)).empty()) control.PutBit(i, -1);
            UpdatePinRow(i);
        }
        return;
    }
    const BVPICDevice* chip = Chip();
    // Disconnecting leaves the mask at 0, so apply clears the bits of the pins it handles and sets
    // no wanted one.
    const DWORD mask = v != -1 && chip ? chip->GetPortMask(PortRef(static_cast<DWORD>(v))) : 0;
    // A wanted bit that another pin already uses is left for the user to choose.
    auto taken = [&](LONG bit) {
        int pin = 0, direction = 0;
        return m_document.FindComponentOnPin(static_cast<DWORD>(v), static_cast<int>(bit), pin, direction) != nullptr;
    };
    // An unset bit takes the control's wanted bit if the port has it and it is free; a set bit
    // that the port lacks is cleared; otherwise the bit stays. With mask 0x0F a wanted bit 2 can
    // be set, while a stored bit 6 becomes -1. The tests for 0 to 31 keep the shifts defined.
    auto apply = [&](LONG i) {
        control.PutPort(i, v);
        const LONG bit = control.GetBit(i), desired = control.DesiredBit(i);
        if (bit == -1 && desired >= 0 && desired < 32 && (mask & (DWORD{1} << desired)) && !taken(desired))
            control.PutBit(i, desired);
        else if (bit != -1 && !(bit >= 0 && bit < 32 && (mask & (DWORD{1} << bit))))
            control.PutBit(i, -1);
        UpdatePinRow(i);
    };
    const LONG current = m_currentPin;
    // The current pin goes first, so its new bit is already in the control when the pins tied to
    // it look for a free one.
    apply(current);
    const LONG s = control.SamePortAsID(current);
    for (LONG i = 0; i < pins; ++i) {
        if (i == current) continue;
        // Tied pins move along in either direction. If pins 1 and 2 both name pin 0, a change of
        // pin 1 also moves pin 0, which it names, and pin 2, which names the same one. Without the
        // test of s against -1, a pin without a tie would drag along the other untied pins.
        const LONG same = control.SamePortAsID(i);
        if (same == current || i == s || (s != -1 && same == s)) apply(i);
    }
}

void DlgPinConnections::FillBitCombo() {
    if (m_dorn) {
        if (!m_terminalColumn) return;
        // The text is kept before Clear so that the matching terminal of the newly selected module
        // can be selected again, if it has one.
        std::wstring remembered = Text(m_bit);
        if (remembered.empty()) remembered = T(204);
        m_bit->Clear();
        m_bit->Append(wxString(T(204)));
        const LONG module = GetSelectedModule();
        int select = 0;
        if (module & 0xFF) {
            int index = 1;
            for (const std::wstring& name : TerminalNames(static_cast<int>(module & 0xFF))) {
                m_bit->Append(wxString(name));
                if (IsSameTerminal(remembered, name)) select = index;
                ++index;
            }
        }
        m_bit->SetSelection(select);
        return;
    }
    if (IsAnalogue()) return;
    // Positions mean the same bit on each port, so the selection can be restored by number; one
    // past the new port's last entry falls back to 0.
    const int remembered = m_bit->GetSelection();
    m_bit->Clear();
    m_bit->Append(wxString(T(204)));
    AddBitEntries(GetSelectedPort());
    m_bit->SetSelection(remembered >= 0 && remembered < static_cast<int>(m_bit->GetCount()) ? remembered : 0);
}

bool DlgPinConnections::IsSameTerminal(const std::wstring& a, const std::wstring& b) {
    if (EqualNoCase(a, b)) return true;
    // Each row lists the names of one terminal position on different modules, so a remembered "I3"
    // finds "T3" or "Q3", and "T5" finds "A". Unlike the test above, these comparisons heed case.
    static const wchar_t* const groups[8][3] = {{L"T1", L"I1", L"Q1"}, {L"T2", L"I2", L"Q2"}, {L"T3", L"I3", L"Q3"},
                                                {L"T4", L"I4", L"Q4"}, {L"T5", L"I5", L"A"},  {L"T6", L"I6", L"B"},
                                                {L"T7", L"I7", L"C"},  {L"T8", L"I8", L"D"}};
    for (const auto& g : groups) {
        if (a != g[0] && a != g[1] && a != g[2]) continue;
        // No name stands in two rows, so the first row that holds a settles the answer.
        return b == g[0] || b == g[1] || b == g[2];
    }
    return false;
}

void DlgPinConnections::OnBitChange() {
    LONG value = -1;
    const int selection = m_bit->GetSelection();
    const std::wstring text = Text(m_bit);
    // A blank entry is a bit the port does not have: the choice returns to entry 0 and the pin's
    // bit is cleared, as value is still -1.
    if (selection > 0 && text.empty()) {
        m_bit->SetSelection(0);
    } else if (selection > 0 && m_dorn) {
        IQuorvaneComponentV5Ptr control = m_component.GetInterface();
        const int module = static_cast<int>(control.GetPort(m_currentPin) & 0xFF);
        if (module == kDornController || module == kDornSlave) {
            // The reverse of GetTerminalName: the second name has position 1 and is stored as 10
            // for kind kDornOutput, otherwise as 2.
            LONG position = 0;
            for (const std::wstring& name : TerminalNames(module)) {
                if (EqualNoCase(name, text)) break;
                ++position;
            }
            value = (m_terminalKind == kDornOutput ? 9 : 1) + position;
        } else {
            // The number follows the label's first letter: "T3" is stored as 3.
            value = plat::ToInt(text.substr(1));
        }
    } else if (selection > 0) {
        value = selection - 1;
    }
    m_component.GetInterface().PutBit(m_currentPin, value);
    UpdatePinRow(m_currentPin);
    UpdateStatus();
}

void DlgPinConnections::OnPinSelChange() {
    long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // Without a selected row the focused one counts; with neither, the former pin stays current.
    if (row < 0) row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (row < 0) return;
    m_currentPin = static_cast<int>(row);
    ShowCurrentPin();
    UpdateStatus();
}

void DlgPinConnections::ShowCurrentPin() {
    IQuorvaneComponentV5Ptr control = m_component.GetInterface();
    const LONG p = control.GetPort(m_currentPin), b = control.GetBit(m_currentPin);
    if (m_dorn) {
        int select = 0;
        if (p != -1) {
            const std::wstring text = ModuleText(p);
            for (unsigned i = 1; i < m_port->GetCount(); ++i)
                if (EqualNoCase(plat::FromUtf8(m_port->GetString(i).utf8_string()), text)) select = static_cast<int>(i);
        }
        m_port->SetSelection(select);
        if (!m_terminalColumn) return;
        // The entries depend on the module just selected, so they are filled before the pin's own
        // terminal is looked up among them.
        FillBitCombo();
        int bitSelect = 0;
        if (b != -1) {
            const int module = static_cast<int>(p & 0xFF);
            std::wstring name;
            if (module == kDornController || module == kDornSlave) {
                const LONG position = m_terminalKind == kDornOutput ? b - 9 : b - 1;
                const std::list<std::wstring> names = TerminalNames(module);
                if (position >= 0 && position < static_cast<LONG>(names.size()))
                    name = *std::next(names.begin(), position);
            } else {
                name = plat::Format(L"T%d", static_cast<int>(b));
            }
            for (unsigned i = 1; i < m_bit->GetCount() && !name.empty(); ++i) {
                const std::wstring entry = plat::FromUtf8(m_bit->GetString(i).utf8_string());
                // Only the start of the entry is compared, so text after the terminal name does no
                // harm; the first match is taken.
                if (EqualNoCase(entry.substr(0, name.size()), name)) {
                    bitSelect = static_cast<int>(i);
                    break;
                }
            }
        }
        m_bit->SetSelection(bitSelect);
        return;
    }
    if (p == -1) {
        m_port->SetSelection(0);
    } else if (control.IsAnalogue()) {
        // Channel 2 selects entry 3; a channel beyond the offered entries shows entry 0.
        m_port->SetSelection(p + 1 < static_cast<LONG>(m_port->GetCount()) ? static_cast<int>(p) + 1 : 0);
    } else if (const BVPICDevice* chip = Chip()) {
        // Repeats the numbering of FillPortCombo, where only named ports take an entry: if port 1
        // has no name, port 2 is entry 2. A pin on an unnamed port, or on none of the chip's
        // ports, shows entry 0.
        int index = 1, select = 0;
        const PortRef mine(static_cast<DWORD>(p));
        for (int port = 0; port < chip->GetPortCount(); ++port) {
            const PortRef ref(static_cast<DWORD>(port));
            const bool same = ref.SameField(mine);
            if (chip->GetPortName(ref).empty()) {
                if (same) break;
                continue;
            }
            if (same) {
                select = index;
                break;
            }
            ++index;
        }
        m_port->SetSelection(select);
    }
    // This keeps the position left by the pin shown before, so the current pin's own bit has to be
    // selected afterwards.
    FillBitCombo();
    if (!control.IsAnalogue()) {
        const int entry = b + 1;
        m_bit->SetSelection(entry >= 0 && entry < static_cast<int>(m_bit->GetCount()) ? entry : 0);
    }
}

void DlgPinConnections::UpdateStatus() {
    IQuorvaneComponentV5Ptr control = m_component.GetInterface();
    const int pin = m_currentPin;
    // Names go into the sentence without the spaces some controls end them with.
    const auto pinName = [&](LONG i) { return plat::Trim(control.PinName(i)); };
    const std::wstring name = pinName(pin);
    const LONG p = control.GetPort(pin), b = control.GetBit(pin);
    std::wstring text;
    if (m_dorn) {
        if (!m_terminalColumn)
            text = FormatMessageText(
                p != -1 && p != 0 ? L"%1 is connected ok." : L"%1 needs to be connected to a module.", {name});
        else
            text = FormatMessageText(p != -1 && p != 0 && b != -1 && !GetTerminalName(p, b).empty()
                                         ? L"%1 is connected ok."
                                         : L"%1 needs to be connected to a module terminal.",
                                     {name});
    } else {
        const bool analogue = control.IsAnalogue();
        // An analogue pin is complete with its channel; a digital one needs both port and bit.
        if (p == -1 || (!analogue && b == -1)) {
            text = T(206, {name});
        } else {
            int otherPin = -1, direction = 0;
            auto find = [&](BVComponent* after, int afterPin) {
                return analogue ? m_document.FindComponentOnADCChannel(static_cast<int>(p), otherPin, after, afterPin)
                                : m_document.FindComponentOnPin(static_cast<DWORD>(p), static_cast<int>(b), otherPin,
                                                                direction, after, afterPin);
            };
            BVComponent* other = find(nullptr, -1);
            // The first search may return the very pin being described. It is then resumed after
            // that pin, so that what remains is another user of the same connection.
            if (other == &m_component && otherPin == pin) other = find(&m_component, pin);
            // The sentence tells apart no other user, another pin of this component and a pin of
            // another component, which is then named too.
            if (!other)
                text = T(205, {name});
            else if (other == &m_component)
                text = T(211, {name, pinName(otherPin)});
            else
                text = T(212, {name, plat::Trim(other->GetInterface().PinName(otherPin)), other->FormatName(1)});
            if (!analogue) {
                // A tie to another pin's port is added after any of the three sentences.
                const LONG same = control.SamePortAsID(pin);
                if (same != -1) text += L" " + T(208, {pinName(same)});
            }
        }
    }
    if (auto* status = dynamic_cast<wxStaticText*>(GetDlgItem(IDC_STATUS))) status->SetLabel(wxString(text));
}

void DlgPinConnections::OnOK() {
    // Returning without EndDialog keeps the dialog open as long as the port choice has no text.
    if (!m_dorn && !IsAnalogue() && Text(m_port).empty()) {
        ShowMessageBox(T(604), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Nothing is left to store: SetPortForPins and OnBitChange wrote the changes to the control as
    // they were made.
    EndDialog(IDOK);
}

/*
 * Runs the project options dialog: the caller's fields are shown on tab pages, edited, and written
 * back as the user works or when OK is accepted. Picking a chip in the tree loads it, makes it the
 * dialog's working chip and then refreshes the clock, port and configuration controls that depend
 * on it. Chip changes made by code go through the same path, with a ready flag on the target page
 * holding back the tree's own selection events meanwhile. The pages must exist before the chip
 * tree is built, because building it loads the first chip. A second small dialog edits the chip's
 * configuration as text.
 */
#include "targets/ui/DlgProjectOptions.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <fstream>

#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/LanguageText.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "targets/BVPICDevice.h"
#include "targets/ChipConfigTarget.h"

namespace {

enum : int {
    IDC_CHIP_PLACEHOLDER = 1057,
    IDC_CHECK_DEFINITIONS = 33034,
    IDC_TITLE = 1108,
    IDC_DESCRIPTION = 1188,
    IDC_CLOCK = 1024,
    IDC_SPEED = 1025,
    IDC_SUPPLEMENTARY = 33035,
    IDC_EDIT_SUPPLEMENTARY = 33036,
    IDC_OPTION1 = 33048,
    IDC_OPTION2 = 33467,
    IDC_CONFIG_SET = 32931,
    IDC_CONFIGURE = 32963,
    IDC_CHIP_NAME = 33033,
    IDC_ICD = 33049,
    IDC_BREAKPOINTS = 33046,
    IDC_STACK = 33047,
    IDC_DELAY = 33040,
    IDC_OWN_PINS = 33041,
    IDC_CLOCK_PORT = 33042,
    IDC_CLOCK_PIN = 33043,
    IDC_DATA_PORT = 33044,
    IDC_DATA_PIN = 33045,
    IDC_DEBUG_DEFAULTS = 1137,
    IDC_TABS = 33050,
    IDC_HELP = 1136,
    IDC_CONFIG_TEXT = 1179,
    IDC_PROGRAM = 1395,
};

// The ICD page controls that UpdateEnables disables as a group. A control left out of this list
// keeps whatever state it had.
constexpr int kIcdControls[] = {
    IDC_BREAKPOINTS,    IDC_STACK, IDC_DELAY, IDC_OWN_PINS, IDC_CLOCK_PORT, IDC_CLOCK_PIN, IDC_DATA_PORT, IDC_DATA_PIN,
    IDC_DEBUG_DEFAULTS, 33037,     33038,     33039,        33051,          33052,         33053,         33054};

// Entries must be plain digits. FillClockList converts them with std::stol to compare them with
// the chip's maximum, and OnOK accepts nothing but digits from the clock box.
const std::vector<std::wstring> kClocks = {L"48000000", L"40000000", L"20000000", L"19660800", L"12000000", L"10000000",
                                           L"5000000",  L"4000000",  L"3276800",  L"2000000",  L"1000000"};
// The order matters: fields.speed holds a position in the list, not a speed. Position 0 is the
// language text FillSpeedList puts in front, so 1 means "1000" and 3 means "200". Inserting or
// reordering entries changes what a stored number means.
const std::vector<std::wstring> kSpeeds = {L"1000", L"500", L"200", L"100", L"50",  L"20",
                                           L"10",   L"5",   L"2",   L"1",   L"0.5", L"0.25"};
// These three lists are matched against the decimal text of the field. The defaults 8, 8 and 50
// each have an entry.
const std::vector<std::wstring> kBreakpoints = {L"4", L"6", L"8", L"12", L"14", L"16"};
const std::vector<std::wstring> kStackSizes = {L"3", L"4", L"5", L"6", L"7", L"8"};
const std::vector<std::wstring> kDelays = {L"1000", L"500", L"200", L"100", L"50", L"20"};

constexpr UINT kTextOthers = 479, kTextLoadFailed = 262, kTextBadClock = 155, kTextSpeedFirst = 154;

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = plat::ToUpperChar(c);
    return text;
}

std::wstring Message(UINT number, const std::vector<std::wstring>& inserts) {
    return FormatMessageText(LanguageText(number), inserts);
}

// The whole text as a number of decimal digits only; false otherwise.
bool ParseDigits(const std::wstring& text, long long& value) {
    // Eighteen digits stay below the largest long long (about 9.2 * 10^18), so the sum below
    // cannot overflow. Empty text is refused too, and after a refusal value may hold a partial
    // number: "12a" leaves 12.
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        value = value * 10 + (c - L'0');
    }
    return true;
}

// Gives 0 for empty text and for text that isn't a number as a whole, such as "4 MHz". A sign is
// accepted, so "-5" gives -5; callers therefore test for values of 0 or less.
long NumberOf(const wxString& text) {
    long value = 0;
    return text.ToLong(&value) ? value : 0;
}

// Selects the entry with exactly that text (a choice has no edit part: nothing else then).
void ShowValue(wxChoice* list, const std::wstring& text) {
    if (!list) return;
    const int at = list->FindString(wxString(text), true);
    if (at != wxNOT_FOUND) list->SetSelection(at);
}

// Refills the list and selects the entry equal to value. A value without an entry, such as a delay
// of 75, leaves nothing selected because Clear has dropped the old selection; the field behind the
// list is not touched.
void FillChoice(wxChoice* list, const std::vector<std::wstring>& entries, long value) {
    if (!list) return;
    list->Clear();
    for (const std::wstring& e : entries) list->Append(wxString(e));
    ShowValue(list, std::to_wstring(value));
}

}  // namespace

// --- Target page -----------------------------------------------------------------------------

void DlgProjectOptions_Target::BuildChipTree() {
    // Held false while the tree is built and filled, so that selecting items by code doesn't load
    // a chip. The explicit OnChipSelected at the end does that once, when everything is in place.
    m_pageReady = false;
    wxWindow* placeholder = FindWindow(plat::ui::WxIdOf(IDC_CHIP_PLACEHOLDER));
    const ProjectOptionsHost& host = m_owner->GetHost();
    const std::vector<ChipCategory> categories = ReadChipCategories(host.categoriesFile);
    m_views = BuildChipListViews(categories, host.knownChips, m_owner->fields.chipName, LanguageText(kTextOthers));
    // Runs parallel to m_views.views: one remembered chip name per view, empty for none. Both must
    // be rebuilt together, since m_current indexes the two alike.
    m_selectedInView.assign(m_views.views.size(), std::wstring());
    const std::wstring chip = Upper(m_owner->fields.chipName);
    // A chip may be listed in several views, so it is remembered in each one that has it. The
    // comparison ignores case, and the list's own spelling is what gets stored.
    for (size_t v = 0; v < m_views.views.size(); ++v)
        for (const std::wstring& name : ChipsOfView(m_views.views[v], host.knownChips))
            if (!chip.empty() && Upper(name) == chip) m_selectedInView[v] = name;

    wxSizer* sizer = placeholder ? placeholder->GetContainingSizer() : nullptr;
    m_chooser = new wxChoice(this, wxID_ANY);
    for (const ChipListView& view : m_views.views) m_chooser->Append(wxString(view.title));
    // With a single view there is nothing to choose, so the chooser stays hidden.
    m_chooser->Show(m_views.views.size() > 1);
    m_tree = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, placeholder ? placeholder->GetSize() : wxSize(300, 260),
                            wxTR_HIDE_ROOT | wxTR_SINGLE | wxTR_NO_LINES | wxTR_HAS_BUTTONS);
    if (placeholder) {
        placeholder->Hide();
        if (sizer) {
            // Both go in at position 0, the tree first, which leaves the chooser in front of the
            // tree. The placeholder is detached last; it stays a hidden child window and takes no
            // more space.
            sizer->Insert(0, m_tree, 1, wxALL | wxEXPAND, 4);
            sizer->Insert(0, m_chooser, 0, wxALL, 4);
            sizer->Detach(placeholder);
        }
    }
    m_chooser->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { ChooseView(e.GetSelection()); });
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { OnTreeSelection(); });
    m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& e) { OnTreeActivated(e); });
    if (FindWindow(plat::ui::WxIdOf(IDC_CHECK_DEFINITIONS)))
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { RunDefinitionCheck(); }, plat::ui::WxIdOf(IDC_CHECK_DEFINITIONS));
    ShowView(m_views.current);
    Layout();
    if (m_tree) m_tree->SetFocus();
    m_pageReady = true;
    // The first load. keepSettings decides whether the project's stored configuration is put into
    // the new chip or the chip's own configuration replaces the stored one.
    OnChipSelected(m_owner->keepSettings);
}

// Only changes what is displayed: switching views loads no chip and leaves fields.chipName alone.
// A view number out of range becomes -1, which empties the tree.
void DlgProjectOptions_Target::ShowView(int view) {
    // The old state is saved and put back instead of simply setting true, because BuildChipTree
    // and SelectChip call this while they hold the page not ready themselves. Clearing the tree
    // and selecting the remembered item can raise selection events, which OnTreeSelection drops
    // meanwhile.
    const bool ready = m_pageReady;
    m_pageReady = false;
    m_current = view >= 0 && view < static_cast<int>(m_views.views.size()) ? view : -1;
    if (m_chooser && m_current >= 0) m_chooser->SetSelection(m_current);
    if (m_tree) {
        m_tree->DeleteAllItems();
        // The root is hidden by the tree's style and exists just to hold the chips as its
        // children. The functions that read the tree therefore walk the root's children and treat
        // the root itself as no chip.
        const wxTreeItemId root = m_tree->AddRoot(wxString());
        if (m_current >= 0) {
            const std::wstring remembered = Upper(m_selectedInView[static_cast<size_t>(m_current)]);
            for (const std::wstring& name :
                 ChipsOfView(m_views.views[static_cast<size_t>(m_current)], m_owner->GetHost().knownChips)) {
                const wxTreeItemId item = m_tree->AppendItem(root, wxString(name));
                if (!remembered.empty() && Upper(name) == remembered) {
                    m_tree->SelectItem(item);
                    m_tree->EnsureVisible(item);
                }
            }
        }
    }
    m_pageReady = ready;
}

void DlgProjectOptions_Target::ChooseView(int view) {
    ShowView(view);
    if (m_tree) m_tree->SetFocus();
}

std::vector<std::wstring> DlgProjectOptions_Target::GetListedChips() const {
    std::vector<std::wstring> list;
    if (!m_tree || m_tree->IsEmpty()) return list;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = m_tree->GetFirstChild(m_tree->GetRootItem(), cookie); item.IsOk();
         item = m_tree->GetNextChild(m_tree->GetRootItem(), cookie))
        list.push_back(m_tree->GetItemText(item).ToStdWstring());
    return list;
}

std::wstring DlgProjectOptions_Target::GetSelectedChip() const {
    if (!m_tree) return {};
    const wxTreeItemId item = m_tree->GetSelection();
    if (!item.IsOk() || item == m_tree->GetRootItem()) return {};
    return m_tree->GetItemText(item).ToStdWstring();
}

bool DlgProjectOptions_Target::ClickChip(const std::wstring& name) {
    if (!m_tree || m_tree->IsEmpty()) return false;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = m_tree->GetFirstChild(m_tree->GetRootItem(), cookie); item.IsOk();
         item = m_tree->GetNextChild(m_tree->GetRootItem(), cookie)) {
        // Names are compared without regard to case, and the first match is selected. With the
        // page ready, a changed selection runs through OnTreeSelection and loads the chip before
        // this returns true.
        if (!plat::EqualsNoCase(m_tree->GetItemText(item).ToStdWstring(), name)) continue;
        m_tree->SelectItem(item);
        return true;
    }
    return false;
}

// Returns the first view, in view order, that lists the chip, ignoring case. An empty name or a
// chip in no view gives -1, which callers must check before using the result as an index.
int DlgProjectOptions_Target::FindViewWithChip(const std::wstring& name) const {
    const std::wstring wanted = Upper(name);
    if (wanted.empty()) return -1;
    for (size_t v = 0; v < m_views.views.size(); ++v)
        for (const std::wstring& chip : ChipsOfView(m_views.views[v], m_owner->GetHost().knownChips))
            if (Upper(chip) == wanted) return static_cast<int>(v);
    return -1;
}

void DlgProjectOptions_Target::OnTreeSelection() {
    if (!m_pageReady) return;
    // Remembered before the chip is loaded. If the load fails, OnChipSelected overwrites or clears
    // the entry again.
    if (m_current >= 0) m_selectedInView[static_cast<size_t>(m_current)] = GetSelectedChip();
    OnChipSelected(false);
}

void DlgProjectOptions_Target::OnTreeActivated(wxTreeEvent& event) {
    if (!event.GetItem().IsOk() || event.GetItem() == m_tree->GetRootItem()) return;
    // Activating a chip accepts the whole dialog, so the checks in OnOK still apply and may keep
    // it open.
    m_owner->OnOK();
}

// Makes the chip selected in the tree the working chip. fields.chipName changes only after a
// successful load, so on failure it still names the chip to go back to. keep is passed on to
// OnChipChanged.
void DlgProjectOptions_Target::OnChipSelected(bool keep) {
    if (!m_pageReady) return;
    const std::wstring name = GetSelectedChip();
    DlgProjectOptions::Fields& f = m_owner->fields;
    if (name.empty()) {
        // Nothing is selected although a chip is loaded: select that chip again. SelectChip
        // returns here with a name; if no view lists the chip it does nothing, so the two can't
        // call each other endlessly.
        if (m_owner->GetWorkingChip() && !plat::EqualsNoCase(name, f.chipName)) SelectChip(f.chipName);
        return;
    }
    int error = 0;
    std::unique_ptr<BVPICDevice> chip = m_owner->LoadChip(name, error);
    if (chip) {
        m_owner->SetWorkingChip(std::move(chip));
        f.chipName = name;
    } else {
        ShowMessageBox(Message(kTextLoadFailed, {name, std::to_wstring(error)}), MB_OK | MB_ICONEXCLAMATION);
        // Back to the chip chosen before.
        const int view = FindViewWithChip(f.chipName);
        // Restoring the old selection must not count as a new choice, or it would start another
        // load from within this one.
        m_pageReady = false;
        if (view >= 0) {
            m_selectedInView[static_cast<size_t>(view)] = f.chipName;
            ShowView(view);
        } else if (m_current >= 0) {
            // The previous chip is in no view, so there is nothing to select. The failed name is
            // forgotten, otherwise ShowView would select it again.
            m_selectedInView[static_cast<size_t>(m_current)].clear();
            ShowView(m_current);
        }
        if (m_tree) m_tree->SetFocus();
        m_pageReady = true;
        int again = 0;
        // The failed load left the working chip in place; it is now replaced by a freshly loaded
        // copy of the previous one. If that fails as well, SelectChip tries through the tree. It
        // comes back here with a name equal to fields.chipName, so a further failure fails the
        // comparison and the recursion ends.
        if (std::unique_ptr<BVPICDevice> previous = m_owner->LoadChip(f.chipName, again))
            m_owner->SetWorkingChip(std::move(previous));
        else if (m_owner->GetWorkingChip() && !plat::EqualsNoCase(name, f.chipName))
            SelectChip(f.chipName);
    }
    // Also reached after a failed load, so the controls are brought in line with whichever chip is
    // now the working one. With no chip at all, as when the very first load fails, nothing is
    // updated.
    if (m_owner->GetWorkingChip()) m_owner->OnChipChanged(keep);
}

// Selects a chip by code, switching to the first view that lists it, and then loads it exactly
// once through OnChipSelected. A name found in no view changes nothing. Since keep is false, the
// stored configuration is replaced by that of the loaded chip.
void DlgProjectOptions_Target::SelectChip(const std::wstring& name) {
    const int view = FindViewWithChip(name);
    if (view < 0) return;
    m_pageReady = false;
    for (const std::wstring& chip :
         ChipsOfView(m_views.views[static_cast<size_t>(view)], m_owner->GetHost().knownChips))
        if (plat::EqualsNoCase(chip, name)) m_selectedInView[static_cast<size_t>(view)] = chip;
    ShowView(view);
    if (m_tree) m_tree->SetFocus();
    m_pageReady = true;
    OnChipSelected(false);
}

void DlgProjectOptions_Target::RunDefinitionCheck() {
    if (ShowMessageBox(L"Perform QVD sanity check?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
    wxBeginBusyCursor();
    const std::wstring report = RunChipDefinitionCheck(m_owner->GetHost().knownChips, [this](const std::wstring& name) {
        int error = 0;
        // The check gets 0 for a chip that loads. A failed load must not look like success, so a
        // missing chip with error number 0 is reported as -1.
        return m_owner->LoadChip(name, error) ? 0 : (error ? error : -1);
    });
    wxEndBusyCursor();
    // The name is relative, so the report lands in the current directory and replaces an earlier
    // one. If the file can't be opened the report is still shown.
    if (std::ofstream out("QVD_Sanity_Errors.txt", std::ios::trunc); out) out << plat::ToUtf8(report);
    ShowMessageBox(report, MB_OK);
}

// --- The dialog --------------------------------------------------------------------------------

DlgProjectOptions::DlgProjectOptions(ProjectOptionsHost host, long clockOverride, wxWindow* parent)
    : plat::ui::Dialog(359, parent), m_host(std::move(host)), m_clockOverride(clockOverride) {}

DlgProjectOptions::~DlgProjectOptions() = default;

// Returns null on failure, with the number in error. Without a loader from the host the chip loads
// itself, and a nonzero result discards the half-loaded object.
std::unique_ptr<BVPICDevice> DlgProjectOptions::LoadChip(const std::wstring& name, int& error) const {
    error = 0;
    if (m_host.loadDevice) return m_host.loadDevice(name, error);
    auto chip = std::make_unique<BVPICDevice>();
    error = chip->Load(name);
    if (error != 0) chip.reset();
    return chip;
}

long DlgProjectOptions::ClockDefaultDelay(long clock) const {
    // Without a host function the current delay is its own default: a clock change then leaves it
    // as it is, and the "delay too low" comparison in OnOK is false.
    return m_host.defaultIcdDelay ? m_host.defaultIcdDelay(clock) : fields.icdDelay;
}

bool DlgProjectOptions::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    // Without known chips the dialog has just the Description page. m_target and m_chip then stay
    // null, which is why OnOK and other methods test for them.
    const bool chips = !m_host.knownChips.empty();
    m_tabs = new CDlgTabCtrl;
    m_tabs->CreateOver(this, wxID_ANY, 0, Ctl(IDC_TABS));
    if (wxWindow* placeholder = Ctl(IDC_TABS)) {
        if (wxSizer* sizer = placeholder->GetContainingSizer()) {
            sizer->Replace(placeholder, m_tabs);
            placeholder->Hide();
        }
    }
    if (chips) {
        m_target = new DlgProjectOptions_Target(this);
        m_tabs->AddPage(373, 364, m_target);
    }
    m_tabs->AddPage(372, 365, new DlgProjectOptions_Description);
    if (chips) {
        m_tabs->AddPage(374, 366, new DlgProjectOptions_General);
        m_tabs->AddPage(375, 367, new DlgProjectOptions_ICD);
    }
    if (wxWindow* check = Ctl(IDC_CHECK_DEFINITIONS)) check->Hide();
    if (auto* t = Item<wxTextCtrl>(IDC_TITLE)) t->ChangeValue(wxString(fields.title));
    if (auto* d = Item<wxTextCtrl>(IDC_DESCRIPTION)) d->ChangeValue(wxString(fields.description));

    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (m_host.showHelp) m_host.showHelp(131431);
        },
        IDC_HELP);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        // Other keys are skipped so that they reach the focused control as usual.
        if (e.GetKeyCode() != WXK_F1) return e.Skip();
        if (m_host.showHelp) m_host.showHelp(131431);
    });
    if (chips) {
        // The pages must already be added: loading the first chip calls OnChipChanged, which looks
        // up controls on them.
        m_target->BuildChipTree();
        // OnChipChanged has filled the clock and port lists if a chip was loaded. They are filled
        // here as well so that they have their state when none was; the clock list then offers
        // every entry.
        FillClockList();
        FillSpeedList();
        FillDebugLists();
        FillPortLists();
        // Shows a flag in its check box and writes each click straight back. The handler keeps a
        // reference to the flag, so field must be a member of fields, which lives as long as the
        // dialog, and not a local variable.
        auto tick = [this](int id, bool& field) {
            if (auto* box = Item<wxCheckBox>(id)) box->SetValue(field);
            Bind(
                wxEVT_CHECKBOX,
                [this, &field](wxCommandEvent& e) {
                    field = e.IsChecked();
                    UpdateEnables();
                },
                plat::ui::WxIdOf(id));
        };
        // Cleared after the first chip update on purpose of order: that update still sees the
        // caller's icdCustomPins and, when it is set, leaves the caller's icdPins alone.
        fields.icdMode = false;
        fields.icdCustomPins = false;
        tick(IDC_SUPPLEMENTARY, fields.supplementaryOn);
        tick(IDC_OPTION1, fields.codeOption1);
        tick(IDC_OPTION2, fields.codeOption2);
        tick(IDC_ICD, fields.icdMode);
        tick(IDC_OWN_PINS, fields.icdCustomPins);
        if (wxWindow* icd = Ctl(IDC_ICD)) icd->Disable();
        Bind(
            wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnConfigSetClicked(); }, plat::ui::WxIdOf(IDC_CONFIG_SET));
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { ConfigureChip(); }, plat::ui::WxIdOf(IDC_CONFIGURE));
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { DebugDefaults(); }, plat::ui::WxIdOf(IDC_DEBUG_DEFAULTS));
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent&) {
                if (!m_host.editSupplementary) return;
                // The fields hold lines ending in LF, while the editing dialog works with CR LF:
                // "a\nb" goes out as "a\r\nb". The text must not contain CR already, or it would
                // be doubled. On the way back each CR is removed, and a cancelled edit leaves the
                // fields untouched.
                auto crlf = [](std::wstring t) {
                    std::wstring out;
                    for (wchar_t c : t) {
                        if (c == L'\n') out += L'\r';
                        out += c;
                    }
                    return out;
                };
                std::wstring definitions = crlf(fields.supplementaryDefinitions),
                             functions = crlf(fields.supplementaryFunctions);
                if (!m_host.editSupplementary(definitions, functions)) return;
                auto lf = [](std::wstring t) {
                    t.erase(std::remove(t.begin(), t.end(), L'\r'), t.end());
                    return t;
                };
                fields.supplementaryDefinitions = lf(definitions);
                fields.supplementaryFunctions = lf(functions);
            },
            plat::ui::WxIdOf(IDC_EDIT_SUPPLEMENTARY));
        Bind(
            wxEVT_CHOICE, [this](wxCommandEvent& e) { fields.speed = std::max(0, e.GetSelection()); },
            plat::ui::WxIdOf(IDC_SPEED));
        Bind(
            wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnClockChanged(); }, plat::ui::WxIdOf(IDC_CLOCK));
        Bind(
            wxEVT_TEXT, [this](wxCommandEvent&) { OnClockChanged(); }, plat::ui::WxIdOf(IDC_CLOCK));
        // Wires one port list to its pin list; portField and pinField are positions in
        // fields.icdPins. Choosing a port stores its raw reference and rebuilds the pins, which
        // may also correct the stored pin. Choosing a pin stores the list position, which equals
        // the bit number because FillPinList keeps gaps.
        auto pins = [this](int portList, int pinList, int portField, int pinField) {
            Bind(
                wxEVT_CHOICE,
                [this, portList, pinList, portField, pinField](wxCommandEvent&) {
                    auto* ports = Item<wxChoice>(portList);
                    if (!ports || !m_chip) return;
                    fields.icdPins[static_cast<size_t>(portField)] = static_cast<long>(
                        m_chip->ParsePortRef(ports->GetStringSelection().ToStdWstring()).GetRaw(true));
                    FillPinList(portList, pinList, fields.icdPins[static_cast<size_t>(pinField)]);
                },
                plat::ui::WxIdOf(portList));
            Bind(
                wxEVT_CHOICE,
                [this, pinList, pinField](wxCommandEvent& e) {
                    (void)pinList;
                    fields.icdPins[static_cast<size_t>(pinField)] = std::max(0, e.GetSelection());
                },
                plat::ui::WxIdOf(pinList));
        };
        pins(IDC_CLOCK_PORT, IDC_CLOCK_PIN, 0, 1);
        pins(IDC_DATA_PORT, IDC_DATA_PIN, 2, 3);
        UpdateEnables();
    }
    // Done after the pages are added, since the valid range depends on how many there are. A
    // number out of range leaves the tab control's own choice.
    if (startPage >= 0 && startPage < static_cast<int>(m_tabs->GetPageCount())) m_tabs->SetSelection(startPage);
    if (auto* config = Item<wxCheckBox>(IDC_CONFIG_SET)) config->SetValue(fields.hasConfig);
    Layout();
    Fit();
    if (wxWindow* ok = Ctl(1)) ok->SetFocus();
    return true;
}

void DlgProjectOptions::FillClockList() {
    auto* list = Item<wxComboBox>(IDC_CLOCK);
    if (!list) return;
    const long max = m_chip ? m_chip->GetMaxClock() : 0;
    list->Clear();
    // With a chip, clocks above its maximum are left out: a maximum of 20000000 drops 48000000 and
    // 40000000, and the list starts at 20000000.
    for (const std::wstring& entry : kClocks)
        if (!m_chip || std::stol(entry) <= max) list->Append(wxString(entry));
    // A clock override of 1 or more is shown in place of fields.clock, and the box is disabled
    // below. OnOK reads the box, so the override then also ends up in fields.clock.
    const std::wstring shown = std::to_wstring(m_clockOverride > 0 ? m_clockOverride : fields.clock);
    const int at = list->FindString(wxString(shown), true);
    if (at != wxNOT_FOUND)
        list->SetSelection(at);
    else
        list->ChangeValue(wxString(shown));
    list->Enable(m_clockOverride < 1);
}

void DlgProjectOptions::FillSpeedList() {
    auto* list = Item<wxChoice>(IDC_SPEED);
    if (!list) return;
    list->Clear();
    list->Append(wxString(LanguageText(kTextSpeedFirst)));
    for (const std::wstring& s : kSpeeds) list->Append(wxString(s));
    if (fields.speed >= 0 && fields.speed < static_cast<long>(list->GetCount()))
        list->SetSelection(static_cast<int>(fields.speed));
}

void DlgProjectOptions::FillDebugLists() {
    FillChoice(Item<wxChoice>(IDC_BREAKPOINTS), kBreakpoints, fields.icdBreakpoints);
    FillChoice(Item<wxChoice>(IDC_STACK), kStackSizes, fields.icdStackSize);
    FillChoice(Item<wxChoice>(IDC_DELAY), kDelays, fields.icdDelay);
}

void DlgProjectOptions::FillPortLists() {
    m_portNames.clear();
    if (m_chip) {
        for (int port = 0; port < m_chip->GetPortCount(); ++port) {
            PortRef ref;
            ref.SetPort(port, true);
            const std::wstring name = m_chip->GetPortName(ref);
            // Ports without a name are skipped, so a position in the list isn't a port number.
            // That is why the chosen port is found again by parsing its name.
            if (!name.empty()) m_portNames.push_back(name);
        }
    }
    for (const auto& [portList, pinList, portField, pinField] :
         {std::array<int, 4>{IDC_CLOCK_PORT, IDC_CLOCK_PIN, 0, 1},
          std::array<int, 4>{IDC_DATA_PORT, IDC_DATA_PIN, 2, 3}}) {
        auto* ports = Item<wxChoice>(portList);
        if (!ports) continue;
        ports->Clear();
        for (const std::wstring& name : m_portNames) ports->Append(wxString(name));
        PortRef stored(static_cast<DWORD>(fields.icdPins[static_cast<size_t>(portField)]));
        const std::wstring name = m_chip ? m_chip->GetPortName(stored) : std::wstring();
        const int at = name.empty() ? wxNOT_FOUND : ports->FindString(wxString(name), true);
        if (at != wxNOT_FOUND)
            ports->SetSelection(at);
        else if (!m_portNames.empty())
            ports->SetSelection(0);
        FillPinList(portList, pinList, fields.icdPins[static_cast<size_t>(pinField)]);
    }
}

// Lists the pins of the port shown so that list position and bit number agree. For a mask of 0x3A
// (bits 1, 3, 4 and 5) the entries are "", "1", "", "3", "4", "5". Without a chip or a chosen port
// the list ends up empty and pin keeps its value.
void DlgProjectOptions::FillPinList(int portList, int pinList, long& pin) {
    auto* ports = Item<wxChoice>(portList);
    auto* pins = Item<wxChoice>(pinList);
    if (!pins) return;
    pins->Clear();
    if (!m_chip || !ports || ports->GetSelection() == wxNOT_FOUND) return;
    const PortRef ref = m_chip->ParsePortRef(ports->GetStringSelection().ToStdWstring());
    const DWORD mask = m_chip->GetPortMask(ref);
    int highest = -1, lowest = -1;
    for (int bit = 0; bit < 32; ++bit)
        if (mask & (1u << bit)) {
            highest = bit;
            if (lowest < 0) lowest = bit;
        }
    for (int bit = 0; bit <= highest; ++bit)
        pins->Append((mask & (1u << bit)) ? wxString::Format("%d", bit) : wxString());
    // Moves a pin the port lacks to its lowest one: with mask 0x3A, pin 2 becomes 1. The range
    // tests come first and keep the shift below 32. An empty mask gives pin 0 and no selection.
    if (pin < 0 || pin > highest || !(mask & (1u << pin))) pin = std::max(0, lowest);
    if (highest >= 0) pins->SetSelection(static_cast<int>(pin));
}

void DlgProjectOptions::UpdateEnables() {
    if (wxWindow* edit = Ctl(IDC_EDIT_SUPPLEMENTARY)) edit->Enable(fields.supplementaryOn);
    for (int id : kIcdControls)
        if (wxWindow* w = Ctl(id)) w->Disable();
}

void DlgProjectOptions::OnClockChanged() {
    auto* list = Item<wxComboBox>(IDC_CLOCK);
    if (!list) return;
    const long clock = NumberOf(list->GetValue());
    // Text events arrive while the user is still typing. An empty or unreadable clock is passed
    // over here and the last delay stays; OnOK does the real check.
    if (clock <= 0) return;
    fields.icdDelay = ClockDefaultDelay(clock);
    FillChoice(Item<wxChoice>(IDC_DELAY), kDelays, fields.icdDelay);
}

// The fields are set first and the lists refilled from them afterwards, since the Fill methods
// read the fields. Without a chip the pins keep their values.
void DlgProjectOptions::DebugDefaults() {
    if (m_chip)
        fields.icdPins = {m_chip->GetICDClockPort(), m_chip->GetICDClockPin(), m_chip->GetICDDataPort(),
                          m_chip->GetICDDataPin()};
    fields.icdBreakpoints = 8;
    fields.icdStackSize = 8;
    fields.icdDelay = 50;
    fields.icdCustomPins = false;
    // SetValue raises no check box event, so the field and the box have to be set separately.
    if (auto* own = Item<wxCheckBox>(IDC_OWN_PINS)) own->SetValue(false);
    if (auto* list = Item<wxComboBox>(IDC_CLOCK)) {
        const long clock = NumberOf(list->GetValue());
        // Replaces the 50 set above when the clock box holds a usable number. Without a host
        // function ClockDefaultDelay hands back that same 50.
        if (clock > 0) fields.icdDelay = ClockDefaultDelay(clock);
    }
    FillDebugLists();
    FillPortLists();
    UpdateEnables();
}

// Copies the working chip's configuration into the fields. hasConfig is the chip's own answer, so
// this must follow each change made to the chip's configuration.
void DlgProjectOptions::TakeChipConfiguration() {
    if (!m_chip) return;
    std::vector<std::wstring> options;
    fields.hasConfig = m_chip->GetConfigWords(fields.configValues, fields.configNames, options);
    m_chip->GetConfigOptions(fields.configOptions);
}

void DlgProjectOptions::OnChipChanged(bool keep) {
    if (!m_chip) return;
    // The chip's override replaces the one given to the constructor, and FillClockList at the end
    // depends on it.
    m_clockOverride = m_chip->GetClockOverrideValue();
    // A clock of 0 counts as not chosen and becomes the chip's maximum. A higher clock is lowered
    // to it: 40000000 on a chip with a maximum of 20000000 becomes 20000000.
    if (fields.clock == 0 || fields.clock > m_chip->GetMaxClock()) fields.clock = m_chip->GetMaxClock();
    std::wstring shown = fields.chipName;
    if (!plat::EqualsNoCase(fields.chipName, m_chip->GetChipName())) shown += L" (" + m_chip->GetChipName() + L")";
    if (wxWindow* name = Ctl(IDC_CHIP_NAME)) name->SetLabel(wxString(shown));
    const bool configurable = !m_chip->HasConfigOverride();
    if (wxWindow* w = Ctl(IDC_CONFIG_SET)) w->Enable(configurable);
    if (wxWindow* w = Ctl(IDC_CONFIGURE)) w->Enable(configurable);
    // keep decides the direction. False copies the chip's configuration into the fields; true puts
    // the project's stored configuration into the chip, or resets the chip when the project has
    // none.
    if (!keep) {
        TakeChipConfiguration();
    } else if (fields.hasConfig) {
        m_chip->SetConfigWords(fields.configValues, fields.configNames);
    } else {
        m_chip->ResetConfig();
    }
    if (auto* box = Item<wxCheckBox>(IDC_CONFIG_SET)) box->SetValue(fields.hasConfig);
    // Pins picked by hand survive a change of chip; otherwise the new chip's debug pins are taken
    // over. This must come before FillPortLists, which shows them.
    if (!keep && !fields.icdCustomPins)
        fields.icdPins = {m_chip->GetICDClockPort(), m_chip->GetICDClockPin(), m_chip->GetICDDataPort(),
                          m_chip->GetICDDataPin()};
    FillClockList();
    FillPortLists();
}

void DlgProjectOptions::OnConfigSetClicked() {
    auto* box = Item<wxCheckBox>(IDC_CONFIG_SET);
    if (!m_chip || !box) return;
    if (box->GetValue()) {
        std::vector<std::wstring> options;
        m_chip->GetConfigWords(fields.configValues, fields.configNames, options);
        m_chip->SetConfigWords(fields.configValues, fields.configNames);
    } else {
        m_chip->ResetConfig();
    }
    // Read back after either branch, so that the fields follow what the chip reports and not the
    // state of the box.
    TakeChipConfiguration();
}

HandshakeResult DlgProjectOptions::RunConfigProgram() {
    const CompilerOptionValues& d = m_host.toolDefaults;
    // The user's profile settings win; the host's installed defaults apply where there is no
    // entry.
    const std::wstring program = AppProfile::GetString(L"Compiler", L"ConfigProgram", d.configProgram);
    std::wstring switches = AppProfile::GetString(L"Compiler", L"ProgConfig", d.configSwitches);
    if (m_host.expandSwitches) switches = m_host.expandSwitches(m_chip.get(), switches, false);
    // The chip is fetched through a function at each use, not held as a pointer: the second
    // callback can select another chip, which replaces m_chip and destroys the old object.
    BVPICConfigTarget target([this] { return m_chip.get(); },
                             [this](const std::wstring& name) {
                                 if (m_target) m_target->SelectChip(name);
                             });
    // The leading :: is needed, because this method hides the free function of the same name.
    return ::RunConfigProgram(target, program, switches, {}, m_host.configProgramWaitMs);
}

void DlgProjectOptions::ConfigureChip() {
    if (!m_chip || m_chip->HasConfigOverride()) return;
    if (AppProfile::GetInt(L"Compiler", L"AllowProgConfig", static_cast<INT>(m_host.toolDefaults.configAllowed)) == 1) {
        RunConfigProgram();
    } else {
        DlgPICConfigure dialog(this);
        dialog.text = m_chip->FormatConfigText(L"\r\n");
        dialog.showHelp = m_host.showHelp;
        if (dialog.DoModal() == IDOK && m_chip) {
            m_chip->ParseConfigText(dialog.text);
            // The edited text replaces the configuration, so option texts set earlier are dropped
            // from the chip.
            m_chip->SetConfigOptions({});
            if (dialog.programRequested && m_host.programConfiguration) m_host.programConfiguration(*m_chip);
        }
    }
    // Runs for both ways of configuring, and after a cancelled dialog too, where it reads back the
    // chip's unchanged configuration.
    TakeChipConfiguration();
    if (auto* box = Item<wxCheckBox>(IDC_CONFIG_SET)) box->SetValue(fields.hasConfig);
}

// Checks the input and closes the dialog only when all of it passes; each failed check shows a
// message and returns with the dialog still open. Fields are written along the way, so title,
// description and chip name may already be updated when a later check fails.
void DlgProjectOptions::OnOK() {
    if (auto* t = Item<wxTextCtrl>(IDC_TITLE)) fields.title = t->GetValue().ToStdWstring();
    if (auto* d = Item<wxTextCtrl>(IDC_DESCRIPTION)) fields.description = d->GetValue().ToStdWstring();
    if (m_target) {
        const std::wstring selected = m_target->GetSelectedChip();
        // With nothing selected in the current view, the chip name from the last successful load
        // stays.
        if (!selected.empty()) fields.chipName = selected;
    }
    if (m_chip) {
        auto* list = Item<wxComboBox>(IDC_CLOCK);
        const std::wstring text = list ? list->GetValue().ToStdWstring() : std::to_wstring(fields.clock);
        long long clock = 0;
        // Rejects empty text, anything but digits, and clocks above the chip's maximum. The
        // maximum is a long, so the cast below can't lose digits.
        if (!ParseDigits(text, clock) || clock > m_chip->GetMaxClock()) {
            ShowMessageBox(Message(kTextBadClock, {std::to_wstring(m_chip->GetMaxClock())}),
                           MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        fields.clock = static_cast<long>(clock);
        if (fields.icdMode) {
            const struct {
                int id;
                long* field;
                UINT text;
            } checks[] = {{IDC_BREAKPOINTS, &fields.icdBreakpoints, 607},
                          {IDC_STACK, &fields.icdStackSize, 608},
                          {IDC_DELAY, &fields.icdDelay, 609}};
            for (const auto& c : checks) {
                auto* choice = Item<wxChoice>(c.id);
                // A list with nothing selected yields empty text, which NumberOf turns into 0, so
                // it is refused like a bad number. Each value that passes is stored before the
                // next one is checked.
                const long value = choice ? NumberOf(choice->GetStringSelection()) : 0;
                if (value <= 0) {
                    ShowMessageBoxId(c.text, MB_OK | MB_ICONEXCLAMATION);
                    return;
                }
                *c.field = value;
            }
            // Only a notice: a delay below the default for this clock is accepted and the checks
            // go on.
            if (fields.icdDelay < ClockDefaultDelay(fields.clock)) ShowMessageBoxId(610, MB_OK | MB_ICONINFORMATION);
            if (fields.icdCustomPins) {
                auto* clockPin = Item<wxChoice>(IDC_CLOCK_PIN);
                auto* dataPin = Item<wxChoice>(IDC_DATA_PIN);
                // An empty selection means that no pin is chosen or that the entry is one of the
                // gaps FillPinList leaves for bits the port lacks.
                if (!clockPin || !dataPin || clockPin->GetStringSelection().empty() ||
                    dataPin->GetStringSelection().empty()) {
                    ShowMessageBoxId(604, MB_OK | MB_ICONEXCLAMATION);
                    return;
                }
                fields.icdPins[1] = NumberOf(clockPin->GetStringSelection());
                fields.icdPins[3] = NumberOf(dataPin->GetStringSelection());
            }
        }
    }
    EndDialog(IDOK);
}

// --- Configuration text ------------------------------------------------------------------------

DlgPICConfigure::DlgPICConfigure(wxWindow* parent) : plat::ui::Dialog(188, parent) {}

bool DlgPICConfigure::OnInitDialog() {
    plat::ui::Dialog::OnInitDialog();
    // Cleared at each start, so a request from an earlier run of the same object doesn't carry
    // over.
    programRequested = false;
    if (auto* edit = dynamic_cast<wxTextCtrl*>(Ctl(IDC_CONFIG_TEXT))) edit->ChangeValue(wxString(text));
    if (wxWindow* program = Ctl(IDC_PROGRAM)) program->Show();
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // Set before OnOK ends the dialog, because the caller looks at the flag as soon as
            // DoModal returns. The edited text is taken over just as with the OK button.
            programRequested = true;
            OnOK();
        },
        IDC_PROGRAM);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (showHelp) showHelp(130);
        },
        IDC_HELP);
    return true;
}

void DlgPICConfigure::OnOK() {
    // text changes only on this path, so after a cancel it still holds what the caller put in.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(Ctl(IDC_CONFIG_TEXT))) text = edit->GetValue().ToStdWstring();
    EndDialog(IDOK);
}

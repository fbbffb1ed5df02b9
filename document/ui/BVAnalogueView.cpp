/*
 * Builds a label and a gauge per input by copying the geometry of two prototype controls in the
 * pane, then moves the gauges as values arrive. CreatePane has to come first, since Rebuild looks
 * the prototypes up as child windows. The input number is the index into both vectors.
 */
#include "document/ui/BVAnalogueView.h"

#include <wx/gauge.h>
#include <wx/stattext.h>

#include "support/LanguageText.h"
#include "support/TextUtilities.h"
#include "targets/PortState.h"

namespace {
constexpr int IDC_PROTO_LABEL = 1138;
constexpr int IDC_PROTO_BAR = 1139;
constexpr int IDC_BAR = 4095;
constexpr UINT kTextCaption = 263;
constexpr UINT kTextInput = 264;
}  // namespace

BVAnalogueView::BVAnalogueView() = default;

BVAnalogueView::~BVAnalogueView() = default;  // the rows are child windows

bool BVAnalogueView::CreatePane(wxWindow* parent) {
    if (!Create(parent, 183)) return false;
    SetName(kPaneName);
    SetLabel(wxString(LanguageText(kTextCaption)));
    return true;
}

// Clearing the vectors right after Destroy keeps UpdateValues from reaching windows that are gone.
void BVAnalogueView::DeleteRows() {
    for (wxGauge* bar : m_bars) bar->Destroy();
    for (wxStaticText* label : m_labels) label->Destroy();
    m_bars.clear();
    m_labels.clear();
}

// The old rows go first, so hiding the rows or lacking a prototype leaves the pane without any.
void BVAnalogueView::Rebuild(int count, bool show) {
    DeleteRows();
    if (!show) return;
    wxWindow* protoBar = FindWindow(IDC_PROTO_BAR);
    wxWindow* protoLabel = FindWindow(IDC_PROTO_LABEL);
    if (!protoBar || !protoLabel) return;
    const wxRect bar = protoBar->GetRect(), label = protoLabel->GetRect();
    // Rows stand two bar heights apart. A bar 10 high at y 8 with count 3 gives bars at 8, 28 and
    // 48 and a client height of 68.
    const int rowHeight = bar.height * 2;
    SetClientSize(GetClientSize().GetWidth(), bar.y + bar.height * 2 * count);
    for (int i = 0; i < count; ++i) {
        auto* text = new wxStaticText(this, wxID_ANY,
                                      wxString(FormatMessageText(LanguageText(kTextInput), {std::to_wstring(i)})),
                                      label.GetPosition() + wxPoint(0, rowHeight * i), label.GetSize());
        text->SetFont(GetFont());
        auto* gauge = new wxGauge(this, IDC_BAR, 100, bar.GetPosition() + wxPoint(0, rowHeight * i), bar.GetSize(),
                                  wxGA_HORIZONTAL | wxGA_SMOOTH);
        m_labels.push_back(text);
        m_bars.push_back(gauge);
    }
}

void BVAnalogueView::UpdateValues(const AnalogState* analogues) {
    if (!analogues || !IsShown()) return;
    // Stops at the shorter of rows and inputs, as the two counts may differ.
    for (size_t i = 0; i < m_bars.size() && static_cast<int>(i) < analogues->GetCount(); ++i) {
        const int input = static_cast<int>(i);
        // The bar of a disabled input keeps its last position.
        if (!analogues->IsEnabled(input)) continue;
        const double value = analogues->GetValue(input);
        // Held to the gauge's range of 100, then cut to a whole number: 42.9 shows as 42, 130 as
        // 100.
        m_bars[i]->SetValue(static_cast<int>(std::clamp(value, 0.0, 100.0)));
    }
}

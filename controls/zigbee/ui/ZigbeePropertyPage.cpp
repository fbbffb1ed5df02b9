/*
 * Builds a property page in code and moves settings between a control's properties and the page's
 * widgets. SelectionChanged reads the properties into the widgets and into the last accepted
 * numbers; user actions then run handlers that check the input, keep those numbers current and
 * enable or disable dependent boxes; ApplyChanges writes back from the options, the lists and the
 * accepted numbers, not from the number boxes' texts. Properties outside a preset's range stand
 * for the other option, such as random or default, and the values written for those options load
 * the same way again. Two flags keep the page's own changes from being handled as the user's.
 */
#include "controls/zigbee/ui/ZigbeePropertyPage.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/zigbee/ZigbeeTexts.h"

using pagekit::At;
using pagekit::Size;

namespace {

// The cast gives %X the unsigned value it expects, so -1 becomes "FFFFFFFF". Eight digits are the
// longest result, well within the buffer.
std::wstring Hex(std::int32_t v) {
    wchar_t digits[16];
    std::swprintf(digits, 16, L"%X", static_cast<std::uint32_t>(v));
    return digits;
}

// Rounded to the nearest whole number, halves to even.
long RoundHalfEven(double v) {
    // lrint follows the current rounding mode, which is ties to even by default: 2.5 gives 2 and
    // 3.5 gives 4.
    return std::lrint(v);
}

}  // namespace

// The option made with first set starts a new radio group, and those made after it without the
// flag join that group. The order of creation therefore decides which options exclude each other.
PageOption::PageOption(wxWindow* parent, const wxString& label, const wxPoint& pos, const wxSize& size, bool first)
    : wxRadioButton(parent, wxID_ANY, label, pos, size, first ? wxRB_GROUP : 0) {
    // Click may be empty, so it is tested before the call. Skip lets other handlers of the same
    // event run as well.
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& event) {
        if (Click) Click();
        event.Skip();
    });
}

// SetValue on a wxRadioButton sends no wxEVT_RADIOBUTTON, so the handler bound in the constructor
// does not run here and Click has to be called directly.
void PageOption::Choose() {
    SetValue(true);
    if (Click) Click();
}

// Reads the digits from left to right after the prefix, multiplying by 16 at each step. The short
// forms taken as 0 are what a user passes through while typing "0x234", since PanIdTyped checks
// the text at each change.
std::optional<std::int32_t> ZigbeePropertyPage::ParseHexText(const std::wstring& text, std::int32_t maximum) {
    if (text == L"0x" || text == L"0X" || text == L"0") return 0;
    if (text.size() < 3 || text[0] != L'0' || (text[1] != L'x' && text[1] != L'X')) return std::nullopt;
    std::int64_t value = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        if (!std::iswxdigit(text[i])) return std::nullopt;
        const wchar_t c = static_cast<wchar_t>(std::towupper(text[i]));
        value = value * 16 + (c <= L'9' ? c - L'0' : c - L'A' + 10);
        // Testing inside the loop stops at the first excess, so even a very long text cannot
        // overflow the 64-bit value. With maximum 0x3FFF, "0x3FFF" gives 16383, while "0x4000"
        // reaches 16384 and is refused.
        if (value > maximum) return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// wcstod skips leading blanks itself and the loop skips trailing ones; anything left after that
// makes the text no number, so "5 min" is refused. Empty text fails because nothing was consumed,
// and "inf", "nan" or an overflowing "1e999" fail the finite test.
std::optional<double> ZigbeePropertyPage::ParseDecimal(const std::wstring& text) {
    const wchar_t* start = text.c_str();
    wchar_t* end = nullptr;
    const double v = std::wcstod(start, &end);
    if (end == start) return std::nullopt;
    while (*end == L' ') ++end;
    if (*end != 0 || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Fifteen significant digits hide the binary tail of products such as a count times 0.01, and %g
// drops trailing zeros: 2000 * 0.01 is shown as "20".
std::wstring ZigbeePropertyPage::DecimalText(double value) {
    wchar_t text[40];
    std::swprintf(text, 40, L"%.15g", value);
    return text;
}

// Creates the widgets with their starting values first and attaches the handlers afterwards, so
// that setting up the page does not run checks or handlers against widgets that do not exist yet.
// Keep this order when adding a widget.
ZigbeePropertyPage::ZigbeePropertyPage(wxWindow* parent) : ControlPropertyPage(parent, Size(7725, 4815)) {
    lblVersion =
        pagekit::Label(this, 120, 120, 1575, 255,
                       pagekit::VersionText(zigbee::kVersionMajor, zigbee::kVersionMinor, zigbee::kVersionRevision));
    lblDeviceName = pagekit::Label(this, 1000, 405, 1335, 255, L"Device name:", wxALIGN_RIGHT);
    txtDeviceName = new pagewidgets::TextBox(this, wxID_ANY, At(2415, 375), Size(1455, 315));
    txtDeviceName->SetMaxLength(8);
    txtDeviceName->SetText(L"Text1");
    lblMaxCharacters = pagekit::Label(this, 3960, 405, 1800, 255, L"(max 8 characters)");

    grpFunction = new wxStaticBox(this, wxID_ANY, L"Function", At(90, 780), Size(1515, 1380));
    optCoordinator = new PageOption(this, L"Coordinator", At(210, 1080), Size(1300, 285), true);
    optRouter = new PageOption(this, L"Router", At(210, 1440), Size(1300, 285), false);
    optEndDevice = new PageOption(this, L"End device", At(210, 1800), Size(1300, 285), false);

    grpPanId = new wxStaticBox(this, wxID_ANY, L"PAN ID", At(1680, 780), Size(1710, 1380));
    optPanRandom = new PageOption(this, L"Random/Search", At(1800, 1080), Size(1500, 285), true);
    optPanPreset = new PageOption(this, L"Preset:", At(1800, 1440), Size(1500, 285), false);
    txtPanId = new pagewidgets::TextBox(this, wxID_ANY, At(1800, 1770), Size(1455, 315));
    txtPanId->SetMaxLength(8);
    txtPanId->SetText(L"0x0234");

    grpJoinNotification = new wxStaticBox(this, wxID_ANY, L"Join Notification", At(3465, 780), Size(1395, 1380));
    optJoinNone = new PageOption(this, L"None", At(3585, 1080), Size(1200, 285), true);
    optJoinCoordinator = new PageOption(this, L"Coordinator", At(3585, 1440), Size(1200, 285), false);
    optJoinAll = new PageOption(this, L"All", At(3585, 1800), Size(1200, 285), false);

    grpNodeJoinTime = new wxStaticBox(this, wxID_ANY, L"Node Join Time", At(4905, 780), Size(1395, 1380));
    optJoinTimeInfinite = new PageOption(this, L"Infinite", At(5025, 1080), Size(1200, 285), true);
    optJoinTimePreset = new PageOption(this, L"Preset:", At(5025, 1440), Size(1200, 285), false);
    txtNodeJoinTime = new pagewidgets::TextBox(this, wxID_ANY, At(5025, 1770), Size(1100, 315));
    txtNodeJoinTime->SetText(L"1");

    grpMisc = new wxStaticBox(this, wxID_ANY, L"Misc", At(6345, 780), Size(1275, 1380));
    lblMaxHops = pagekit::Label(this, 6465, 1080, 1000, 255, L"Max hops:");
    cboMaximumHops = new pagewidgets::ComboBox(this, wxID_ANY, At(6465, 1380), Size(1000, 315), false);
    chkVerboseMode = new pagewidgets::CheckBox(this, wxID_ANY, At(6465, 1770), Size(1100, 315));
    chkVerboseMode->SetLabel(L"Verbose");

    grpScan = new wxStaticBox(this, wxID_ANY, L"Scan Properties", At(105, 2295), Size(5460, 1860));
    lblScanChannels = pagekit::Label(this, 225, 2520, 1200, 255, L"Scan channels:");
    // Button i stands for bit i of the channel mask and is captioned 0x0B + i, from "0B" to "1A".
    // They stand in two rows of eight: i = 9 is column 1 of row 1, at 1995, 2850.
    for (size_t i = 0; i < chkScanChannel.size(); ++i) {
        // Places in the frame's twips.
        const int column = static_cast<int>(i % 8), row = static_cast<int>(i / 8);
        wchar_t caption[8];
        std::swprintf(caption, 8, L"%02X", static_cast<unsigned>(0x0B + i));
        chkScanChannel[i] = new pagewidgets::ToggleButton(
            this, wxID_ANY, caption, At(105 + 1470 + 420 * column, 2295 + (row == 0 ? 210 : 555)), Size(300, 285));
        chkScanChannel[i]->SetName("chkScanChannel" + std::to_string(i));
        chkScanChannel[i]->SetValue(true);
        // The index is captured by value, so each button passes its own number to ChannelClicked.
        // The handler is set after SetValue, which therefore cannot reach it.
        chkScanChannel[i]->Click = [this, i] { ChannelClicked(i); };
    }
    lblScanDuration = pagekit::Label(this, 225, 3765, 1200, 255, L"Scan duration:");
    cboScanDuration = new pagewidgets::ComboBox(this, wxID_ANY, At(1470, 3735), Size(900, 315), false);
    lblChannelScanTime = pagekit::Label(this, 2500, 3765, 1500, 255, L"Channel scan time:");
    txtChannelScanTime = new pagewidgets::TextBox(this, wxID_ANY, At(4000, 3735), Size(1455, 315), wxTE_READONLY);
    txtChannelScanTime->SetText(L"Text1");

    grpSleepNodeBufferTime =
        new wxStaticBox(this, wxID_ANY, L"Sleep Node Buffer Time", At(5655, 2295), Size(1950, 1380));
    optBufferTimeDefault = new PageOption(this, L"Default", At(5775, 2595), Size(1700, 285), true);
    optBufferTimePreset = new PageOption(this, L"Preset:", At(5775, 2955), Size(1700, 285), false);
    txtSleepNodeBufferTime = new pagewidgets::TextBox(this, wxID_ANY, At(5775, 3285), Size(1455, 315));
    txtSleepNodeBufferTime->SetText(L"20.0");

    // The channel buttons are absent here because the loop above has already named them by index.
    QV_NAME_WINDOWS(lblVersion, lblDeviceName, lblMaxCharacters, lblMaxHops, lblScanChannels, lblScanDuration,
                    lblChannelScanTime, txtDeviceName, txtPanId, txtNodeJoinTime, txtChannelScanTime,
                    txtSleepNodeBufferTime, grpFunction, grpPanId, grpJoinNotification, grpNodeJoinTime, grpMisc,
                    grpScan, grpSleepNodeBufferTime, optCoordinator, optRouter, optEndDevice, optPanRandom,
                    optPanPreset, optJoinNone, optJoinCoordinator, optJoinAll, optJoinTimeInfinite, optJoinTimePreset,
                    optBufferTimeDefault, optBufferTimePreset, cboMaximumHops, cboScanDuration, chkVerboseMode);

    // Positions carry the values: a scan duration equals its list index, while a hop count is its
    // index plus 1. Loading, applying and UpdateScanTime rely on this, so a changed list needs
    // changes there too.
    cboScanDuration->Clear();
    for (int d = 0; d <= 7; ++d) cboScanDuration->AddItem(std::to_wstring(d));
    cboMaximumHops->Clear();
    for (int h = 1; h <= 8; ++h) cboMaximumHops->AddItem(std::to_wstring(h));

    txtDeviceName->Change = [this] { Edited(); };
    for (PageOption* o : {optCoordinator, optRouter, optEndDevice})
        o->Click = [this] {
            Edited();
            UpdateFunctionGroups();
        };
    optPanRandom->Click = [this] {
        Edited();
        txtPanId->Enable(false);
    };
    optPanPreset->Click = [this] {
        Edited();
        txtPanId->Enable(true);
    };
    txtPanId->Change = [this] { PanIdTyped(); };
    for (PageOption* o : {optJoinNone, optJoinCoordinator, optJoinAll}) o->Click = [this] { Edited(); };
    optJoinTimeInfinite->Click = [this] {
        Edited();
        txtNodeJoinTime->Enable(false);
    };
    optJoinTimePreset->Click = [this] {
        Edited();
        // The box opens only while its group is enabled, so choosing Preset during a load cannot
        // open it for an end device, whose group UpdateFunctionGroups has disabled.
        txtNodeJoinTime->Enable(grpNodeJoinTime->IsEnabled());
    };
    txtNodeJoinTime->Change = [this] { JoinTimeTyped(); };
    cboMaximumHops->Click = [this] { Edited(); };
    chkVerboseMode->Click = [this] { Edited(); };
    cboScanDuration->Click = [this] {
        Edited();
        UpdateScanTime();
    };
    optBufferTimeDefault->Click = [this] {
        Edited();
        txtSleepNodeBufferTime->Enable(false);
    };
    optBufferTimePreset->Click = [this] {
        Edited();
        txtSleepNodeBufferTime->Enable(true);
    };
    txtSleepNodeBufferTime->LostFocus = [this] { BufferTimeLeft(); };
}

// --- Checks of the typed numbers -----------------------------------------------------------

void ZigbeePropertyPage::PanIdTyped() {
    if (m_restoring) return;
    if (const std::optional<std::int32_t> v = ParseHexText(txtPanId->Text(), 0x3FFF)) {
        m_panIdPreset = *v;
        Edited();
        return;
    }
    ControlMessageBox(L"Invalid value. Please enter a number between 0x0 and 0x3FFF.");
    // The flag makes a change notice caused by this SetText return at once, so the restored text
    // is not checked again as if the user had typed it.
    m_restoring = true;
    txtPanId->SetText(L"0x" + Hex(m_panIdPreset));
    m_restoring = false;
}

// Text that is not a number yet, such as an emptied box, is passed over without a message and the
// last accepted value stays. The rounded number is what gets checked: 64.5 rounds to 64 and is
// accepted, 65 is refused. Checking before the cast also keeps large numbers out of the 16-bit
// field.
void ZigbeePropertyPage::JoinTimeTyped() {
    if (m_restoring) return;
    const std::optional<double> v = ParseDecimal(txtNodeJoinTime->Text());
    if (!v) return;
    const double whole = std::nearbyint(*v);
    if (whole >= 0 && whole <= 64) {
        m_joinTimePreset = static_cast<std::int16_t>(RoundHalfEven(*v));
        Edited();
        return;
    }
    ControlMessageBox(L"Invalid value. Please enter a number between 0 and 64.");
    m_restoring = true;
    txtNodeJoinTime->SetText(std::to_wstring(m_joinTimePreset));
    m_restoring = false;
}

void ZigbeePropertyPage::BufferTimeLeft() {
    const std::optional<double> v = ParseDecimal(txtSleepNodeBufferTime->Text());
    if (!v) return;
    if (*v >= 0.32 && *v <= 28) {
        m_bufferTimePreset = static_cast<std::int16_t>(RoundHalfEven(*v * 100));
        Edited();
        return;
    }
    ControlMessageBox(L"Invalid value. Please enter a number between 0.32 and 28.00");
    txtSleepNodeBufferTime->SetText(DecimalText(m_bufferTimePreset * 0.01));
    // Setting the focus is put off until the focus change now in progress has been handled; done
    // at once, that change could take it away again.
    txtSleepNodeBufferTime->CallAfter([this] { txtSleepNodeBufferTime->SetFocus(); });
}

// --- The channels --------------------------------------------------------------------------

int ZigbeePropertyPage::CountScanChannels() const {
    int n = 0;
    for (const pagewidgets::ToggleButton* box : chkScanChannel) n += box->Value() ? 1 : 0;
    return n;
}

// Sets button i from bit i, so a mask of 3 chooses "0B" and "0C" alone; bits above 15 have no
// button and are ignored. The flag tells ChannelClicked that the page is filling, so a passing
// state with no channel is not corrected and Edited is not called.
void ZigbeePropertyPage::ShowScanChannels(std::int32_t mask) {
    for (size_t i = 0; i < chkScanChannel.size(); ++i) {
        m_fillingChannels = true;
        chkScanChannel[i]->SetValue(((mask >> i) & 1) != 0);
        m_fillingChannels = false;
    }
}

// The inverse of ShowScanChannels. With all sixteen chosen the mask is 65535, too large for a
// signed 16-bit integer, hence the 32-bit type and the long property.
std::int32_t ZigbeePropertyPage::ReadScanChannels() const {
    std::int32_t mask = 0;
    for (size_t i = 0; i < chkScanChannel.size(); ++i)
        if (chkScanChannel[i]->Value()) mask |= static_cast<std::int32_t>(1) << i;
    return mask;
}

// At least one channel stays chosen; the page's own filling may leave none for a moment.
void ZigbeePropertyPage::ChannelClicked(size_t i) {
    if (!m_fillingChannels && CountScanChannels() == 0) {
        m_fillingChannels = true;
        chkScanChannel[i]->SetValue(true);
        m_fillingChannels = false;
        UpdateScanTime();
        return;
    }
    if (!m_fillingChannels) {
        txtChannelScanTime->SetFocus();
        Edited();
    }
    UpdateScanTime();
}

// Time is channels * 2^duration * 15.36 ms: sixteen channels at duration 3 give 16 * 8 * 15.36,
// shown as "1966.08 ms". With no duration selected the index is negative and counts as 0.
void ZigbeePropertyPage::UpdateScanTime() {
    const int d = cboScanDuration->ListIndex();
    const double ms = CountScanChannels() * std::ldexp(1.0, d < 0 ? 0 : d) * 15.36;
    txtChannelScanTime->SetText(DecimalText(ms) + L" ms");
}

// A coordinator has no join notification and an end device has no node join time; a router has
// both. With no function chosen both groups are disabled. The join time box also needs its Preset
// option, so it is set last from both conditions.
void ZigbeePropertyPage::UpdateFunctionGroups() {
    const bool router = optRouter->GetValue(), coordinator = optCoordinator->GetValue(),
               endDevice = optEndDevice->GetValue();
    const bool join = router || endDevice, joinTime = coordinator || router;
    grpJoinNotification->Enable(join);
    for (PageOption* o : {optJoinNone, optJoinCoordinator, optJoinAll}) o->Enable(join);
    grpNodeJoinTime->Enable(joinTime);
    optJoinTimeInfinite->Enable(joinTime);
    optJoinTimePreset->Enable(joinTime);
    txtNodeJoinTime->Enable(joinTime && optJoinTimePreset->GetValue());
}

// --- Load and apply --------------------------------------------------------------------------

void ZigbeePropertyPage::SelectionChanged() {
    IDispatch* c = Object();
    txtDeviceName->SetText(vb::GetStringProperty(c, L"prop_sDeviceName"));
    const int function = vb::GetIntegerProperty(c, L"prop_iFunction");
    PageOption* functions[] = {optCoordinator, optRouter, optEndDevice};
    if (function >= 0 && function <= 2) {
        functions[function]->Choose();
    } else {
        for (PageOption* o : functions) o->SetValue(false);
    }
    const std::int32_t pan = vb::GetLongProperty(c, L"prop_iPanId");
    m_panIdPreset = pan;
    // A stored number outside 0 to 0x3FFF, such as the -1 that ApplyChanges writes, means random;
    // the box then gets the starting text instead of the stored number.
    if (pan < 0 || pan > 0x3FFF) {
        optPanRandom->Choose();
        txtPanId->SetText(L"0x0234");
    } else {
        optPanPreset->Choose();
        txtPanId->SetText(L"0x" + Hex(pan));
    }
    const int join = vb::GetIntegerProperty(c, L"prop_iJoinNotification");
    PageOption* joins[] = {optJoinNone, optJoinCoordinator, optJoinAll};
    if (join >= 0 && join <= 2) joins[join]->Choose();
    const std::int16_t joinTime = vb::GetIntegerProperty(c, L"prop_iNodeJoinTime");
    m_joinTimePreset = joinTime;
    // The 255 written for infinite lies outside 0 to 64 and so comes back to this branch.
    if (joinTime < 0 || joinTime > 64) {
        optJoinTimeInfinite->Choose();
        txtNodeJoinTime->SetText(L"1");
    } else {
        optJoinTimePreset->Choose();
        txtNodeJoinTime->SetText(std::to_wstring(joinTime));
    }
    const int hops = vb::GetIntegerProperty(c, L"prop_iMaximumHops");
    cboMaximumHops->SetListIndex(hops >= 1 && hops <= 8 ? hops - 1 : -1);
    chkVerboseMode->SetValue(vb::GetBooleanProperty(c, L"prop_bVerboseMode"));
    ShowScanChannels(vb::GetLongProperty(c, L"prop_iScanChannels"));
    const int duration = vb::GetIntegerProperty(c, L"prop_iScanDuration");
    cboScanDuration->SetListIndex(duration >= 0 && duration <= 7 ? duration : -1);
    // Needs both the channels and the duration, so it follows the lines that set them.
    UpdateScanTime();
    const std::int16_t buffer = vb::GetIntegerProperty(c, L"prop_iSleepNodeBufferTime");
    m_bufferTimePreset = buffer;
    if (buffer < 32 || buffer > 2800) {
        optBufferTimeDefault->Choose();
        txtSleepNodeBufferTime->SetText(L"20.0");
    } else {
        optBufferTimePreset->Choose();
        txtSleepNodeBufferTime->SetText(DecimalText(buffer * 0.01));
    }
    // Needed even though the function options call it: a function outside 0 to 2 chooses no
    // option, and the join time box must end up matching both the function and the option loaded
    // since.
    UpdateFunctionGroups();
}

// Numbers come from the accepted values kept by the checks, so a box holding unfinished text does
// not affect what is written.
void ZigbeePropertyPage::ApplyChanges() {
    IDispatch* c = Object();
    vb::PutStringProperty(c, L"prop_sDeviceName", txtDeviceName->Text());
    vb::PutIntegerProperty(c, L"prop_iFunction", optCoordinator->GetValue() ? 0 : optRouter->GetValue() ? 1 : 2);
    if (optPanRandom->GetValue())
        vb::PutIntegerProperty(c, L"prop_iPanId", -1);
    else
        vb::PutLongProperty(c, L"prop_iPanId", m_panIdPreset);
    vb::PutIntegerProperty(c, L"prop_iJoinNotification",
                           optJoinNone->GetValue()          ? 0
                           : optJoinCoordinator->GetValue() ? 1
                                                            : 2);
    vb::PutIntegerProperty(c, L"prop_iNodeJoinTime", optJoinTimeInfinite->GetValue() ? 255 : m_joinTimePreset);
    // With nothing selected the index -1 becomes 0, which SelectionChanged shows as no selection
    // again.
    vb::PutIntegerProperty(c, L"prop_iMaximumHops", static_cast<std::int16_t>(cboMaximumHops->ListIndex() + 1));
    vb::PutBooleanProperty(c, L"prop_bVerboseMode", chkVerboseMode->Value());
    vb::PutLongProperty(c, L"prop_iScanChannels", ReadScanChannels());
    vb::PutIntegerProperty(c, L"prop_iScanDuration", static_cast<std::int16_t>(cboScanDuration->ListIndex()));
    // Default is stored as -1, below the 32 at which SelectionChanged starts to read a preset;
    // otherwise the hundredths are written.
    vb::PutIntegerProperty(c, L"prop_iSleepNodeBufferTime", optBufferTimeDefault->GetValue() ? -1 : m_bufferTimePreset);
}

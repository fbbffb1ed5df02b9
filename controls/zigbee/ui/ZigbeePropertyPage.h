#pragma once
// Property, the Zigbee control's page (caption "Property1"): the device name, the network
// function, the PAN id, join notification and node join time, the maximum hops and verbose
// mode, the channels scanned with the scan duration and the time a scan takes, and the sleep
// node buffer time. Typed numbers are checked as they are typed (the buffer time when its box
// is left) and refused with a message. Its widgets carry their names as window names.
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageWidgets.h"

// An option button whose click handler runs for the user's click and for the page's choice.
class PageOption : public wxRadioButton {
public:
    PageOption(wxWindow* parent, const wxString& label, const wxPoint& pos, const wxSize& size, bool first);
    // Chooses the option and runs its handler.
    void Choose();
    std::function<void()> Click;
};

class ZigbeePropertyPage : public ControlPropertyPage {
public:
    explicit ZigbeePropertyPage(wxWindow* parent);
    std::wstring Caption() const override { return L"Property1"; }

    // "0x" or "0X" and hexadecimal digits (exactly "0x" or "0": 0) up to the maximum; nothing
    // else is a number.
    static std::optional<std::int32_t> ParseHexText(const std::wstring& text, std::int32_t maximum);
    // The text as a decimal number (blanks around it allowed).
    static std::optional<double> ParseDecimal(const std::wstring& text);
    // A number as the page writes it: up to 15 significant digits.
    static std::wstring DecimalText(double value);

    wxStaticText *lblVersion, *lblDeviceName, *lblMaxCharacters, *lblMaxHops, *lblScanChannels, *lblScanDuration,
        *lblChannelScanTime;
    pagewidgets::TextBox *txtDeviceName, *txtPanId, *txtNodeJoinTime, *txtChannelScanTime, *txtSleepNodeBufferTime;
    wxStaticBox *grpFunction, *grpPanId, *grpJoinNotification, *grpNodeJoinTime, *grpMisc, *grpScan,
        *grpSleepNodeBufferTime;
    PageOption *optCoordinator, *optRouter, *optEndDevice, *optPanRandom, *optPanPreset, *optJoinNone,
        *optJoinCoordinator, *optJoinAll, *optJoinTimeInfinite, *optJoinTimePreset, *optBufferTimeDefault,
        *optBufferTimePreset;
    pagewidgets::ComboBox *cboMaximumHops, *cboScanDuration;
    pagewidgets::CheckBox* chkVerboseMode;
    std::array<pagewidgets::ToggleButton*, 16> chkScanChannel{};

    std::int32_t PanIdPreset() const { return m_panIdPreset; }
    std::int16_t JoinTimePreset() const { return m_joinTimePreset; }
    std::int16_t BufferTimePreset() const { return m_bufferTimePreset; }

protected:
    void SelectionChanged() override;
    void ApplyChanges() override;

private:
    int CountScanChannels() const;
    void ShowScanChannels(std::int32_t mask);
    std::int32_t ReadScanChannels() const;
    void UpdateScanTime();
    void UpdateFunctionGroups();
    void PanIdTyped();
    void JoinTimeTyped();
    void BufferTimeLeft();
    void ChannelClicked(size_t i);

    std::int32_t m_panIdPreset = 0x234;
    std::int16_t m_joinTimePreset = 1, m_bufferTimePreset = 2000;
    bool m_fillingChannels = false, m_restoring = false;
};

#pragma once
// Named copies of a settings text in one section of the user profile:
//   "cat"          the set names, separated by ","
//   "set_<name>"   the settings text of a set
//   "current"      the name of the set last saved or chosen
// Every operation reads the profile afresh, so several objects on one section see each
// other's changes at once. Names compare without case, except where noted.
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

// The combo box that FillComboBox fills (a dialog's drop-down list).
class NamedSetsComboBox {
public:
    virtual ~NamedSetsComboBox() = default;
    virtual void ResetContent() = 0;
    // Appends an item; returns its index.
    virtual int AddString(const std::wstring& text) = 0;
    virtual void SetItemData(int index, DWORD_PTR data) = 0;
    virtual void SetWindowText(const std::wstring& text) = 0;
};

class ProfileNamedSets {
public:
    explicit ProfileNamedSets(std::wstring section);

    // The settings text of a listed set (the last matching entry wins); empty when the name
    // is empty or not listed.
    std::wstring GetSet(std::wstring_view name) const;
    // Stores the text under the name, lists the name when it is new and makes it current.
    // False when nothing was saved: the name is empty, or it holds "," (the list could not
    // keep such a name apart, so its set could never be found or deleted).
    bool SaveSet(std::wstring_view name, std::wstring_view text);
    // Drops every listed entry equal to the name and deletes its set.
    void DeleteSet(std::wstring_view name);
    void SetCurrent(std::wstring_view name);
    // The current set's name when it is listed (exact comparison) and its stored text is
    // not empty and equals the settings text exactly; otherwise the label.
    std::wstring GetCurrentSetLabel(std::wstring_view label, std::wstring_view settingsText) const;
    // Fills the combo box: the fixed labels (","-separated, item data 0), then every listed
    // set that still has a text (item data 1); names whose sets are gone leave the list.
    void FillComboBox(NamedSetsComboBox& combo, std::wstring_view fixedLabels, std::wstring_view shownText,
                      std::wstring_view settingsText, bool reset) const;

    const std::wstring& GetSection() const { return m_section; }

private:
    std::vector<std::wstring> ReadList() const;
    void WriteList(const std::vector<std::wstring>& names) const;
    std::wstring ReadSet(std::wstring_view name) const;

    std::wstring m_section;
};

QV_SUPPORT_API_END

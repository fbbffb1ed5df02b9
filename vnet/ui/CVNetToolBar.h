#pragma once
// The toolbar along the bottom of the net diagram pane: the fixed buttons the pane sets,
// a separator, then one text button per member that has joined but is not yet placed.
#include <wx/aui/auibar.h>

#include <string>
#include <vector>

#include "platform/types.h"

class CVNetToolBar : public wxAuiToolBar {
public:
    // Member buttons take the commands from here on, one each.
    static constexpr UINT kFirstMemberCommand = 33100;
    static constexpr UINT kLastMemberCommand = 33200;

    struct VBarItem {
        virtual ~VBarItem() = default;
        std::wstring text;
        UINT command = 0;
        int image = -1;
    };

    CVNetToolBar() = default;
    ~CVNetToolBar() override;
    bool Create(wxWindow* parent, int id);

    virtual void AddItem(const std::wstring& text, UINT command);
    virtual void RemoveAllItems();
    // The fixed buttons, a separator and a button per member named in the comma-separated
    // text; true when the text was not empty.
    virtual bool Rebuild(const std::wstring& memberList);
    // The text of the first button with that command; empty when none has it.
    virtual std::wstring GetButtonText(UINT command) const;
    // The button's text followed by the hint of its command, at most 79 characters.
    virtual std::wstring GetToolTipText(int index) const;

    const std::vector<VBarItem>& Items() const { return m_items; }

private:
    std::vector<VBarItem> m_items;
};

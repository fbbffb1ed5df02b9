#pragma once
// The modeless find-and-replace dialog over the open project, with its strip of icon-kind
// buttons that limits the search to chosen kinds.
#include <wx/bitmap.h>
#include <wx/panel.h>

#include <array>
#include <string>

#include "app/SearchReplaceCore.h"
#include "platform/ui/Dialog.h"

class BVCommand;
class BVFlowline;
class CBrevantoDoc;
class wxComboBox;

// Sixteen buttons, button n for icon kind n + 1; a button shown disabled excludes its kind.
class SearchReplace_CmdList : public wxPanel {
public:
    static constexpr int kButtons = 16;
    static constexpr int kSize = 24;

    bool Create(wxWindow* parent, int id);
    void ResetKinds();
    void ReadKinds(std::array<bool, 16>& kinds) const;
    void EnableKinds();
    void DisableKinds();
    // Button states (true: disabled) as shown.
    bool IsButtonDisabled(int index) const { return m_disabled[static_cast<size_t>(index)]; }
    int ButtonAt(wxPoint point) const;
    // The mouse on a button: down toggles it, a drag toggles each button entered, a double click
    // keeps only that kind.
    void PressButton(int index);
    void DragOnto(int index);
    void Release();
    void DoubleClick(int index);

private:
    void OnPaint(wxPaintEvent& event);
    std::array<bool, kButtons> m_disabled{};
    std::array<bool, kButtons> m_saved{};
    // Whether the strip shows everything disabled because its section is collapsed.
    bool m_allShownDisabled = false;
    int m_dragButton = -1;
    bool m_firstShow = true;
    wxBitmap m_strip;
};

class SearchReplace : public plat::ui::Dialog {
public:
    explicit SearchReplace(CBrevantoDoc* document);

    bool OnInitDialog() override;
    void OnOK() override;
    void FocusFindText();

    void OnFindNext();
    void OnFindAll();
    void OnReplace();
    void OnReplaceAll();
    // 33244 and 33256 changed.
    void OnReplaceBox();
    void OnKindsBox();

    SearchReplace_CmdList* GetKindStrip() const { return m_strip; }
    CBrevantoDoc* GetDocument() const { return m_document; }
    SearchReplaceCore& GetCore() { return m_core; }

private:
    bool Start(BVFlowline*& macro);
    std::uint32_t FindFlags() const;
    std::uint32_t ReplaceFlags() const;
    bool Ticked(int id) const;
    std::wstring Text(int id) const;
    void FillNames(wxComboBox* combo);
    bool Apply(BVCommand*& failing, std::wstring& text);
    void ShowFailure(BVCommand* icon, const std::wstring& text);
    void ShowResults();
    void FindNextFrom(BVFlowline* macro, BVCommand* start, std::uint32_t flags);

    CBrevantoDoc* m_document;
    SearchReplaceCore m_core;
    SearchReplace_CmdList* m_strip = nullptr;
    int m_sectionHeight = 0;
};

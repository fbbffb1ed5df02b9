#pragma once
// Macros built in code for the painter's tests and benchmark: a plain icon with a chosen
// skin name and text, an icon with branches (as decisions, loops and switches have), and
// a DC mapped as a flowchart view.
#include <memory>
#include <string>
#include <vector>

#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "platform/gfx/DC.h"

namespace paintertest {

// An icon drawn by the skin icon of the given name, with a text of its own. The name is a
// literal, as a real icon's is, so that a large macro's layout reads no copy of it.
class TestIcon : public BVCommand {
public:
    explicit TestIcon(const wchar_t* type = L"BVCalculationCmd", std::wstring text = {}, int kind = kKindCalculation)
        : m_type(type), m_text(std::move(text)), m_kind(kind) {}
    std::wstring GetTypeName() const override { return m_type; }
    std::wstring GetIconText() const override { return m_text; }
    int GetKind() const override { return m_kind; }
    void SetText(std::wstring text) { m_text = std::move(text); }

private:
    const wchar_t* m_type;
    std::wstring m_text;
    int m_kind;
};

// An icon with branches, each a flowline holding a hidden start and end icon; it fills
// the skin's "if"/"else" texts, and "desc" with the branch drawn.
class TestBranchIcon : public BVCommand {
public:
    TestBranchIcon(int branches, const wchar_t* type = L"BVDecisionCmd", int kind = kKindDecision)
        : m_type(type), m_kind(kind) {
        for (int i = 0; i < branches; ++i) {
            auto* b = new BVFlowline();
            b->InitBranch(L"branch" + std::to_wstring(i));
            b->link.InsertAfter(&link, link.lastChild);
        }
    }
    std::wstring GetTypeName() const override { return m_type; }
    int GetKind() const override { return m_kind; }
    void SetSkinTexts(BVSkinTexts& texts, int part) override {
        texts.SetString(L"if", L"Yes", 0);
        texts.SetString(L"else", L"No", 0);
        seenParts.push_back(part);
        if (part > 0) texts.SetString(L"desc", L"=" + std::to_wstring(part), 0);
    }
    bool GetFlag(int number, int part) const override {
        if (number == 10) return textAtTail;
        return BVCommand::GetFlag(number, part);
    }
    bool textAtTail = false;
    mutable std::vector<int> seenParts;

private:
    const wchar_t* m_type;
    int m_kind;
};

// A macro "main": start, the given icons in order, end.
inline std::unique_ptr<BVFlowline> MakeMacro(const std::vector<BVCommand*>& icons) {
    auto macro = std::make_unique<BVFlowline>();
    macro->InitEmpty(L"main");
    BVCommand* after = macro->GetFirstCommand();
    for (BVCommand* icon : icons) {
        macro->InsertCommand(icon, after);
        after = icon;
    }
    return macro;
}

// Appends icons to a branch, before its hidden end icon.
inline void AddToBranch(BVFlowline* branch, const std::vector<BVCommand*>& icons) {
    BVCommand* after = branch->GetFirstCommand();
    for (BVCommand* icon : icons) {
        branch->InsertCommand(icon, after);
        after = icon;
    }
}

// A DC mapped as a flowchart view at zoom 1: y grows upwards, the flowchart's top centre
// (0, 0) at device (500, 40).
inline void MapAsView(plat::DC& dc, int x = 500, int y = 40) {
    dc.SetMapMode(plat::MM_ANISOTROPIC);
    dc.SetWindowExt(1, 1);
    dc.SetViewportExt(1, -1);
    dc.SetViewportOrg(x, y);
}

}  // namespace paintertest

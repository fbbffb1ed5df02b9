#pragma once
// The main frame's chip windows: the chip view of the open project (its chip-picture role)
// and the project options dialog run for a document.
#include <functional>
#include <memory>

#include "document/BVDocumentFrame.h"
#include "targets/ui/PICView.h"

class CBrevantoDoc;
class wxDialog;
class wxTimer;
class wxWindow;

// The open project as the chip view sees it.
class DocumentChipView : public ChipViewDocument {
public:
    BVPICDevice* GetDevice() override;
    bool IsSimulating() override;
    PortState* GetSimulationPortState() override;
    std::vector<std::wstring> ComponentsOnPin(DWORD rawPort, int bit, int adcChannel) override;
    int CountPinConnections(int pin) override;
    void ShowHelp(UINT context) override;
};

// The chip view window of the frame: made when the project has its chip, closed with it.
class ChipViewRole : public BVChipPicture {
public:
    explicit ChipViewRole(wxWindow& frame) : m_frame(frame) {}
    ~ChipViewRole() override;
    void CreateChipView() override;
    void DestroyChipView() override;
    PICView* GetView() const { return m_view; }

private:
    wxWindow& m_frame;
    DocumentChipView m_document;
    PICView* m_view = nullptr;
    std::unique_ptr<wxTimer> m_refresh;
};

// The compiler options dialog over the profile's "Compiler" section (the tool defaults where a
// value is unset), shown through runner when one is given; the values are written back on OK.
bool RunCompilerOptionsDialog(wxWindow* parent, bool programmerLocked, bool configLocked,
                              const std::function<int(wxDialog&)>& runner);

// The project options dialog for the document, shown through runner when one is given.
bool RunProjectOptionsDialog(wxWindow* parent, CBrevantoDoc& document, ProjectOptionsData& data,
                             const std::function<int(wxDialog&)>& runner);

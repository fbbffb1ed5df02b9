#pragma once
// A project document's surroundings for the benches: a frame that picks an ATmega328P when
// asked for project options, and an empty panel.
#include <string>

#include "document/BVPanelHost.h"
#include "document/HeadlessDocumentFrame.h"
#include "platform/archive/Archive.h"

namespace bench {

class ChipFrame : public HeadlessDocumentFrame {
public:
    bool RunProjectOptions(CBrevantoDoc&, ProjectOptionsData& data) override {
        data.chipName = L"ATMEGA328P";
        return true;
    }
};

// The panel record of the project file: an empty one.
class EmptyPanel : public BVPanelHost {
public:
    bool SerializePanel(plat::Archive& ar) override {
        ar << std::wstring(L"panel");
        return true;
    }
    bool LoadPanel(CBrevantoDoc*, plat::Archive& ar) override {
        std::wstring record;
        ar >> record;
        return record == L"panel";
    }
    bool CreateDefaultPanel(CBrevantoDoc*) override { return true; }
    void RefreshSelectedComponent() override {}
};

}  // namespace bench

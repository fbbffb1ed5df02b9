#pragma once
// What the lamp controls share about their behaviour: a refresh (and loaded state) lays the
// lamp out for its extent and draws it, a property's repaint and a pin's new connection draw
// it again, and a handled macro call ends with its cycles, the pins it changed and a redraw.
#include <vector>

#include "controls/framework/ControlModule.h"

namespace lamps {

// The identity the lamps share: many of a kind on a panel, the lamps' family, a fixed name
// and the description's string.
inline ControlIdentity LampIdentity(const wchar_t* fixedName, SHORT descriptionResource = 0) {
    ControlIdentity id;
    id.fixedName = fixedName;
    id.multipleAllowed = true;
    id.descriptionResource = descriptionResource;
    id.family = ControlFamily::Lamp;
    return id;
}

class LampControl : public ModuleControl {
protected:
    using ModuleControl::ModuleControl;

    // Draws the lamp into its elements; invalidate asks the view to show the new drawing.
    virtual void PaintStep(bool invalidate = true) = 0;

    void OnRefresh() override {
        ExtentChangedView();
        PaintStep();
    }
    void StateLoaded() override { OnRefresh(); }
    void PropertyRepaint() override { PaintStep(); }
    void PinConnectionChanged(size_t) override { PaintStep(); }

    HRESULT MacroCallDone(MacroCall& call, LONG cycles, const std::vector<LONG>& affected) {
        call.cycles = cycles;
        call.SetAffected(affected);
        RaiseRedraw();
        return S_OK;
    }
};

}  // namespace lamps

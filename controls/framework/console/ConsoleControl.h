#pragma once
// What the console controls (RS232, SPI Legacy, IrDA) share on the control template: their
// console texts and the face that shows them on the control's surface, drawn, clicked and
// hidden during a run when the control's own setting says so.
#include <string>
#include <utility>
#include <vector>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/console/ConsoleFace.h"
#include "controls/framework/console/ConsoleTexts.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"

class ConsoleControl : public TemplateModuleControl {
protected:
    // title: the caption above the console's boxes; layout: where its items lie.
    ConsoleControl(ControlIdentity identity, std::wstring title,
                   const console::ConsoleLayout& layout = console::ConsoleLayout::Serial())
        : TemplateModuleControl(std::move(identity)),
          m_face(
              m_texts, std::move(title), [this] { InvalidateView(); }, layout) {}

public:
    // A console reads no analogue value and never asks to be redrawn.
    HRESULT put_ADCReadIntCode(BSTR) override { return S_OK; }
    HRESULT get_GeneralGet(LONG id, VARIANT* v) override {
        if (id != kGeneralGetRedrawWanted) return TemplateModuleControl::get_GeneralGet(id, v);
        if (!v) return E_POINTER;
        VariantInit(v);
        *v = plat::ComVariant::Bool(false).Detach();
        return S_OK;
    }
    // No pins of its own by default: one low pin read, writes ignored.
    HRESULT SimReadPins(VARIANT* v) override {
        if (!v) return E_POINTER;
        VariantClear(v);
        *v = plat::ComVariant::Array(VT_BOOL, plat::MakeBoolArray({false})).Detach();
        return S_OK;
    }
    HRESULT SimWritePins(VARIANT) override { return S_OK; }
    // A macro of the loaded table goes to ConsoleMacro with its argument block.
    HRESULT SimMacroCall(LONG id, VARIANT params, LONG* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        if (!MacroTableReady()) return S_OK;
        if (id < 0 || static_cast<size_t>(id) >= Macros().size()) return S_OK;
        return plat::ComBoundary([&] {
            ConsoleMacro(id, MacroArgumentBlock(params), *ret, *cycles);
            return S_OK;
        });
    }

protected:
    virtual void ConsoleMacro(LONG id, const std::vector<BYTE>& arguments, LONG& ret, LONG& cycles) = 0;

    // False when the console is hidden during a run; shown by default.
    virtual bool ShownInRun() const { return true; }

    void OnRefresh() override { ApplyVisibility(); }
    void PropertyRepaint() override {
        ApplyVisibility();
        InvalidateView();
    }
    SIZE Extent() override { return m_face.Extent(); }
    void Paint(plat::DC& dc, POINT origin) override { m_face.Paint(dc, origin); }
    bool Mouse(UINT message, POINT at, LONG) override {
        if (message != QV_WM_LBUTTONDOWN) return false;
        if (!m_face.MouseDown(at)) return false;
        InvalidateView();
        return true;
    }

    void ApplyVisibility() {
        const bool visible = !Simulating() || ShownInRun();
        if (visible == m_face.Visible()) return;
        m_face.SetVisible(visible);
        InvalidateView();
    }
    // The captions for the current mode and the texts drawn anew.
    void RefreshConsole() {
        m_face.Refresh();
        InvalidateView();
    }

    console::ConsoleTexts m_texts;
    console::ConsoleFace m_face;
};

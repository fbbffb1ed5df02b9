#pragma once
// What the console controls (RS232, SPI Legacy, IrDA) share on the control template: their
// console texts and the face that shows them on the control's surface, drawn, clicked and
// hidden during a run when the control's own setting says so.
#include <string>
#include <utility>

#include "controls/framework/ControlModule.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/console/ConsoleFace.h"
#include "controls/framework/console/ConsoleTexts.h"

class ConsoleControl : public TemplateModuleControl {
protected:
    // title: the caption above the console's boxes.
    ConsoleControl(ControlIdentity identity, std::wstring title)
        : TemplateModuleControl(std::move(identity)), m_face(m_texts, std::move(title), [this] { InvalidateView(); }) {}

    // False when the console is hidden during a run; shown by default.
    virtual bool ShownInRun() const { return true; }

    void OnRefresh() override { ApplyVisibility(); }
    void PropertyRepaint() override {
        ApplyVisibility();
        InvalidateView();
    }
    SIZE Extent() override { return console::ConsoleFace::Extent(); }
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

// The kit's test control: one output pin, a colour, a size, a label, a flag and a level in its
// property table, a macro that lights it, and its page.
#include "controls/framework/ControlModule.h"
#include "platform/gfx/DC.h"
#include "tests/controls/kit/fifth/FifthTexts.h"

namespace {

ControlIdentity Identity() {
    ControlIdentity id;
    // The class, the plug-in file and the code file all carry this same name, so a rename touches
    // each of them.
    id.fixedName = L"Fifth";
    id.descriptionResource = 1;
    return id;
}

class Fifth final : public ModuleControl {
public:
    Fifth() : ModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

    // Counted in the two property callbacks below, not in Paint(). The Repaints row reads the
    // first of them out by name.
    int repaints = 0, resizes = 0;

protected:
    void NewInstance() override { setupAPin(0, L"Lamp", 0, false, -1, 0, false, 1, false); }

    // Fills the code file's %a: if the instance text is "3", `%a_lit = 1;` becomes `Fifth_3_lit =
    // 1;`.
    PlaceholderTable Placeholders() override { return {{L"%a", L"Fifth_" + InstanceText()}}; }

    HRESULT OnMacroCall(MacroCall& call) override {
        // Macros count from 0 here and from 1 in the code file, so 0 is Light and 1, Dark, clears
        // the flag. The field is set directly, past its table row, hence the explicit redraw
        // below.
        m_lit = call.macro == 0;
        call.cycles = 10;
        call.SetAffected({0});
        RaiseRedraw();
        return S_OK;
    }

    SIZE Extent() override { return {m_size, m_size}; }
    void Paint(plat::DC& dc, POINT origin) override {
        // A COLORREF holds blue, green, red from the high byte down, so these are red, green,
        // yellow and blue, the order of the page's list. Colour's range of 0 to 3 keeps the index
        // inside the array.
        static const COLORREF colours[4] = {0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000};
        dc.FillSolidRect(RECT{origin.x, origin.y, origin.x + m_size, origin.y + m_size}, m_lit ? colours[m_colour] : 0);
    }
    void PropertyResize() override {
        ++resizes;
        ExtentChangedView();
    }
    void PropertyRepaint() override {
        ++repaints;
        InvalidateView();
    }

private:
    // Ties each property name to a field; rows with a Key go into the bag in this order. Size
    // tells a new instance (20) from a bag without its key (30), while Level has no Key and is not
    // saved.
    static framework::PropertyTable Properties() {
        using namespace framework;
        return {
            Long(L"Colour", 100, &Fifth::m_colour).Key(L"Colour").Range(0, 3).Effect(kModified | kRepaint),
            Long(L"Size", 101, &Fifth::m_size)
                .Key(L"Size")
                .Initial(20)
                .Missing(30)
                .Range(10, 40, Outside::Clamp)
                .Effect(kModified | kResize | kRepaint),
            String(L"Label", 102, &Fifth::m_label).Key(L"Label").Initial(std::wstring(L"Fifth")),
            Boolean(L"Lit", 103, &Fifth::m_lit).Key(L"Lit").Effect(kRepaintOnChange),
            Computed(L"Repaints", 104, PropertyType::Long,
                     [](const ComponentControl& c) { return static_cast<const Fifth&>(c).repaints; })
                .ReadOnly(),
            // Any level by name; a page writes only 0 to 9.
            Long(L"Level", 105, &Fifth::m_level).LoadRange(0, 9).Effect(kNoEffect),
        };
    }

    LONG m_colour = 0, m_size = 20, m_level = 0;
    std::wstring m_label;
    bool m_lit = false;
};

}  // namespace

QV_CONTROL_MODULE(fifth, Fifth, kClsidPpgFifth, "ppgFifth")

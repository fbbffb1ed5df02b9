// The PWM control: one pulse-width-modulation output of the target chip. Its macros and C come
// from its code file through the control template; it adds the channel, the period register,
// the prescaler (an index into the dividers the target's [Defines] list), the alternative pin,
// seven placeholders, and a graph of the simulated waveform with its period and duty.
#include <array>
#include <optional>
#include <tuple>

#include "controls/framework/ControlModule.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/framework/VbRuntime.h"
#include "controls/pwm/PWMTexts.h"
#include "controls/pwm/PwmLogic.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"

namespace {

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"PWM";
    return id;
}

// Twips of the control's face.
constexpr LONG kWidth = 2505, kHeight = 1890, kGraphLeft = 15, kGraphTop = 45;

// Settings and run values are kept apart. The saved m_pr2 and m_prescalerIdx feed the generated C;
// m_simPr2 and m_simPrescaler are the run's copies, reloaded by StartSimulation and overwritten by
// macro 3. CalcPeriod derives m_period from the run copies, the target's m_divider and the clock,
// so m_period is only as fresh as the last call. Changed then decides whether the face must be
// painted again.
class PWM final : public TemplateModuleControl {
public:
    PWM() : TemplateModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
        CalcPeriod();
    }

    HRESULT get_MultipleAllowed(LONG* v) override {
        if (!v) return E_POINTER;
        // A DORN target allows several instances whatever the template would answer.
        if (DornTarget()) {
            *v = 1;
            return S_OK;
        }
        return TemplateModuleControl::get_MultipleAllowed(v);
    }

    // A clock of 0 leaves the period of the default clock.
    HRESULT put_ClockSpeed(LONG clock) override {
        const HRESULT hr = TemplateModuleControl::put_ClockSpeed(clock);
        if (FAILED(hr)) return hr;
        // In seconds: 19660800 Hz gives about 5.09e-8. The 0 stored for a clock of 0 avoids a
        // division by zero and marks the value for CalcPeriod to replace.
        m_clockPeriod = clock != 0 ? 1.0f / static_cast<float>(clock) : 0.0f;
        // CalcPeriod can raise an overflow error, which has to reach the COM caller as an HRESULT
        // and not as an exception.
        return plat::ComBoundary([&] {
            CalcPeriod();
            return S_OK;
        });
    }

    HRESULT SimMacroCall(LONG id, VARIANT params, LONG* ret, VARIANT* affected, LONG* cycles) override {
        const HRESULT hr = TemplateModuleControl::SimMacroCall(id, params, ret, affected, cycles);
        if (FAILED(hr)) return hr;
        return ComponentControl::SimMacroCall(id, params, ret, affected, cycles);
    }

    // No pins (off a DORN target): one false value and no refresh.
    HRESULT SimReadPins(VARIANT* v) override {
        if (!v) return E_POINTER;
        if (PinCountValue() > 0) return TemplateModuleControl::SimReadPins(v);
        // Frees what the caller's VARIANT held before it is overwritten, so the caller must pass
        // an initialised one. Detach then hands the new array over to the caller.
        VariantClear(v);
        *v = plat::ComVariant::Array(VT_BOOL, plat::MakeBoolArray({false})).Detach();
        return S_OK;
    }
    HRESULT SimWritePins(VARIANT values) override {
        if (PinCountValue() <= 0) return S_OK;
        return TemplateModuleControl::SimWritePins(values);
    }

    HRESULT StartSimulation() override {
        // Each run starts with the output off and with the saved settings, dropping what macro 3
        // set in an earlier run.
        m_enabled = false;
        m_simPr2 = m_pr2;
        m_simPrescaler = Divider(EntryAt(m_prescalerIdx));
        const HRESULT hr = plat::ComBoundary([&] {
            CalcPeriod();
            return S_OK;
        });
        const HRESULT started = TemplateModuleControl::StartSimulation();
        // The template is started even when the period overflowed; the overflow is then the error
        // reported.
        return FAILED(hr) ? hr : started;
    }

    // Only the pins the host sees must be connected.
    HRESULT get_ConnectedOK(LONG* v) override {
        if (!v) return E_POINTER;
        bool ok = true;
        // Bounded by the visible count as well as the table size, so the hidden DORN entry can't
        // make the answer false. With a count of 0 the loop never runs and the answer is true.
        for (LONG i = 0; i < PinCountValue() && static_cast<size_t>(i) < Pins().size(); ++i)
            ok = ok && Pins()[static_cast<size_t>(i)].Port != -1 && Pins()[static_cast<size_t>(i)].Bit != -1;
        *v = ok ? -1 : 0;
        return S_OK;
    }

protected:
    // The code file lists no pins: entry 0 is the DORN target's output.
    void NewInstance() override {
        TemplateModuleControl::NewInstance();
        // Placeholders reads this entry on a DORN target. The count of 0 below hides it from the
        // host until DeviceFileGiven finds such a target and sets 1.
        setupAPin(0, L"PWM", 0, false, -1, 0, false, 2, false);
        SetPinCount(0);
    }

    // The PWM keys and dividers of the target; the DORN output's pin only on a DORN target.
    void DeviceFileGiven() override {
        SetPinCount(DornTarget() ? 1 : 0);
        m_pwmCount = static_cast<std::int16_t>(Device().Number(L"PWMCount"));
        m_altCode = static_cast<std::int16_t>(Device().Number(L"HasAltPWM"));
        m_divider = static_cast<std::int16_t>(Device().Number(L"ClockDivider"));
        m_list = pwm::PrescalerList(Device().Path());
        // The state held a divider but no index, and the index can only be found now that the
        // target's list is known. With a list of 1, 8, 64 a stored divider of 64 gives index 2. If
        // two slots match, the later one wins; if none does, the index stays -2 and EntryAt falls
        // back to the first entry. The flag stays set, so another device file repeats the search
        // in its own list.
        if (m_indexNotStored) {
            for (size_t i = 0; i < m_list.size(); ++i)
                if (!m_list[i].empty() && vb::IsNumeric(m_list[i]) && vb::Val(m_list[i]) == m_prescaler)
                    PutPrescalerIdx(static_cast<LONG>(i));
        }
        Changed();
    }

    HRESULT OnSimMacroCall(LONG macro, const std::vector<BYTE>& params, LONG& result) override {
        if (macro < 0 || macro > 4) return S_OK;
        // Missing parameters count as 0, so a short list is never read past its end.
        const BYTE first = params.size() > 0 ? params[0] : 0, second = params.size() > 1 ? params[1] : 0;
        switch (macro) {
            case 0:
                m_enabled = true;
                break;
            case 1:
                m_enabled = false;
                break;
            case 2:
                m_duty = first;
                break;
            case 3:
                // The run's period register: the saved setting stays as the page set it.
                m_simPr2 = first;
                // The macro passes the divider itself, not an index into m_list as the saved
                // setting does.
                m_simPrescaler = second;
                CalcPeriod();
                break;
            case 4:
                // Scaled to the same 0 to 255 range as macro 2's duty, so Waveform treats both
                // alike.
                m_duty = pwm::TenBitDuty(first, second);
                break;
        }
        result = 0;
        Changed();
        return S_OK;
    }

    PlaceholderTable Placeholders() override {
        std::wstring x = L"dummy", y = L"dummy";
        if (DornTarget()) {
            const LONG port = Pins().at(0).Port;
            if (port < 0) {
                // The line break puts #error at the start of its own line, where the preprocessor
                // accepts it, so an unconnected output stops the compile with this message.
                x = L"dummy\r\n#error \"Error: DORN System substitution problem\"\r\n";
            } else {
                const std::int16_t v = Wide().GetWidePortVal(port, PortWidth());
                // Splits the wide port value into its high and low parts: 770 gives 3 for %x and
                // 770 - 3 * 256 = 2 for %y.
                const int q = v / 256;
                x = std::to_wstring(q);
                y = std::to_wstring(v - 256 * q);
            }
        }
        // The C gets the saved m_pr2 and the list entry's text, not the run copies, so a
        // simulation can't alter the generated code.
        return {{L"%a", InstancePrefix(L"PWM_")},
                {L"%b", std::to_wstring(Channel())},
                {L"%c", m_useAlt ? std::to_wstring(m_altCode) : L"0"},
                {L"%d", std::to_wstring(m_pr2)},
                {L"%e", EntryAt(m_prescalerIdx)},
                {L"%x", x},
                {L"%y", y}};
    }

    void StateLoaded() override {
        // -2 is the value the property table gives when the state has no PrescalerIdx.
        // DeviceFileGiven acts on the flag later, since the list belongs to the target.
        m_indexNotStored = m_prescalerIdx == -2;
        m_simPr2 = m_pr2;
        // The result is dropped on purpose of loading: an overflow leaves the former m_period and
        // doesn't end the load.
        plat::ComBoundary([&] {
            CalcPeriod();
            return S_OK;
        });
        InvalidateView();
    }

    void OnRefresh() override { Changed(); }

    // In pixels at 15 twips each: 2505 by 1890 twips give 167 by 126.
    SIZE Extent() override { return {kWidth / 15, kHeight / 15}; }

    void Paint(plat::DC& dc, POINT origin) override {
        // ShowSim off hides the face during a run only when the target has PWM channels; without
        // them it is still painted.
        if (Simulating() && !m_showSim && m_pwmCount >= 1) return;
        const POINT graph{origin.x + kGraphLeft / 15, origin.y + kGraphTop / 15};
        const pwm::Graph g = m_enabled ? pwm::Waveform(m_duty, m_simPr2, m_period)
                                       : pwm::DisabledGraph(m_pwmCount >= 1 ? L"(disabled)" : L"(unavailable)");
        pwm::DrawGraph(dc, g, graph);
        // lblInfo with Label1, and the two lines under it.
        const RECT info{origin.x + 1, origin.y + 1485 / 15, origin.x + (15 + 2475) / 15, origin.y + (1485 + 270) / 15};
        dc.FillSolidRect(info, RGB(255, 255, 255));
        plat::Pen black(plat::PS_SOLID, 1, RGB(0, 0, 0));
        // The previous pen is kept to be selected again at the end, because both pens here are
        // destroyed when the method returns.
        const plat::Pen* before = dc.SelectObject(&black);
        dc.MoveTo(info.left, info.top);
        // A RECT's right and bottom lie just outside it, hence the - 1 that keeps the outline on
        // the filled area.
        dc.LineTo(info.right - 1, info.top);
        dc.LineTo(info.right - 1, info.bottom - 1);
        dc.LineTo(info.left, info.bottom - 1);
        dc.LineTo(info.left, info.top);
        RECT text = info;
        dc.DrawText(m_label1, text, plat::DT_CENTER | plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_NOPREFIX);
        plat::Pen light(plat::PS_SOLID, 1, RGB(192, 192, 192));
        dc.SelectObject(&light);
        dc.MoveTo(origin.x, origin.y + 1875 / 15 - 1);
        dc.LineTo(origin.x + kWidth / 15, origin.y + 1875 / 15 - 1);
        dc.SelectObject(before);
    }

private:
    static framework::PropertyTable Properties() {
        using namespace framework;
        // The rows' callbacks get the base class; the casts hold because this table is given only
        // to PWM objects.
        auto self = [](ComponentControl& c) -> PWM& { return static_cast<PWM&>(c); };
        auto me = [](const ComponentControl& c) -> const PWM& { return static_cast<const PWM&>(c); };
        PropertyTable rows;
        // A put also replaces the run's copy, so setting Pr2 during a simulation overrides the
        // value macro 3 gave.
        rows.push_back(Integer(L"Pr2", 100, &PWM::m_pr2)
                           .Key(L"Pr2")
                           .Initial(255)
                           .LoadRange(0, 255)
                           .OnPut([self](ComponentControl& c, LONG v) {
                               self(c).m_pr2 = static_cast<std::int16_t>(v);
                               self(c).m_simPr2 = self(c).m_pr2;
                               self(c).CalcPeriod();
                           }));
        // Within this class the value serves only DeviceFileGiven's search for an index; neither
        // the period nor the C reads it.
        rows.push_back(Integer(L"Prescaler", 101, &PWM::m_prescaler)
                           .Key(L"Prescaler")
                           .Initial(1)
                           .OnPut([self](ComponentControl& c, LONG v) {
                               self(c).m_prescaler = static_cast<std::int16_t>(v);
                               self(c).CalcPeriod();
                           }));
        // Two rows share the work for PWM_No: this nameless one ties the stored key to m_pwmNo,
        // while the next one answers the public name with -1 and ignores writes.
        rows.push_back(Integer(L"", 0, &PWM::m_pwmNo).Key(L"PWM_No").Initial(0).Missing(1));
        rows.push_back(Computed(
            L"PWM_No", 102, PropertyType::Integer, [](const ComponentControl&) { return -1; },
            [](ComponentControl&, LONG) {}));
        // Writes through this row are ignored; the clock arrives through put_ClockSpeed.
        rows.push_back(Computed(
                           L"ClockSpeed", 103, PropertyType::Long,
                           [me](const ComponentControl& c) { return me(c).ClockSpeedValue(); },
                           [](ComponentControl&, LONG) {})
                           .Key(L"ClockSpeed")
                           .Initial(19660800));
        rows.push_back(Boolean(L"UseAltPin", 104, &PWM::m_useAlt).Key(L"UseAltPin"));
        rows.push_back(Computed(
                           L"HasAltPin", 105, PropertyType::Integer,
                           [me](const ComponentControl& c) { return me(c).m_altCode; }, [](ComponentControl&, LONG) {})
                           .Key(L"HasAltPin"));
        rows.push_back(String(L"Label1", 106, &PWM::m_label1).Key(L"Label1").Initial(std::wstring(L"CCP1")));
        rows.push_back(String(L"Label2", 107, &PWM::m_label2).Key(L"Label2").Initial(std::wstring(L"CCP2")));
        rows.push_back(Boolean(L"ShowSim", 108, &PWM::m_showSim).Key(L"ShowSim").Initial(1));
        // A new instance starts at 0, while a state without the key gives -2. The two must differ,
        // or StateLoaded couldn't tell when the divider has to be searched for.
        rows.push_back(Integer(L"PrescalerIdx", 109, &PWM::m_prescalerIdx)
                           .Key(L"PrescalerIdx")
                           .Initial(0)
                           .Missing(-2)
                           .OnPut([self](ComponentControl& c, LONG v) { self(c).PutPrescalerIdx(v); }));
        rows.push_back(Integer(L"PwmChannel", 110, &PWM::m_channel)
                           .Key(L"PwmChannel")
                           .Initial(1)
                           .LoadRange(1, 16, Outside::Clamp));
        rows.push_back(Computed(
            L"MaxPwm", 111, PropertyType::Long, [me](const ComponentControl& c) { return me(c).MaxPwm(); },
            [](ComponentControl&, LONG) {}));
        rows.push_back(ComputedText(
            L"PrescalerList", 112,
            [me](const ComponentControl& c) {
                std::wstring text;
                // Empty slots are joined too, so a position in the text equals the index: four
                // slots holding 1, 8 and two blanks give "1,8,,".
                for (size_t i = 0; i < me(c).m_list.size(); ++i) text += (i ? L"," : L"") + me(c).m_list[i];
                return text;
            },
            [](ComponentControl&, const std::wstring&) {}));
        return rows;
    }

    // The index is stored unchecked, as EntryAt handles one outside the list. The run's divider
    // isn't touched: StartSimulation takes the new entry.
    void PutPrescalerIdx(LONG v) {
        m_prescalerIdx = static_cast<std::int16_t>(v);
        MarkDirty();
        CalcPeriod();
    }

    // Packs two bytes, the clock divider above the channel count: divider 4 with 2 channels gives
    // 4 * 256 + 2 = 1026.
    LONG MaxPwm() const {
        const LONG low = m_divider & 255;
        // Keeps the result within 16 signed bits: 127 * 256 + 255 is 32767, while 128 * 256 would
        // already be 32768.
        if (low >= 128) plat::ComIssueError(CTL_E_OVERFLOW);
        return low * 256 + (m_pwmCount & 255);
    }

    // The channel the C gets: within the target's channels when it has any.
    LONG Channel() const {
        // With 2 channels on the target, a stored 5 becomes 2. A count of 0 sets no upper limit.
        if (m_pwmCount >= 1 && m_channel > m_pwmCount) return m_pwmCount;
        return m_channel < 1 ? 1 : m_channel;
    }

    // A slot outside the list gives the first entry.
    std::wstring EntryAt(LONG index) const {
        if (index < 0 || static_cast<size_t>(index) >= m_list.size()) return m_list[0];
        return m_list[static_cast<size_t>(index)];
    }
    // An entry that is no number divides by 1.
    static std::int16_t Divider(const std::wstring& entry) {
        if (entry.empty() || !vb::IsNumeric(entry)) return 1;
        const double v = vb::Val(entry);
        // The range test comes before the cast, so a number too large for 16 bits also divides by
        // 1 and isn't cut to a wrong value. Fractions are dropped.
        return v >= 1 && v <= 32767 ? static_cast<std::int16_t>(v) : 1;
    }

    void CalcPeriod() {
        // 0 means that no clock has been given yet, or that it was given as 0.
        if (m_clockPeriod == 0) m_clockPeriod = pwm::kDefaultClockPeriod;
        m_period = pwm::PeriodMicroseconds(m_simPr2, m_divider, m_clockPeriod, m_simPrescaler);
    }

    // Repaints when what the face shows has changed.
    void Changed() {
        // Must hold every value Paint draws from; one left out would change without a repaint.
        // Adding one means extending m_drawn's type in the same order.
        const auto shown =
            std::make_tuple(m_enabled, m_duty, m_simPr2, m_period, Simulating(), m_showSim, m_pwmCount, m_label1);
        // m_drawn is empty until the first call, which therefore repaints.
        if (m_drawn && *m_drawn == shown) return;
        m_drawn = shown;
        InvalidateView();
    }

    std::int16_t m_pr2 = 255, m_prescaler = 1, m_prescalerIdx = 0, m_channel = 1, m_pwmNo = 0;
    bool m_useAlt = false, m_showSim = true, m_indexNotStored = false;
    std::wstring m_label1 = L"CCP1", m_label2 = L"CCP2";
    std::int16_t m_pwmCount = 0, m_altCode = 0, m_divider = 0;
    // A slot's position is the prescaler index; slots the target doesn't fill are empty.
    std::array<std::wstring, pwm::kPrescalerSlots> m_list;
    // The clock period is in seconds, m_period in microseconds.
    float m_clockPeriod = 0, m_period = 0;
    bool m_enabled = false;
    std::int16_t m_duty = 0, m_simPrescaler = 0, m_simPr2 = 255;
    std::optional<std::tuple<bool, std::int16_t, std::int16_t, float, bool, bool, std::int16_t, std::wstring>> m_drawn;
};

}  // namespace

QV_CONTROL_MODULE(pwm, PWM, kClsidPpgPWM, "Properties")

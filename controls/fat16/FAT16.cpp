// The FAT16 control: a FAT16 or FAT32 file system on a memory card that the target reaches
// over SPI, in software on four pins or through one of four hardware channels. Its macros and
// C come from its code file through the control template; it adds the SPI mode and channel,
// the file system, a pin count that follows them and the target, and fifteen placeholders, the
// date and time of code generation among them. It simulates nothing and stands blank on the
// panel while the host simulates.
#include "controls/fat16/FAT16Texts.h"
#include "controls/fat16/FatStamp.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/PlaceholderValues.h"
#include "platform/com/ComError.h"

namespace {

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"FAT16";
    return id;
}

class FAT16 final : public TemplateModuleControl {
public:
    FAT16() : TemplateModuleControl(Identity()) {
        SetProperties(Properties());
        Initialise();
    }

    // Only the pins the host sees must be connected.
    HRESULT get_ConnectedOK(LONG* v) override {
        if (!v) return E_POINTER;
        bool ok = true;
        for (LONG i = 0; i < PinCountValue() && static_cast<size_t>(i) < Pins().size(); ++i)
            ok = ok && Pins()[static_cast<size_t>(i)].Port != -1 && Pins()[static_cast<size_t>(i)].Bit != -1;
        *v = ok ? -1 : 0;
        return S_OK;
    }

protected:
    void NewInstance() override {
        TemplateModuleControl::NewInstance();
        UpdatePinCount();
    }

    // The pin count and pin 0's name follow the target every time: a DORN target shows the one
    // pin "FAT16", any other the code file's name and the count of the SPI mode.
    void DeviceFileGiven() override {
        if (!Pins().empty())
            Pin(0).PinName =
                DornTarget() ? std::wstring(L"FAT16") : Code().GetIniKeyValue(L"Pins", L"1", Pins()[0].PinName);
        UpdatePinCount();
    }

    void StateLoaded() override { UpdatePinCount(); }

    // Every value is formed before the text changes, so a failure leaves it as it was.
    PlaceholderTable Placeholders() override {
        if (Pins().size() < 4) plat::ComIssueError(CTL_E_SUBSCRIPTOUTOFRANGE);
        const std::int16_t bits = PortWidth();
        // A wide port beyond the character set (pin 0 of a DORN target, whose C takes %x and %y)
        // has the letter of no port, as an unconnected pin has.
        auto letter = [&](size_t i) {
            const QVPin& p = Pins()[i];
            if (p.Port == -1 || L'a' + Wide().GetWidePortVal(p.Port, bits) > 255) return std::wstring(L"0");
            return placeholders::PortLetter(Wide(), p.Port, bits);
        };
        auto bit = [&](size_t i) {
            const QVPin& p = Pins()[i];
            return placeholders::BitNumber(Wide(), p.Bit, p.Port, bits);
        };
        const placeholders::DornPair dorn =
            placeholders::Dorn(Wide(), Pins()[0].Port, bits, DornTarget(), L"Error: DORN System substitution problem");
        const fat16::FatStamp stamp = fat16::StampNow();
        return {{L"%a", InstancePrefix(L"FAT_")},
                {L"%b", Software() ? L"0" : std::to_wstring(m_channel)},
                {L"%c", bit(3)},
                {L"%d", letter(3)},
                {L"%e", bit(2)},
                {L"%f", letter(2)},
                {L"%g", bit(1)},
                {L"%h", letter(1)},
                {L"%i", bit(0)},
                {L"%j", letter(0)},
                {L"%k", std::to_wstring(stamp.date)},
                {L"%l", std::to_wstring(stamp.time)},
                {L"%m", std::to_wstring(m_system)},
                {L"%x", dorn.high},
                {L"%y", dorn.low}};
    }

private:
    static framework::PropertyTable Properties() {
        using namespace framework;
        using C = FAT16;
        PropertyTable rows;
        rows.push_back(Integer(L"sValue1", 100, &C::m_system).Key(L"Value1"));
        rows.push_back(Integer(L"sValue2", 101, &C::m_extended).Key(L"Value2"));
        rows.push_back(Integer(L"sValue3", 102, &C::m_value3).Key(L"Value3"));
        rows.push_back(Integer(L"sValue4", 103, &C::m_value4).Key(L"Value4"));
        rows.push_back(Integer(L"sValue5", 104, &C::m_value5).Key(L"Value5"));
        rows.push_back(
            Integer(L"prop_bSW", 105, &C::m_software).Key(L"prop_bSW").OnPut([](ComponentControl& c, LONG v) {
                auto& f = static_cast<C&>(c);
                f.m_software = static_cast<std::int16_t>(v);
                f.UpdatePinCount();
            }));
        rows.push_back(Integer(L"prop_iHW_Channel", 106, &C::m_channel).Key(L"prop_iHW_Channel").Initial(1));
        return rows;
    }

    // One rule for the pins and for "%b": any value but 0 is software SPI.
    bool Software() const { return m_software != 0; }

    void UpdatePinCount() {
        SetPinCount(DornTarget() || !Software() ? 1 : 4);
        MarkDirty();
    }

    std::int16_t m_system = 0, m_extended = 0, m_value3 = 0, m_value4 = 0, m_value5 = 0;
    std::int16_t m_software = 0, m_channel = 1;
};

}  // namespace

QV_CONTROL_MODULE(fat16, FAT16, kClsidPpgFAT16, "Property")

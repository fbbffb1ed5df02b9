// The speech control: speech that the target makes itself from stored phoneme data. The user
// chooses which of the 59 phonemes the program needs; when the host asks for the defines the
// control packs their data from "phonemes.raw" back to back from the base address and hands the
// program the tables (two forms) and each phoneme's start address through its placeholders,
// with the output, the port letter and the pitch. Its macros, C and pins come from its code
// file through the control template. It simulates nothing and stands blank on the panel while
// the host simulates.
#include <string>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/speech/PhonemeData.h"
#include "controls/speech/SpeechTexts.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"

namespace {

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"Speech";
    // One code file for every target: the device file gives the port width and the flash size.
    id.deviceSelectsCodeFile = false;
    return id;
}

// "%aa" … "%az", "%ba" … "%bz", "%ca" … "%cg": the placeholder of phoneme 5 + i.
std::wstring AddressPlaceholder(int i) {
    const wchar_t group = static_cast<wchar_t>(L'a' + i / 26);
    const wchar_t letter = static_cast<wchar_t>(L'a' + i % 26);
    return std::wstring{L'%', group, letter};
}

class Speech final : public TemplateModuleControl {
public:
    Speech() : TemplateModuleControl(Identity()) {
        SetProperties(Properties());
        DispatchTable().Add(L"GetPhonemesFromFile", 100, [this](WORD, std::vector<VARIANT*>&, VARIANT* r) {
            GetPhonemesFromFile();
            if (r) VariantInit(r);
            return S_OK;
        });
        Initialise();
    }

    // Only the pins the host sees must be connected: with none, the filler pin does not count.
    HRESULT get_ConnectedOK(LONG* v) override {
        if (!v) return E_POINTER;
        bool ok = true;
        for (LONG i = 0; i < PinCountValue() && static_cast<size_t>(i) < Pins().size(); ++i)
            ok = ok && Pins()[static_cast<size_t>(i)].Port != -1 && Pins()[static_cast<size_t>(i)].Bit != -1;
        *v = ok ? -1 : 0;
        return S_OK;
    }

    // The block as read; the tables are rebuilt in between, so the macro code asked for next
    // gets the addresses of this build.
    HRESULT get_DefinesCode(BSTR* v) override {
        if (!v) return E_POINTER;
        return plat::ComBoundary([&] {
            const std::wstring block = Code().GetCodeFromFile(L"DefinesCode", DescriptionText());
            GetPhonemesFromFile();
            *v = plat::ToBstr(block);
            return *v ? S_OK : E_OUTOFMEMORY;
        });
    }

protected:
    void DeviceFileGiven() override {
        m_flashSize = Device().Number(L"FlashSize", 8192);
        m_portBits = static_cast<std::int16_t>(Device().PortBits());
    }

    PlaceholderTable Placeholders() override {
        PlaceholderTable table;
        for (int i = 0; i < speech::kPhonemeCount; ++i)
            table.push_back({AddressPlaceholder(i), std::to_wstring(m_tables.address[static_cast<size_t>(i)])});
        const int port = Wide().GetWidePortVal(m_port, m_portBits);
        if (port < 0 || L'a' + port > 255) plat::ComIssueError(CTL_E_ILLEGALFUNCTIONCALL);
        table.push_back({L"%a", L"Speech_" + InstanceText()});
        table.push_back({L"%b", std::to_wstring(m_output)});
        table.push_back({L"%c", L"0x04"});
        table.push_back({L"%d", L"0x0c"});
        table.push_back({L"%e", std::wstring(1, static_cast<wchar_t>(L'a' + port))});
        table.push_back({L"%f", std::wstring(1, static_cast<wchar_t>(L'A' + port))});
        table.push_back({L"%g", m_tables.pragma});
        table.push_back({L"%h", m_tables.psect});
        table.push_back({L"%i", std::to_wstring(12 - m_pitch)});
        return table;
    }

private:
    static framework::PropertyTable Properties() {
        using namespace framework;
        PropertyTable rows;
        rows.push_back(Integer(L"PhonemeSelect0", 101, &Speech::m_select0).Key(L"PhonemeSelect0"));
        rows.push_back(Integer(L"PhonemeSelect1", 102, &Speech::m_select1).Key(L"PhonemeSelect1"));
        rows.push_back(Integer(L"PhonemeSelect2", 103, &Speech::m_select2).Key(L"PhonemeSelect2"));
        rows.push_back(Integer(L"PhonemeSelect3", 104, &Speech::m_select3).Key(L"PhonemeSelect3"));
        rows.push_back(Long(L"BaseAddress", 105, &Speech::m_base).Key(L"BaseAddress"));
        // A saved value the page cannot show loads as the new instance's.
        rows.push_back(Integer(L"Pitch", 106, &Speech::m_pitch).Key(L"Pitch").Initial(1).LoadRange(0, 2));
        rows.push_back(Integer(L"Output", 107, &Speech::m_output).Key(L"Output").Initial(1).LoadRange(0, 2));
        rows.push_back(Long(L"Port", 108, &Speech::m_port).Key(L"Port").Initial(1).LoadRange(0, 3));
        rows.push_back(Computed(L"TargetFlashSize", 109, PropertyType::Long, [](const ComponentControl& c) {
                           return static_cast<const Speech&>(c).m_flashSize;
                       }).ReadOnly());
        rows.push_back(ComputedText(L"QvdFile", 110, [](const ComponentControl& c) {
                           return static_cast<const Speech&>(c).Device().Path();
                       }).ReadOnly());
        return rows;
    }

    // Rebuilds the tables and addresses from the data file beside the library.
    void GetPhonemesFromFile() {
        const speech::Selection words{m_select0, m_select1, m_select2, m_select3};
        for (const std::wstring& message :
             speech::BuildPhonemeTables(speech::DataFileBeside(LibraryPath()), words, m_base, m_tables))
            ControlMessageBox(message);
    }

    std::int16_t m_select0 = 0, m_select1 = 0, m_select2 = 0, m_select3 = 0;
    LONG m_base = 0;
    std::int16_t m_pitch = 1, m_output = 1;
    LONG m_port = 1;
    LONG m_flashSize = 0;
    std::int16_t m_portBits = 0;
    speech::PhonemeTables m_tables;
};

}  // namespace

QV_CONTROL_MODULE(speech, Speech, kClsidPpgSpeech, "Property")

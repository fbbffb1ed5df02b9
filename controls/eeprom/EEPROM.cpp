// The EEPROM control: the target chip's on-chip EEPROM. Its C comes from the code file
// unchanged and it claims no pins; in a simulation its memory grid stands in for the chip's
// EEPROM, read and written by the first two macros and edited by a click on a value. The size
// in use comes from the device file or the manual setting, the cell width from the product
// family.
#include <optional>

#include "controls/eeprom/EepromFace.h"
#include "controls/eeprom/EepromMemory.h"
#include "controls/eeprom/EepromTexts.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/ControlModule.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/face/FaceDialogs.h"
#include "platform/com/ComError.h"
#include "platform/com/ComHolders.h"
#include "platform/text/Text.h"

namespace {

enum Macro : LONG { kRead = 0, kWrite = 1 };

ControlIdentity Identity() {
    ControlIdentity id;
    id.fixedName = L"EEPROM";
    // The code file is the library's own whatever the target.
    id.deviceSelectsCodeFile = false;
    return id;
}

std::int16_t AsFlag(LONG v) {
    return v != 0 ? -1 : 0;
}

class EEPROM final : public TemplateModuleControl {
public:
    EEPROM() : TemplateModuleControl(Identity()) {
        SetProperties(Properties());
        AddMethods();
        Initialise();
    }

    // The host is offered no pin: the table keeps its filler entry for the bag.
    HRESULT get_PinCount(LONG* v) override {
        if (!v) return E_POINTER;
        *v = 0;
        return S_OK;
    }
    HRESULT get_ConnectedOK(LONG* v) override {
        if (!v) return E_POINTER;
        *v = -1;
        return S_OK;
    }

    // The macro table loaded, and the display names of [VisibleMacroNames] (each macro's name
    // when missing) before the names the host is told.
    HRESULT put_QuorVaneVersion(LONG v) override {
        const HRESULT hr = TemplateModuleControl::put_QuorVaneVersion(v);
        if (FAILED(hr)) return hr;
        return plat::ComBoundary([&] {
            m_displayNames.clear();
            for (size_t i = 0; i < Macros().size(); ++i) {
                const std::wstring name = MacroCodeName(Macros()[i].MacroName);
                m_displayNames.push_back(Code().GetIniKeyValue(L"VisibleMacroNames", std::to_wstring(i + 1), name));
            }
            return S_OK;
        });
    }
    HRESULT get_MacroNames(VARIANT* v) override {
        const HRESULT hr = TemplateModuleControl::get_MacroNames(v);
        if (FAILED(hr) || v->vt != (VT_ARRAY | VT_BSTR)) return hr;
        std::vector<std::wstring> names;
        for (size_t i = 0; i < Macros().size(); ++i) {
            const std::wstring& whole = Macros()[i].MacroName;
            const size_t bar = whole.find(L'|');
            const std::wstring rest = bar == std::wstring::npos ? std::wstring() : whole.substr(bar);
            names.push_back((i < m_displayNames.size() ? m_displayNames[i] : std::wstring()) + rest);
        }
        VariantClear(v);
        *v = plat::ComVariant::Array(VT_BSTR, plat::MakeStringArray(names)).Detach();
        return S_OK;
    }

    HRESULT put_TargetController(BSTR v) override {
        const HRESULT hr = TemplateModuleControl::put_TargetController(v);
        if (FAILED(hr)) return hr;
        m_target = plat::FromBstr(v);
        PaintFace();
        return S_OK;
    }

    HRESULT SimReadPins(VARIANT* v) override {
        if (!v) return E_POINTER;
        VariantClear(v);
        *v = plat::ComVariant::Array(VT_BOOL, plat::MakeBoolArray(std::vector<bool>(Pins().size(), false))).Detach();
        return Refresh();
    }
    HRESULT SimWritePins(VARIANT) override { return Refresh(); }

    HRESULT SimMacroCall(LONG id, VARIANT params, LONG* ret, VARIANT* affected, LONG* cycles) override {
        if (!ret || !affected || !cycles) return E_POINTER;
        if (!MacroTableReady()) return S_OK;
        if (id < 0 || static_cast<size_t>(id) >= Macros().size()) return S_OK;
        if (id != kRead && id != kWrite) return S_OK;
        const std::vector<BYTE> block = MacroArgumentBlock(params);
        // The address is a signed 16-bit number: a high byte of 128 or more overflows.
        if (block.size() < (id == kRead ? 2u : 4u)) return CTL_E_SUBSCRIPTOUTOFRANGE;
        if (block[0] >= 128) return CTL_E_OVERFLOW;
        const int address = 256 * block[0] + block[1];
        *cycles = 1;
        if (id == kRead) {
            *ret = InUse(address) ? m_memory.At(address) : 0;
            return S_OK;
        }
        if (!InUse(address)) return S_OK;
        m_memory.Set(address, 256 * static_cast<LONG>(block[2]) + block[3]);
        ShowMemoryRows();
        PaintFace();
        return S_OK;
    }

protected:
    void NewInstance() override {
        TemplateModuleControl::NewInstance();
        m_cellBits = 8;
        m_currentSize = ReadEepromSize();
        UpdateEeprom();
        m_memory.Fill(eeprom::ClockSeed());
        ShowMemoryRows();
        PaintFace();
    }

    // The device file's size and family, kept for the refreshes of the run (the host hands a
    // new file over with every change of the target); a size above the most is told again.
    void DeviceFileGiven() override {
        m_deviceSize = Device().Number(L"EepromSize", 256);
        m_family = Device().Text(L"QuorvaneProduct").substr(0, 254);
        m_warned.reset();
        m_currentSize = ReadEepromSize();
        Refresh();
    }

    void LoadProperties(IPropertyBag*) override { setchanges(); }

    void UpdateSimDisplay() override { UpdateEeprom(); }
    void OnRefresh() override {
        UpdateEeprom();
        ApplyVisibility();
    }
    // A property's let: the size worked out again and the grid redrawn.
    void PropertyRepaint() override {
        setchanges();
        PaintFace();
    }

    SIZE Extent() override { return eeprom::Face::Extent(); }
    void Paint(plat::DC& dc, POINT origin) override {
        SetLines();
        m_face.Paint(dc, origin);
    }
    bool Mouse(UINT message, POINT at, LONG) override {
        if (message != QV_WM_LBUTTONDOWN) return false;
        if (m_face.ScrollAt(at)) {
            ShowMemoryRows();
            return true;
        }
        const int row = m_face.ValueRowAt(at);
        if (row < 0) return false;
        EditCell(row);
        return true;
    }

private:
    bool InUse(int address) const { return address >= 0 && address < m_currentSize; }

    // The size in use: the device file's (256 without one) or the manual one, at most 4096;
    // the cell width from the family.
    int ReadEepromSize() {
        int size = m_deviceSize;
        if (const int bits = eeprom::FamilyCellBits(m_family)) m_cellBits = bits;
        if (m_manualSelect != 0) size = m_size;
        if (size > eeprom::kMaxCells) {
            const std::pair<bool, int> source{m_manualSelect != 0, size};
            if (m_warned != source)
                ControlMessageBox(L"Warning: EEPROM size exceeded. Maximum allowed is " +
                                  std::to_wstring(eeprom::kMaxCells) + L".");
            m_warned = source;
            size = eeprom::kMaxCells;
        }
        m_face.SetScrollMaximum(size - eeprom::kRows);
        return size;
    }

    void setchanges() {
        m_currentSize = ReadEepromSize();
        ShowMemoryRows();
    }

    void UpdateEeprom() {
        m_currentSize = ReadEepromSize();
        if (m_currentSize < 1) {
            if (m_face.Enabled()) {
                m_face.SetEnabled(false);
                InvalidateView();
            }
            return;
        }
        if (!m_face.Enabled()) {
            m_face.SetEnabled(true);
            InvalidateView();
        }
        ShowMemoryRows();
    }

    // The rows from the first address shown; a view never changes a cell.
    void ShowMemoryRows() {
        bool changed = false;
        for (int i = 0; i < eeprom::kRows; ++i) {
            std::wstring location = L"--", value = L"--";
            if (m_currentSize > 0) {
                const int address = i + m_face.FirstAddress();
                const LONG cell = m_memory.At(address);
                location = m_viewHex != 0 ? eeprom::MyHex(address) : std::to_wstring(address);
                value = m_viewHex != 0 ? eeprom::MyHexLong(cell, m_cellBits) : std::to_wstring(cell);
            }
            if (location == m_face.Location(i) && value == m_face.Value(i)) continue;
            m_face.SetRow(i, location, value);
            changed = true;
        }
        if (changed) InvalidateView();
    }

    // The size and chip lines, as every paint shows them.
    void SetLines() {
        m_face.SetLines(L"EEPROM size = " + std::to_wstring(m_currentSize) + (m_cellBits == 16 ? L" words" : L" bytes"),
                        L"Chip = " + (m_target.empty() ? std::wstring(L"unknown") : m_target) + L".");
    }
    void PaintFace() {
        SetLines();
        ApplyVisibility();
        InvalidateView();
    }

    void ApplyVisibility() {
        const bool visible = m_showSim || !Simulating();
        if (visible == m_face.Visible()) return;
        m_face.SetVisible(visible);
        InvalidateView();
    }

    // The value asked for in the input box; a text that is no number of the view's base, or
    // lies outside the cell's width, beeps and keeps the cell.
    void EditCell(int row) {
        const int address = row + m_face.FirstAddress();
        const LONG old = m_memory.At(address);
        const std::wstring text = face::InputBox(L"Enter a new value:", L"Quorvane", m_face.Value(row));
        const std::optional<LONG> value = eeprom::EditedValue(text, m_viewHex != 0, m_cellBits);
        if (!value) face::Beep();
        m_memory.Set(address, value.value_or(old));
        ShowMemoryRows();
    }

    // --- Members by name -----------------------------------------------------------------
    void AddMethods() {
        DispatchTable().Add(L"MyHex", 60, [](WORD, std::vector<VARIANT*>& a, VARIANT* r) {
            LONG value = 0;
            const HRESULT hr = plat::DispatchArgLong(a, 0, value);
            if (FAILED(hr)) return hr;
            if (r) *r = plat::ComVariant::String(eeprom::MyHex(static_cast<std::int16_t>(value))).Detach();
            return S_OK;
        });
        DispatchTable().Add(L"MyHexLong", 61, [this](WORD, std::vector<VARIANT*>& a, VARIANT* r) {
            LONG value = 0;
            const HRESULT hr = plat::DispatchArgLong(a, 0, value);
            if (FAILED(hr)) return hr;
            if (r) *r = plat::ComVariant::String(eeprom::MyHexLong(value, m_cellBits)).Detach();
            return S_OK;
        });
        DispatchTable().Add(L"MyHexToInt", 62, [](WORD, std::vector<VARIANT*>& a, VARIANT* r) {
            LONG fallback = 0;
            std::wstring text;
            HRESULT hr = plat::DispatchArgLong(a, 0, fallback);
            if (SUCCEEDED(hr)) hr = plat::DispatchArgText(a, 1, text);
            if (FAILED(hr)) return hr;
            const std::optional<std::int16_t> value = eeprom::HexToInt(text);
            if (!value) face::Beep();
            if (r) {
                VariantInit(r);
                r->vt = VT_I2;
                r->iVal = value.value_or(static_cast<std::int16_t>(fallback));
            }
            return S_OK;
        });
        DispatchTable().Add(L"MyHexToLong", 63, [](WORD, std::vector<VARIANT*>& a, VARIANT* r) {
            LONG fallback = 0;
            std::wstring text;
            HRESULT hr = plat::DispatchArgLong(a, 0, fallback);
            if (SUCCEEDED(hr)) hr = plat::DispatchArgText(a, 1, text);
            if (FAILED(hr)) return hr;
            const std::optional<LONG> value = eeprom::HexToLong(text);
            if (!value) face::Beep();
            if (r) {
                VariantInit(r);
                r->vt = VT_I4;
                r->lVal = value.value_or(fallback);
            }
            return S_OK;
        });
        DispatchTable().Add(L"setchanges", 64, [this](WORD, std::vector<VARIANT*>&, VARIANT*) {
            setchanges();
            return S_OK;
        });
    }

    static framework::PropertyTable Properties() {
        using namespace framework;
        using C = EEPROM;
        const unsigned effect = kModified | kRepaint;
        auto flag = [](const wchar_t* name, DISPID id, std::int16_t C::*field) {
            return Computed(
                name, id, PropertyType::Integer,
                [field](const ComponentControl& c) { return static_cast<LONG>(static_cast<const C&>(c).*field); },
                [field](ComponentControl& c, LONG v) { static_cast<C&>(c).*field = AsFlag(v); });
        };
        PropertyTable rows;
        rows.push_back(flag(L"manualSelect", 10, &C::m_manualSelect).Key(L"manualSelect").Effect(effect));
        rows.push_back(flag(L"viewHex", 11, &C::m_viewHex).Key(L"viewHex").Effect(effect));
        rows.push_back(flag(L"kt_ee", 12, &C::m_ktEe).Key(L"kt_ee").Initial(-1).Effect(effect));
        rows.push_back(Integer(L"kt_ee_size", 13, &C::m_size).Key(L"kt_ee_size").Initial(64).Effect(effect));
        rows.push_back(Integer(L"kt_ee_type", 14, &C::m_type).Key(L"kt_ee_type").Initial(1).Effect(effect));
        rows.push_back(Boolean(L"ShowSim", 15, &C::m_showSim).Key(L"ShowSim").Initial(1).Effect(effect));
        return rows;
    }

    eeprom::Memory m_memory;
    eeprom::Face m_face;
    std::wstring m_target, m_family;
    std::vector<std::wstring> m_displayNames;
    int m_deviceSize = 256;
    int m_currentSize = 256;
    int m_cellBits = 8;
    // The size last warned about (manual or not, the size): told once until it changes.
    std::optional<std::pair<bool, int>> m_warned;

    std::int16_t m_manualSelect = 0, m_viewHex = 0, m_ktEe = -1, m_size = 64, m_type = 1;
    bool m_showSim = true;
};

}  // namespace

QV_CONTROL_MODULE(eeprom, EEPROM, kClsidPpgEEPROM, "PropertyPage1")

#include "targets/ChipFixture.h"

#include <algorithm>

namespace chiptest {

ChipFixture::ChipFixture() {
    m_sections = {
        {"Device",
         {{"ChipName", "TEST"},
          {"Pins", "4"},
          {"Ports", "2"},
          {"ConfigCount", "2"},
          {"ConfigAddress", "0x2007"},
          {"MaxClock", "20000000"},
          {"ClockDivider", "4"}}},
        {"Pins", {{"Pin1", "RA0"}, {"Pin2", "RA1"}, {"Pin3", "VDD"}, {"Pin4", "RB0"}}},
        {"Ports", {{"PortPin1", "0000"}, {"PortPin2", "0001"}, {"PortPin3", "FFFF"}, {"PortPin4", "0100"}}},
        {"PortMasks", {{"PortMask0", "03"}, {"PortMask1", "FF"}}},
        {"Code",
         {{"Directives", "#define CLOCK %c"},
          {"MainStart", "main{"},
          {"MainEnd", "}main"},
          {"IntStart", "int{"},
          {"IntEnd", "}int"},
          {"Initialise", "init();"},
          {"IntInit", "intinit();"},
          {"IntHandler", "handler();"},
          {"InputCmdFull", "IN[%o|%p|%m|%i|%s]"},
          {"InputCmdOneBit", "IN1[%o|%p|%m|%i|%s]"},
          {"InputCmdMask", "INM[%o|%p|%m|%i|%s]"},
          {"OutputCmdFull", "OUT[%o|%p|%m|%i|%s]"},
          {"OutputCmdOneBit", "OUT1[%o|%p|%m|%i|%s]"},
          {"OutputCmdMask", "OUTM[%o|%p|%m|%i|%s]"},
          {"DelayCmdS", "ds(%o);\\n"},
          {"DelayCmdMs", "dms(%o);\\n"},
          {"DelayCmdUs", "dus(%o);\\n"},
          {"WdtDelayCmdS", "wds(%o);\\n"},
          {"WdtDelayCmdMs", "wdms(%o);\\n"},
          {"InitialPortLetter", "A"},
          {"ConfigData", "CFG(%a,%v);\\n"}}},
        {"Interrupts", {{"GeneralInit", "gie = 1;"}, {"Count", "0"}}},
    };
}

ChipFixture::Section* ChipFixture::Find(const std::string& section) {
    for (Section& s : m_sections) {
        if (s.name == section) return &s;
    }
    return nullptr;
}

void ChipFixture::Set(const std::string& section, const std::string& key, const std::string& value) {
    Section* s = Find(section);
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    for (auto& [k, v] : s->keys) {
        if (k == key) {
            v = value;
            return;
        }
    }
    s->keys.emplace_back(key, value);
}

void ChipFixture::Remove(const std::string& section, const std::string& key) {
    if (Section* s = Find(section)) {
        std::erase_if(s->keys, [&](const auto& kv) { return kv.first == key; });
    }
}

void ChipFixture::RemoveSection(const std::string& section) {
    std::erase_if(m_sections, [&](const Section& s) { return s.name == section; });
}

std::string ChipFixture::Text() const {
    std::string text;
    for (const Section& s : m_sections) {
        text += "[" + s.name + "]\r\n";
        for (const auto& [k, v] : s.keys) text += k + "=" + v + "\r\n";
    }
    return text;
}

int ChipFixture::Load(BVPICDevice& chip, const std::string& name) {
    qvtest::WriteAll(m_folder / (name + ".qvd"), Text());
    return chip.LoadFromFolder(plat::FromPath(m_folder.path()), plat::FromUtf8(name));
}

FakeCalculation FakeCalculation::Constant(std::uint32_t n) {
    KTE_Var value = KTE_Var::FromUInt32(0, n);
    value.SetFlags(KTE_FLAG_CONSTANT);
    return FakeCalculation(plat::Format(L"%u", n), value);
}

FakeCalculation FakeCalculation::OfType(const std::wstring& code, std::uint32_t type) {
    return FakeCalculation(code, KTE_Var(0, type));
}

namespace {

std::wstring ResolveEscapes(std::wstring text) {
    plat::Replace(text, L"\\n", L"\n");
    plat::Replace(text, L"\\t", L"\t");
    plat::Replace(text, L"\r", L"");
    return text;
}

}  // namespace

std::wstring InterruptIconCode(const BVPICDevice& chip, const InterruptDef& def, const InterruptSettings& settings,
                               bool enable) {
    std::wstring text;
    if (enable) {
        for (int i = 0; i < def.OptCnt; ++i) {
            const int v = settings.optionValues[static_cast<size_t>(i)];
            const auto& group = def.options[static_cast<size_t>(i)];
            const std::wstring piece = i + 1 == def.RolloverOpt
                                           ? plat::Format(group.name, v)
                                           : group.values[static_cast<size_t>(v < 0 || v >= 64 ? 0 : v)];
            text += chip.ExpandInterruptCode(piece, def, settings);
        }
        text += chip.ExpandInterruptCode(chip.GetInterruptInit(), def, settings);
    }
    text += chip.ExpandInterruptCode(enable ? def.EnableCode : def.DisableCode, def, settings);
    return ResolveEscapes(text);
}

std::wstring InterruptHandlerText(const InterruptDef& def, const std::wstring& handlerMacro) {
    std::wstring text = plat::Format(L"//Handler code for [%s]\n", def.section) + def.HandlerCode;
    plat::Replace(text, L"%n", handlerMacro);
    return ResolveEscapes(text) + L"\n\n";
}

}  // namespace chiptest

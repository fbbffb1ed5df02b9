#include "programmer/data/Qlpregistry.h"

#include <cstdio>

#include "platform/usb/UsbSysfs.h"
#include "programmer/engine/Qlpcomms.h"
#include "programmer/forms/QLPState.h"
#include "programmer/rtl/Registry.h"
#include "programmer/transports/KtQLPComms_LPT.h"
#include "programmer/transports/KtQLPComms_USB.h"
#include "programmer/transports/KtQLPComms_usb2.h"

namespace {

std::string SlotName(int slot) {
    return "Configuration" + std::to_string(slot);
}

std::string KeyPath(bool fromDefaults, const std::string& name, const char* leaf) {
    return std::string(kQlpRegistryRoot) + (fromDefaults ? "Default\\" : "") + name + "\\" + leaf;
}

}  // namespace

TKtQLPregistry::TKtQLPregistry(QLPState& state, KtQLPComms& engine, KtQLPComms_LPT* lpt)
    : m_state(state), m_engine(engine), m_lpt(lpt) {}

std::string TKtQLPregistry::RegisterName(int i) {
    return "CONFIG" + std::to_string(i / 2 + 1) + (i % 2 == 0 ? "L" : "H");
}

void TKtQLPregistry::ReadConfiguration(int slot) {
    try {
        if (!ReadData(false, SlotName(slot))) ReadData(true, "Configuration");
        if (!ReadOptions(false, SlotName(slot))) ReadOptions(true, "Configuration");
    } catch (const vcl::ERegistryException& e) {
        m_state.ShowMessage("Registry error: " + e.Message());
    }
}

bool TKtQLPregistry::ReadData(bool fromDefaults, const std::string& name) {
    vcl::TRegistry reg(fromDefaults ? plat::HKEY_LOCAL_MACHINE : plat::HKEY_CURRENT_USER);
    std::string label = fromDefaults ? "ReadData (HKLM)" : "ReadData (HKCU)";
    std::string key = KeyPath(fromDefaults, name, "Config");
    if (!fromDefaults && m_state.ConfigOnly && reg.OpenKeyReadOnly(kQlpHandshakeKey)) {
        bool handedOver = reg.ValueExists("FromQuorVane") && reg.ReadBool("FromQuorVane");
        reg.CloseKey();
        if (handedOver) key = kQlpHandshakeKey;
    }
    if (!reg.OpenKeyReadOnly(key)) {
        m_state.AddDebugLine(label + " failed: " + key);
        return false;
    }
    m_state.ChipName = reg.ReadString("DefaultPIC");
    m_state.ConfigWords[0] = reg.ReadInteger("ConfigWord1");
    m_state.ConfigWords[1] = reg.ReadInteger("ConfigWord2");
    if (reg.ValueExists("CONFIG1L"))
        for (int i = 0; i < kConfigRegisterCount; ++i)
            m_state.ConfigWords[static_cast<size_t>(i)] = reg.ReadInteger(RegisterName(i));
    m_state.AddDebugLine(label + " ok: " + key);
    return true;
}

bool TKtQLPregistry::ReadOptions(bool fromDefaults, const std::string& name) {
    vcl::TRegistry reg(fromDefaults ? plat::HKEY_LOCAL_MACHINE : plat::HKEY_CURRENT_USER);
    std::string label = fromDefaults ? "ReadOptions (HKLM)" : "ReadOptions (HKCU)";
    std::string key = KeyPath(fromDefaults, name, "Options");
    if (!reg.OpenKeyReadOnly(key)) {
        m_state.AddDebugLine(label + " failed: " + key);
        return false;
    }
    KtQLPComms& e = m_engine;
    // Without a parallel-port transport its values are still read, and dropped.
    KtQLPComms_LPT* lpt = m_lpt;
    auto optionalBool = [&](const char* value, bool& into) {
        if (reg.ValueExists(value)) into = reg.ReadBool(value);
    };
    e.BoardType = reg.ReadInteger("BoardType");
    e.UseUSBProgrammer = true;
    e.bCanReadBack = reg.ReadBool("CanReadBack");
    bool version1 = reg.ReadBool("Version1");
    if (lpt) lpt->Version1 = version1;
    bool useDelay = reg.ReadBool("UseDelayVal");
    if (lpt) lpt->UseDelayVal = useDelay;
    int delay = reg.ReadInteger("DelayVal");
    if (lpt) lpt->DelayVal = delay;
    int base = reg.ReadInteger("LPTPortVal");
    if (lpt) lpt->PortBase = base;
    e.Verify = reg.ReadBool("Verify");
    e.FullVerify = reg.ReadBool("FullVerify");
    e.IgnoreHexFuse = reg.ReadBool("IgnoreHexFuse");
    e.CheckCable = reg.ReadBool("CheckCable");
    e.RetainOscCal = reg.ReadBool("RetainOscCal");
    e.RetainBandGap = reg.ReadBool("RetainBandGap");
    e.RetryCount = reg.ReadInteger("RetryCount");
    e.UseIncXCmd = reg.ReadBool("UseIncXCmd");
    e.UseRead48Cmds = reg.ReadBool("UseRead48Cmds");
    optionalBool("VddOverride", e.VddOverride);
    if (reg.ValueExists("VddSwitching")) e.nVddSwitching = reg.ReadInteger("VddSwitching");
    optionalBool("bAskHexFileFormat", m_state.bAskHexFileFormat);
    e.ErasePicFirst = true;
    e.CheckErase = true;
    optionalBool("RetainEEPROM", e.RetainEEPROM);
    m_state.AddDebugLine(label + " ok: " + key);
    return true;
}

bool TKtQLPregistry::ReadDefaultOptions() {
    try {
        return ReadOptions(true, "Configuration");
    } catch (const vcl::ERegistryException& e) {
        m_state.ShowMessage("Registry error: " + e.Message());
        return false;
    }
}

void TKtQLPregistry::SaveOptions(int slot) {
    // One change of the settings file: a save cut short leaves the old options whole.
    vcl::TRegistryBatch reg;
    std::string key = KeyPath(false, SlotName(slot), "Options");
    reg.OpenKey(key);
    const KtQLPComms& e = m_engine;
    const KtQLPComms_LPT* lpt = m_lpt;
    reg.WriteInteger("BoardType", e.BoardType);
    reg.WriteBool("UseUSBProgrammer", e.UseUSBProgrammer);
    reg.WriteBool("CanReadBack", e.bCanReadBack);
    reg.WriteBool("Version1", lpt && lpt->Version1);
    reg.WriteBool("UseDelayVal", lpt && lpt->UseDelayVal);
    reg.WriteInteger("DelayVal", lpt ? lpt->DelayVal : 5);
    reg.WriteInteger("LPTPortVal", lpt ? lpt->PortBase : 0x378);
    reg.WriteBool("Verify", e.Verify);
    reg.WriteBool("FullVerify", e.FullVerify);
    reg.WriteBool("IgnoreHexFuse", e.IgnoreHexFuse);
    reg.WriteBool("CheckCable", e.CheckCable);
    reg.WriteBool("RetainOscCal", e.RetainOscCal);
    reg.WriteBool("RetainBandGap", e.RetainBandGap);
    reg.WriteBool("bAskHexFileFormat", m_state.bAskHexFileFormat);
    reg.WriteInteger("RetryCount", e.RetryCount);
    reg.WriteBool("UseIncXCmd", e.UseIncXCmd);
    reg.WriteBool("UseRead48Cmds", e.UseRead48Cmds);
    reg.WriteBool("VddOverride", e.VddOverride);
    reg.WriteInteger("VddSwitching", e.nVddSwitching);
    reg.WriteBool("ErasePicFirst", e.ErasePicFirst);
    reg.WriteBool("CheckErase", e.CheckErase);
    reg.WriteBool("RetainEEPROM", e.RetainEEPROM);
    reg.Commit();
    m_state.AddDebugLine("SaveOptions (HKCU): " + key);
}

void TKtQLPregistry::SaveConfiguration(int slot) {
    std::string slotKey = KeyPath(false, SlotName(slot), "Config");
    m_state.AddDebugLine("SaveConfiguration (HKCU): " + slotKey);
    // Both keys in one change of the settings file: a save cut short leaves the old ones whole.
    vcl::TRegistryBatch reg;
    for (const std::string& key : {slotKey, std::string(kQlpHandshakeKey)}) {
        reg.OpenKey(key);
        reg.WriteString("DefaultPIC", m_state.ChipName);
        reg.WriteInteger("ConfigWord1", m_state.ConfigWords[0]);
        reg.WriteInteger("ConfigWord2", m_state.ConfigWords[1]);
        for (int i = 0; i < kConfigRegisterCount; ++i) {
            reg.WriteInteger(RegisterName(i), m_state.ConfigWords[static_cast<size_t>(i)]);
            reg.WriteString(RegisterName(i) + "_name", m_state.ConfigWordNames[static_cast<size_t>(i)]);
        }
        for (int n = 0; n < kConfigOptionCount; ++n)
            reg.WriteString("OPTION" + std::to_string(n), m_state.ConfigOptions[static_cast<size_t>(n)]);
        reg.WriteInteger("ToQuorvane", 1);
    }
    reg.Commit();
}

KtUsbIds TKtQLPregistry::UsbIdsOf(KtQLPComms& engine) {
    KtUsbIds ids;
    if (auto* hid = dynamic_cast<KtQLPComms_USB*>(engine.HidTransport())) {
        ids.vendorId = hid->ScriptData().VendorID;
        ids.hidProductId = hid->ScriptData().ProductID;
    }
    if (auto* pipe = dynamic_cast<KtQLPComms_usb2*>(engine.PipeTransport())) {
        ids.programProductId = pipe->ProgramPid();
        ids.bootProductId = pipe->BootPid();
    }
    return ids;
}

bool TKtQLPregistry::ListUsbKeys(std::vector<std::string>& lines, const KtUsbIds& ids,
                                 const std::string& sysRoot) const {
    auto deviceName = [](int vid, int pid) {
        char text[32];
        std::snprintf(text, sizeof text, "Vid_%04X&Pid_%04X", vid & 0xFFFF, pid & 0xFFFF);
        return std::string(text);
    };
    std::vector<plat::usb::SysfsUsbDevice> usb = plat::usb::ListSysfsUsbDevices(sysRoot);
    std::vector<plat::usb::SysfsHidrawNode> hidraw = plat::usb::ListSysfsHidraw(sysRoot);
    lines.clear();
    lines.push_back("[" + sysRoot + "/bus/usb/devices]");
    for (const auto& d : usb) lines.push_back(d.name + " " + deviceName(d.vendorId, d.productId));
    lines.push_back("");
    lines.push_back("[" + sysRoot + "/class/hidraw]");
    for (const auto& h : hidraw) lines.push_back(h.name + " " + h.device);
    lines.push_back("");
    for (int product : {ids.hidProductId, ids.programProductId, ids.bootProductId}) {
        lines.push_back("[USB\\" + deviceName(ids.vendorId, product) + "]");
        bool any = false;
        for (const auto& d : usb) {
            if (d.vendorId != ids.vendorId || d.productId != product) continue;
            any = true;
            lines.push_back("[" + sysRoot + "/bus/usb/devices/" + d.name + "]");
            for (const auto& [name, value] : d.attributes) lines.push_back(name + "=" + value);
            lines.push_back("");
        }
        if (!any) lines.push_back("Could not open the key");
        lines.push_back("");
    }
    lines.push_back("[HID\\" + deviceName(ids.vendorId, ids.hidProductId) + "]");
    bool any = false;
    for (const auto& h : hidraw)
        if (h.vendorId == ids.vendorId && h.productId == ids.hidProductId) {
            any = true;
            lines.push_back(h.name + "=/dev/" + h.name);
        }
    if (!any) lines.push_back("Could not open the key");
    lines.push_back("");
    return true;
}

#pragma once
// The control template: a control whose description, pins and macros all come from its code
// file. Creation reads [Settings] (IsAnalogue, MultipleAllowed, Description) and [Pins] (with
// the filler pin "XX" when it lists none); QuorVaneVersion loads the macro table;
// QvdFilename loads the start-up and interrupt code (and, in the device form, picks the
// "_MS.c" file of a DORN target and the port width); the macro queries fail until the table
// was once loaded; the pins carry their simulated level; macro calls simulate nothing; the
// control is drawn as its icon frame. A control on it gives its identity, its property table
// and its placeholder table, and overrides what its own behaviour needs.
#include <cstdint>
#include <string>

#include "controls/framework/ComponentControl.h"
#include "controls/framework/DeviceFile.h"
#include "controls/framework/IconFrame.h"

class QV_FRAMEWORK_API TemplateControl : public ComponentControl {
public:
    // A code file whose keys the template cannot read fails the control's creation with the
    // conversion's error.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    HRESULT get_MacroNames(VARIANT* pVal) override;
    HRESULT get_MacroIsFunction(LONG lMacroID, LONG* pVal) override;
    HRESULT get_MacroParameters(LONG lMacroID, VARIANT* pVal) override;
    HRESULT get_MacroCode(LONG lMacroID, BSTR* pVal) override;
    HRESULT get_MacroIsPrivate(LONG lMacroID, LONG* pVal) override;
    HRESULT get_PinCount(LONG* pVal) override;
    HRESULT SimReadPins(VARIANT* pVal) override;
    HRESULT SimWritePins(VARIANT pVal) override;
    HRESULT SimMacroCall(LONG lMacroID, VARIANT vParams, LONG* pRetVal, VARIANT* pvAffected, LONG* pCycles) override;
    HRESULT SimMacroCall2(LONG lMacroID, VARIANT vParams, VARIANT* pRetVal, VARIANT* pvAffected,
                          LONG* pCycles) override;
    HRESULT put_QuorVaneVersion(LONG newVal) override;
    HRESULT put_QvdFilename(BSTR newVal) override;
    HRESULT put_GeneralPut(LONG lID, VARIANT* newVal) override;

    // "v" + the library's major and minor version.
    const std::wstring& VersionString() const { return m_versionString; }
    const IconFrame& Frame() const { return m_frame; }

protected:
    TemplateControl(plat::ModuleLockCount& locks, std::wstring libraryPath, ControlIdentity identity,
                    Language::StringTable strings);

    // --- Hooks ---------------------------------------------------------------------------
    // The control's update of its simulated display (run by Refresh and StopSimulation).
    virtual void UpdateSimDisplay() {}
    // What the control reads of the device file once QvdFilename's own steps are done.
    virtual void DeviceFileGiven() {}

    // --- Services ------------------------------------------------------------------------
    const DeviceFile& Device() const { return m_device; }
    // The port width of the device file: 0 until one was given (the device form).
    std::int16_t PortWidth() const { return m_portWidth; }
    bool DornTarget() const { return Code().IsIndustrialTarget(); }
    // The prefix followed by the host's instance number (the prefix alone until it is given).
    std::wstring InstancePrefix(const std::wstring& prefix) const;
    // The number of pins the host sees (the table may hold more: the filler pin).
    LONG PinCountValue() const { return m_pinCount; }
    void SetPinCount(LONG count) { m_pinCount = count; }

    // [Settings] and [Pins] of the code file; a control with pins of its own overrides it.
    void NewInstance() override;
    void OnRefresh() override;
    // Drawn as its icon frame (ModuleControlOn draws it in the plug-in).
    SIZE Extent() override { return IconFrame::Extent(); }

private:
    void ReadSettings();
    void ReadPins();
    // The bounds of the macro table: fails while it was never loaded.
    void RequireMacroTable() const;
    template <typename Out, typename Answer>
    HRESULT FromTable(Out* out, Answer answer);

    DeviceFile m_device;
    IconFrame m_frame;
    std::wstring m_versionString;
    LONG m_pinCount = 0;
    std::int16_t m_portWidth = 0;
    bool m_instanceGiven = false;
    HRESULT m_creation = S_OK;
};

#pragma once
// The part every component control shares: the control class behind IQuorvaneComponentV5,
// with its macro table (loaded from the code file when the target is set), its pin table,
// the common answers, the placeholder substitution behind MacroCodeOverride, pin
// connections and the control's own properties in a property bag, custom image slots,
// the simulation hooks and the life cycle. A control derives from it (through ModuleControl,
// controls/framework/ControlModule.h), gives its identity and its property table and
// overrides the hooks; the windowless view (IQuorvaneViewV5) forwards to Paint, Extent and
// Mouse.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "controls/framework/CodeFile.h"
#include "controls/framework/FrameworkApi.h"
#include "controls/framework/IQuorvaneComponentV5.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/Language.h"
#include "controls/framework/PropertyTable.h"
#include "controls/framework/WidePort.h"
#include "platform/com/ComHolders.h"
#include "platform/com/ComServer.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyPage.h"

// One macro: display name, macro name and return type joined by bars; its parameters the
// same way.
struct QVMacro {
    std::wstring MacroName;
    bool IsFunction = false;
    bool IsPrivate = false;
    std::vector<std::wstring> MacroParams;
};

struct QVPin {
    std::wstring PinName;
    LONG Direction = 0;
    LONG DesiredPort = 0;
    bool PortMandatory = false;
    LONG SamePortAsID = -1;
    LONG DesiredBit = 0;
    bool BitMandatory = false;
    bool SimValue = false;
    double AnalogueSim = 0;
    LONG Port = -1;
    LONG Bit = -1;
};

// Families of controls that answer the common calls alike.
//   Standard: the macro queries answer from the table as it is; StartSimulation refreshes.
//   Lamp: the macro queries before the table is loaded show "Error: <MacroArray> has not been
//     initialised" (MacroNames then answers one empty name, MacroIsPrivate false);
//     QuorVaneVersion loads the macro table (as QvdFilename always does); StartSimulation
//     only sets the simulation flags; DesiredPort of a pin outside the table answers 0.
//   Template: the description, pins and macros come from the code file (TemplateControl);
//     the macro table does not name the description.
enum class ControlFamily { Standard, Lamp, Template };

// The pins' bag keys: "Port<i>" and "Bit<i>" before the control's properties or after them;
// a one-pin control's "Port" and "Bit" after them.
enum class PinKeys { NumberedFirst, NumberedLast, Single };

// What a control is: the fixed values of its creation.
struct ControlIdentity {
    std::wstring fixedName;  // the description when the string table has none
    CLSID clsid{};           // class id, version and pages: the module definition's
    bool multipleAllowed = false;
    bool analogue = false;
    bool exclusiveInterrupts = false;
    LONG keyElements = 0;
    int versionMajor = 5, versionMinor = 0;
    SHORT descriptionResource = 0;
    // Display-name texts of macro i (position i - 1) and of the running parameter number
    // (position n - 1); 0 or a missing entry means the name itself.
    std::vector<SHORT> macroDisplayResources;
    std::vector<SHORT> parameterDisplayResources;
    // Number of custom image slots (0: the control has none).
    int customImageSlots = 0;
    // The class ids of the control's property pages.
    std::vector<CLSID> propertyPages;
    // The family's behaviour in the common answers.
    ControlFamily family = ControlFamily::Standard;
    PinKeys pinKeys = PinKeys::NumberedFirst;
    // Template controls: QvdFilename reads the device file's DORNSystem (the "_MS.c" code
    // file) and PortBits; otherwise it keeps the path and reads nothing of the file.
    bool deviceSelectsCodeFile = true;
    // The placeholder pass in one scan (placeholders::ReplaceOnce): values put in are never
    // searched again; otherwise ReplacePlaceholders, placeholder by placeholder.
    bool placeholdersReplaceOnce = false;
    // Template controls: the public text VERSION_STRING ("v" + major + "." + minor).
    bool versionString = true;
    // A stored value of the bag that does not convert to its property's type ends the load
    // with the conversion's error (else the property takes its value for a missing key).
    bool bagErrorsEndLoad = false;
    // The placeholder pass searches with 16-bit positions: a placeholder found beyond
    // character 32,767 of the text fails it with an overflow.
    bool placeholderPositionsOf16Bits = false;
};

// One simulated macro call as the control sees it: the macro's index, its argument block
// (read with MacroArgumentReader), the result, the pins it drove and its cycles.
struct MacroCall {
    LONG macro = 0;
    const std::vector<BYTE>& arguments;
    LONG& result;
    VARIANT& affected;
    LONG& cycles;
    // affected := an array of Longs (index 0 up) holding the pins.
    QV_FRAMEWORK_API void SetAffected(const std::vector<LONG>& pins);
};

// The name of a macro's code block after "Macro_": the middle of three fields joined by "|",
// the first of two, or the whole text without a "|".
QV_FRAMEWORK_API std::wstring MacroCodeName(const std::wstring& macroName);

// The placeholder pass: each placeholder in table order, every occurrence replaced, the
// search going on after the value put in (so a value holding its own placeholder ends). As in
// placeholders::ReplaceOnce, a value whose placeholder stands inside a C string or character
// literal goes in as the literal's text. lastStart: a placeholder found at a later position of
// the text fails the pass (overflow).
using PlaceholderTable = std::vector<std::pair<std::wstring, std::wstring>>;
QV_FRAMEWORK_API std::wstring ReplacePlaceholders(std::wstring text, const PlaceholderTable& table,
                                                  size_t lastStart = std::wstring::npos);

// The property bag a control keeps in the stream "Contents" of its storage. Failures raise
// their ComError.
QV_FRAMEWORK_API plat::ComPtr<plat::PropertyBag> LoadPropertyBag(plat::IStorage* storage);
QV_FRAMEWORK_API void SavePropertyBag(plat::IStorage* storage, const plat::PropertyBag& bag);

class QV_FRAMEWORK_API ComponentControl : public IQuorvaneComponentV5,
                                          public IPersistStorage,
                                          public IQuorvaneViewV5,
                                          public ISpecifyPropertyPages {
public:
    ComponentControl(const ComponentControl&) = delete;
    ComponentControl& operator=(const ComponentControl&) = delete;
    // The control's property table.
    const framework::PropertyTable& PropertyRows() const { return m_properties; }

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IDispatch: the default interface by name (GetIniKeyValue, GetCodeFromFile, setupAPin,
    // iVersionMajor, iVersionMinor and the control's own properties).
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override;

    // IQuorvaneComponentV5
    HRESULT get_MultipleAllowed(LONG* pVal) override;
    HRESULT get_MacroNames(VARIANT* pVal) override;
    HRESULT get_MacroIsFunction(LONG lMacroID, LONG* pVal) override;
    HRESULT get_MacroParameters(LONG lMacroID, VARIANT* pVal) override;
    HRESULT get_MacroCode(LONG lMacroID, BSTR* pVal) override;
    HRESULT get_IsSimulating(LONG* pVal) override;
    HRESULT get_PinCount(LONG* pVal) override;
    HRESULT get_HasInitialisation(LONG* pVal) override;
    HRESULT get_HasInterrupts(LONG* pVal) override;
    HRESULT get_HasExclusiveInts(LONG* pVal) override;
    HRESULT get_InitialisationCode(BSTR* pVal) override;
    HRESULT get_InterruptCode(BSTR* pVal) override;
    HRESULT get_ExclusiveInterrupts(VARIANT* pVal) override;
    HRESULT get_PinName(LONG PinID, BSTR* pVal) override;
    HRESULT get_DesiredPort(LONG PinID, LONG* pVal) override;
    HRESULT get_Direction(LONG PinID, LONG* pVal) override;
    HRESULT get_PortMandatory(LONG PinID, LONG* pVal) override;
    HRESULT get_SamePortAsID(LONG PinID, LONG* pVal) override;
    HRESULT get_Description(BSTR* pVal) override;
    HRESULT get_DesiredBit(LONG PinID, LONG* pVal) override;
    HRESULT get_BitMandatory(LONG PinID, LONG* pVal) override;
    HRESULT get_Port(LONG PinID, LONG* pVal) override;
    HRESULT put_Port(LONG PinID, LONG newVal) override;
    HRESULT get_Bit(LONG PinID, LONG* pVal) override;
    HRESULT put_Bit(LONG PinID, LONG newVal) override;
    HRESULT get_ConnectedOK(LONG* pVal) override;
    HRESULT StartSimulation() override;
    HRESULT StopSimulation() override;
    HRESULT get_SimIODirection(LONG PinID, LONG* pVal) override;
    HRESULT SimReadPins(VARIANT* pVal) override;
    HRESULT SimWritePins(VARIANT pVal) override;
    HRESULT SimMacroCall(LONG lMacroID, VARIANT vParams, LONG* pRetVal, VARIANT* pvAffected, LONG* pCycles) override;
    HRESULT KeyDown(LONG lElementID) override;
    HRESULT KeyUp(LONG lElementID) override;
    HRESULT get_SupportsKeys(LONG* pVal) override;
    HRESULT get_IsAnalogue(LONG* pVal) override;
    HRESULT get_MacroIsPrivate(LONG lMacroID, LONG* pVal) override;
    HRESULT put_ClockSpeed(LONG newVal) override;
    HRESULT put_PICAnalogueBits(LONG newVal) override;
    HRESULT put_ADCCaptureCode(BSTR newVal) override;
    HRESULT put_ADCReadHighCode(BSTR newVal) override;
    HRESULT put_ADCReadLowCode(BSTR newVal) override;
    HRESULT put_TargetController(BSTR newVal) override;
    HRESULT put_ADCReadIntCode(BSTR newVal) override;
    HRESULT put_QuorVaneVersion(LONG newVal) override;
    HRESULT get_ComponentVersion(LONG* pVal) override;
    HRESULT GeneralMethod(LONG lID, VARIANT* pVal) override;
    HRESULT put_GeneralPut(LONG lID, VARIANT* newVal) override;
    HRESULT get_GeneralGet(LONG lID, VARIANT* pVal) override;
    HRESULT put_QvdFilename(BSTR newVal) override;
    HRESULT get_VNodeCount(LONG* pVal) override;
    HRESULT get_VNodeProtocol(LONG lIdx, LONG* pVal) override;
    HRESULT get_VNodeName(LONG lIdx, BSTR* pVal) override;
    HRESULT get_VNodeMsgRead(LONG lIdx, LONG* lSize, VARIANT* pVal) override;
    HRESULT put_VNodeMsgWrite(LONG lIdx, LONG lSize, VARIANT* Msg) override;
    HRESULT MacroCodeOverride(BSTR* pVal) override;
    HRESULT get_CodeFilename(BSTR* pVal) override;
    HRESULT get_DefinesCode(BSTR* pVal) override;
    HRESULT get_ReadCustomImages(LONG lID, BSTR* pVal) override;
    HRESULT put_WriteCustomImages(LONG lID, BSTR newVal) override;
    HRESULT SimMacroCall2(LONG lMacroID, VARIANT vParams, VARIANT* pRetVal, VARIANT* pvAffected,
                          LONG* pCycles) override;
    HRESULT Refresh() override;

    // IPersistStorage: the property bag in the stream "Contents" of the control's storage.
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT IsDirty() override;
    HRESULT InitNew(plat::IStorage* storage) override;
    HRESULT Load(plat::IStorage* storage) override;
    HRESULT Save(plat::IStorage* storage, BOOL sameAsLoad) override;
    HRESULT SaveCompleted(plat::IStorage* storage) override;
    HRESULT HandsOffStorage() override;

    // IQuorvaneViewV5
    HRESULT GetExtent(SIZE* pixels) override;
    HRESULT Draw(plat::DC* dc, LONG left, LONG top) override;
    HRESULT OnMouse(UINT message, LONG x, LONG y, LONG buttons) override;
    HRESULT SetViewSite(IQuorvaneViewSiteV5* site) override;

    // ISpecifyPropertyPages: the identity's page class ids, in order.
    HRESULT GetPages(CAUUID* pages) override;
    HRESULT OnKey(UINT message, LONG keyCode, LONG buttons) override;

    // The property bag's own layout: pins first, then the control's properties.
    void SaveToBag(IPropertyBag* bag);
    void LoadFromBag(IPropertyBag* bag);

protected:
    // libraryPath: the control library's full path (its code file and help lie beside it).
    ComponentControl(plat::ModuleLockCount& locks, std::wstring libraryPath, ControlIdentity identity,
                     Language::StringTable strings);
    virtual ~ComponentControl();

    // Creation is done by the constructor; the derived constructor calls this at its end to
    // run the new-instance initialisation (NewInstance).
    void Initialise();

    // --- Hooks --------------------------------------------------------------------------
    // New instance: property defaults and pins (with setupAPin).
    virtual void NewInstance() {}
    // The control's bag values beyond its property table's (saved after the table's keys);
    // LoadProperties runs once the table's rows are read.
    virtual void SaveProperties(IPropertyBag* bag) {}
    // The pins' keys of the bag ("Port<i>" and "Bit<i>" of every pin, as the identity names
    // them); a control that saves fewer says so here.
    virtual void SavePinKeys(IPropertyBag* bag) { SavePins(bag); }
    virtual void LoadProperties(IPropertyBag* bag) {}
    // What a property's change by name does when its row says resize or repaint.
    virtual void PropertyResize() { ExtentChangedView(); }
    virtual void PropertyRepaint() { InvalidateView(); }
    // After a stored state was read.
    virtual void StateLoaded() {}
    // The placeholder pass's table, built in full before the text changes.
    virtual PlaceholderTable Placeholders() { return {}; }
    // Macro calls; the defaults show "Error in <SimMacroCall>" / "...2>".
    virtual HRESULT OnSimMacroCall(LONG macro, const std::vector<BYTE>& params, LONG& result);
    virtual HRESULT OnSimMacroCall2(LONG macro, const std::vector<BYTE>& params, plat::ComVariant& result);
    // The whole call, for controls that report driven pins or cycles; the default hands
    // macro, arguments and result to OnSimMacroCall.
    virtual HRESULT OnMacroCall(MacroCall& call);
    // Port or Bit of a pin was given a value other than its own.
    virtual void PinConnectionChanged(size_t pin) {}
    virtual void OnRefresh() {}
    virtual void OnStopSimulation() {}
    virtual void OnKeyDown(LONG element) {}
    // A custom image slot got a new path.
    virtual void CustomImageChanged(int slot) {}
    // The view.
    virtual SIZE Extent() { return {100, 100}; }
    virtual void Paint(plat::DC& dc, POINT origin) {}
    virtual bool Mouse(UINT message, POINT at, LONG buttons) { return false; }
    virtual bool Key(UINT message, LONG keyCode, LONG buttons) { return false; }

    // --- Services -----------------------------------------------------------------------
    // The control's own properties (called by the derived constructor before Initialise):
    // their values by name, their bag keys and their new instance's values.
    void SetProperties(framework::PropertyTable table);
    void setupAPin(LONG ArrayNumber, const std::wstring& PinName, LONG PortAorB, bool MustUseThatPort,
                   LONG SamePortAsPinX, LONG PinNum, bool MustUseThatPin, LONG PinDirection, bool PinValue);
    // Reads the macro table from the current code file.
    void LoadMacroTable();
    // [MacroNames] Count at the last loading (a table made earlier stays when it is 0 or less).
    LONG MacroCount() const { return m_macroCount; }
    // The start-up and interrupt blocks of the current code file.
    void LoadStartupCode();
    // What the code file's [Settings] say of the control.
    void SetCodeSettings(bool analogue, bool multipleAllowed, const std::wstring& description);
    CodeFile& MutableCode() { return m_code; }
    const ControlIdentity& OwnIdentity() const { return m_identity; }
    QVPin& Pin(size_t i) { return m_pins.at(i); }
    // Keeps the first n pins (pins beyond them are dropped; new ones are made by setupAPin).
    void ResizePinTable(size_t n) { m_pins.resize(std::min(n, m_pins.size())); }
    const std::vector<QVPin>& Pins() const { return m_pins; }
    const std::vector<QVMacro>& Macros() const { return m_macros; }
    bool MacroTableLoaded() const { return m_macrosLoaded; }
    // The table is loaded; else false, after the host's "not initialised" message.
    bool MacroTableReady() const;
    bool Simulating() const { return m_simulating; }
    // A simulation has started since the instance was initialised.
    bool HasSimulated() const { return m_hasSimulated; }
    const std::wstring& InstanceText() const { return m_instance; }
    LONG ConverterBits() const { return m_converterBits; }
    LONG ConverterMask() const { return m_converterMask; }
    LONG ClockSpeedValue() const { return m_clockSpeed; }
    const CodeFile& Code() const { return m_code; }
    // The text the placeholder pass substitutes, while Placeholders() builds its table (empty
    // outside the pass).
    const std::wstring& PlaceholderText() const { return m_placeholderText; }
    // The code file's variant ("_1", "_2", ...) chosen by the control's own settings.
    void SetCodeVariant(const std::wstring& suffix) { m_code.SetVariant(suffix); }
    const WidePort& Wide() const { return m_widePort; }
    const Language& Lang() const { return m_language; }
    const LanguageFont& LabelFont() const { return m_labelFont; }
    const std::wstring& CustomImagePath(int slot) const { return m_customImages.at(static_cast<size_t>(slot)); }
    void SetCustomImagePath(int slot, const std::wstring& path) { m_customImages.at(static_cast<size_t>(slot)) = path; }
    std::wstring DescriptionText() const { return m_description; }
    // The translated text of a string-table offset (with the display conversion).
    std::wstring Text(SHORT offset, bool convert = true) const;
    plat::DispatchMap& DispatchTable() { return m_dispatch; }
    // Raises the flag the host polls through GeneralGet id 1 (it then calls Refresh).
    void RaiseRedraw() { m_redraw = true; }
    // The pin values the host writes (SimWritePins): each element non-zero or not; an
    // array of any numeric or Boolean type, or of Variants.
    static std::vector<bool> PinValuesOf(const VARIANT& values);
    // SimReadPins of a digital control: the pins' SimValue as a Boolean array.
    HRESULT AnswerSimValues(VARIANT* out) const;
    // Tells the panel's site.
    void InvalidateView();
    void ExtentChangedView();
    void MarkDirty() { m_dirty = true; }
    const std::wstring& LibraryPath() const { return m_libraryPath; }

private:
    bool ValidMacro(LONG id) const { return id >= 0 && static_cast<size_t>(id) < m_macros.size(); }
    bool ValidPin(LONG id) const { return id >= 0 && static_cast<size_t>(id) < m_pins.size(); }
    HRESULT PinField(LONG id, LONG* out, LONG QVPin::*field);
    HRESULT PinFlag(LONG id, LONG* out, bool QVPin::*field);
    void AddDefaultMembers();
    void AddPropertyMember(size_t row);
    void PutPropertyNumber(const framework::PropertyRow& row, LONG value);
    void PutPropertyText(const framework::PropertyRow& row, const std::wstring& value);
    // The row's effects of a put that stored its value.
    void PropertyPut(const framework::PropertyRow& row, bool changed);
    bool Lamp() const { return m_identity.family == ControlFamily::Lamp; }

    ULONG m_refs = 1;
    plat::ModuleLockCount& m_locks;
    std::wstring m_libraryPath;
    ControlIdentity m_identity;
    framework::PropertyTable m_properties;
    Language m_language;
    LanguageFont m_labelFont;
    CodeFile m_code;
    WidePort m_widePort;
    plat::DispatchMap m_dispatch;
    plat::ComPtr<IQuorvaneViewSiteV5> m_site;

    std::vector<QVPin> m_pins;
    std::vector<QVMacro> m_macros;
    std::vector<std::wstring> m_customImages;
    std::wstring m_description, m_instance = L"0", m_qvdPath, m_targetName;
    std::wstring m_placeholderText;
    std::wstring m_captureCode, m_readHighCode, m_readLowCode, m_readIntCode;
    std::wstring m_initialisation, m_interrupt;
    std::wstring m_languageCode, m_localeText, m_helpFile;
    SHORT m_versionMajor = 0, m_versionMinor = 0;
    LONG m_clockSpeed = 0, m_converterBits = 0, m_converterMask = 0, m_macroCount = 0;
    bool m_simulating = false, m_redraw = false, m_macrosLoaded = false, m_dirty = false, m_hasSimulated = false;
    void SavePins(IPropertyBag* bag);
    void LoadFromBagStrictly(IPropertyBag* bag);
};

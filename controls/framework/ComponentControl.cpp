/*
 * Implements the shared behaviour behind a component control: it answers the host's COM calls for
 * macros, code, pins, simulation, storage and drawing, and calls hooks such as OnRefresh, Paint
 * and LoadProperties where one control differs from another. put_QvdFilename selects the code
 * file, then keeps its start-up blocks and builds m_macros, from which the macro getters answer.
 * The rows given to SetProperties drive the start values, the dispatch members and both directions
 * of storage. Pins exist once setupAPin has made them, and loading fills just those already there,
 * so they have to be set up before Load.
 */
#include "controls/framework/ComponentControl.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <filesystem>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/MacroArguments.h"
#include "controls/framework/PlaceholderValues.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/VbRuntime.h"
#include "platform/com/ComError.h"
#include "platform/text/Text.h"

namespace {

// Truth values go to the host in Visual Basic form, -1 for true and 0 for false, so a caller must
// not test for 1.
LONG Flag(bool b) {
    return b ? -1 : 0;
}

HRESULT PutLong(LONG* out, LONG value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

// The caller owns the new string. Whatever *out held before is overwritten without being freed, so
// this suits pure output parameters; MacroCodeOverride, whose string goes both ways, frees the old
// one itself.
HRESULT PutText(BSTR* out, const std::wstring& text) {
    if (!out) return E_POINTER;
    *out = plat::ToBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::wstring Upper(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

}  // namespace

// Reads the whole bag from the storage's "Contents" stream, the same name that SavePropertyBag
// writes. A storage without that stream fails here with the error of OpenStream.
plat::ComPtr<plat::PropertyBag> LoadPropertyBag(plat::IStorage* storage) {
    plat::IStream* raw = nullptr;
    plat::ComCheck(storage->OpenStream(L"Contents", plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE, &raw));
    plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
    const HRESULT hr = bag->Load(raw);
    // Released before hr is checked, because ComCheck leaves by an exception and the raw pointer
    // has no owner that would release it.
    raw->Release();
    plat::ComCheck(hr);
    return bag;
}

// STGM_CREATE replaces an existing "Contents" stream, so nothing of an earlier, longer save is
// left behind the new data.
void SavePropertyBag(plat::IStorage* storage, const plat::PropertyBag& bag) {
    plat::IStream* raw = nullptr;
    plat::ComCheck(storage->CreateStream(L"Contents",
                                         plat::STGM_CREATE | plat::STGM_READWRITE | plat::STGM_SHARE_EXCLUSIVE, &raw));
    const HRESULT hr = bag.Save(raw);
    raw->Release();
    plat::ComCheck(hr);
}

// Applies the rows one after the other, so a later row also acts on text that an earlier one put
// in; the order of the table matters. lastStart is the highest zero-based position at which a
// replacement may begin; npos switches the limit off, since no position can exceed it.
std::wstring ReplacePlaceholders(std::wstring text, const PlaceholderTable& table, size_t lastStart) {
    for (const auto& entry : table) {
        const auto& [placeholder, value] = entry;
        if (placeholder.empty() || text.find(placeholder) == std::wstring::npos) continue;
        // Where each occurrence starts once the ones before it hold the value.
        size_t shift = 0;
        for (size_t at = text.find(placeholder); at != std::wstring::npos;
             at = text.find(placeholder, at + placeholder.size())) {
            // With "%a,%a" and the value "12345" the second match is found at 3, but it starts at
            // 6 once the first has grown by 3 characters. A lastStart of 5 would therefore raise
            // the overflow error, before this row has changed the text.
            if (at + shift > lastStart) plat::ComIssueError(CTL_E_OVERFLOW);
            // For a value shorter than its placeholder the unsigned difference wraps round, and
            // adding it to the position wraps back, so at + shift is still the true start.
            shift += value.size() - placeholder.size();
        }
        text = placeholders::ReplaceOnce(text, PlaceholderTable{entry});
    }
    return text;
}

// Picks the name used in the code file out of a table entry: "Show value|ShowValue|void" gives
// "ShowValue". With a single bar the part before it is taken, and text without a bar is returned
// whole.
std::wstring MacroCodeName(const std::wstring& full) {
    const size_t first = full.find(L'|');
    if (first == std::wstring::npos) return full;
    const size_t second = full.find(L'|', first + 1);
    return second == std::wstring::npos ? full.substr(0, first) : full.substr(first + 1, second - first - 1);
}

// The later initialisers read the member m_libraryPath, because the parameter has been moved from
// by then; the member must stay declared ahead of m_language and m_code. The code file is looked
// for in the library's own folder under the library's name without its extension.
ComponentControl::ComponentControl(plat::ModuleLockCount& locks, std::wstring libraryPath, ControlIdentity identity,
                                   Language::StringTable strings)
    : m_locks(locks),
      m_libraryPath(std::move(libraryPath)),
      m_identity(std::move(identity)),
      m_language(m_libraryPath, std::move(strings)),
      m_code(plat::FromPath(plat::ToPath(m_libraryPath).parent_path()),
             plat::FromPath(plat::ToPath(m_libraryPath).stem())) {
    // Counts this object against unloading the module; the matching Unlock is in Release, after
    // the object is deleted.
    m_locks.Lock();
    const std::wstring libraryName = plat::FromPath(plat::ToPath(m_libraryPath).stem());
    m_language.LoadResources(libraryName);
    // The upper-case code is handed back to m_language before GetLangID is asked, so the order of
    // these lines counts.
    m_languageCode = Upper(m_language.GetLang());
    m_language.SetLanguageId(m_languageCode);
    m_localeText = m_language.GetLangID();
    // A missing help page leaves the help path empty, without a box at every placement.
    m_helpFile = m_language.FindHelpFile();
    m_labelFont = m_language.GetFont();
    // A provisional description: LoadMacroTable puts the translated one in its place, except for
    // the Template family.
    m_description = m_identity.fixedName;
    // One entry for each slot, an empty string marking a free one. A negative slot count is taken
    // as none, which keeps the conversion to size_t from becoming huge.
    m_customImages.assign(static_cast<size_t>(std::max(0, m_identity.customImageSlots)), std::wstring());
    AddDefaultMembers();
}

ComponentControl::~ComponentControl() = default;

// Brings the control to its start state. The rows' setters are called directly, so no range test,
// dirty mark, resize or repaint takes place, and a row without a setter is passed over.
// SetProperties must have run before, or there are no rows to set.
void ComponentControl::Initialise() {
    m_pins.clear();
    m_macrosLoaded = false;
    m_simulating = false;
    m_hasSimulated = false;
    for (const framework::PropertyRow& row : m_properties) {
        if (row.type == framework::PropertyType::String) {
            if (row.setText) row.setText(*this, row.initialText);
        } else if (row.setNumber) {
            row.setNumber(*this, row.initial);
        }
    }
    // Called last so that the hook finds the start values already in place and can build on them.
    NewInstance();
}

// Rows without a name get no dispatch member but still take part in Initialise and, if they have a
// key, in saving and loading.
void ComponentControl::SetProperties(framework::PropertyTable table) {
    m_properties = std::move(table);
    for (size_t i = 0; i < m_properties.size(); ++i)
        if (!m_properties[i].name.empty()) AddPropertyMember(i);
}

// The path of a number written by the host. A row with its own putNumber takes over completely,
// including any dirty mark or repaint; otherwise the value goes through the range test, the
// comparison, the setter and PropertyPut, in that order.
void ComponentControl::PutPropertyNumber(const framework::PropertyRow& row, LONG value) {
    using namespace framework;
    if (row.putNumber) return row.putNumber(*this, value);
    // A value out of range is dropped silently: the host sees no error and the old value stays.
    if (!row.PutInRange(value)) return;
    // Compared before the setter runs, since row.number reads the live value and would equal the
    // new one afterwards.
    const bool changed = value != row.number(*this);
    if (!changed && (row.effect & kOnlyWhenChanged)) return;
    row.setNumber(*this, value);
    PropertyPut(row, changed);
}

// The same path as for numbers, but without a range test.
void ComponentControl::PutPropertyText(const framework::PropertyRow& row, const std::wstring& value) {
    using namespace framework;
    if (row.putText) return row.putText(*this, value);
    const bool changed = value != row.text(*this);
    if (!changed && (row.effect & kOnlyWhenChanged)) return;
    row.setText(*this, value);
    PropertyPut(row, changed);
}

// Carries out the effects a row asks for. kModified marks the document dirty even when the same
// value was written again, kResize acts on a real change only, and kRepaint acts on every put
// where kRepaintOnChange needs a change. The resize comes before the repaint, so the drawing uses
// the new extent.
void ComponentControl::PropertyPut(const framework::PropertyRow& row, bool changed) {
    using namespace framework;
    if (row.effect & kModified) MarkDirty();
    if (changed && (row.effect & kResize)) PropertyResize();
    if ((row.effect & kRepaint) || (changed && (row.effect & kRepaintOnChange))) PropertyRepaint();
}

// Rows are added once and never move: the members keep their index.
void ComponentControl::AddPropertyMember(size_t index) {
    using namespace framework;
    const PropertyRow& row = m_properties[index];
    // The lambdas keep the index and look the row up at each call, so they hold no reference into
    // the vector. Reordering m_properties after this would connect members to the wrong rows.
    auto number = [this, index] { return m_properties[index].number(*this); };
    // For a read-only row an empty function is passed as the setter.
    const bool writable = !row.readOnly;
    switch (row.type) {
        case PropertyType::Integer:
            // The getter cuts the row's LONG down to 16 bits, while SaveToBag looks at the full
            // value and stores it 32 bits wide if it doesn't fit.
            vb::AddIntegerProperty(
                m_dispatch, row.name, row.id, [number] { return static_cast<std::int16_t>(number()); },
                writable ? std::function<void(std::int16_t)>(
                               [this, index](std::int16_t v) { PutPropertyNumber(m_properties[index], v); })
                         : std::function<void(std::int16_t)>());
            break;
        case PropertyType::Long:
            vb::AddLongProperty(m_dispatch, row.name, row.id, number,
                                writable ? std::function<void(std::int32_t)>([this, index](std::int32_t v) {
                                    PutPropertyNumber(m_properties[index], v);
                                })
                                         : std::function<void(std::int32_t)>());
            break;
        case PropertyType::Boolean:
            // A flag lives in its row as a LONG: it is written as 1 or 0, and any value other than
            // 0 reads as true.
            vb::AddBooleanProperty(
                m_dispatch, row.name, row.id, [number] { return number() != 0; },
                writable ? std::function<void(bool)>(
                               [this, index](bool v) { PutPropertyNumber(m_properties[index], v ? 1 : 0); })
                         : std::function<void(bool)>());
            break;
        case PropertyType::String:
            vb::AddStringProperty(
                m_dispatch, row.name, row.id, [this, index] { return m_properties[index].text(*this); },
                writable ? std::function<void(const std::wstring&)>(
                               [this, index](const std::wstring& v) { PutPropertyText(m_properties[index], v); })
                         : std::function<void(const std::wstring&)>());
            break;
    }
}

// Registers the members that don't come from the property table. They use the ids 1 to 5, which a
// row of the table should therefore not use again.
void ComponentControl::AddDefaultMembers() {
    m_dispatch.Add(L"GetIniKeyValue", 1, [this](WORD, std::vector<VARIANT*>& a, VARIANT* r) {
        std::wstring section, key, def;
        HRESULT hr;
        // The conversions stop at the first argument that fails, and its error is what the caller
        // gets.
        if (FAILED(hr = plat::DispatchArgText(a, 0, section)) || FAILED(hr = plat::DispatchArgText(a, 1, key)) ||
            FAILED(hr = plat::DispatchArgText(a, 2, def)))
            return hr;
        // Without a place for the result the code file isn't read at all, so a missing file shows
        // no box either.
        if (r) *r = plat::ComVariant::String(m_code.GetIniKeyValue(section, key, def)).Detach();
        return S_OK;
    });
    m_dispatch.Add(L"GetCodeFromFile", 2, [this](WORD, std::vector<VARIANT*>& a, VARIANT* r) {
        std::wstring name;
        const HRESULT hr = plat::DispatchArgText(a, 0, name);
        if (FAILED(hr)) return hr;
        if (r) *r = plat::ComVariant::String(m_code.GetCodeFromFile(name, m_description)).Detach();
        return S_OK;
    });
    // The arguments arrive in declared order, a[0] being ArrayNumber. All nine are required, and
    // the boundary is needed because setupAPin reports a bad index by raising an error.
    m_dispatch.Add(L"setupAPin", 3, [this](WORD, std::vector<VARIANT*>& a, VARIANT*) {
        return plat::ComBoundary([&] {
            if (a.size() != 9) return DISP_E_BADPARAMCOUNT;
            setupAPin(vb::LongOf(*a[0]), vb::StringOf(*a[1]), vb::LongOf(*a[2]), vb::BooleanOf(*a[3]),
                      vb::LongOf(*a[4]), vb::LongOf(*a[5]), vb::BooleanOf(*a[6]), vb::LongOf(*a[7]),
                      vb::BooleanOf(*a[8]));
            return S_OK;
        });
    });
    vb::AddIntegerProperty(
        m_dispatch, L"iVersionMajor", 4, [this] { return m_versionMajor; },
        [this](std::int16_t v) { m_versionMajor = v; });
    vb::AddIntegerProperty(
        m_dispatch, L"iVersionMinor", 5, [this] { return m_versionMinor; },
        [this](std::int16_t v) { m_versionMinor = v; });
}

// --- IUnknown and IDispatch ------------------------------------------------------------------

HRESULT ComponentControl::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // COM clients compare IUnknown pointers to tell whether two interfaces belong to one object,
    // so IUnknown must come from the same base on every call. The explicit casts matter as each
    // base has its own pointer inside the object.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IQuorvaneComponentV5::kIid)
        *ppv = static_cast<IQuorvaneComponentV5*>(this);
    else if (riid == IPersist::kIid || riid == IPersistStorage::kIid)
        *ppv = static_cast<IPersistStorage*>(this);
    else if (riid == IQuorvaneViewV5::kIid)
        *ppv = static_cast<IQuorvaneViewV5*>(this);
    else if (riid == ISpecifyPropertyPages::kIid)
        *ppv = static_cast<ISpecifyPropertyPages*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG ComponentControl::AddRef() {
    return ++m_refs;
}

// The count is kept in a local variable because m_refs no longer exists once the object is
// deleted.
ULONG ComponentControl::Release() {
    const ULONG left = --m_refs;
    if (left == 0) {
        // The reference to the lock is fetched while the member can still be read. Unlock comes
        // after the delete, so the module remains counted as in use while the destructor runs.
        plat::ModuleLockCount& locks = m_locks;
        delete this;
        locks.Unlock();
    }
    return left;
}

HRESULT ComponentControl::GetTypeInfoCount(UINT* count) {
    // A count of 0 tells the host there is no type information, which agrees with GetTypeInfo
    // answering E_NOTIMPL; names have to be resolved through GetIDsOfNames.
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}
HRESULT ComponentControl::GetTypeInfo(UINT, LCID, ITypeInfo**) {
    return E_NOTIMPL;
}
HRESULT ComponentControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return m_dispatch.GetIDsOfNames(names, count, ids);
}
HRESULT ComponentControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                 UINT*) {
    // Neither the EXCEPINFO nor the argument index is filled in, so a failure reaches the caller
    // as a plain HRESULT.
    return plat::ComBoundary([&] { return m_dispatch.Invoke(id, flags, params, result); });
}

// --- Macros ----------------------------------------------------------------------------------

void ComponentControl::setupAPin(LONG ArrayNumber, const std::wstring& PinName, LONG PortAorB, bool MustUseThatPort,
                                 LONG SamePortAsPinX, LONG PinNum, bool MustUseThatPin, LONG PinDirection,
                                 bool PinValue) {
    // Valid indexes run from 0 to 255; others raise the subscript error before m_pins is touched.
    if (ArrayNumber < 0 || ArrayNumber > 255) plat::ComIssueError(CTL_E_SUBSCRIPTOUTOFRANGE);
    // The array grows to fit the index and never shrinks here: a first call with 3 makes four
    // pins, 0 to 2 holding default values until they are set up themselves.
    if (static_cast<size_t>(ArrayNumber) >= m_pins.size()) m_pins.resize(static_cast<size_t>(ArrayNumber) + 1);
    QVPin pin;
    pin.DesiredPort = PortAorB;
    pin.PortMandatory = MustUseThatPort;
    pin.SamePortAsID = SamePortAsPinX;
    // -1 in Port and Bit means not connected, which is what get_ConnectedOK tests. As the whole
    // entry is replaced below, setting up an existing pin again also drops its connection.
    pin.Port = -1;
    pin.PinName = PinName;
    pin.Direction = PinDirection;
    pin.DesiredBit = PinNum;
    pin.BitMandatory = MustUseThatPin;
    pin.Bit = -1;
    pin.SimValue = PinValue;
    m_pins[static_cast<size_t>(ArrayNumber)] = pin;
}

// Builds the macro table from the keyed sections of the code file. The target must have been set
// first, because it takes part in choosing that file. A count or flag that can't be read as such
// raises an error and ends the load.
void ComponentControl::LoadMacroTable() {
    const LONG count = CodeFileNumber(m_code.GetIniKeyValue(L"MacroNames", L"Count", L"0"));
    m_macroCount = count;
    // Runs on through all macros instead of starting again for each. If the first macro has two
    // parameters, the first parameter of the second macro takes parameterDisplayResources[2].
    int parameterNumber = 0;
    if (count > 0) {
        // Filled aside and moved into m_macros at the end, so an error half way leaves the earlier
        // table as it was.
        std::vector<QVMacro> table(static_cast<size_t>(count));
        // The file counts its keys from 1, while the macro ids used by the getters start at 0; key
        // "1" becomes id 0.
        for (LONG i = 1; i <= count; ++i) {
            const std::wstring key = std::to_wstring(i);
            const std::wstring name = m_code.GetIniKeyValue(L"MacroNames", key, L"");
            const std::wstring returns = m_code.GetIniKeyValue(L"MacroReturns", key, L"void");
            const bool isPrivate = CodeFileFlag(m_code.GetIniKeyValue(L"MacroIsPrivate", key, L"0"));
            // The box only informs: the entry is still made with an empty name, so the ids of the
            // macros after it don't shift.
            if (name.empty()) ControlMessageBox(L"Error: Macro " + key + L" is missing from the code file!");
            std::wstring display = name;
            const size_t at = static_cast<size_t>(i - 1);
            // A list shorter than the table, a resource number of 0 or an empty text all leave the
            // name from the file as the display name.
            if (at < m_identity.macroDisplayResources.size() && m_identity.macroDisplayResources[at] != 0) {
                const std::wstring t = Text(m_identity.macroDisplayResources[at], false);
                if (!t.empty()) display = t;
            }
            QVMacro& m = table[at];
            // The three fields are display name, code name and return type, such as "Show
            // value|ShowValue|void". MacroCodeName relies on the code name being in the middle.
            m.MacroName = display + L"|" + name + L"|" + returns;
            // Compared exactly, so any spelling other than lower-case "void" makes the macro a
            // function. A missing entry has already become "void".
            m.IsFunction = returns != L"void";
            m.IsPrivate = isPrivate;
            // The parameter sections are named after the code name, never the translated one, so
            // they are found in every language.
            const LONG params = CodeFileNumber(m_code.GetIniKeyValue(L"MacroParameters_" + name, L"Count", L"0"));
            for (LONG j = 1; j <= params; ++j) {
                const std::wstring pkey = std::to_wstring(j);
                const std::wstring pname = m_code.GetIniKeyValue(L"MacroParameters_" + name, pkey, L"");
                const std::wstring ptype = m_code.GetIniKeyValue(L"MacroParamTypes_" + name, pkey, L"char");
                if (pname.empty())
                    ControlMessageBox(L"Error: Parameter " + key + L"." + pkey + L" is missing from the code file!");
                // Counted even when the name is missing, which keeps the following parameters in
                // step with their display resources.
                ++parameterNumber;
                std::wstring pdisplay = pname;
                const size_t pat = static_cast<size_t>(parameterNumber - 1);
                if (pat < m_identity.parameterDisplayResources.size() &&
                    m_identity.parameterDisplayResources[pat] != 0) {
                    const std::wstring t = Text(m_identity.parameterDisplayResources[pat], false);
                    if (!t.empty()) pdisplay = t;
                }
                m.MacroParams.push_back(pdisplay + L"|" + pname + L"|" + ptype);
            }
        }
        m_macros = std::move(table);
    }
    // Set even when the count is 0: an empty table counts as loaded, and the getters then no
    // longer report it as uninitialised.
    m_macrosLoaded = true;
    // This family keeps the description it already has, for instance the one given through
    // SetCodeSettings.
    if (m_identity.family == ControlFamily::Template) return;
    const std::wstring description =
        m_identity.descriptionResource ? Text(m_identity.descriptionResource, true) : std::wstring();
    // Without a resource, or with an empty text from it, the fixed name is used, so the
    // description is empty only if that name is.
    m_description = description.empty() ? m_identity.fixedName : description;
}

std::wstring ComponentControl::Text(SHORT offset, bool convert) const {
    return m_language.GetInternalResource(offset, convert);
}

HRESULT ComponentControl::get_MultipleAllowed(LONG* v) {
    return PutLong(v, Flag(m_identity.multipleAllowed));
}

// Tells the user each time it is asked too early, not only the first time, and leaves it to the
// caller to give a neutral answer.
bool ComponentControl::MacroTableReady() const {
    if (!m_macrosLoaded) ControlMessageBox(L"Error: <MacroArray> has not been initialised");
    return m_macrosLoaded;
}

HRESULT ComponentControl::get_MacroNames(VARIANT* v) {
    if (!v) return E_POINTER;
    // Initialised rather than cleared: v is taken as pure output, and anything it held is not
    // freed.
    VariantInit(v);
    // A Lamp answers with an array holding one empty string when it is asked too early. Other
    // controls show no box here and go on to the test for an empty table.
    if (!m_macrosLoaded && Lamp()) {
        ControlMessageBox(L"Error: <MacroArray> has not been initialised");
        *v = plat::ComVariant::Array(VT_BSTR, plat::MakeStringArray({L""})).Detach();
        return S_OK;
    }
    // An empty table gives an empty string and not an empty array, so the receiver has to look at
    // the type of the variant.
    if (m_macros.empty()) {
        *v = plat::ComVariant::String(L"").Detach();
        return S_OK;
    }
    std::vector<std::wstring> names;
    for (const QVMacro& m : m_macros) names.push_back(m.MacroName);
    *v = plat::ComVariant::Array(VT_BSTR, plat::MakeStringArray(names)).Detach();
    return S_OK;
}

// An unknown id is no error: it reads as 0, the same as a macro that returns nothing.
HRESULT ComponentControl::get_MacroIsFunction(LONG id, LONG* v) {
    if (!v) return E_POINTER;
    if (!MacroTableReady()) return PutLong(v, 0);
    return PutLong(v, Flag(ValidMacro(id) && m_macros[static_cast<size_t>(id)].IsFunction));
}

HRESULT ComponentControl::get_MacroParameters(LONG id, VARIANT* v) {
    if (!v) return E_POINTER;
    VariantInit(v);
    // For an id outside the table v stays VT_EMPTY and the call still succeeds.
    if (ValidMacro(id))
        *v = plat::ComVariant::Array(VT_BSTR, plat::MakeStringArray(m_macros[static_cast<size_t>(id)].MacroParams))
                 .Detach();
    return S_OK;
}

// The text is fetched from the code file at each request, unlike the start-up code, which is kept.
// For a code name of "ShowValue" the block looked for is "Macro_ShowValue"; an unknown id gives an
// empty string.
HRESULT ComponentControl::get_MacroCode(LONG id, BSTR* v) {
    if (!ValidMacro(id)) return PutText(v, L"");
    const std::wstring name = MacroCodeName(m_macros[static_cast<size_t>(id)].MacroName);
    return plat::ComBoundary([&] { return PutText(v, m_code.GetCodeFromFile(L"Macro_" + name, m_description)); });
}

HRESULT ComponentControl::get_MacroIsPrivate(LONG id, LONG* v) {
    // Only a Lamp reports a table that isn't loaded; elsewhere the answer simply comes from
    // whatever m_macros holds.
    if (!m_macrosLoaded && Lamp()) {
        ControlMessageBox(L"Error: <MacroArray> has not been initialised");
        return PutLong(v, 0);
    }
    return PutLong(v, Flag(ValidMacro(id) && m_macros[static_cast<size_t>(id)].IsPrivate));
}

// --- Code -----------------------------------------------------------------------------------

HRESULT ComponentControl::get_HasInitialisation(LONG* v) {
    // Tests the text kept by LoadStartupCode, so the answer is 0 until a target file has been set.
    return PutLong(v, Flag(!m_initialisation.empty()));
}
HRESULT ComponentControl::get_HasInterrupts(LONG* v) {
    return PutLong(v, Flag(!m_interrupt.empty()));
}
HRESULT ComponentControl::get_HasExclusiveInts(LONG* v) {
    return PutLong(v, Flag(m_identity.exclusiveInterrupts));
}
HRESULT ComponentControl::get_InitialisationCode(BSTR* v) {
    return PutText(v, m_initialisation);
}
HRESULT ComponentControl::get_InterruptCode(BSTR* v) {
    return PutText(v, m_interrupt);
}
HRESULT ComponentControl::get_ExclusiveInterrupts(VARIANT* v) {
    // The list is always empty, yet it is returned as a VT_I4 array without elements, so a host
    // that walks an array still finds one.
    if (!v) return E_POINTER;
    *v = plat::ComVariant::Array(VT_I4, plat::MakeLongArray({})).Detach();
    return S_OK;
}
HRESULT ComponentControl::get_DefinesCode(BSTR* v) {
    return plat::ComBoundary([&] { return PutText(v, m_code.GetCodeFromFile(L"DefinesCode", m_description)); });
}
HRESULT ComponentControl::get_CodeFilename(BSTR* v) {
    return PutText(v, m_code.GetFullPath());
}
HRESULT ComponentControl::MacroCodeOverride(BSTR* v) {
    if (!v) return E_POINTER;
    // Works on a string that goes both ways: *v comes in as the macro's code and leaves with the
    // placeholders replaced.
    return plat::ComBoundary([&] {
        // The text is kept while the table is built; a failure leaves the host's text whole.
        m_placeholderText = plat::FromBstr(*v);
        // Clears the kept text on every way out, including an error raised while the table is
        // built or the text is replaced. Since it refers to the member itself, the text is still
        // there when the replacement below reads it.
        struct Forget {
            std::wstring& text;
            ~Forget() { text.clear(); }
        } forget{m_placeholderText};
        const PlaceholderTable table = Placeholders();
        // The control's identity decides the method: ReplaceOnce gets the whole table together,
        // while ReplacePlaceholders goes row by row and can replace inside inserted values. With
        // 16-bit positions the last start allowed is 32766, which counted from 1 is 32767, the
        // largest signed 16-bit number.
        BSTR fresh = plat::ToBstr(
            m_identity.placeholdersReplaceOnce
                ? placeholders::ReplaceOnce(m_placeholderText, table)
                : ReplacePlaceholders(m_placeholderText, table,
                                      m_identity.placeholderPositionsOf16Bits ? size_t{32766} : std::wstring::npos));
        // The new string is made before the old one is freed, so running out of memory returns
        // here with *v still valid.
        if (!fresh) return E_OUTOFMEMORY;
        SysFreeString(*v);
        *v = fresh;
        return S_OK;
    });
}

HRESULT ComponentControl::put_QvdFilename(BSTR v) {
    return plat::ComBoundary([&] {
        m_qvdPath = plat::FromBstr(v);
        // Has to come before the two loads: the target decides whether the "_MS.c" file is the one
        // to read.
        m_code.SetQvdFilename(m_qvdPath);
        // The start-up blocks are read before the macro table, so an error comment in them carries
        // the description that was in force before LoadMacroTable set the new one.
        LoadStartupCode();
        LoadMacroTable();
        return S_OK;
    });
}

// Both texts are copies: a later change to the code file reaches them only when this runs again.
void ComponentControl::LoadStartupCode() {
    m_initialisation = m_code.GetCodeFromFile(L"InitialisationCode", m_description);
    m_interrupt = m_code.GetCodeFromFile(L"InterruptCode", m_description);
}

void ComponentControl::SetCodeSettings(bool analogue, bool multipleAllowed, const std::wstring& description) {
    m_identity.analogue = analogue;
    m_identity.multipleAllowed = multipleAllowed;
    // The fixed name is changed along with the description because LoadMacroTable falls back on it
    // and would otherwise bring the old text back.
    m_identity.fixedName = description;
    m_description = description;
}

// --- Pins -----------------------------------------------------------------------------------

HRESULT ComponentControl::PinField(LONG id, LONG* out, LONG QVPin::*field) {
    // The member pointer lets the numeric getters share one index test. An unknown pin reads as 0
    // with success, which differs from the -1 of a pin that exists but isn't connected.
    return PutLong(out, ValidPin(id) ? m_pins[static_cast<size_t>(id)].*field : 0);
}
HRESULT ComponentControl::PinFlag(LONG id, LONG* out, bool QVPin::*field) {
    return PutLong(out, ValidPin(id) ? Flag(m_pins[static_cast<size_t>(id)].*field) : 0);
}

HRESULT ComponentControl::get_PinCount(LONG* v) {
    return PutLong(v, static_cast<LONG>(m_pins.size()));
}
HRESULT ComponentControl::get_PinName(LONG id, BSTR* v) {
    return PutText(v, ValidPin(id) ? m_pins[static_cast<size_t>(id)].PinName : L"");
}
HRESULT ComponentControl::get_DesiredPort(LONG id, LONG* v) {
    // Unlike the other pin getters this one fails for an unknown pin, leaving *v untouched; only a
    // Lamp answers 0.
    if (!ValidPin(id)) return Lamp() ? PutLong(v, 0) : CTL_E_SUBSCRIPTOUTOFRANGE;
    return PutLong(v, m_pins[static_cast<size_t>(id)].DesiredPort);
}
HRESULT ComponentControl::get_Direction(LONG id, LONG* v) {
    return PinField(id, v, &QVPin::Direction);
}
HRESULT ComponentControl::get_PortMandatory(LONG id, LONG* v) {
    return PinFlag(id, v, &QVPin::PortMandatory);
}
HRESULT ComponentControl::get_SamePortAsID(LONG id, LONG* v) {
    return PinField(id, v, &QVPin::SamePortAsID);
}
HRESULT ComponentControl::get_DesiredBit(LONG id, LONG* v) {
    return PinField(id, v, &QVPin::DesiredBit);
}
HRESULT ComponentControl::get_BitMandatory(LONG id, LONG* v) {
    return PinFlag(id, v, &QVPin::BitMandatory);
}
HRESULT ComponentControl::get_Port(LONG id, LONG* v) {
    return PinField(id, v, &QVPin::Port);
}
HRESULT ComponentControl::get_Bit(LONG id, LONG* v) {
    return PinField(id, v, &QVPin::Bit);
}
HRESULT ComponentControl::put_Port(LONG id, LONG value) {
    // An unknown pin is ignored without an error, so the host can't tell from the result that
    // nothing was stored.
    if (!ValidPin(id)) return S_OK;
    QVPin& pin = m_pins[static_cast<size_t>(id)];
    const bool changed = pin.Port != value;
    pin.Port = value;
    // Writing the same port again still marks the document as changed; only the hook below depends
    // on a real change.
    m_dirty = true;
    if (!changed) return S_OK;
    return plat::ComBoundary([&] {
        // The new value is already stored, so the hook sees it. If the hook fails, the error is
        // returned but the value stays.
        PinConnectionChanged(static_cast<size_t>(id));
        return S_OK;
    });
}
// Mirrors put_Port. A host that moves a pin to another port and another bit makes two calls, so
// PinConnectionChanged can run twice, the first time with only one of the two updated.
HRESULT ComponentControl::put_Bit(LONG id, LONG value) {
    if (!ValidPin(id)) return S_OK;
    QVPin& pin = m_pins[static_cast<size_t>(id)];
    const bool changed = pin.Bit != value;
    pin.Bit = value;
    m_dirty = true;
    if (!changed) return S_OK;
    return plat::ComBoundary([&] {
        PinConnectionChanged(static_cast<size_t>(id));
        return S_OK;
    });
}

// Turns an array of any simple type into one flag for each element. Something that isn't an array,
// or an array without data, gives an empty list, so the caller must compare the size with its
// pins.
std::vector<bool> ComponentControl::PinValuesOf(const VARIANT& values) {
    std::vector<bool> out;
    if (!(values.vt & VT_ARRAY) || !values.parray) return out;
    const VARTYPE type = static_cast<VARTYPE>(values.vt & ~VT_ARRAY);
    const size_t count = plat::SafeArrayCount(values.parray);
    const auto* data = static_cast<const BYTE*>(values.parray->pvData);
    for (size_t i = 0; i < count; ++i) {
        VARIANT element;
        VariantInit(&element);
        if (type == VT_VARIANT) {
            // A plain copy of the structure: a string inside still belongs to the array, so
            // element must not be cleared.
            element = reinterpret_cast<const VARIANT*>(data)[i];
        } else {
            element.vt = type;
            const size_t size = values.parray->cbElements;
            // Elements wider than 8 bytes don't fit the value part of the variant. As all elements
            // have the same width, this ends at the first one and the list comes back empty.
            if (size > sizeof(element.llVal)) return out;
            // The value members of a VARIANT share one address, so copying the raw bytes there
            // fills whichever member the type selects.
            std::memcpy(&element.llVal, data + i * size, size);
        }
        VARIANT asBool;
        VariantInit(&asBool);
        // An element that can't be converted counts as false instead of being left out, so each
        // flag keeps the position of its pin.
        out.push_back(SUCCEEDED(VariantChangeType(&asBool, &element, 0, VT_BOOL)) && asBool.boolVal != 0);
    }
    return out;
}

HRESULT ComponentControl::AnswerSimValues(VARIANT* out) const {
    if (!out) return E_POINTER;
    std::vector<bool> values;
    for (const QVPin& p : m_pins) values.push_back(p.SimValue);
    // The old content is freed here, so out must hold a valid variant on entry, at least an
    // initialised one.
    VariantClear(out);
    *out = plat::ComVariant::Array(VT_BOOL, plat::MakeBoolArray(values)).Detach();
    return S_OK;
}
HRESULT ComponentControl::get_ConnectedOK(LONG* v) {
    bool ok = true;
    // Both halves must be set for each pin. A control without pins passes the loop untouched and
    // counts as connected.
    for (const QVPin& p : m_pins) ok = ok && p.Port != -1 && p.Bit != -1;
    return PutLong(v, Flag(ok));
}
HRESULT ComponentControl::get_SimIODirection(LONG id, LONG* v) {
    return get_Direction(id, v);
}
HRESULT ComponentControl::get_Description(BSTR* v) {
    return PutText(v, m_description);
}

// --- Simulation -----------------------------------------------------------------------------

HRESULT ComponentControl::get_IsSimulating(LONG* v) {
    return PutLong(v, Flag(m_simulating));
}

HRESULT ComponentControl::StartSimulation() {
    // The flags are set before Refresh, so OnRefresh already finds the control simulating.
    m_simulating = true;
    m_hasSimulated = true;
    // A Lamp isn't refreshed at the start; StopSimulation has no such exception.
    if (Lamp()) return S_OK;
    return Refresh();
}

HRESULT ComponentControl::StopSimulation() {
    m_simulating = false;
    return plat::ComBoundary([&] {
        // Runs with m_simulating already false and before the refresh. If it raises an error the
        // refresh is skipped, but the simulation still counts as stopped.
        OnStopSimulation();
        return Refresh();
    });
}

HRESULT ComponentControl::SimReadPins(VARIANT* v) {
    if (!v) return E_POINTER;
    std::vector<double> values;
    // The values are gathered before Refresh runs, so whatever OnRefresh changes shows up only in
    // the next reading.
    for (const QVPin& p : m_pins) values.push_back(p.AnalogueSim);
    VariantClear(v);
    *v = plat::ComVariant::Array(VT_R8, plat::MakeDoubleArray(values)).Detach();
    // The result is that of the refresh; v has been filled even when this reports a failure.
    return Refresh();
}

HRESULT ComponentControl::SimWritePins(VARIANT) {
    return S_OK;
}

// Packs the arguments into one byte block and passes the host's three output places on in a
// MacroCall, so a control can answer the result, the affected pins and the cycles through one
// object.
HRESULT ComponentControl::SimMacroCall(LONG id, VARIANT params, LONG* ret, VARIANT* affected, LONG* cycles) {
    if (!ret || !affected || !cycles) return E_POINTER;
    return plat::ComBoundary([&] {
        const std::vector<BYTE> block = MacroArgumentBlock(params);
        MacroCall call{id, block, *ret, *affected, *cycles};
        return OnMacroCall(call);
    });
}

// The default hands on just the macro, its arguments and the result, leaving the affected pins and
// the cycles as the host passed them.
HRESULT ComponentControl::OnMacroCall(MacroCall& call) {
    return OnSimMacroCall(call.macro, call.arguments, call.result);
}

void MacroCall::SetAffected(const std::vector<LONG>& pins) {
    SAFEARRAY* array = plat::MakeLongArray(pins);
    // Checked before the old list is cleared, so running out of memory leaves the variant as it
    // was.
    if (!array) plat::ComIssueError(E_OUTOFMEMORY);
    VariantClear(&affected);
    affected = plat::ComVariant::Array(VT_I4, array).Detach();
}

// The variant form of a macro call, for results that aren't a LONG. affected and cycles must be
// given, but they are not passed on to the hook.
HRESULT ComponentControl::SimMacroCall2(LONG id, VARIANT params, VARIANT* ret, VARIANT* affected, LONG* cycles) {
    if (!ret || !affected || !cycles) return E_POINTER;
    return plat::ComBoundary([&] {
        const std::vector<BYTE> block = MacroArgumentBlock(params);
        plat::ComVariant result(*ret);
        const HRESULT hr = OnSimMacroCall2(id, block, result);
        // *ret is replaced only on success. Detach gives the content to the host, so the local
        // variant doesn't free it on the way out.
        if (SUCCEEDED(hr)) {
            VariantClear(ret);
            *ret = result.Detach();
        }
        return hr;
    });
}

// Reached when a control doesn't handle the call. The user gets a box, while the host gets success
// with the result unchanged.
HRESULT ComponentControl::OnSimMacroCall(LONG, const std::vector<BYTE>&, LONG&) {
    ControlMessageBox(L"Error in <SimMacroCall>");
    return S_OK;
}

HRESULT ComponentControl::OnSimMacroCall2(LONG, const std::vector<BYTE>&, plat::ComVariant&) {
    ControlMessageBox(L"Error in <SimMacroCall2>");
    return S_OK;
}

HRESULT ComponentControl::KeyDown(LONG id) {
    return plat::ComBoundary([&] {
        OnKeyDown(id);
        return S_OK;
    });
}
HRESULT ComponentControl::KeyUp(LONG) {
    return S_OK;
}
HRESULT ComponentControl::get_SupportsKeys(LONG* v) {
    return PutLong(v, m_identity.keyElements);
}
HRESULT ComponentControl::get_IsAnalogue(LONG* v) {
    return PutLong(v, Flag(m_identity.analogue));
}

HRESULT ComponentControl::Refresh() {
    return plat::ComBoundary([&] {
        OnRefresh();
        return S_OK;
    });
}

// --- Target data ----------------------------------------------------------------------------

HRESULT ComponentControl::put_ClockSpeed(LONG v) {
    m_clockSpeed = v;
    return S_OK;
}
HRESULT ComponentControl::put_PICAnalogueBits(LONG n) {
    m_converterBits = n;
    LONG mask = 0;
    // Builds a 16-bit mask with the n highest bits set. For n = 10 the first ten steps give 1023
    // and the other six double it to 65472 (0xFFC0). An n of 0 or less gives 0, and 16 or more
    // gives 65535.
    for (int i = 1; i <= 16; ++i) mask = mask * 2 + (i <= n ? 1 : 0);
    m_converterMask = mask;
    return S_OK;
}
HRESULT ComponentControl::put_ADCCaptureCode(BSTR v) {
    m_captureCode = plat::FromBstr(v);
    return S_OK;
}
HRESULT ComponentControl::put_ADCReadHighCode(BSTR v) {
    m_readHighCode = plat::FromBstr(v);
    return S_OK;
}
HRESULT ComponentControl::put_ADCReadLowCode(BSTR v) {
    m_readLowCode = plat::FromBstr(v);
    return S_OK;
}
HRESULT ComponentControl::put_TargetController(BSTR v) {
    m_targetName = plat::FromBstr(v);
    return S_OK;
}
HRESULT ComponentControl::put_ADCReadIntCode(BSTR v) {
    m_readIntCode = plat::FromBstr(v);
    return S_OK;
}
HRESULT ComponentControl::put_QuorVaneVersion(LONG v) {
    return plat::ComBoundary([&] {
        // The low byte is the minor version and the rest the major one: 1283 is 5 * 256 + 3, so
        // major 5 and minor 3. Taking the low byte off first makes the division come out whole, so
        // CInt has nothing to round.
        m_versionMajor = vb::CInt((static_cast<double>(v) - (v & 255)) / 256);
        m_versionMinor = static_cast<SHORT>(v & 255);
        // A Lamp also loads its macro table here, so its macros can be listed before
        // put_QvdFilename has been called.
        if (Lamp()) LoadMacroTable();
        return S_OK;
    });
}
// Packs the control's own version the way put_QuorVaneVersion unpacks the host's; the two are
// separate numbers.
HRESULT ComponentControl::get_ComponentVersion(LONG* v) {
    return PutLong(v, m_identity.versionMajor * 256 + m_identity.versionMinor);
}

// --- General calls and network nodes (none) -------------------------------------------------

HRESULT ComponentControl::GeneralMethod(LONG, VARIANT* v) {
    return v ? S_OK : E_POINTER;
}

HRESULT ComponentControl::put_GeneralPut(LONG id, VARIANT* v) {
    if (!v) return E_POINTER;
    // Other ids are accepted and ignored, so the host gets no error for a setting this control
    // doesn't know.
    if (id != kGeneralPutInstanceNumber) return S_OK;
    plat::ComVariant text;
    const HRESULT hr = VariantChangeType(&text, v, 0, VT_BSTR);
    // Whatever type the host sends is kept as text. If it can't be converted, m_instance stays as
    // it was and the conversion's error is returned.
    if (SUCCEEDED(hr)) m_instance = plat::FromBstr(text.bstrVal);
    return hr;
}

HRESULT ComponentControl::get_GeneralGet(LONG id, VARIANT* v) {
    if (!v) return E_POINTER;
    VariantInit(v);
    if (id == kGeneralGetRedrawWanted) {
        *v = plat::ComVariant::Bool(m_redraw).Detach();
        // Reading the flag also resets it, so each wish to redraw is reported once; a second
        // reader would miss it.
        m_redraw = false;
    } else if (id == kGeneralGetCodeFilePath) {
        *v = plat::ComVariant::String(m_code.GetFullPath()).Detach();
    } else {
        *v = plat::ComVariant::Short(0).Detach();
    }
    return S_OK;
}

HRESULT ComponentControl::get_VNodeCount(LONG* v) {
    return PutLong(v, 0);
}
HRESULT ComponentControl::get_VNodeProtocol(LONG, LONG* v) {
    return PutLong(v, 0);
}
HRESULT ComponentControl::get_VNodeName(LONG, BSTR* v) {
    return PutText(v, L"");
}
HRESULT ComponentControl::get_VNodeMsgRead(LONG, LONG* size, VARIANT* v) {
    // There are no network nodes, so the size is 0. The array still holds one zero byte, which
    // means the receiver must go by the size and not by the array's length.
    if (!size || !v) return E_POINTER;
    *size = 0;
    VariantClear(v);
    *v = plat::ComVariant::Array(VT_UI1, plat::MakeByteArray({0})).Detach();
    return S_OK;
}
HRESULT ComponentControl::put_VNodeMsgWrite(LONG, LONG, VARIANT*) {
    return S_OK;
}

// --- Custom images --------------------------------------------------------------------------

HRESULT ComponentControl::get_ReadCustomImages(LONG id, BSTR* v) {
    LONG k = 0;
    // The id counts filled slots, not slot numbers. With only slots 1 and 3 filled, id 0 gives
    // "1;" and the first path, id 1 gives "3;" and the second, and id 2 gives an empty string,
    // which tells the host it has reached the end.
    for (size_t slot = 0; slot < m_customImages.size(); ++slot) {
        if (m_customImages[slot].empty()) continue;
        if (k++ == id) return PutText(v, std::to_wstring(slot) + L";" + m_customImages[slot]);
    }
    return PutText(v, L"");
}

// Takes the "slot;path" form that get_ReadCustomImages returns. The slot comes from the text; id
// is used only in the message of a control without image slots.
HRESULT ComponentControl::put_WriteCustomImages(LONG id, BSTR value) {
    return plat::ComBoundary([&] {
        const std::wstring text = plat::FromBstr(value);
        if (m_customImages.empty()) {
            ControlMessageBox(L"id=" + std::to_wstring(id) + L"  and filename = \r\n" + text);
            return S_OK;
        }
        const size_t semicolon = text.find(L';');
        // A semicolon in first place leaves no slot number, so it is refused like a missing one.
        if (semicolon == std::wstring::npos || semicolon == 0) {
            ControlMessageBox(L"Custom image file path not recognised");
            return S_OK;
        }
        const std::wstring path = text.substr(semicolon + 1);
        // An empty path is passed over without a message and before the slot is checked, so it
        // can't be used to empty a slot.
        if (path.empty()) return S_OK;
        const int slot = vb::CInt(vb::Val(text.substr(0, semicolon)));
        if (slot < 0 || static_cast<size_t>(slot) >= m_customImages.size()) {
            ControlMessageBox(L"Custom image index error");
            return S_OK;
        }
        // Stored before the hook is called, so CustomImageChanged can read the new path from its
        // slot.
        m_customImages[static_cast<size_t>(slot)] = path;
        m_dirty = true;
        CustomImageChanged(slot);
        InvalidateView();
        return S_OK;
    });
}

// --- Persistence ----------------------------------------------------------------------------

void ComponentControl::SavePins(IPropertyBag* bag) {
    for (size_t i = 0; i < m_pins.size(); ++i) {
        // Numbered keys are "Port0", "Bit0" and so on, counted from 0. PinKeys::Single uses plain
        // "Port" and "Bit", where several pins would share the same keys. Both load paths build
        // the names the same way, so a change has to be made in all three places.
        const std::wstring n = m_identity.pinKeys == PinKeys::Single ? std::wstring() : std::to_wstring(i);
        plat::ComVariant port = plat::ComVariant::Long(m_pins[i].Port), bit = plat::ComVariant::Long(m_pins[i].Bit);
        plat::ComBstr portKey(L"Port" + n), bitKey(L"Bit" + n);
        plat::ComCheck(bag->Write(portKey.Get(), &port));
        plat::ComCheck(bag->Write(bitKey.Get(), &bit));
    }
}

void ComponentControl::SaveToBag(IPropertyBag* bag) {
    // The pin keys go first for NumberedFirst and after everything else for the other kinds, so
    // exactly one of the two SavePinKeys calls runs.
    const bool last = m_identity.pinKeys != PinKeys::NumberedFirst;
    if (!last) SavePinKeys(bag);
    for (const framework::PropertyRow& row : m_properties) {
        // A row without a key isn't stored; it gets its value back from Initialise or from the
        // control's own code.
        if (row.key.empty()) continue;
        switch (row.type) {
            case framework::PropertyType::Integer: {
                // A 16-bit property is stored 16 bits wide (either width is read).
                const LONG value = row.number(*this);
                framework::WriteBag(bag, row.key,
                                    value >= -32768 && value <= 32767
                                        ? plat::ComVariant::Short(static_cast<SHORT>(value))
                                        : plat::ComVariant::Long(value));
                break;
            }
            case framework::PropertyType::Long:
                framework::WriteBag(bag, row.key, plat::ComVariant::Long(row.number(*this)));
                break;
            case framework::PropertyType::Boolean:
                framework::WriteBag(bag, row.key, plat::ComVariant::Bool(row.number(*this) != 0));
                break;
            case framework::PropertyType::String:
                framework::WriteBag(bag, row.key, plat::ComVariant::String(row.text(*this)));
                break;
        }
    }
    // Lets the control add values that have no row in the table; LoadProperties is its
    // counterpart.
    SaveProperties(bag);
    if (last) SavePinKeys(bag);
}

namespace {

// A key's value converted to type: false when the bag has no such key; a value that does not
// convert raises the conversion's error.
bool ReadBagStrict(IPropertyBag* bag, const std::wstring& key, VARTYPE type, plat::ComVariant& value) {
    // Frees the text left from the previous read, as LoadFromBagStrictly uses one variant for all
    // its keys.
    value.Clear();
    // The type set here tells the bag which type the caller wants, so the conversion happens
    // inside Read.
    value.vt = type;
    plat::ComBstr name(key);
    const HRESULT hr = bag->Read(name.Get(), &value, nullptr);
    // IPropertyBag reports an unknown key this way. Only this case leads to the fallback; other
    // failures are raised below.
    if (hr == E_INVALIDARG) return false;
    // The two conversion errors are changed into the codes that Visual Basic callers know, and
    // other codes pass through unchanged.
    plat::ComCheck(hr == DISP_E_OVERFLOW ? CTL_E_OVERFLOW : hr == DISP_E_TYPEMISMATCH ? CTL_E_TYPEMISMATCH : hr);
    return true;
}

}  // namespace

void ComponentControl::LoadFromBag(IPropertyBag* bag) {
    // The identity chooses between two readings: here the lenient readers are given a fallback for
    // each key, while the strict one ends the load at the first value that doesn't convert.
    if (m_identity.bagErrorsEndLoad) {
        LoadFromBagStrictly(bag);
        return;
    }
    // Only pins that already exist are read, so setupAPin must have run before. A missing key
    // leaves the pin unconnected, at -1.
    for (size_t i = 0; i < m_pins.size(); ++i) {
        const std::wstring n = m_identity.pinKeys == PinKeys::Single ? std::wstring() : std::to_wstring(i);
        m_pins[i].Port = framework::ReadBagLong(bag, L"Port" + n, -1);
        m_pins[i].Bit = framework::ReadBagLong(bag, L"Bit" + n, -1);
    }
    for (const framework::PropertyRow& row : m_properties) {
        if (row.key.empty()) continue;
        // A row may name a separate value for a missing key; otherwise its initial value is used.
        // A document saved before the key existed can so load differently from a newly placed
        // control.
        const LONG fallback = row.missing.value_or(row.initial);
        switch (row.type) {
            case framework::PropertyType::Integer:
                // Numbers pass through row.Loaded before they are set, the fallback included. The
                // setter is called directly, so loading causes no dirty mark or repaint by way of
                // PropertyPut.
                row.setNumber(*this, row.Loaded(framework::ReadBagInteger(bag, row.key).value_or(fallback)));
                break;
            case framework::PropertyType::Long:
                row.setNumber(*this, row.Loaded(framework::ReadBagLong(bag, row.key, fallback)));
                break;
            case framework::PropertyType::Boolean:
                row.setNumber(*this, framework::ReadBagFlag(bag, row.key, fallback != 0) ? 1 : 0);
                break;
            case framework::PropertyType::String:
                row.setText(*this, framework::ReadBagText(bag, row.key, row.missingText.value_or(row.initialText)));
                break;
        }
    }
    LoadProperties(bag);
    // Comes after the pins, the rows and the control's own values, so the hook can rely on the
    // complete state.
    StateLoaded();
}

// Reads the same keys in the same order as the lenient version. When a value raises an error, what
// was read before it stays set, the rest keeps its earlier value, and neither LoadProperties nor
// StateLoaded is called.
void ComponentControl::LoadFromBagStrictly(IPropertyBag* bag) {
    plat::ComVariant v;
    for (size_t i = 0; i < m_pins.size(); ++i) {
        const std::wstring n = m_identity.pinKeys == PinKeys::Single ? std::wstring() : std::to_wstring(i);
        m_pins[i].Port = ReadBagStrict(bag, L"Port" + n, VT_I4, v) ? v.lVal : -1;
        m_pins[i].Bit = ReadBagStrict(bag, L"Bit" + n, VT_I4, v) ? v.lVal : -1;
    }
    for (const framework::PropertyRow& row : m_properties) {
        if (row.key.empty()) continue;
        const LONG fallback = row.missing.value_or(row.initial);
        switch (row.type) {
            case framework::PropertyType::Integer:
                row.setNumber(*this, row.Loaded(ReadBagStrict(bag, row.key, VT_I2, v) ? v.iVal : fallback));
                break;
            case framework::PropertyType::Long:
                row.setNumber(*this, row.Loaded(ReadBagStrict(bag, row.key, VT_I4, v) ? v.lVal : fallback));
                break;
            case framework::PropertyType::Boolean:
                row.setNumber(*this,
                              (ReadBagStrict(bag, row.key, VT_BOOL, v) ? v.boolVal != 0 : fallback != 0) ? 1 : 0);
                break;
            case framework::PropertyType::String:
                row.setText(*this, ReadBagStrict(bag, row.key, VT_BSTR, v) ? plat::FromBstr(v.bstrVal)
                                                                           : row.missingText.value_or(row.initialText));
                break;
        }
    }
    LoadProperties(bag);
    StateLoaded();
}

HRESULT ComponentControl::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = m_identity.clsid;
    return S_OK;
}
HRESULT ComponentControl::IsDirty() {
    // S_FALSE is a success code too, so a caller has to compare with S_OK and not use SUCCEEDED.
    return m_dirty ? S_OK : S_FALSE;
}
HRESULT ComponentControl::InitNew(plat::IStorage*) {
    // Nothing to do here, since the start values are set by Initialise.
    return S_OK;
}

HRESULT ComponentControl::Load(plat::IStorage* storage) {
    if (!storage) return E_POINTER;
    return plat::ComBoundary([&] {
        // The temporary bag lives until the end of this statement, so the bare pointer stays valid
        // for the whole load.
        LoadFromBag(LoadPropertyBag(storage).Get());
        // Cleared last, because hooks called while loading may have marked the control dirty. A
        // failed load doesn't get here and leaves the mark as it was.
        m_dirty = false;
        return S_OK;
    });
}

HRESULT ComponentControl::Save(plat::IStorage* storage, BOOL) {
    if (!storage) return E_POINTER;
    return plat::ComBoundary([&] {
        // The values are collected in memory first; the storage is opened for writing only after
        // SaveToBag has succeeded, so an error in it leaves the stored stream untouched.
        plat::ComPtr<plat::PropertyBag> bag = plat::PropertyBag::Create();
        SaveToBag(bag.Get());
        SavePropertyBag(storage, *bag.Get());
        // Reached only when everything has been written; after a failure the control still counts
        // as changed.
        m_dirty = false;
        return S_OK;
    });
}
HRESULT ComponentControl::SaveCompleted(plat::IStorage*) {
    return S_OK;
}
HRESULT ComponentControl::HandsOffStorage() {
    // Load and Save keep no pointer to the storage or its stream, so there is nothing to let go
    // of.
    return S_OK;
}

// --- View -----------------------------------------------------------------------------------

HRESULT ComponentControl::GetExtent(SIZE* pixels) {
    if (!pixels) return E_POINTER;
    return plat::ComBoundary([&] {
        *pixels = Extent();
        return S_OK;
    });
}

HRESULT ComponentControl::Draw(plat::DC* dc, LONG left, LONG top) {
    if (!dc) return E_POINTER;
    return plat::ComBoundary([&] {
        Paint(*dc, POINT{left, top});
        return S_OK;
    });
}

HRESULT ComponentControl::OnMouse(UINT message, LONG x, LONG y, LONG buttons) {
    // S_OK tells the host that the control has used the event and S_FALSE that it has not; both
    // count as success.
    return plat::ComBoundary([&] { return Mouse(message, POINT{x, y}, buttons) ? S_OK : S_FALSE; });
}

HRESULT ComponentControl::OnKey(UINT message, LONG keyCode, LONG buttons) {
    return plat::ComBoundary([&] { return Key(message, keyCode, buttons) ? S_OK : S_FALSE; });
}

HRESULT ComponentControl::SetViewSite(IQuorvaneViewSiteV5* site) {
    // A null site is possible, and m_site is tested before each notice for that reason.
    m_site = plat::ComPtr<IQuorvaneViewSiteV5>(site);
    return S_OK;
}

HRESULT ComponentControl::GetPages(CAUUID* pages) {
    if (!pages) return E_POINTER;
    pages->cElems = 0;
    pages->pElems = nullptr;
    const std::vector<CLSID>& ids = m_identity.propertyPages;
    if (ids.empty()) return S_OK;
    // The list must come from the COM task allocator because the caller frees it with
    // CoTaskMemFree.
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(ids.size() * sizeof(GUID)));
    if (!pages->pElems) return E_OUTOFMEMORY;
    std::copy(ids.begin(), ids.end(), pages->pElems);
    // The count is set only once the list has been filled, so a failed allocation leaves 0 pages
    // and a null pointer.
    pages->cElems = static_cast<ULONG>(ids.size());
    return S_OK;
}

void ComponentControl::InvalidateView() {
    // Without a site, such as before the host has set one, the request is dropped and not made up
    // for later.
    if (m_site) m_site->InvalidateControl();
}

void ComponentControl::ExtentChangedView() {
    if (m_site) m_site->ExtentChanged();
}

/*
 * Wraps one COM control placed in a document: creates it, sizes it, draws it, passes input to it,
 * saves and loads its parts, and asks it for code, macros and network messages. Calls into the
 * control mostly go through GetInterface or QueryOrNull and then Guarded, so failures reach
 * callers as ComError. Loading is split: Serialize reads the name and instance number,
 * CreateControl makes the control and loads its storage, and the custom code and images have their
 * own passes. The ComponentMacroSource methods at the end give the simulation engine its view of
 * the same control, reaching back to the component for network and custom functions.
 */
#include "components/host/BVComponent.h"

#include <cstdio>
#include <filesystem>

#include "components/host/BVDeviceMacro.h"
#include "components/host/ComponentMacroSource.h"
#include "components/host/ComponentRegistry.h"
#include "controls/framework/IQuorvaneViewV5.h"
#include "controls/framework/MacroArguments.h"
#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "platform/archive/Archive.h"
#include "platform/com/ComError.h"
#include "platform/com/ComServer.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyPage.h"
#include "platform/gfx/Gdi.h"
#include "platform/registry/Registry.h"
#include "platform/text/Text.h"
#include "support/FileFunctions.h"
#include "support/KTImage.h"
#include "support/MessageBox.h"

QV_IMPLEMENT_SERIAL(BVComponent, plat::Object, 1)

namespace {

DWORD g_objectCounter = 0;
// The hooks are shared by every component in the process and stay empty until the program sets
// them, so each use tests for an empty hook first.
BVComponent::CustomiseCodeHook g_customiseHook;
BVComponent::HelpHook g_helpHook;
BVComponent::PropertyFrameHook g_propertyFrameHook;

constexpr const wchar_t* kProfileKey = L"SOFTWARE\\Vantrelco\\QuorVaneV5\\Info";
// More custom images than any control keeps: a control that never ends its list.
constexpr LONG kMaxCustomImages = 1024;

// A control's C++ exception must not run through the host: it becomes the COM error.
template <class F>
auto Guarded(F&& call) -> decltype(call()) {
    // The order of the handlers matters: ComError goes on unchanged with its own code, and
    // bad_alloc must come before its base std::exception to keep E_OUTOFMEMORY. The last two
    // handlers return no value, so they depend on ComIssueError raising.
    try {
        return call();
    } catch (const plat::ComError&) {
        throw;
    } catch (const std::bad_alloc&) {
        plat::ComIssueError(E_OUTOFMEMORY, IID_IQuorvaneComponentV5);
    } catch (const std::exception&) {
        plat::ComIssueError(E_UNEXPECTED, IID_IQuorvaneComponentV5);
    }
}

// CurrentProfile is the host's while a control initialises, and the default again after,
// however the creation ends.
class HostProfileScope {
public:
    HostProfileScope() { BVComponent::SetCurrentProfile(BVComponent::kHostProfile); }
    // Writes the default rather than the value found on entry, so a nested scope would end the
    // host profile of the outer one early.
    ~HostProfileScope() { BVComponent::SetCurrentProfile(BVComponent::kDefaultProfile); }
};

// Asks for an optional interface. A null object or E_NOINTERFACE gives an empty pointer, while
// another failure is raised, so an empty result means "not supported" and not "broken".
template <class T>
plat::ComPtr<T> QueryOrNull(IUnknown* object) {
    plat::ComPtr<T> p;
    if (object) {
        const HRESULT hr = p.QueryFrom(object);
        if (hr == E_NOINTERFACE) return {};
        plat::ComCheck(hr, T::kIid);
    }
    return p;
}

// For interfaces the caller can't do without: the empty result of QueryOrNull becomes E_POINTER.
template <class T>
plat::ComPtr<T> QueryOrRaise(IUnknown* object) {
    plat::ComPtr<T> p = QueryOrNull<T>(object);
    if (!p) plat::ComIssueError(E_POINTER, T::kIid);
    return p;
}

}  // namespace

// --- Construction ------------------------------------------------------------------------------

void BVComponent::Init() {
    // Numbers start at 1 and the counter does not go down when a component is destroyed, so it
    // tells how many were constructed and not how many are alive.
    m_objectNumber = ++g_objectCounter;
    // Both constructors come through here, so m_customCode is set from the start and the other
    // methods use it without a null check.
    m_customCode = std::make_unique<CCustomCode>();
}

DWORD BVComponent::GetObjectCounter() {
    return g_objectCounter;
}

BVComponent::BVComponent() {
    Init();
}

// Places a new control. GUID_NULL, or a class that can't be created, leaves a component without a
// control; callers find out from the component's state, since nothing is raised for these cases. A
// control without the component interface is kept, but gets no instance number and stays at the
// size MakeControl set.
BVComponent::BVComponent(const CLSID& clsid, CPanelOwnerWnd* view, CBrevantoDoc* document, LONG instance)
    : m_clsid(clsid), m_instance(instance), m_view(view), m_document(document) {
    Init();
    if (m_clsid == GUID_NULL) return;
    m_toolbox = LoadComponentToolboxBitmap(m_clsid);
    m_className = GetComponentClassName(m_clsid);
    m_displayName = GetComponentDisplayName(m_clsid, std::wstring());
    if (!MakeControl(m_clsid)) return;
    try {
        if (!HasComponentInterface()) return;
        // The number goes in before the code file path is asked for, so a control can already use
        // it when it answers.
        PutInstanceNumber();
        PlaceAtNaturalSize();
        m_customCode = std::make_unique<CCustomCode>(GetCodeFilePath());
    } catch (const plat::ComError&) {
        // A control that fails while it is being set up is not placed.
        m_control.Reset();
        m_hadControl = false;
        m_customCode = std::make_unique<CCustomCode>();
    }
}

BVComponent::~BVComponent() {
    // The control is released before its image files are closed and deleted, because it was given
    // their paths and may use them until then.
    m_control.Reset();
    for (ImageFile& f : m_imageFiles) {
        if (f.file) std::fclose(f.file);
        // The error_code form of remove does not throw for a file that is already gone or can't be
        // deleted, which matters inside a destructor.
        std::error_code ec;
        std::filesystem::remove(plat::ToPath(f.path), ec);
    }
}

// Creates the control in process with the host profile in force. m_control changes only on
// success, so a failed call leaves the members as they were.
bool BVComponent::MakeControl(const CLSID& clsid) {
    HostProfileScope profile;
    plat::ComPtr<IUnknown> object;
    HRESULT hr = E_FAIL;
    try {
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid());
    } catch (const std::exception&) {
        hr = E_UNEXPECTED;
    }
    if (FAILED(hr) || !object) return false;
    m_control = std::move(object);
    m_hadControl = true;
    // A provisional size, kept by controls that have no view interface to report their own.
    m_rect = RECT{0, 0, 100, 100};
    return true;
}

// Takes the control's own extent and moves the rectangle to the origin, so a position set earlier
// is lost: a 60 by 20 control ends as 0, 0, 60, 20. Without a view interface the current width and
// height stay. A failing GetExtent raises.
void BVComponent::PlaceAtNaturalSize() {
    RECT r = m_rect;
    if (QueryOrNull<IQuorvaneViewV5>(m_control.Get())) GetNaturalExtent(r);
    m_rect = RECT{0, 0, r.right - r.left, r.bottom - r.top};
}

void BVComponent::PutInstanceNumber() {
    // The instance number, which controls put into their code placeholders: the generated
    // program's names then stay the same from one run of the program to the next.
    plat::ComVariant id = plat::ComVariant::UInt(static_cast<UINT>(m_instance));
    IQuorvaneComponentV5Ptr control = GetInterface();
    Guarded([&] { control.GeneralPut(kGeneralPutInstanceNumber, id); });
}

// Makes the control of a component read from a project. The instance number is not a parameter:
// the one passed on is what the object already holds, for instance from Serialize. A false result
// does not always mean there is no control, because a control whose load failed stays in
// m_control.
bool BVComponent::CreateControl(const CLSID& clsid, plat::IStorage* storage, CPanelOwnerWnd* view,
                                CBrevantoDoc* document, bool noLoad) {
    m_view = view;
    m_document = document;
    m_clsid = clsid;
    m_toolbox = LoadComponentToolboxBitmap(m_clsid);
    if (!MakeControl(clsid)) return false;
    bool result = true;
    try {
        PlaceAtNaturalSize();
        if (!noLoad) {
            plat::ComPtr<IPersistStorage> persist = QueryOrNull<IPersistStorage>(m_control.Get());
            // A control without IPersistStorage, a null storage and any answer other than S_OK all
            // count as a failed load. Such a failure still lets the steps below run, but a
            // ComError skips them.
            result = persist && storage && Guarded([&] { return persist->Load(storage); }) == S_OK;
        }
        // This comes after the load, so the code file path is the one the control reports with its
        // loaded state.
        if (HasComponentInterface()) {
            m_customCode->SetCodeFile(GetCodeFilePath());
            PutInstanceNumber();
        }
    } catch (const plat::ComError&) {
        result = false;
    }
    return result;
}

// --- Names ----------------------------------------------------------------------------------------

std::wstring BVComponent::FormatName(int style) const {
    // With class name Led and instance 3, style 0 gives "Led3" and any other style "Led(3)". Style
    // 0 serves as the name in generated code, style 1 as the sender's name on the network.
    return plat::Format(style == 0 ? L"%s%d" : L"%s(%d)", m_className.c_str(), static_cast<int>(m_instance));
}

// --- The control ---------------------------------------------------------------------------------

IQuorvaneComponentV5Ptr BVComponent::GetInterface() const {
    // Raises when there is no control or it lacks the interface, so callers can use the result
    // unchecked. Methods that must work without a control test m_control or HasComponentInterface
    // before coming here.
    IQuorvaneComponentV5Ptr p(m_control.Get());
    if (!p) plat::ComIssueError(E_POINTER, IID_IQuorvaneComponentV5);
    return p;
}

bool BVComponent::HasComponentInterface() const {
    return static_cast<bool>(IQuorvaneComponentV5Ptr(m_control.Get()));
}

void BVComponent::GetNaturalExtent(RECT& rect) const {
    // Without a control the caller's rectangle is left untouched, so it has to hold a usable value
    // beforehand.
    if (!m_control) return;
    plat::ComPtr<IQuorvaneViewV5> view = QueryOrRaise<IQuorvaneViewV5>(m_control.Get());
    SIZE size{0, 0};
    plat::ComCheck(Guarded([&] { return view->GetExtent(&size); }), IQuorvaneViewV5::kIid);
    rect = RECT{0, 0, size.cx, size.cy};
}

bool BVComponent::DrawControl(plat::DC& dc) {
    plat::ComPtr<IQuorvaneViewV5> view = QueryOrNull<IQuorvaneViewV5>(m_control.Get());
    if (!view) return false;
    // A failure code from Draw gives false, but an exception thrown inside the control leaves here
    // as a ComError, so painting code has to be ready for both.
    return SUCCEEDED(Guarded([&] { return view->Draw(&dc, m_rect.left, m_rect.top); }));
}

bool BVComponent::ForwardMessage(UINT message, LONG x, LONG y, DWORD keys) {
    plat::ComPtr<IQuorvaneViewV5> view = QueryOrNull<IQuorvaneViewV5>(m_control.Get());
    if (!view) return false;
    const LONG buttons = static_cast<LONG>(keys);
    // For key messages x is handed on as it came and y is dropped; neither is a position, so the
    // control's offset must not be subtracted.
    if (message == QV_WM_KEYDOWN || message == QV_WM_KEYUP)
        return Guarded([&] { return view->OnKey(message, x, buttons); }) == S_OK;
    // Mouse positions become relative to the control: with its left edge at 40, x 55 arrives as
    // 15. Only S_OK counts as handled, so S_FALSE gives false.
    return Guarded([&] { return view->OnMouse(message, x - m_rect.left, y - m_rect.top, buttons); }) == S_OK;
}

bool BVComponent::SetViewSite(IQuorvaneViewSiteV5* site) {
    plat::ComPtr<IQuorvaneViewV5> view = QueryOrNull<IQuorvaneViewV5>(m_control.Get());
    return view && Guarded([&] { return view->SetViewSite(site); }) == S_OK;
}

std::wstring BVComponent::GetCodeFilePath() const {
    IQuorvaneComponentV5Ptr control = GetInterface();
    const plat::ComVariant v = Guarded([&] { return control.GeneralGet(kGeneralGetCodeFilePath); });
    std::wstring path;
    // An answer that is not a string gives an empty path instead of an error.
    if (v.Type() == VT_BSTR) path = plat::FromBstr(v.bstrVal);
    return path;
}

void BVComponent::SetCurrentProfile(const std::wstring& profile) {
    plat::RegKey key;
    // A key that can't be opened or created is passed over silently: the profile then keeps its
    // old value and the control is still created.
    if (key.Create(plat::HKEY_CURRENT_USER, kProfileKey, plat::KEY_READ | plat::KEY_WRITE) != ERROR_SUCCESS) return;
    key.SetStringValue(L"CurrentProfile", profile);
    key.Close();
}

// --- The project file ---------------------------------------------------------------------------

void BVComponent::Serialize(plat::Archive& ar) {
    // Holds just the name and number, in the same order both ways. The control's state, the custom
    // code and the images are written by the methods below and must be read back in their own
    // passes.
    if (ar.IsStoring())
        ar << m_className << m_instance;
    else
        ar >> m_className >> m_instance;
}

bool BVComponent::SaveToStorage(plat::IStorage* storage) {
    // This query stands outside the try block, so a missing control or interface raises, while a
    // save that fails gives false.
    plat::ComPtr<IPersistStorage> persist = QueryOrRaise<IPersistStorage>(m_control.Get());
    try {
        // FALSE tells the control that the storage is not the one it was loaded from, so it has to
        // write its full state and not just the changes.
        return Guarded([&] { return persist->Save(storage, FALSE); }) == S_OK;
    } catch (const plat::ComError&) {
        return false;
    }
}

void BVComponent::SerializeCustomCode(plat::Archive& ar) {
    if (ar.IsStoring()) {
        // The list is rebuilt before writing so that the file gets the current state of the
        // sections. On loading the order is read, reconcile, rebuild, as the list depends on the
        // reconciled code.
        m_customCode->RebuildCustomisedList();
        m_customCode->Serialize(ar);
        return;
    }
    m_customCode->Serialize(ar);
    m_customCode->Reconcile();
    m_customCode->RebuildCustomisedList();
}

// Stores a count, then a slot number and an embedded file for each image. On loading, the files
// are unpacked and their paths handed to the control.
void BVComponent::SerializeCustomImages(plat::Archive& ar) {
    if (ar.IsStoring()) {
        std::vector<std::wstring> entries;
        if (m_control) {
            IQuorvaneComponentV5Ptr control = GetInterface();
            for (LONG i = 0; i < kMaxCustomImages; ++i) {
                std::wstring text = Guarded([&] { return control.ReadCustomImages(i); });
                // The control has no count to ask for: the first empty text ends the list.
                if (text.empty()) break;
                entries.push_back(std::move(text));
            }
        }
        // Written even without a control, as 0, so that the reader finds the count it expects.
        ar << static_cast<LONG>(entries.size());
        for (const std::wstring& text : entries) {
            // An entry reads "slot;path": "3;/tmp/a.png" gives slot 3 and path /tmp/a.png. Text
            // without a semicolon is taken whole as the path, with slot 0.
            const size_t semicolon = text.find(L';');
            const LONG slot =
                semicolon == std::wstring::npos ? 0 : std::wcstol(text.substr(0, semicolon).c_str(), nullptr, 10);
            std::wstring path = semicolon == std::wstring::npos ? text : text.substr(semicolon + 1);
            ar << slot;
            SerializeEmbeddedFile(ar, path, false);
        }
        return;
    }
    LONG count = 0;
    ar >> count;
    // The count comes from the file, so it is checked before the loop against the same limit the
    // writer keeps.
    if (count < 0 || count > kMaxCustomImages) throw plat::ArchiveException(plat::ArchiveException::badIndex);
    std::vector<std::wstring> entries;
    for (LONG i = 0; i < count; ++i) {
        LONG slot = 0;
        ar >> slot;
        std::wstring path;
        SerializeEmbeddedFile(ar, path, false);
        if (!path.empty()) {
            // The handle stays open as long as the component lives, and its entry in m_imageFiles
            // makes the destructor delete the file. A file that can't be opened is not recorded
            // there.
            if (std::FILE* f = std::fopen(plat::ToPath(path).c_str(), "rb"))
                m_imageFiles.push_back(ImageFile{path, f});
            else
                path.clear();
        }
        // An entry is added even when its path is empty, as "3;" for slot 3, so the images after
        // it keep their index.
        entries.push_back(plat::Format(L"%d;", static_cast<int>(slot)) + path);
    }
    // This check comes only after the loop: the image data must be read from the archive even with
    // no control to take it, or whatever follows would be read from the wrong place.
    if (m_clsid == GUID_NULL || !m_control) return;
    IQuorvaneComponentV5Ptr control = GetInterface();
    for (size_t i = 0; i < entries.size(); ++i)
        Guarded([&] { control.WriteCustomImages(static_cast<LONG>(i), entries[i]); });
}

std::vector<std::wstring> BVComponent::GetImageFilePaths() const {
    std::vector<std::wstring> paths;
    for (const ImageFile& f : m_imageFiles) paths.push_back(f.path);
    return paths;
}

// --- User commands -----------------------------------------------------------------------------

void BVComponent::SetCustomiseCodeHook(CustomiseCodeHook hook) {
    g_customiseHook = std::move(hook);
}
void BVComponent::SetHelpHook(HelpHook hook) {
    g_helpHook = std::move(hook);
}
void BVComponent::SetPropertyFrameHook(PropertyFrameHook hook) {
    g_propertyFrameHook = std::move(hook);
}

std::vector<CLSID> BVComponent::GetPropertyPages() const {
    return plat::GetPropertyPageIds(m_control.Get());
}

bool BVComponent::ShowPropertyFrame(const std::wstring& caption) {
    // False tells the caller that no frame was shown, either for want of a hook or of a control.
    if (!g_propertyFrameHook || !m_control) return false;
    g_propertyFrameHook(m_control.Get(), caption);
    return true;
}

bool BVComponent::HasCustomiseCodeHook() {
    return static_cast<bool>(g_customiseHook);
}
bool BVComponent::HasHelpHook() {
    return static_cast<bool>(g_helpHook);
}

bool BVComponent::HasPropertyFrameHook() {
    return static_cast<bool>(g_propertyFrameHook);
}

void BVComponent::CustomiseCode(const wchar_t* macro) {
    if (g_customiseHook) g_customiseHook(*this, macro);
}

// Derives the page from the control's own file: /opt/qv/Led.so gives /opt/qv/help/Led.html. Only
// the last extension is dropped, so Led.v2.so looks for Led.v2.html. The result is empty when the
// path has no folder, no name is left, or the page does not exist.
std::wstring BVComponent::GetHelpPage() const {
    const std::wstring server = GetComponentServerPath(m_clsid);
    const size_t slash = server.find_last_of(L"/\\");
    if (server.empty() || slash == std::wstring::npos) return {};
    std::wstring name = server.substr(slash + 1);
    if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
    if (name.empty()) return {};
    // The help pages of the controls are HTML pages in the help folder beside them.
    const std::wstring page = server.substr(0, slash) + L"/help/" + name + L".html";
    std::error_code ec;
    return std::filesystem::is_regular_file(plat::ToPath(page), ec) ? page : std::wstring();
}

void BVComponent::ShowHelp(const std::wstring& macro) {
    const std::wstring server = GetComponentServerPath(m_clsid);
    if (server.empty()) return;
    const std::wstring page = GetHelpPage();
    if (!page.empty()) {
        // A macro named Print opens the page at the anchor "macro-Print"; an empty macro opens it
        // at the top. With a page but no hook nothing is shown, not even the message below, which
        // is for controls without a page.
        if (g_helpHook) g_helpHook(page, macro.empty() ? std::wstring() : L"macro-" + macro);
        return;
    }
    const size_t slash = server.find_last_of(L"/\\");
    std::wstring name = slash == std::wstring::npos ? server : server.substr(slash + 1);
    if (const size_t dot = name.rfind(L'.'); dot != std::wstring::npos) name.resize(dot);
    ShowMessageBox(DocText(639, {name}), MB_OK | MB_ICONEXCLAMATION);
}

// --- Simulation and network ------------------------------------------------------------------------

void BVComponent::RefreshControl() {
    IQuorvaneComponentV5Ptr control = GetInterface();
    Guarded([&] { control.Refresh(); });
}

void BVComponent::RefreshIfChanged() {
    IQuorvaneComponentV5Ptr control = GetInterface();
    const plat::ComVariant flag = Guarded([&] { return control.GeneralGet(kGeneralGetRedrawWanted); });
    bool wanted = false;
    // A control may answer with a type other than VT_BOOL, which is then converted. An empty
    // answer or a failed conversion means no redraw.
    if (flag.Type() == VT_BOOL)
        wanted = flag.boolVal != 0;
    else if (!flag.IsEmpty())
        wanted = SUCCEEDED(flag.ToBool(wanted)) && wanted;
    if (wanted) Guarded([&] { control.Refresh(); });
}

bool BVComponent::IsMultipleAllowed() const {
    IQuorvaneComponentV5Ptr control(m_control.Get());
    // Unlike most queries here, this one answers false without the interface instead of raising.
    if (!control) return false;
    return Guarded([&] { return control.MultipleAllowed(); });
}

LONG BVComponent::GetVNodeCount() const {
    if (!m_control) return 0;
    IQuorvaneComponentV5Ptr control = GetInterface();
    return Guarded([&] { return control.VNodeCount(); });
}

LONG BVComponent::GetVNodeProtocol(LONG node) const {
    IQuorvaneComponentV5Ptr control = GetInterface();
    return Guarded([&] { return control.VNodeProtocol(node); });
}

// Asks the control for a pending message. The answer is a byte array: two bytes of length, low
// byte first, then the data, so 03 00 41 42 43 gives length 3 and the data 41 42 43. Anything but
// a byte array, or one shorter than two bytes, gives length 0 and a null buffer.
LONG BVComponent::FetchVNodeMessage(LONG, LONG& length, std::unique_ptr<BYTE[]>& buffer) {
    IQuorvaneComponentV5Ptr control = GetInterface();
    const plat::ComVariant empty;
    const plat::ComVariant answer =
        Guarded([&] { return control.GeneralMethod(kGeneralMethodFetchVNodeMessage, empty); });
    std::vector<BYTE> bytes;
    if (answer.IsArrayOf(VT_UI1)) plat::ReadByteArray(answer.parray, bytes);
    LONG l = 0;
    // The length is read as a signed 16-bit number, so FF FF is -1. Such a length gets no buffer
    // but is still returned, so callers have to test for length <= 0.
    if (bytes.size() >= 2) l = static_cast<SHORT>(bytes[0] | (bytes[1] << 8));
    // A length beyond the array reads only what the array holds.
    if (l > 0 && static_cast<size_t>(l) + 2 > bytes.size()) l = static_cast<LONG>(bytes.size() - 2);
    buffer.reset();
    if (l > 0) {
        buffer = std::make_unique<BYTE[]>(static_cast<size_t>(l));
        std::copy(bytes.begin() + 2, bytes.begin() + 2 + l, buffer.get());
    }
    length = l;
    return l;
}

// Takes over the buffer and frees it on return. A null buffer or a length of 0 or less still calls
// the control, with an empty message. The result is the length passed in, not a count confirmed by
// the control.
LONG BVComponent::WriteVNodeMessage(LONG node, LONG length, std::unique_ptr<BYTE[]> buffer) {
    std::vector<BYTE> bytes;
    if (buffer && length > 0) bytes.assign(buffer.get(), buffer.get() + length);
    IQuorvaneComponentV5Ptr control = GetInterface();
    Guarded([&] { control.VNodeMsgWrite(node, bytes); });
    return length;
}

void BVComponent::SetNodeOnNet(LONG node, bool on) {
    if (on)
        m_nodesOnNet.insert(node);
    else
        m_nodesOnNet.erase(node);
}

void BVComponent::StartSimulation() {
    if (!m_control) return;
    IQuorvaneComponentV5Ptr control = GetInterface();
    Guarded([&] { control.StartSimulation(); });
}

void BVComponent::StopSimulation() {
    if (!m_control) return;
    IQuorvaneComponentV5Ptr control = GetInterface();
    Guarded([&] { control.StopSimulation(); });
}

// --- Macros ---------------------------------------------------------------------------------------

int BVComponent::GetMacroList(std::vector<std::wstring>& names) {
    names.clear();
    IQuorvaneComponentV5Ptr control = GetInterface();
    for (const std::wstring& text : Guarded([&] { return control.MacroNames(); })) {
        BVDeviceMacro m;
        m.ParseSignature(text);
        names.push_back(m.name);
    }
    std::vector<Function> custom;
    GetCustomFunctions(custom);
    for (const Function& f : custom) names.push_back(f.GetName());
    return static_cast<int>(names.size());
}

// Appends copies without clearing the list, so the result is the number added and may be smaller
// than the list's size.
int BVComponent::GetCustomFunctions(std::vector<Function>& list) {
    const std::vector<Function*> added = m_customCode->GetMacroFunctions();
    for (const Function* f : added) list.push_back(*f);
    return static_cast<int>(added.size());
}

std::wstring BVComponent::QualifyMacroNames(const std::wstring& code) {
    std::vector<std::wstring> names;
    GetMacroList(names);
    return QualifyNames(code, names, FormatName(0));
}

std::unique_ptr<KTE_ComponentMacros> BVComponent::QueryComponentInterface() {
    return Guarded([&] { return ComponentMacroSource::Query(m_control.Get(), m_clsid, this); });
}

// --- Code sections --------------------------------------------------------------------------------

std::wstring BVComponent::CustomSection(int id, bool& on) const {
    on = m_customCode->IsCustomised(id);
    return on ? m_customCode->GetCodeById(id) : std::wstring();
}

// A customised section counts as present without asking the control; otherwise the given member
// function asks it.
bool BVComponent::HasSection(int id, bool (IQuorvaneComponentV5Ptr::*has)()) const {
    bool on = false;
    CustomSection(id, on);
    if (on) return true;
    IQuorvaneComponentV5Ptr control = GetInterface();
    return Guarded([&] { return (control.*has)(); });
}

// Takes the user's text or else the control's, and passes either through MacroCodeOverride. The
// interface is therefore needed even for customised text, and a missing control raises.
std::wstring BVComponent::SectionCode(int id, std::wstring (IQuorvaneComponentV5Ptr::*code)()) {
    bool on = false;
    std::wstring text = CustomSection(id, on);
    IQuorvaneComponentV5Ptr control = GetInterface();
    if (!on) text = Guarded([&] { return (control.*code)(); });
    return MacroCodeOverride(text);
}

bool BVComponent::HasInitialisation() const {
    return HasSection(1001, &IQuorvaneComponentV5Ptr::HasInitialisation);
}
std::wstring BVComponent::InitialisationCode() {
    return SectionCode(1001, &IQuorvaneComponentV5Ptr::InitialisationCode);
}
bool BVComponent::HasInterrupts() const {
    return HasSection(1002, &IQuorvaneComponentV5Ptr::HasInterrupts);
}
std::wstring BVComponent::InterruptCode() {
    return SectionCode(1002, &IQuorvaneComponentV5Ptr::InterruptCode);
}

// Returns an empty string without generating code when the section is absent; otherwise the macro
// names in it are qualified with this instance's name.
std::wstring BVComponent::GetInitialisationCode() {
    return HasInitialisation() ? QualifyMacroNames(InitialisationCode()) : std::wstring();
}

std::wstring BVComponent::GetInterruptCode() {
    return HasInterrupts() ? QualifyMacroNames(InterruptCode()) : std::wstring();
}

std::wstring BVComponent::DefinesCode() {
    bool on = false;
    std::wstring code = CustomSection(1000, on);
    IQuorvaneComponentV5Ptr control = GetInterface();
    if (!on) {
        try {
            code = Guarded([&] { return control.DefinesCode(); });
        } catch (const plat::ComError&) {
            code.clear();
        }
    }
    return MacroCodeOverride(code);
}

std::wstring BVComponent::MacroCodeOverride(const std::wstring& code) const {
    IQuorvaneComponentV5Ptr control = GetInterface();
    return Guarded([&] { return control.MacroCodeOverride(code); });
}

// --- The engine's reading ---------------------------------------------------------------------------

KTE_ComponentCallResult ComponentMacroSource::CallMacro(int macro, const std::vector<KTE_ComponentArgument>& arguments,
                                                        bool variantResult) {
    // Two lists with matching indexes: types[i] tells the packing which field of values[i] counts,
    // so both must grow together.
    std::vector<int> types;
    std::vector<MacroArgument> values;
    for (const KTE_ComponentArgument& a : arguments) {
        types.push_back(a.type);
        MacroArgument v;
        v.integer = a.integer;
        v.real = a.real;
        v.text = a.text;
        values.push_back(std::move(v));
    }
    const std::vector<BYTE> block = PackMacroArguments(types, values);
    const IQuorvaneComponentV5Ptr::MacroCallResult r =
        Guarded([&] { return variantResult ? m_ptr.SimMacroCall2(macro, block) : m_ptr.SimMacroCall(macro, block); });
    KTE_ComponentCallResult out;
    out.result = r.result;
    out.cycles = r.cycles;
    // Only strings and single floats are taken from the variant; for other types text and real
    // keep their defaults and the caller has the numeric result.
    if (r.value.Type() == VT_BSTR) out.text = plat::FromBstr(r.value.bstrVal);
    if (r.value.Type() == VT_R4) out.real = r.value.fltVal;
    // Records that the control returned a list of pins at all, which the affected list alone would
    // not show when it is empty.
    out.pinsAffected = r.affected.IsArrayOf(VT_I4);
    for (LONG pin : r.AffectedPins()) out.affected.push_back(pin);
    return out;
}

std::vector<std::int16_t> ComponentMacroSource::ReadPins() {
    const plat::ComVariant v = Guarded([&] { return m_ptr.SimReadPins(); });
    std::vector<std::int16_t> values;
    // VT_I2 and VT_BOOL elements are both 16 bits wide, so one loop reads either; a true VT_BOOL
    // arrives as -1, not 1. VT_I4 values are narrowed to 16 bits, and any other type gives an
    // empty list.
    if (v.IsArrayOf(VT_I2) || v.IsArrayOf(VT_BOOL)) {
        const auto* data = static_cast<const SHORT*>(v.parray->pvData);
        for (ULONG i = 0; i < plat::SafeArrayCount(v.parray); ++i) values.push_back(data[i]);
    } else if (v.IsArrayOf(VT_I4)) {
        std::vector<LONG> longs;
        plat::ReadLongArray(v.parray, longs);
        for (LONG l : longs) values.push_back(static_cast<std::int16_t>(l));
    }
    return values;
}

void ComponentMacroSource::ForwardNetworkMessage() {
    if (!m_component) return;
    CBrevantoDoc* document = m_component->GetDocument();
    const DocumentRoles* frame = document ? document->GetRoles() : nullptr;
    if (!frame || !frame->network.IsNetJoined()) return;
    // Only a control with exactly one node, and that node on the net, is forwarded. The tests come
    // before the fetch, so no message is taken from the control when it could not be sent on.
    if (m_component->GetVNodeCount() != 1 || !m_component->IsNodeOnNet(0)) return;
    LONG length = 0;
    std::unique_ptr<BYTE[]> buffer;
    m_component->FetchVNodeMessage(0, length, buffer);
    if (length <= 0 || !buffer) return;
    // The bracketed name form identifies the sender, for example "Led(3)", and the data goes out
    // without its two length bytes.
    frame->network.SendBusMessage(m_component->FormatName(1), m_component->GetVNodeProtocol(0),
                                  std::vector<BYTE>(buffer.get(), buffer.get() + length));
}

std::vector<std::pair<std::wstring, std::wstring>> ComponentMacroSource::CustomFunctions() {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    // A source without a component still works for the control's own macros; it just has no added
    // functions to report.
    if (!m_component) return out;
    std::vector<Function> functions;
    m_component->GetCustomFunctions(functions);
    for (const Function& f : functions) out.emplace_back(f.GetName(), f.GetReturnType());
    return out;
}

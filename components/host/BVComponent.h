#pragma once
// One component placed in a project: an instance of a component control plug-in with its
// class id, class name and instance number, its customised code, the temporary files of its
// custom images and its nodes on the simulated network. Everything else reaches the control
// through it: the panel draws it and hands it its mouse and keys (controls are windowless),
// the code generator and the simulator call its component interface, and the document saves
// and loads its state in the component's sub-storage of the project file.
//
// The interface pointer is never kept: each call asks the control for it afresh and lets it
// go. A missing control or interface raises the COM error for a null pointer, a failed call
// the COM error with the interface's identifier.
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "components/host/CCustomCode.h"
#include "components/host/Function.h"
#include "controls/framework/IQuorvaneComponentV5Ptr.h"
#include "engine/KTE_ComponentMacros.h"
#include "platform/archive/Object.h"
#include "platform/com/ComHolders.h"
#include "platform/types.h"

namespace plat {
class Archive;
class DC;
class IStorage;
}  // namespace plat
class CBrevantoDoc;
class CPanelOwnerWnd;
class IQuorvaneViewSiteV5;
class KTImage;

class BVComponent : public plat::Object {
    QV_DECLARE_SERIAL(BVComponent)
public:
    // The value of CurrentProfile outside a control's creation.
    static constexpr const wchar_t* kDefaultProfile = L"QuorvaneV5";
    // The host's own registry profile, set while a control initialises.
    static constexpr const wchar_t* kHostProfile = L"QuorVaneV5_AVR";

    BVComponent();
    // Creates the control at once; a class that cannot be created leaves the component
    // without a control (HasControl false), for the caller to refuse.
    BVComponent(const CLSID& clsid, CPanelOwnerWnd* view, CBrevantoDoc* document, LONG instance);
    ~BVComponent() override;
    BVComponent(const BVComponent&) = delete;
    BVComponent& operator=(const BVComponent&) = delete;

    // Class name and instance number.
    void Serialize(plat::Archive& ar) override;
    // For a component read from an archive: creates the control and, unless noLoad, loads its
    // state from storage. True when the control exists and its state loaded.
    bool CreateControl(const CLSID& clsid, plat::IStorage* storage, CPanelOwnerWnd* view, CBrevantoDoc* document,
                       bool noLoad);

    // --- Identity and names
    virtual GUID GetClassId() const { return m_clsid; }
    LONG GetInstanceNumber() const { return m_instance; }
    void SetInstanceNumber(LONG n) { m_instance = n; }
    DWORD GetObjectNumber() const { return m_objectNumber; }
    const std::wstring& GetClassName() const { return m_className; }
    const std::wstring& GetDisplayName() const { return m_displayName; }
    const KTImage* GetToolboxBitmap() const { return m_toolbox.get(); }
    CBrevantoDoc* GetDocument() const { return m_document; }
    // Style 0: the instance name "%s%d" (LCD1); style 1: the display form "%s(%d)" (LCD(1)).
    virtual std::wstring FormatName(int style) const;
    void GetName(std::wstring& out, int style) const { out = FormatName(style); }
    // The process-wide count of constructions (the last object number handed out).
    static DWORD GetObjectCounter();

    // --- The control
    bool HasControl() const { return static_cast<bool>(m_control); }
    // The control's object (null without a control); the caller does not keep it.
    IUnknown* GetControlUnknown() const { return m_control.Get(); }
    // The component interface for one use; raises E_POINTER without control or interface.
    IQuorvaneComponentV5Ptr GetInterface() const;
    // True when the control has the component interface.
    bool HasComponentInterface() const;
    // True when a control existed and has gone (its object was released under us).
    bool IsControlWindowLost() const { return m_hadControl && !m_control; }
    // The control's natural size in pixels of the panel, at (0, 0); unchanged without a
    // control.
    void GetNaturalExtent(RECT& rect) const;
    // Where the control sits on the panel (device pixels) and moving it there.
    RECT GetControlRect() const { return m_rect; }
    void MoveControl(const RECT& rect) { m_rect = rect; }
    // Controls are windowless: the panel draws them and hands them their input.
    bool IsWindowless() const { return true; }
    // Draws the control into its rectangle on dc; false when it cannot draw.
    bool DrawControl(plat::DC& dc);
    // A mouse message at panel point (x, y) or a key message (QV_WM_KEYDOWN, QV_WM_KEYUP
    // with x the key code), keys the QV_MK_* flags; true when the control used it.
    bool ForwardMessage(UINT message, LONG x, LONG y, DWORD keys);
    // Installs the panel's site that the control tells when its picture or its size changed
    // (null lets it go); false when the control has no view.
    bool SetViewSite(IQuorvaneViewSiteV5* site);
    // The full path of the control's C code file (GeneralGet 3).
    std::wstring GetCodeFilePath() const;
    static void SetCurrentProfile(const std::wstring& profile);

    // --- The project file
    virtual bool SaveToStorage(plat::IStorage* storage);
    virtual void SerializeCustomCode(plat::Archive& ar);
    virtual void SerializeCustomImages(plat::Archive& ar);
    CCustomCode& GetCustomCode() { return *m_customCode; }
    // The paths of the temporary files kept for custom images read from a document.
    std::vector<std::wstring> GetImageFilePaths() const;

    // --- User commands; their windows come with the shell (hooks)
    using CustomiseCodeHook = std::function<void(BVComponent& component, const wchar_t* macro)>;
    // The control's help page and the place in it ("macro-<name>", or empty for its start).
    using HelpHook = std::function<void(const std::wstring& page, const std::wstring& place)>;
    // The property frame over the program's main window for the control, with the caption.
    using PropertyFrameHook = std::function<void(IUnknown* control, const std::wstring& caption)>;
    static void SetCustomiseCodeHook(CustomiseCodeHook hook);
    static void SetHelpHook(HelpHook hook);
    static void SetPropertyFrameHook(PropertyFrameHook hook);
    // The class ids of the pages the control names (ISpecifyPropertyPages); none without a
    // control or without that interface.
    std::vector<CLSID> GetPropertyPages() const;
    // Shows the control's pages in the installed frame; false when none is installed.
    bool ShowPropertyFrame(const std::wstring& caption);

    static bool HasCustomiseCodeHook();
    static bool HasHelpHook();
    static bool HasPropertyFrameHook();
    void CustomiseCode(const wchar_t* macro);
    // The control's help page, at the macro when one is named; text 639 when it has none.
    void ShowHelp(const std::wstring& macro = {});
    // The help page of the control's library (help/<library>.html beside it); empty when the
    // library has none.
    std::wstring GetHelpPage() const;

    // --- Simulation and network
    void RefreshControl();
    void RefreshIfChanged();
    bool IsMultipleAllowed() const;
    LONG GetVNodeCount() const;
    LONG GetVNodeProtocol(LONG node) const;
    // The control's outgoing message: its length (0 or less: none, no buffer) and its bytes.
    LONG FetchVNodeMessage(LONG node, LONG& length, std::unique_ptr<BYTE[]>& buffer);
    // Delivers an incoming message; takes the buffer.
    LONG WriteVNodeMessage(LONG node, LONG length, std::unique_ptr<BYTE[]> buffer);
    bool IsNodeOnNet(LONG node) const { return m_nodesOnNet.count(node) != 0; }
    void SetNodeOnNet(LONG node, bool on);
    virtual void StartSimulation();
    virtual void StopSimulation();

    // --- Macros
    // The names of all of the component's macros (the control's, then the user's).
    int GetMacroList(std::vector<std::wstring>& names);
    // Appends copies of the macros the user added and returns their count.
    virtual int GetCustomFunctions(std::vector<Function>& list);
    // The text with the component's macro names qualified ("QVD_" + instance name + "_").
    std::wstring QualifyMacroNames(const std::wstring& code);
    // The control's reading by the engine and the icons for one use; null when the control
    // offers no component interface.
    virtual std::unique_ptr<KTE_ComponentMacros> QueryComponentInterface();

    // --- The code generator's sections: the customised section when it is switched on,
    // else the control's, already passed through the control's MacroCodeOverride (its
    // placeholders filled; the macro names are not yet qualified).
    bool HasInitialisation() const;
    std::wstring InitialisationCode();
    bool HasInterrupts() const;
    std::wstring InterruptCode();
    std::wstring DefinesCode();
    // The control fills its placeholders in the text.
    std::wstring MacroCodeOverride(const std::wstring& code) const;
    // The generated program's initialisation and interrupt code: the section above with
    // its macro names qualified; empty when the component has none.
    virtual std::wstring GetInitialisationCode();
    virtual std::wstring GetInterruptCode();

private:
    void Init();
    // CurrentProfile, the control's object at (0,0)-(100,100), CurrentProfile back.
    bool MakeControl(const CLSID& clsid);
    void PlaceAtNaturalSize();
    void PutInstanceNumber();
    std::wstring CustomSection(int id, bool& on) const;
    bool HasSection(int id, bool (IQuorvaneComponentV5Ptr::*has)()) const;
    std::wstring SectionCode(int id, std::wstring (IQuorvaneComponentV5Ptr::*code)());

    CLSID m_clsid{};
    plat::ComPtr<IUnknown> m_control;
    bool m_hadControl = false;
    RECT m_rect{0, 0, 100, 100};
    LONG m_instance = 0;
    std::unique_ptr<KTImage> m_toolbox;
    std::wstring m_className;
    std::wstring m_displayName;
    std::set<LONG> m_nodesOnNet;
    DWORD m_objectNumber = 0;
    std::unique_ptr<CCustomCode> m_customCode;
    CPanelOwnerWnd* m_view = nullptr;
    CBrevantoDoc* m_document = nullptr;
    struct ImageFile {
        std::wstring path;
        std::FILE* file = nullptr;
    };
    std::vector<ImageFile> m_imageFiles;
};

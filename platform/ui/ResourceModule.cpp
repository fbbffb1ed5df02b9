#include "platform/ui/ResourceModule.h"

#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/panel.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <mutex>

namespace plat::ui {

namespace {

std::mutex g_moduleLock;
std::shared_ptr<const ResourceModule> g_module;

// A template number: decimal digits only, 1 to 65535.
// A number, or "cmd" and a number from 32767 on (a window id must stay below 32767, and XRC
// takes a numeric name as the id).
bool ParseTemplateNumber(wxString name, UINT& id) {
    const bool large = name.StartsWith("cmd");
    if (large) name = name.Mid(3);
    if (name.empty() || name.size() > 5) return false;
    unsigned long value = 0;
    for (wxUniChar c : name)
        if (c < '0' || c > '9') return false;
    if (!name.ToULong(&value) || value == 0 || value > 0xFFFF || large != (value >= 0x7FFF)) return false;
    id = static_cast<UINT>(value);
    return true;
}

void EnsureImageHandlers() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
}

}  // namespace

ResourceModule::ResourceModule() : m_xrc(std::make_unique<wxXmlResource>(wxXRC_NO_RELOADING)) {
    // Labels are already in the module's language: no translation through the locale.
    m_xrc->InitAllHandlers();
}

ResourceModule::~ResourceModule() = default;

void ResourceModule::PrepareDecoders() {
    EnsureImageHandlers();
}

std::string TemplateName(UINT id) {
    return id >= 0x7FFF ? "cmd" + std::to_string(id) : std::to_string(id);
}

bool ResourceModule::AddXrc(const std::string& name, const std::vector<std::uint8_t>& bytes, std::wstring* error) {
    auto fail = [&](const std::wstring& why) {
        if (error) *error = why;
        return false;
    };
    wxMemoryInputStream in(bytes.data(), bytes.size());
    auto doc = std::make_unique<wxXmlDocument>();
    {
        wxLogNull quiet;
        if (!doc->Load(in, "UTF-8") || !doc->IsOk()) return fail(L"not a readable XML document");
    }
    const wxXmlNode* root = doc->GetRoot();
    if (!root || root->GetName() != "resource") return fail(L"the root element is not <resource>");
    std::set<UINT> ids;
    for (const wxXmlNode* node = root->GetChildren(); node; node = node->GetNext()) {
        if (node->GetType() != wxXML_ELEMENT_NODE || node->GetName() != "object") continue;
        const wxString objectName = node->GetAttribute("name");
        UINT id = 0;
        if (!ParseTemplateNumber(objectName, id))
            return fail(L"template \"" + objectName.ToStdWstring() + L"\" is not named by a number");
        if (m_templates.count(id) || !ids.insert(id).second)
            return fail(L"template " + std::to_wstring(id) + L" is given twice");
    }
    if (!m_xrc->LoadDocument(doc.release(), wxString::FromUTF8(name))) return fail(L"XRC refused the document");
    m_templates.insert(ids.begin(), ids.end());
    return true;
}

bool ResourceModule::AddBitmap(UINT id, const std::vector<std::uint8_t>& bytes) {
    EnsureImageHandlers();
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxLogNull quiet;
    auto image = std::make_unique<wxImage>();
    if (!image->LoadFile(in, wxBITMAP_TYPE_ANY) || !image->IsOk()) return false;
    m_bitmaps[id] = std::move(image);
    return true;
}

bool ResourceModule::LoadDialog(wxDialog* dialog, wxWindow* parent, UINT id) const {
    if (!HasTemplate(id)) return false;
    return m_xrc->LoadDialog(dialog, parent, TemplateName(id));
}

bool ResourceModule::LoadPanel(wxPanel* panel, wxWindow* parent, UINT id) const {
    if (!HasTemplate(id)) return false;
    return m_xrc->LoadPanel(panel, parent, TemplateName(id));
}

wxMenuBar* ResourceModule::LoadMenuBar(UINT id) const {
    return HasTemplate(id) ? m_xrc->LoadMenuBar(nullptr, TemplateName(id)) : nullptr;
}

wxMenu* ResourceModule::LoadMenu(UINT id) const {
    return HasTemplate(id) ? m_xrc->LoadMenu(TemplateName(id)) : nullptr;
}

wxImage ResourceModule::LoadImage(UINT id) const {
    const auto it = m_bitmaps.find(id);
    return it == m_bitmaps.end() ? wxImage() : it->second->Copy();
}

void SetResourceModule(std::shared_ptr<const ResourceModule> module) {
    std::lock_guard lock(g_moduleLock);
    g_module = std::move(module);
}

std::shared_ptr<const ResourceModule> GetResourceModule() {
    std::lock_guard lock(g_moduleLock);
    return g_module;
}

}  // namespace plat::ui

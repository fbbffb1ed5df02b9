#pragma once
// A resource module: the dialog templates, menus and bitmaps that windows take by number,
// as the program's language archive holds them. Dialog and menu templates are XRC documents;
// each top-level object is named by its number ("130"), and so is each control ("1001"), so a
// control's window id is the number the code uses. Bitmaps are image files (BMP, PNG).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/PlatformApi.h"
#include "platform/types.h"

class wxBitmap;
class wxDialog;
class wxImage;
class wxMenu;
class wxMenuBar;
class wxPanel;
class wxWindow;
class wxXmlResource;

namespace plat::ui {

class QV_PLATFORM_API ResourceModule {
public:
    ResourceModule();
    ~ResourceModule();
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;

    // Registers the image decoders bitmaps need. A module may be built on another thread
    // once the main thread has done this.
    static void PrepareDecoders();

    // Adds one XRC document; false (with the reason) when it is no XRC we can read or a
    // template number is given twice.
    bool AddXrc(const std::string& name, const std::vector<std::uint8_t>& bytes, std::wstring* error = nullptr);
    // Adds the bitmap of that number; false when the bytes are no image.
    bool AddBitmap(UINT id, const std::vector<std::uint8_t>& bytes);

    bool HasTemplate(UINT id) const { return m_templates.count(id) != 0; }
    // The numbers of the dialog, panel and menu templates.
    const std::set<UINT>& GetTemplateIds() const { return m_templates; }

    // Creates the window from its template; false when there is none.
    bool LoadDialog(wxDialog* dialog, wxWindow* parent, UINT id) const;
    bool LoadPanel(wxPanel* panel, wxWindow* parent, UINT id) const;
    wxMenuBar* LoadMenuBar(UINT id) const;
    wxMenu* LoadMenu(UINT id) const;
    // The bitmap of that number as an image; an invalid image when there is none.
    wxImage LoadImage(UINT id) const;

private:
    std::unique_ptr<wxXmlResource> m_xrc;
    std::set<UINT> m_templates;
    // Decoded once, when added; each load hands out a copy.
    std::map<UINT, std::unique_ptr<wxImage>> m_bitmaps;
};

// The module windows take their templates from (the program's resource module). The
// application sets it when it chooses the language.
QV_PLATFORM_API void SetResourceModule(std::shared_ptr<const ResourceModule> module);
QV_PLATFORM_API std::shared_ptr<const ResourceModule> GetResourceModule();

// The template name of a number ("130").
QV_PLATFORM_API std::string TemplateName(UINT id);

}  // namespace plat::ui

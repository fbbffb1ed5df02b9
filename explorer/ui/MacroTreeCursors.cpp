/*
 * Turns a numbered picture of the resource module into a mouse cursor, with the stock hand cursor
 * as the fallback when the number is not positive or the picture cannot be loaded.
 */
#include "explorer/ui/MacroTreeCursors.h"

#include "platform/ui/ResourceModule.h"

wxImage LoadMacroTreeCursorImage(int resource) {
    auto module = plat::ui::GetResourceModule();
    if (!module || resource <= 0) return wxImage();
    wxImage image = module->LoadImage(static_cast<UINT>(resource));
    if (!image.IsOk()) return wxImage();
    // The arrow's tip is the top left corner.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 0);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
    return image;
}

wxCursor MakeMacroTreeCursor(int resource) {
    const wxImage image = LoadMacroTreeCursorImage(resource);
    if (!image.IsOk()) return wxCursor(wxCURSOR_HAND);
    return wxCursor(image);
}

#pragma once
// Image lists for toolbars and trees from a bitmap strip of the resource module: the strip's
// key-coloured pixels are shaded first (ApplyKeyColourGradient), then each square of the strip
// (side = the strip's height) becomes one image, the key colour as mask colour.
#include <wx/image.h>
#include <wx/imaglist.h>

#include "platform/types.h"
#include "support/SupportApi.h"

// False when the module has no such bitmap.
QV_SUPPORT_API bool CreateImageListFromBitmap(wxImageList& list, UINT bitmapId, COLORREF key, COLORREF centre,
                                              COLORREF edge);
// The same from a strip already loaded.
QV_SUPPORT_API bool CreateImageListFromImage(wxImageList& list, const wxImage& strip, COLORREF key, COLORREF centre,
                                             COLORREF edge);
// The shading applied to an image in place.
QV_SUPPORT_API void ApplyKeyColourGradient(wxImage& image, COLORREF key, COLORREF centre, COLORREF edge);

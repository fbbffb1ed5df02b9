#pragma once
// Command numbers of the flowchart view, its context menu and the icon toolbar.
#include "platform/types.h"

namespace flowcmd {
// Zoom.
inline constexpr UINT kZoom100 = 32954, kZoom75 = 32955, kZoom50 = 32956, kZoom25 = 32957;
inline constexpr UINT kZoomDisplay = 32966, kZoomIn = 32967, kZoomOut = 32968;
inline constexpr UINT kZoomFit = 32972, kZoomFitWidth = 32973;
// Editing.
inline constexpr UINT kCopy = 57634, kCopyMenu = 32933, kCut = 57635, kCutMenu = 32932;
inline constexpr UINT kPaste = 57637, kPasteMenu = 32938, kDelete = 32773, kDeleteMenu = 32936;
inline constexpr UINT kEditIcon = 32797, kEditIconMenu = 32937, kEditIconPart2 = 33465;
inline constexpr UINT kCustomCode = 33261, kDisable = 33475;
inline constexpr UINT kBreakpoint = 32960, kBreakpointMenu = 32962, kBookmark = 33206;
inline constexpr UINT kNextBookmark = 33222, kNextBookmarkMenu = 33216;
inline constexpr UINT kPrevBookmark = 33223, kPrevBookmarkMenu = 33217;
inline constexpr UINT kShowAnnotation = 33218, kAnnotationMode0 = 33219, kAnnotationMode1 = 33220,
                      kAnnotationMode2 = 33221;
// Printing and export.
inline constexpr UINT kPrint = 57607, kPrintDirect = 57608, kPrintPreview = 57609;
inline constexpr UINT kExportBitmap = 32975, kExportJpeg = 32976;
// The deferred update the view posts to itself.
inline constexpr UINT kDeferredUpdate = 141;
// The icon toolbar's own command (shows and hides it).
inline constexpr UINT kIconToolbar = 32798;
}  // namespace flowcmd

// Numbered texts.
namespace flowtext {
inline constexpr UINT kMacros = 163, kIconToolbarTitle = 193, kZoomStatus = 313;
inline constexpr UINT kSimulating = 225, kLocked = 617;
}  // namespace flowtext

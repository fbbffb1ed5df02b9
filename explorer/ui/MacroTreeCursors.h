#pragma once
// The cursors shown while a node is dragged from the explorer onto a flowchart: the program's
// numbered cursor pictures (154 a macro, 312 a component macro).
#include <wx/cursor.h>
#include <wx/image.h>

// The picture of a numbered cursor from the resource module, its hot spot set; an invalid
// image when the module has none.
wxImage LoadMacroTreeCursorImage(int resource);
// The cursor of that number; the hand cursor when there is no picture.
wxCursor MakeMacroTreeCursor(int resource);

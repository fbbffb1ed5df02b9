#pragma once
// The window of one macro inside its child frame: the editor's flowchart view.
#include "editor/ui/CBrevantoView.h"

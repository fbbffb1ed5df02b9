#pragma once
// Precompiled header of the window targets: the wxWidgets headers they all use.
#include <wx/clipbrd.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/mstream.h>
#include <wx/renderer.h>
#include <wx/scrolwin.h>
#include <wx/treectrl.h>
#include <wx/wx.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

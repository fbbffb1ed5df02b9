#pragma once
// Precompiled header of the window targets: the wxWidgets headers they all use.
#include <wx/wx.h>
#include <wx/xrc/xmlres.h>
#include <wx/treectrl.h>
#include <wx/listctrl.h>
#include <wx/imaglist.h>
#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/display.h>
#include <wx/clipbrd.h>
#include <wx/scrolwin.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

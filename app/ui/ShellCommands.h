#pragma once
// The main frame's share of the application's commands that need no document: the options,
// find and replace, the web portal, the web-links pane and the catalogue's arrival.
class CBrevantoDoc;
class CMainFrame;
class SearchReplace;
class wxUpdateUIEvent;

// True when the command was one of these.
bool ExecuteShellCommand(CMainFrame& frame, int id);
bool UpdateShellCommand(CMainFrame& frame, wxUpdateUIEvent& event, int id);

// The find-and-replace dialog of the open project: made for a document (an old one is
// destroyed first), shown with the focus in its find text, hidden, destroyed.
SearchReplace* CreateSearchReplace(CBrevantoDoc* document);
SearchReplace* GetSearchReplace();
void ShowSearchReplace(bool show, bool replace = false);
void DestroySearchReplace();

inline constexpr int kOptionsCommand = 32965;
inline constexpr int kWebLinksCommand = 33061;
inline constexpr int kFindCommand = 57636;
inline constexpr int kReplaceCommand = 57641;

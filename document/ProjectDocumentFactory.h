#pragma once
// The one place the application gets its project document from.
#include <memory>

class CBrevantoDoc;

// A new, empty project document (not yet initialised: call OnNewDocument or
// OnOpenDocument).
std::unique_ptr<CBrevantoDoc> CreateProjectDocument();

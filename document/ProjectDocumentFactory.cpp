#include "document/ProjectDocumentFactory.h"

#include "document/CBrevantoDoc.h"

std::unique_ptr<CBrevantoDoc> CreateProjectDocument() { return nullptr; }

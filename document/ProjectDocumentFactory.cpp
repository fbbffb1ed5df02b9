/*
 * Creates the project document on the heap; the caller owns it.
 */
#include "document/ProjectDocumentFactory.h"

#include "document/CBrevantoDoc.h"

std::unique_ptr<CBrevantoDoc> CreateProjectDocument() {
    return std::make_unique<CBrevantoDoc>();
}

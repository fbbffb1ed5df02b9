// The document's side of in-circuit debugging.
#include "document/CBrevantoDoc.h"

// No symbol reader yet.
bool CBrevantoDoc::ReadCoffSymbols() { return false; }

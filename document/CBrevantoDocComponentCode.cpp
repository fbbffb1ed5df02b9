// The placed components' share of the C program.
#include "document/CBrevantoDoc.h"
#include "model/CodeBuffer.h"

// No placed component writes code yet.
void CBrevantoDoc::WriteComponentCode(CodeBuffer&, bool) {}

/*
 * Writes an operand's text and flag to the archive and reads them back in that order.
 */
#include "model/BVOperand.h"

#include "platform/archive/Archive.h"

QV_IMPLEMENT_SERIAL(BVOperand, plat::Object, 1)

void BVOperand::Serialize(plat::Archive& ar) {
    if (ar.IsStoring()) {
        ar << m_text << static_cast<DWORD>(m_flag ? 1 : 0);
        return;
    }
    DWORD flag = 0;
    ar >> m_text >> flag;
    m_flag = flag != 0;
}

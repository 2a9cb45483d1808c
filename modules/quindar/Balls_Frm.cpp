#include "Balls_Frm.h"

namespace quindar {

void RunRawScoreEntry(TQuindar_Data&)
{
}

} // namespace quindar

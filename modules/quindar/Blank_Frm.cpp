#include "Blank_Frm.h"

namespace quindar {

void RunSheetEntry(TQuindar_Data&)
{
}

} // namespace quindar

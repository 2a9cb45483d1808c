#pragma once

namespace quindar {

class TQuindar_Data;

// Typing in a paper answer sheet.
void RunSheetEntry(TQuindar_Data& data);

} // namespace quindar

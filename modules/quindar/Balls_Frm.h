#pragma once

namespace quindar {

class TQuindar_Data;

// Typing in the raw scores of a hand-scored sheet.
void RunRawScoreEntry(TQuindar_Data& data);

} // namespace quindar

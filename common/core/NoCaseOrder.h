#pragma once
// A shortcut for the NOCASE collation (Database.h): many comparisons of a sort are decided by the first letter at
// which two names differ, and for the letters of Russian and Latin names that is known without asking the
// collator. Internal to the database layer.
#include <optional>

namespace dovrel::detail {

// The comparison the NOCASE collation would give for two UTF-8 texts (<0, 0, >0), when it can be decided cheaply
// and exactly; nothing otherwise (the caller asks the collator). Decided here: identical texts, and texts whose
// letters up to the first difference in alphabet position are all plain Russian or Latin letters, digits or
// spaces (with no combining mark after the deciding letters). Letter-case and ё/е differences alone are left to
// the collator.
std::optional<int> quickCompareNoCase(const char* a, int na, const char* b, int nb);

} // namespace dovrel::detail

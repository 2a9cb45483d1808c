#pragma once
#include <QString>

namespace dovrel {

class Connection;

// The content shipped with Dovrel is a demonstration set written for the product: every function can be tried,
// but its scores have no clinical meaning, and reports and research data must say so. The set says it of itself
// in its text tables: About.tsv, compiled into the table About (Name, Value), holds the row
// "Demonstration" = "1". Content an administrator compiles from licensed tables has no such row, so it is taken
// as real; a damaged or missing About table reads the same way.
inline constexpr const char* kContentAboutTable = "About";

// Whether the content database attached under `schema` (or the main database) is the demonstration set.
bool isDemonstrationContent(Connection& connection, const QString& schema = QStringLiteral("content"));

} // namespace dovrel

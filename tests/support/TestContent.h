#pragma once
// Test content made as shipped content is: text tables compiled by the content compiler.
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace dovrel::test {

// One table of test content: its name (as in modules/<module>/content/<Table>.tsv) and its rows, one text per
// column; an empty text is NULL (the format has no empty text).
struct ContentTable {
    QString name;
    std::vector<QStringList> rows;
};

// Writes each table as <Table>.tsv, with the column line of the module's shipped table (so test content always has
// the shipped layout) and the test's rows, and compiles them into `databasePath`, replacing what is there.
// `module` is the module's source folder name (modules/<module>).
void compileTestContent(const QString& module, const std::vector<ContentTable>& tables, const QString& databasePath);

} // namespace dovrel::test

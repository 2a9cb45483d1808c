/*
 * Reads the INI-style module list from the program folder into sections of key/value pairs, kept
 * in file order.
 */
#include "ModuleList.h"

#include "ProgramFolder.h"

#include <QFile>
#include <QTextStream>

namespace dovrel {

QString ModuleSection::value(const QString& key) const
{
    // The key match ignores case and the first match wins; a missing key gives an empty string.
    for (const auto& [k, v] : keys)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

std::vector<ModuleSection> readModuleList(const QString& path)
{
    std::vector<ModuleSection> sections;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return sections;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without '=' or starting with '=' is skipped, as is any pair before the first
        // section header.
        if (eq <= 0 || sections.empty())
            continue;
        sections.back().keys.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return sections;
}

QString moduleListPath()
{
    return programPath(QStringLiteral("Dovrel_Mod.ini"));
}

} // namespace dovrel

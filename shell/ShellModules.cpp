// The module list as the shell reads it.
#include "ShellModules.h"

#include "Database.h"
#include "ModuleList.h"

#include <algorithm>

namespace dovrel {

std::vector<ModuleInfo> readModules()
{
    std::vector<ModuleInfo> out;
    for (const ModuleSection& s : readModuleList(moduleListPath())) {
        // The section name becomes a column name in statements: only identifiers, and each name once.
        if (!isIdentifier(s.name))
            continue;
        const bool seen = std::any_of(out.begin(), out.end(), [&](const ModuleInfo& m) {
            return m.name.compare(s.name, Qt::CaseInsensitive) == 0;
        });
        if (seen)
            continue;
        ModuleInfo m;
        m.name = s.name;
        m.field = s.value(QStringLiteral("Menu"));
        if (m.field.isEmpty())
            m.field = s.name;
        m.caption = s.value(QStringLiteral("Caption"));
        m.shortCaption = s.value(QStringLiteral("ShortCaption"));
        m.library = s.value(QStringLiteral("Module"));
        out.push_back(m);
    }
    return out;
}

} // namespace dovrel

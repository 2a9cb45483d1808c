#pragma once

#ifdef _WIN32
#include <string>
#else
#include <locale.h>
#endif

namespace dovrel {

// While it lives, the C library formats and reads numbers in the calling thread as the C locale does (a decimal
// point, no grouping), whatever the user's locale. Files whose formats fix the number syntax (the XML of a
// workbook) are written inside one, since libxlsxwriter prints its numbers with the C library. Other threads and
// Qt's own formatting are not affected.
class CNumericLocale {
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
#ifdef _WIN32
    int previousMode_ = 0;
    std::string previous_;
#else
    locale_t numeric_ = nullptr;
    locale_t previous_ = nullptr;
#endif
};

} // namespace dovrel

/*
 * Switches the calling thread's numeric locale to "C" for the object's lifetime and restores it in
 * the destructor. On Windows the C runtime is made per-thread before setlocale; elsewhere a thread
 * locale is installed with uselocale.
 */
#include "CNumericLocale.h"

#include <clocale>
#include <new>

#ifdef _WIN32
#include <locale.h>
#endif

namespace dovrel {

#ifdef _WIN32

CNumericLocale::CNumericLocale()
    : previousMode_(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE))
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a std::string, since a later setlocale call may overwrite the text the pointer
    // refers to.
    previous_ = current ? current : "C";
    std::setlocale(LC_NUMERIC, "C");
}

CNumericLocale::~CNumericLocale()
{
    std::setlocale(LC_NUMERIC, previous_.c_str());
    _configthreadlocale(previousMode_);
}

#else

CNumericLocale::CNumericLocale()
{
    // The thread's current locale with only the numeric category replaced, so texts keep their character set.
    locale_t base = duplocale(uselocale(locale_t(nullptr)));
    if (base)
        numeric_ = newlocale(LC_NUMERIC_MASK, "C", base);
    if (!numeric_) {
        if (base)
            freelocale(base);
        throw std::bad_alloc();
    }
    previous_ = uselocale(numeric_);
}

CNumericLocale::~CNumericLocale()
{
    // The previous locale is reinstated before numeric_ is freed, as a locale still in use by the
    // thread must not be freed.
    uselocale(previous_);
    freelocale(numeric_);
}

#endif

} // namespace dovrel

#include "KeyHandOver.h"

#include <QCoreApplication>
#include <QVariant>

namespace dovrel {

KeyLoan::KeyLoan(const char* property, const SecureKey& key)
    : property_(property)
{
    QCoreApplication::instance()->setProperty(property_,
                                              QVariant::fromValue(reinterpret_cast<quintptr>(key.data())));
}

KeyLoan::~KeyLoan()
{
    QCoreApplication::instance()->setProperty(property_, QVariant());
}

std::optional<SecureKey> borrowKey(const char* property)
{
    const auto* bytes
        = reinterpret_cast<const unsigned char*>(QCoreApplication::instance()->property(property).value<quintptr>());
    if (bytes == nullptr)
        return std::nullopt;
    return SecureKey::copyOf(bytes);
}

} // namespace dovrel

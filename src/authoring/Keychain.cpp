#include "Keychain.h"

QCoro::Task<std::optional<QString>> Keychain::readToken() const
{
    co_return std::nullopt;
}

QCoro::Task<Result<void>> Keychain::saveToken(QString token) const
{
    Q_UNUSED(token);
    co_return Error::device(QStringLiteral("not yet"));
}

#pragma once

#include <QString>
#include <utility>
#include <variant>

// A failure with the text a screen shows to the user, unchanged.
class Error
{
public:
    explicit Error(QString description) : m_description(std::move(description)) {}
    const QString &description() const { return m_description; }

private:
    QString m_description;
};

// The outcome of an operation that can fail: a value or the error that stopped it.
template<typename T> class Result
{
public:
    Result(T value) : m_outcome(std::move(value)) {}
    Result(Error error) : m_outcome(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_outcome); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<T>(m_outcome); }
    T &&value() && { return std::get<T>(std::move(m_outcome)); }
    const T *operator->() const { return &std::get<T>(m_outcome); }
    const Error &error() const { return std::get<Error>(m_outcome); }

private:
    std::variant<T, Error> m_outcome;
};

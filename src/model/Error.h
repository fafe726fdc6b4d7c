#pragma once

#include <QString>
#include <optional>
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

// The outcome of an operation that can fail: a value or the error that stopped it. Never dropped
// unread: a failure nobody looks at is a failure reported as success.
template<typename T> class [[nodiscard]] Result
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

// The outcome of an operation that gives nothing but may fail.
template<> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

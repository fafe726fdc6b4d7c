#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

// A failure: what failed, so callers decide by kind, and the text a screen shows to the user,
// unchanged.
class Error
{
public:
    enum class Kind
    {
        Transport,  // no reply: no connection, a time-out, a refused redirect, a cut-off call
        HttpStatus, // a reply that refuses: status() holds its code
        Document,   // a document or file that does not read as what it should be
        Storage,    // a file that could not be written, read or locked
        Usage,      // a request the caller made wrongly
        NotFound,   // what was asked for does not exist
        Device,     // a local service (a microphone, the speech model) that does not work
    };

    static Error transport(QString description) { return Error(Kind::Transport, std::move(description)); }
    static Error httpStatus(int status, QString description)
    {
        return Error(Kind::HttpStatus, std::move(description), status);
    }
    static Error document(QString description) { return Error(Kind::Document, std::move(description)); }
    static Error storage(QString description) { return Error(Kind::Storage, std::move(description)); }
    static Error usage(QString description) { return Error(Kind::Usage, std::move(description)); }
    static Error notFound(QString description) { return Error(Kind::NotFound, std::move(description)); }
    static Error device(QString description) { return Error(Kind::Device, std::move(description)); }

    Kind kind() const { return m_kind; }
    // The refusing reply's status code; 0 for every other kind.
    int status() const { return m_status; }
    const QString &description() const { return m_description; }
    // The same failure, told with `prefix` before its text.
    Error prefixed(const QString &prefix) const { return Error(m_kind, prefix + m_description, m_status); }

private:
    Error(Kind kind, QString description, int status = 0)
        : m_kind(kind), m_status(status), m_description(std::move(description))
    {}

    Kind m_kind;
    int m_status;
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

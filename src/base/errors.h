#pragma once

#include <QString>
#include <stdexcept>

// Failures carry a kind (the name shown in the start-up log, e.g. "Exception") and a message
// text in the user's language. The program's own failures use the plain Exception kind; each
// layer (database, files, JSON, HTTP) has a kind of its own so a log reader can tell them apart.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message, QString kind = QStringLiteral("Exception"))
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(std::move(kind)) {}

    const QString& message() const { return m_message; }
    const QString& kind() const { return m_kind; }

private:
    QString m_message;
    QString m_kind;
};

class DatabaseError : public Exception {
public:
    explicit DatabaseError(const QString& message)
        : Exception(message, QStringLiteral("DatabaseError")) {}
};

class FileError : public Exception {
public:
    explicit FileError(const QString& message) : Exception(message, QStringLiteral("FileError")) {}
    // The one wording of a file that cannot be read: "Не удалось прочитать <name>: <reason>".
    static FileError unreadable(const QString& shownName, const QString& reason) {
        return FileError(QStringLiteral("Не удалось прочитать %1: %2").arg(shownName, reason));
    }
};

class JsonTypeError : public Exception {
public:
    explicit JsonTypeError(const QString& message)
        : Exception(message, QStringLiteral("JsonTypeError")) {}
};

class ConversionError : public Exception {
public:
    explicit ConversionError(const QString& message)
        : Exception(message, QStringLiteral("ConversionError")) {}
};

class HttpServerError : public Exception {
public:
    explicit HttpServerError(const QString& message)
        : Exception(message, QStringLiteral("HttpServerError")) {}
};

// Kind and message of any failure caught in a catch-all handler.
struct FailureText {
    QString kind;
    QString message;
};

inline FailureText describeFailure(const std::exception& e) {
    if (auto* own = dynamic_cast<const Exception*>(&e))
        return {own->kind(), own->message()};
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return {QStringLiteral("OutOfMemory"), QStringLiteral("Недостаточно памяти")};
    return {QStringLiteral("std::exception"), QString::fromLocal8Bit(e.what())};
}

// A failure's message as the error box shows it: a full stop added unless it ends in one (or in
// other punctuation).
inline QString failureSentence(QString message) {
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        message += u'.';
    return message;
}

#pragma once
// The failure of the graphics layer: one message, at most 511 characters.

#include <QString>

#include <exception>
#include <string>

class CDxException : public std::exception {
public:
    static constexpr int MAX_MESSAGE = 511;

    explicit CDxException(const QString &message) : message_(message.left(MAX_MESSAGE))
    {
        utf8_ = message_.toStdString();
    }
    QString GetErrorMessage() const { return message_; }
    const char *what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

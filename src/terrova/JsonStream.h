#pragma once
// A pull reader of JSON that reads its text a piece at a time, so that a
// large vector layer is never held whole, nor as a tree of values. The
// caller walks the document: enter an object or array, take keys and
// elements, read numbers and strings, skip what it does not need.
//
//   in.enterObject();
//   while (in.nextKey(key)) { if (key == "type") in.readString(type); else in.skipValue(); }
//
// Every call after an error returns false; error() says what and where.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class JsonStream {
public:
    // Fills up to `size` bytes; 0 at the end, -1 with `error` on failure.
    using Source = std::function<std::int64_t(char *buffer, std::int64_t size, QString &error)>;
    enum Kind { NONE, OBJECT, ARRAY, STRING, NUMBER, LITERAL };
    static constexpr int MAX_DEPTH = 128;

    explicit JsonStream(Source source);
    explicit JsonStream(const QByteArray &text);

    // The kind of the next value, left in place; NONE at the end or on an error.
    Kind peek();
    bool enterObject();
    // The next key of the object entered last, with its ':' taken; false at
    // the object's end (which is taken) or on an error.
    bool nextKey(QByteArray &key);
    bool enterArray();
    // True when another element follows; false at the array's end.
    bool nextElement();
    bool readNumber(double &value);
    // A string, cut to `limit` bytes (the rest is read and dropped).
    bool readString(QByteArray &text, int limit = 256);
    bool skipValue();
    // Only white space is left.
    bool atEnd();

    bool failed() const { return failed_; }
    // The failure was the source's, not the text's.
    bool sourceFailed() const { return sourceFailed_; }
    const QString &error() const { return error_; }
    // Records the first error, with the byte where it was found.
    bool fail(const QString &why);

private:
    int peekChar(); // skips white space; -1 at the end
    int takeChar();
    bool expect(char c);
    bool refill();
    bool enter(char open);
    bool nextItem(char close);

    Source source_;
    std::vector<char> buffer_;
    std::size_t at_ = 0, end_ = 0;
    std::int64_t consumed_ = 0; // bytes before buffer_[0]
    bool ended_ = false;
    std::vector<bool> first_; // per open container: no element taken yet
    bool failed_ = false, sourceFailed_ = false;
    QString error_;
};

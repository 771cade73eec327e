#pragma once

#include "engine/Cells.h"
#include "engine/Identify.h"
#include "engine/ReferenceSet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace karolix {

// A growing byte buffer for output: appends are a bounds check and a copy, nothing more (QByteArray's go through
// its general insert, which shows in a profile of a large batch).
class Utf8Buffer
{
public:
    qsizetype size() const { return m_size; }
    const char* constData() const { return m_data.get(); }
    void clear() { m_size = 0; }
    void reserve(qsizetype capacity)
    {
        if (capacity > m_capacity)
            regrow(capacity);
    }
    // Room for n more bytes at the end, to be written by the caller.
    char* extend(qsizetype n)
    {
        if (m_size + n > m_capacity)
            regrow(std::max(m_capacity * 2, m_size + n));
        char* at = m_data.get() + m_size;
        m_size += n;
        return at;
    }
    // Nothing to copy may mean no storage yet, and memcpy takes no null pointer even for nothing.
    void append(const char* bytes, qsizetype n)
    {
        if (n > 0)
            std::memcpy(extend(n), bytes, size_t(n));
    }
    void append(char byte) { *extend(1) = byte; }
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    // Gives back what an extend() took beyond `end`: a writer may take room for the most it could write, write
    // through a plain pointer, and keep what it wrote.
    void truncate(const char* end) { m_size = end - m_data.get(); }

private:
    void regrow(qsizetype capacity)
    {
        std::unique_ptr<char[]> grown(new char[size_t(capacity)]);
        if (m_size)
            std::memcpy(grown.get(), m_data.get(), size_t(m_size));
        m_data = std::move(grown);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// Appends to a byte buffer as UTF-8, the way QString::toUtf8 would encode the same text (a lone surrogate becomes
// U+FFFD), without making a QString or a QByteArray of its own.
void appendUtf8(Utf8Buffer& out, QStringView text);
// The same as a quoted JSON string, escaped as jsonString() escapes it.
void appendJsonUtf8(Utf8Buffer& out, QStringView text);
// A decimal integer.
void appendNumber(Utf8Buffer& out, qint64 value);

// The model years each character names, and the Year text it decodes to, read once for a batch's current year: a
// lookup then finds what its Year text means without decoding a year again.
class ModelYearNames
{
public:
    explicit ModelYearNames(int currentYear);

    // The model years the Year text of a lookup names when it was decoded from a VIN character (newest first);
    // empty when the year came from elsewhere or there is none.
    const QList<int>& decoded(const Cells& cells, const QString& yearText) const;

private:
    bool names(const QString& cell, const QString& yearText) const;

    // By ASCII character, as no other character names a year.
    std::array<QString, 128> m_text;
    std::array<QList<int>, 128> m_years;
    QList<int> m_none;
};

// The lines `identify` prints for one lookup, JSON or text, straight as UTF-8 into a growing buffer. Everything
// that does not change from lookup to lookup (labels, manufacturers) is encoded once, on construction. const and
// free of caches, so several threads may format with one writer at once.
class IdentifyOutput
{
public:
    IdentifyOutput(const ReferenceSet& reference, bool json, quint16 langCode, int currentYear);

    // The VIN as its cells read, then the outcome of its lookup.
    void append(Utf8Buffer& out, const Cells& cells, const Outcome& outcome) const;

private:
    void appendJson(Utf8Buffer& out, const Cells& cells, const Outcome& outcome) const;
    void appendText(Utf8Buffer& out, const Cells& cells, const Outcome& outcome) const;

    bool m_json;
    ModelYearNames m_years;
    // JSON: `{"kod": K, "firma": "..."}` of each manufacturer; text: its firma.
    std::vector<QByteArray> m_manufacturers;
    // Text: ": <failed lookup message>\n", and "  <label>: " for the ten fields and the comment lines.
    QByteArray m_failed;
    std::array<QByteArray, 10> m_fieldLabels;
    QByteArray m_commentLabel;
};

} // namespace karolix

#pragma once

#include <QByteArray>

class QTextDocument;

namespace karolix {

// Writes a document as RTF that word processors open and that RtfReader reads back to the same text and
// formats: paragraphs with their alignment, line breaks, tabs, bold, italic, underline, strike-out, font
// face and size, and text colour. Anything else a document can hold (pictures, tables, lists) is written as
// its plain text.
class RtfWriter
{
public:
    static QByteArray write(const QTextDocument& document);
};

} // namespace karolix

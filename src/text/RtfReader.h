#pragma once

#include <QByteArray>

class QTextDocument;

namespace karolix {

struct RtfReadResult
{
    // False when the bytes were not RTF at all and went in as plain text.
    bool rich = false;
    // True when the RTF was broken (unbalanced braces, a cut-off escape, bytes after the end); what could be
    // read is in the document all the same.
    bool damaged = false;
};

// Reads an engine page into a document. The pages were written by several generations of word processors,
// so the reader takes what it understands (text, paragraphs, bold, italic, underline, strike-out, font, size,
// colour, alignment) and passes over the rest; it never fails and never refuses a page.
class RtfReader
{
public:
    // Replaces the content of `into`. Bytes that do not start with "{\rtf" are plain text: UTF-8 when they
    // are valid UTF-8, else Windows-1251, the code page the old pages were typed in.
    static RtfReadResult read(const QByteArray& bytes, QTextDocument* into);
};

} // namespace karolix

#pragma once

#include <QFont>
#include <QString>

class QTextDocument;

namespace karolix::test {

// The font every test document starts from, so that "plain" means the same in every document.
QFont baseFont();

// A document as one string that shows its text and how it looks. Paragraphs are separated by "\n"; one that
// is not left-aligned starts with "[center]", "[right]" or "[justify]". A line break inside a paragraph shows
// as "<br>". Every run of text whose look differs from the run before starts with that look, in brackets and
// in this order: b, i, u, s, the colour as #rrggbb, the face and the size in points, each only when it is not
// the plain look of baseFont(); "[]" goes back to plain. Looks are compared as they show, whether or not a
// format names them, so two documents that show the same give the same string.
QString markup(const QTextDocument& document);

} // namespace karolix::test

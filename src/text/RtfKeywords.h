#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace karolix {

// What a control word means to the reader. Words not listed are passed over, as RTF asks of a reader.
enum class RtfWord : quint8
{
    SkipDest, // a group whose text is not part of the page
    FontTable,
    ColorTable,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCpg,
    DefaultFont,
    FontCharset,
    FontCodePage,
    Red,
    Green,
    Blue,
    Plain,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Hidden,
    FontNumber,
    FontSize,
    Color,
    Pard,
    Par,
    Char, // stands for one character
    AlignLeft,
    AlignRight,
    AlignCenter,
    AlignJustify,
    Unicode,
    UnicodeSkip,
    Bin,
};

struct RtfKeyword
{
    RtfWord word;
    char16_t ch = 0; // for RtfWord::Char
};

class RtfKeywords
{
public:
    // The meaning of a control word (case matters), or null for a word the reader passes over.
    static const RtfKeyword* find(QByteArrayView name);
};

} // namespace karolix

#include "DocumentMarkup.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

namespace karolix::test {

QFont baseFont()
{
    QFont font(QStringLiteral("Karolix Test Sans"));
    font.setPointSizeF(12);
    return font;
}

namespace {

QString lookOf(const QTextCharFormat& format, const QFont& plain)
{
    const QFont font = format.font().resolve(plain);
    QStringList look;
    if (font.bold())
        look << QStringLiteral("b");
    if (font.italic())
        look << QStringLiteral("i");
    if (font.underline())
        look << QStringLiteral("u");
    if (font.strikeOut())
        look << QStringLiteral("s");
    if (format.foreground().style() != Qt::NoBrush)
        look << format.foreground().color().name();
    const QStringList families = format.fontFamilies().toStringList();
    const QString face = families.isEmpty() ? plain.family() : families.first();
    if (face != plain.family())
        look << face;
    if (font.pointSizeF() != plain.pointSizeF())
        look << QString::number(font.pointSizeF());
    return look.join(u' ');
}

QString alignmentOf(const QTextBlock& block)
{
    const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral("[center]");
    if (alignment & Qt::AlignJustify)
        return QStringLiteral("[justify]");
    if (alignment & Qt::AlignRight)
        return QStringLiteral("[right]");
    return {};
}

} // namespace

QString markup(const QTextDocument& document)
{
    const QFont plain = document.defaultFont();
    QStringList paragraphs;
    QString look; // carried across paragraphs, as a reader would carry it
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString line = alignmentOf(block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString fragmentLook = lookOf(fragment.charFormat(), plain);
            if (fragmentLook != look)
                line += u'[' + fragmentLook + u']';
            look = fragmentLook;
            QString text = fragment.text();
            text.replace(QChar::LineSeparator, QStringLiteral("<br>"));
            line += text;
        }
        paragraphs << line;
    }
    return paragraphs.join(u'\n');
}

} // namespace karolix::test

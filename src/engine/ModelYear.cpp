#include "engine/ModelYear.h"

#include <array>

namespace karolix {

namespace {

struct YearLetter
{
    char16_t character;
    const char16_t* year;

    int value() const
    {
        return (year[0] - u'0') * 1000 + (year[1] - u'0') * 100 + (year[2] - u'0') * 10 + (year[3] - u'0');
    }
};

// In order of the years. "A" is 2010: each character has one year only.
constexpr std::array<YearLetter, 30> yearLetters{{
    {u'B', u"1981"}, {u'C', u"1982"}, {u'D', u"1983"}, {u'E', u"1984"}, {u'F', u"1985"}, {u'G', u"1986"},
    {u'H', u"1987"}, {u'J', u"1988"}, {u'K', u"1989"}, {u'L', u"1990"}, {u'M', u"1991"}, {u'N', u"1992"},
    {u'P', u"1993"}, {u'R', u"1994"}, {u'S', u"1995"}, {u'T', u"1996"}, {u'V', u"1997"}, {u'W', u"1998"},
    {u'X', u"1999"}, {u'Y', u"2000"}, {u'1', u"2001"}, {u'2', u"2002"}, {u'3', u"2003"}, {u'4', u"2004"},
    {u'5', u"2005"}, {u'6', u"2006"}, {u'7', u"2007"}, {u'8', u"2008"}, {u'9', u"2009"}, {u'A', u"2010"},
}};

} // namespace

namespace {

const YearLetter* find(char16_t c)
{
    for (const YearLetter& letter : yearLetters)
        if (letter.character == c)
            return &letter;
    return nullptr;
}

constexpr int Cycle = 30;

} // namespace

QList<int> modelYears(QChar character, int currentYear)
{
    QList<int> years;
    const YearLetter* letter = find(character.unicode());
    if (!letter)
        return years;
    const int first = letter->value();
    for (int year = first; year <= currentYear + 1; year += Cycle)
        years.prepend(year);
    if (years.isEmpty())
        years << first; // a clock set before the table's year still gets the table's year
    return years;
}

bool DecodeModelYear(QStringView matchChars, QString& modelYearText, int currentYear)
{
    if (matchChars.isEmpty())
        return false;
    const YearLetter* letter = find(matchChars[0].unicode());
    if (!letter)
        return false;
    const int first = letter->value();
    if (first + Cycle > currentYear + 1) {
        // One year, as in most lookups: literal data, no allocation for the year text.
        modelYearText = QString::fromRawData(reinterpret_cast<const QChar*>(letter->year), 4);
        return true;
    }
    // Two or more years: the same few texts again and again in a batch, made once per thread and calendar year.
    thread_local struct
    {
        int currentYear = 0;
        std::array<QString, yearLetters.size()> texts;
    } made;
    if (made.currentYear != currentYear) {
        made.texts = {};
        made.currentYear = currentYear;
    }
    QString& text = made.texts[size_t(letter - yearLetters.data())];
    if (text.isEmpty()) {
        for (int year : modelYears(matchChars[0], currentYear)) {
            if (!text.isEmpty())
                text += QStringLiteral(" / ");
            text += QString::number(year);
        }
    }
    modelYearText = text;
    return true;
}

} // namespace karolix

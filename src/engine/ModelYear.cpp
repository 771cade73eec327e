#include "engine/ModelYear.h"

#include <array>

namespace karolix {

namespace {

struct YearLetter
{
    char16_t character;
    const char16_t* year;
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

bool DecodeModelYear(QStringView matchChars, QString& modelYearText)
{
    if (matchChars.isEmpty())
        return false;
    const char16_t c = matchChars[0].unicode();
    for (const YearLetter& letter : yearLetters) {
        if (letter.character == c) {
            // Literal data: no allocation for the year text.
            modelYearText = QString::fromRawData(reinterpret_cast<const QChar*>(letter.year), 4);
            return true;
        }
    }
    return false;
}

} // namespace karolix

/*
 * Computes the VIN check character as a weighted sum of character values modulo 11 and compares it
 * with position 9. expectedCheckCharacter reads only the first character of each cell.
 * VerifyCheckDigit compares that result with position 9 and passes the verdict and the found
 * character to checkVerdictText.
 */
#include "engine/CheckDigit.h"

#include "engine/EngineTexts.h"

#include <array>

namespace karolix {

namespace {
// Weight per position, index k-1 for position k; position 9 weighs 0, so the check character never
// counts toward its own sum.
constexpr std::array<int, 17> weights{8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};

// Values of 'A'..'Z'; 0 for I, O and Q.
constexpr std::array<int, 26> letterValues{1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4,
                                           5, 0, 7, 0, 9, 2, 3, 4, 5, 6, 7, 8, 9};

QChar firstCharacter(const QString& cell)
{
    // An empty cell gives the null character, code 0, which the table below values at 0.
    return cell.isEmpty() ? QChar() : cell[0];
}
} // namespace

int checkCharacterValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'Z')
        return letterValues[u - u'A'];
    if (u >= u'a' && u <= u'z')
        return letterValues[u - u'a'];
    return 0;
}

QChar expectedCheckCharacter(const Cells& cells)
{
    // The values of the 128 ASCII characters, looked up once per cell.
    static const std::array<quint8, 128> asciiValues = [] {
        std::array<quint8, 128> values{};
        for (char16_t c = 0; c < 128; ++c)
            values[c] = quint8(checkCharacterValue(QChar(c)));
        return values;
    }();
    int sum = 0;
    for (int k = 0; k < 17; ++k) {
        const char16_t c = firstCharacter(cells[k]).unicode();
        // Characters outside ASCII fall outside the table and add nothing.
        sum += (c < 128 ? asciiValues[c] : 0) * weights[k];
    }
    const int remainder = sum % 11;
    // Example: a sum of 120 leaves 120 % 11 = 10, giving 'X'; a sum of 119 leaves 9, giving '9'.
    return remainder == 10 ? QChar(u'X') : QChar(char16_t(u'0' + remainder));
}

CheckVerdict VerifyCheckDigit(const Cells& cells, quint16 langCode)
{
    CheckVerdict verdict;
    // An empty position 9 is never right, whatever character the sum expects.
    verdict.right = !cells[8].isEmpty() && cells[8][0] == expectedCheckCharacter(cells);
    verdict.text = checkVerdictText(langCode, verdict.right, cells[8].left(1));
    return verdict;
}

} // namespace karolix

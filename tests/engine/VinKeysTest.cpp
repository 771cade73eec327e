#include "engine/VinKeys.h"

#include <gtest/gtest.h>

namespace karolix {
namespace {

// What the cells make of one typed character, by the rules each key follows on its own.
struct KeyRule
{
    bool refused;
    QString cell;
};

KeyRule ruleFor(QChar typed)
{
    const QChar c = VinKeys::translate(typed);
    return {VinKeys::isRefused(c) || typed.category() == QChar::Other_Control, QString(c.toUpper())};
}

// Every ASCII character alone and inside a VIN reads as its key rule says (ASCII text takes a quicker path than the
// rest, which must not read it differently).
TEST(VinKeys, EveryAsciiCharacterReadsByItsKeyRule)
{
    for (char16_t code = 0; code < 0x80; ++code) {
        const QChar typed(code);
        const KeyRule rule = ruleFor(typed);
        SCOPED_TRACE(int(code));
        const QString vin = QStringLiteral("XTA21") + typed + QStringLiteral("0");
        for (const auto& [text, at] : {std::pair{QString(typed), 1}, std::pair{vin, 6}}) {
            const VinKeys::CellText read = VinKeys::readVin(text);
            EXPECT_EQ(read.length, text.size());
            EXPECT_EQ(read.refusedAt, rule.refused ? at : 0);
            if (rule.refused) {
                EXPECT_EQ(read.refusedChar, typed);
            }
            EXPECT_EQ(read.cells[size_t(at - 1)], rule.cell);
            // A line of a VIN list is read from its bytes, to the same effect.
            const QByteArray bytes = text.toLatin1();
            const VinKeys::CellText fromBytes = VinKeys::readVin(QLatin1StringView(bytes));
            EXPECT_EQ(fromBytes.cells, read.cells);
            EXPECT_EQ(fromBytes.length, read.length);
            EXPECT_EQ(fromBytes.refusedAt, read.refusedAt);
            EXPECT_EQ(fromBytes.refusedChar, read.refusedChar);
        }
    }
}

// Latin-1 bytes beyond ASCII are read as the characters they stand for, as typed text would be.
TEST(VinKeys, LatinOneBytesBeyondAsciiReadAsTheirCharacters)
{
    for (const char* bytes : {"xt\xe4"
                              "21070",
                              "XTA\xa0"
                              "1",
                              "\xff", "XTA2107\xd7"}) {
        SCOPED_TRACE(bytes);
        const VinKeys::CellText fromBytes = VinKeys::readVin(QLatin1StringView(bytes));
        const VinKeys::CellText fromText = VinKeys::readVin(QString::fromLatin1(bytes));
        EXPECT_EQ(fromBytes.cells, fromText.cells);
        EXPECT_EQ(fromBytes.length, fromText.length);
        EXPECT_EQ(fromBytes.refusedAt, fromText.refusedAt);
        EXPECT_EQ(fromBytes.refusedChar, fromText.refusedChar);
    }
}

TEST(VinKeys, ReadsTheTypedVin)
{
    struct Case
    {
        QString typed;
        QString cells; // the cells joined
        int length;
        int refusedAt;
    };
    const Case cases[] = {
        {QStringLiteral("xta21070"), QStringLiteral("XTA21070"), 8, 0},
        // Russian-layout letters become the Latin letters on their keys, whatever else the text holds.
        {QStringLiteral("чеф21070"), QStringLiteral("XTA21070"), 8, 0},
        {QStringLiteral("XTA2107і"), QStringLiteral("XTA2107S"), 8, 0},
        {QStringLiteral("XTAo1"), QStringLiteral("XTAO1"), 5, 4},
        {QStringLiteral("ЩTA"), QStringLiteral("OTA"), 3, 1},
        {QStringLiteral("XT\tA"), QStringLiteral("XT\tA"), 4, 3},
        // Cells past the seventeenth are counted, not kept.
        {QStringLiteral("1HGCG5655WA0424421"), QStringLiteral("1HGCG5655WA042442"), 18, 0},
        {QString(), QString(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const VinKeys::CellText read = VinKeys::readVin(c.typed);
        QString joined;
        for (const QString& cell : read.cells)
            joined += cell;
        EXPECT_EQ(joined, c.cells);
        EXPECT_EQ(read.length, c.length);
        EXPECT_EQ(read.refusedAt, c.refusedAt);
    }
}

} // namespace
} // namespace karolix

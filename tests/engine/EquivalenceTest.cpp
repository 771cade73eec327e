#include "EngineTestSupport.h"

#include "engine/LangCode.h"
#include "engine/ReferenceIndex.h"

#include <gtest/gtest.h>

#include <random>

namespace karolix {
namespace {

// Random reference sets over small alphabets, so that codes fit, patterns and special words compete, serial-range
// lines apply, blank masks and empty cells occur and several manufacturers share first-class codes. The shipped
// engine must give the same outcome as the plain walk, field for field.
class RandomReference
{
public:
    // manyCodes: some classes hold dozens of codes, found by lookup rather than walked, and the special words are
    // rare enough that pass one does not always stop at one of them.
    explicit RandomReference(quint32 seed, bool manyCodes = false) : m_random(seed), m_manyCodes(manyCodes) {}

    ReferenceSet build()
    {
        test::ReferenceBuilder builder;
        const int makers = pick(0, 8);
        std::vector<qint32> kods;
        for (int m = 0; m < makers; ++m) {
            qint32 kod;
            do
                kod = pick(1, 30);
            while (std::find(kods.begin(), kods.end(), kod) != kods.end());
            kods.push_back(kod);
            static const char* names[] = {"alpha", "Alpha", "beta", "BETA", "gamma", "", "Ω-delta", "ω-delta"};
            builder.manufacturer(kod, QString::fromUtf8(names[pick(0, 7)]));
        }
        kods.push_back(31); // classes and codes of a Kod without manufacturer
        for (qint32 kod : kods) {
            const int classes = pick(0, 4);
            std::vector<std::optional<qint32>> masks;
            for (int c = 0; c < classes; ++c) {
                masks.push_back(randomMask());
                if (pick(0, 9) == 0)
                    masks.push_back(masks.back()); // two classes sharing one code group
            }
            for (const auto& mask : masks) {
                builder.cls(kod, mask);
                const int codes = m_manyCodes && pick(0, 1) == 0 ? pick(ReferenceIndex::manyCodes, 90) : pick(0, 4);
                for (int k = 0; k < codes; ++k) {
                    const QString main = randomCode(mask);
                    m_codes.push_back({kod, mask, main});
                    builder.code(kod, mask, main, randomMemo());
                }
            }
        }
        return builder.build();
    }

    // Mostly VINs made to fit some manufacturer's classes, the rest noise; half of them with no cell left empty,
    // which the candidate search narrows by their first two characters.
    Cells randomCells()
    {
        Cells cells;
        const bool filled = pick(0, 1) == 0;
        for (QString& cell : cells)
            cell = randomCell(!filled);
        if (!m_codes.empty() && pick(0, 3) != 0) {
            const int rounds = pick(1, 4);
            for (int r = 0; r < rounds; ++r) {
                const CodeSeed& seed = m_codes[pick(0, int(m_codes.size()) - 1)];
                if (!seed.mask)
                    continue;
                int i = 0;
                for (int k = 0; k < 17 && i < seed.main.size(); ++k) {
                    if (!(quint32(*seed.mask) & (1u << k)))
                        continue;
                    const QChar c = seed.main[i++];
                    cells[k] = c == u'*' ? randomCell(!filled) : QString(c);
                }
            }
        }
        return cells;
    }

    Options randomOptions()
    {
        static const quint16 languages[] = {LangCode::None, LangCode::Russian, LangCode::English, LangCode::Spanish,
                                            LangCode::Portuguese};
        return Options{languages[pick(0, 4)], pick(0, 1) == 1};
    }

private:
    struct CodeSeed
    {
        qint32 kod;
        std::optional<qint32> mask;
        QString main;
    };

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    QString randomCell(bool mayBeEmpty = true)
    {
        static const char16_t alphabet[] = u"AB1T0a";
        if (pick(0, 11) == 0 && mayBeEmpty)
            return QString();
        return QString(QChar(alphabet[pick(0, 5)]));
    }

    std::optional<qint32> randomMask()
    {
        static const qint32 masks[] = {0, 1, 2, 4, 3, 6, 7, 9, 24, 256, 512, 1024, 7 | 8, 0x1E000, 1 << 20};
        if (pick(0, 14) == 0)
            return std::nullopt;
        if (pick(0, 19) == 0)
            return qint32(m_random());
        return masks[pick(0, int(std::size(masks)) - 1)];
    }

    QString randomCode(const std::optional<qint32>& mask)
    {
        switch (m_manyCodes ? pick(0, 199) : pick(0, 11)) {
        case 0:
            return QStringLiteral("ZHECK");
        case 1:
            return QStringLiteral("YEAR");
        default:
            break;
        }
        int length = mask ? std::popcount(quint32(*mask) & 0x1FFFFu) : 3;
        length = std::max(0, length + (pick(0, 7) == 0 ? pick(-1, 1) : 0));
        QString code;
        for (int i = 0; i < length; ++i)
            code += randomCell().isEmpty() ? QStringLiteral("1") : randomCell();
        const int stars = pick(0, 5) < 3 ? 0 : pick(1, 3);
        for (int s = 0; s < stars && !code.isEmpty(); ++s)
            code[pick(0, int(code.size()) - 1)] = u'*';
        return code;
    }

    QString randomSix()
    {
        static const char16_t chars[] = u"0019A";
        QString six;
        for (int i = 0; i < 6; ++i)
            six += QChar(chars[pick(0, 4)]);
        return six;
    }

    QString randomMemo()
    {
        QStringList lines;
        const int count = pick(0, 5);
        for (int i = 0; i < count; ++i) {
            switch (pick(0, 9)) {
            case 0:
                lines << "N" + randomSix();
                break;
            case 1:
                lines << QStringLiteral("mModel ") + randomSix();
                break;
            case 2:
                lines << "Y" + randomSix();
                break;
            case 3:
                lines << "C" + randomSix();
                break;
            case 4:
                lines << QString::number(pick(0, 9))
                             + (pick(0, 3) == 0 ? QStringLiteral("x") : QString::number(pick(0, 99)));
                break;
            case 5:
            case 6: {
                QString line = (pick(0, 1) ? "K" : "k") + randomCell() + randomSix() + " " + randomSix() + " ";
                if (pick(0, 1))
                    line += randomSix();
                line.truncate(pick(1, int(line.size())));
                lines << line;
                break;
            }
            case 7:
                lines << QString();
                break;
            case 8:
                lines << "E" + randomCell();
                break;
            default:
                lines << "PPlant\r";
                break;
            }
        }
        return lines.join(u'\n');
    }

    std::mt19937 m_random;
    bool m_manyCodes = false;
    std::vector<CodeSeed> m_codes;
};

// The shapes the index treats apart, side by side: a six-character identifier behind its check-digit and year
// classes (keyed by its third class), a detailed make whose first codes carry '*' (walked for every VIN, refused by
// the beginnings of its codes) and a make that any VIN fits, last in either order.
TEST(Equivalence, SixCharacterIdentifiersAndDetailedMakesAreFoundAsByThePlainWalk)
{
    using test::positions;
    const ReferenceSet reference = test::ReferenceBuilder()
                                       .manufacturer(10, QStringLiteral("Six"))
                                       .manufacturer(11, QStringLiteral("Detailed"))
                                       .manufacturer(12, QStringLiteral("Plain"))
                                       .manufacturer(13, QStringLiteral("Zany"))
                                       .cls(10, positions({9}))
                                       .code(10, positions({9}), QStringLiteral("ZHECK"))
                                       .cls(10, positions({10}))
                                       .code(10, positions({10}), QStringLiteral("YEAR"))
                                       .cls(10, positions({1, 2, 3, 12, 13, 14}))
                                       .code(10, positions({1, 2, 3, 12, 13, 14}), QStringLiteral("1G9ABC"))
                                       .code(10, positions({1, 2, 3, 12, 13, 14}), QStringLiteral("1G9XYZ"))
                                       .cls(11, positions({1, 2, 3, 4, 5}))
                                       .code(11, positions({1, 2, 3, 4, 5}), QStringLiteral("WDB2*"))
                                       .code(11, positions({1, 2, 3, 4, 5}), QStringLiteral("WDC1*"))
                                       .cls(12, positions({1, 2, 3}))
                                       .code(12, positions({1, 2, 3}), QStringLiteral("WDB"))
                                       .cls(13, positions({1, 2}))
                                       .code(13, positions({1, 2}), QStringLiteral("**"))
                                       .build();
    struct Case
    {
        const char* vin;
        int kod; // of the manufacturer that accepts it
    };
    const Case cases[] = {
        {"1G9AAAAA0Y1ABC123", 10}, {"1G9AAAAA0Y1XYZ123", 10}, {"1G9AAAAA0Y1DEF123", 13},
        {"1G9AAAAA0U1ABC123", 13}, {"WDB2AAAA0Y1ABC123", 11}, {"WDC1AAAA0Y1ABC123", 11},
        {"WDB3AAAA0Y1ABC123", 12}, {"WDC2AAAA0Y1ABC123", 13}, {"ZZZZZZZZZZZZZZZZZ", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vin);
        for (const bool sortByName : {false, true}) {
            const Options options{LangCode::English, sortByName, 2026};
            const Outcome shipped = identify(reference, test::cellsOf(QString::fromLatin1(c.vin)), options);
            EXPECT_EQ(shipped, identifyPlain(reference, test::cellsOf(QString::fromLatin1(c.vin)), options));
            ASSERT_TRUE(shipped.manufacturer.has_value());
            EXPECT_EQ(reference.manufacturers()[size_t(*shipped.manufacturer)].kod, c.kod);
        }
    }
}

void expectEngineAgreesWithThePlainWalk(bool manyCodes, quint32 seeds)
{
    int identified = 0;
    int failed = 0;
    for (quint32 seed = 1; seed <= seeds; ++seed) {
        RandomReference random(seed, manyCodes);
        const ReferenceSet reference = random.build();
        for (int v = 0; v < 150; ++v) {
            const Cells cells = random.randomCells();
            const Options options = random.randomOptions();
            const Outcome plain = identifyPlain(reference, cells, options);
            const Outcome shipped = identify(reference, cells, options);
            ASSERT_EQ(shipped, plain) << "seed " << seed << ", VIN " << v;
            Options borrowing = options;
            borrowing.borrowTexts = true;
            ASSERT_EQ(identify(reference, cells, borrowing), plain) << "seed " << seed << ", VIN " << v << " borrowing";
            (plain.identified ? identified : failed)++;
        }
    }
    // The generator must exercise both answers, or the comparison proves little.
    EXPECT_GT(identified, int(seeds) * 25);
    EXPECT_GT(failed, int(seeds) * 25);
}

TEST(Equivalence, shippedEngineAgreesWithThePlainWalk)
{
    expectEngineAgreesWithThePlainWalk(false, 400);
}

// Classes of many codes are searched by lookup for a VIN that fills their positions: the first code of each pass
// must be the one the walk finds, among repeated texts, patterns that fit in several ways and special words.
TEST(Equivalence, classesOfManyCodesAreSearchedAsTheyAreWalked)
{
    expectEngineAgreesWithThePlainWalk(true, 200);
}

} // namespace
} // namespace karolix

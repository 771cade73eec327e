/*
 * Checks that a memo of tagged lines leaves the same ResultRecord whether ApplyCodeRecord reads it
 * as text or CompiledRecords compiles it and applies it through a Range. The first character of
 * each line is a tag, and small tags fold to capitals. Field tags set one field each, C appends a
 * comment, a digit fills that P slot, and K sets Year only when the VIN serial falls in its range.
 * Unknown tags are skipped, and for a field a later line overwrites an earlier one. A large
 * generated set, compiled in one pass, is checked record by record, and sixCharacterNumber is
 * checked on its own.
 */
#include "EngineTestSupport.h"

#include "engine/CodeRecord.h"
#include "engine/CompiledRecords.h"

#include <gtest/gtest.h>

#include <functional>

namespace karolix {
namespace {

struct RecordCase
{
    // Used both by PrintTo and by the suite's name generator, so every row needs a unique name
    // that is also a valid identifier.
    const char* name;
    QString memo;
    // The first character is compared with a K line's plant column. The characters after it form
    // the serial.
    QString serialChars;
    std::function<void(ResultRecord&)> expect; // applied to an empty record: what the memo must leave
};

// Prints only the case name, so a failing row is reported by name instead of by its QString and
// std::function members.
void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

class CodeRecordTest : public ::testing::TestWithParam<RecordCase>
{
};

// The text reader and the compiled form must leave the same record.
TEST_P(CodeRecordTest, leavesTheResultRecordAsTheLinesSay)
{
    const RecordCase& c = GetParam();
    ResultRecord expected;
    // The expected state is a default record changed only by the row's lambda. Any field the
    // lambda leaves alone must stay at its default after the memo is applied.
    c.expect(expected);

    ResultRecord fromText;
    ApplyCodeRecord(c.memo, c.serialChars, fromText);
    EXPECT_EQ(fromText, expected);

    // Compiled among other records, so that its statements do not start the store.
    CompiledRecords records;
    // Records on either side keep the tested range from starting or ending the store. Their tags,
    // N and M, would change the result only if the range leaked past its bounds.
    records.add(QStringLiteral("NOther\nKM000000 999999 1990"));
    const CompiledRecords::Range range = records.add(c.memo);
    records.add(QStringLiteral("MOther"));
    // finish is called after the last add and before any apply.
    records.finish();
    ResultRecord compiled;
    records.apply(range, SerialProbe::of(c.serialChars), compiled);
    EXPECT_EQ(compiled, expected);
}

// Column 2 holds the plant, columns 3–8 the low bound, 10–15 the high bound, and column 17 onward
// the year. For serial M000150, the plant matches and 100 ≤ 150 ≤ 200, so Year becomes "2001".
const QString serialRange = QStringLiteral("KM000100 000200 2001");

// The K rows establish these rules. Both bounds are inclusive, and the plant is matched exactly on
// the VIN side but folded on the line's side. A letter in the low bound must equal the serial's
// letter, while letters in the high bound are never compared. An empty serial or a bare K never
// applies. A line of exactly 16 characters gives an empty year, and a short line reads zeros. Of
// several K lines, the last one that applies wins, and a Y line that follows any of them wins over
// it.
INSTANTIATE_TEST_SUITE_P(
    Lines, CodeRecordTest,
    ::testing::Values(
        RecordCase{"empty_record", "", "MA01234", [](ResultRecord&) {}},
        RecordCase{"every_field_tag", "NJapan\nFHonda\nMAccord\nPMarysville\nT5MT\nY1999\nBSedan\nE2.3", "",
                   [](ResultRecord& r) {
                       // Each field tag maps to exactly one ResultRecord field, and the value is
                       // everything after the tag character.
                       r.Nation = "Japan";
                       r.Factory = "Honda";
                       r.Model = "Accord";
                       r.Plant = "Marysville";
                       r.Box = "5MT";
                       r.Year = "1999";
                       r.Body = "Sedan";
                       r.Engine = "2.3";
                   }},
        RecordCase{"small_tag_folds_and_later_line_wins", "NJapan\nnKorea\nC first\nC second", "",
                   [](ResultRecord& r) {
                       // The later line wins even when its tag is small. Each C line appends its
                       // text with the blank after the tag kept.
                       r.Nation = "Korea";
                       r.Comment = QStringList{" first", " second"};
                   }},
        RecordCase{"value_keeps_its_blanks", "M  Lada 2107  ", "", [](ResultRecord& r) { r.Model = "  Lada 2107  "; }},
        RecordCase{"tag_alone_gives_empty_value", "NJapan\nN", "", [](ResultRecord& r) { r.Nation = ""; }},
        RecordCase{"unknown_tags_skipped_later_lines_applied", " NBlank\n.NDot\nНРоссия\nXUnknown\n\nNJapan", "",
                   [](ResultRecord& r) { r.Nation = "Japan"; }},
        RecordCase{"comment_tag_small", "cone\nC", "",
                   [](ResultRecord& r) {
                       // A bare C still appends, adding an empty string.
                       r.Comment = QStringList{"one", ""};
                   }},
        RecordCase{"windows_line_breaks", "NJapan\r\nMCivic\r\n", "",
                   [](ResultRecord& r) {
                       // A trailing \r is dropped before the value is stored.
                       r.Nation = "Japan";
                       r.Model = "Civic";
                   }},
        RecordCase{"picture_line", "112", "", [](ResultRecord& r) { r.P[1] = 12; }},
        RecordCase{"picture_digit_alone_empties", "05\n0", "", [](ResultRecord&) {}},
        RecordCase{"picture_not_a_number_empties", "17\n1abc\n23", "", [](ResultRecord& r) { r.P[2] = 3; }},
        RecordCase{"picture_sign_and_blanks", "3 -42 \n4+7", "",
                   [](ResultRecord& r) {
                       // A P value may carry a sign and surrounding blanks. A bare digit, text
                       // that is not a number, a blank inside the number or a value outside qint32
                       // leaves the slot empty, even when an earlier line had set it.
                       r.P[3] = -42;
                       r.P[4] = 7;
                   }},
        RecordCase{"picture_out_of_range", "52147483648\n62147483647", "",
                   [](ResultRecord& r) { r.P[6] = 2147483647; }},
        RecordCase{"picture_blank_inside", "71 2", "", [](ResultRecord&) {}},
        RecordCase{"serial_range_worked_example", "KMA00000 A99999 1996", "MA01234",
                   [](ResultRecord& r) { r.Year = "1996"; }},
        RecordCase{"serial_range_below_low_bound", "Yold\nKM500000 599999 1997", "MA01234",
                   [](ResultRecord& r) { r.Year = "old"; }},
        RecordCase{"serial_range_inside", serialRange, "M000150", [](ResultRecord& r) { r.Year = "2001"; }},
        RecordCase{"serial_range_low_bound_inclusive", serialRange, "M000100",
                   [](ResultRecord& r) { r.Year = "2001"; }},
        RecordCase{"serial_range_high_bound_inclusive", serialRange, "M000200",
                   [](ResultRecord& r) { r.Year = "2001"; }},
        RecordCase{"serial_range_above", "Yold\n" + serialRange, "M000250", [](ResultRecord& r) { r.Year = "old"; }},
        RecordCase{"serial_range_small_plant_in_vin", "Yold\n" + serialRange, "m000150",
                   [](ResultRecord& r) { r.Year = "old"; }},
        RecordCase{"serial_range_small_plant_in_line", "km000100 000200 2001", "M000150",
                   [](ResultRecord& r) { r.Year = "2001"; }},
        RecordCase{"serial_range_letter_in_serial_counts_zero", serialRange, "M00A150",
                   [](ResultRecord& r) { r.Year = "2001"; }},
        RecordCase{"serial_range_other_plant", "Yold\n" + serialRange, "N000150",
                   [](ResultRecord& r) { r.Year = "old"; }},
        RecordCase{"serial_range_letter_low_bound_demands_letter", "Yold\nKMA00000 Z99999 1996", "MB01234",
                   [](ResultRecord& r) { r.Year = "old"; }},
        RecordCase{"serial_range_small_letter_low_bound_folds", "Kma00000 z99999 1996", "MA01234",
                   [](ResultRecord& r) { r.Year = "1996"; }},
        RecordCase{"serial_range_high_letter_never_compared", "KM000000 Z99999 1996", "M012345",
                   [](ResultRecord& r) { r.Year = "1996"; }},
        RecordCase{"serial_range_tag_alone_never_applies", "Yold\nK", "M000000",
                   [](ResultRecord& r) { r.Year = "old"; }},
        RecordCase{"serial_range_empty_serial_never_applies", "Yold\nKM000000 999999 1996", "",
                   [](ResultRecord& r) { r.Year = "old"; }},
        RecordCase{"serial_range_sixteen_characters_empties_year", "Yold\nKM000000 999999 ", "M000001",
                   [](ResultRecord& r) { r.Year = ""; }},
        RecordCase{"serial_range_year_from_column_17", "KM000000 999999x2001 model year", "M000001",
                   [](ResultRecord& r) { r.Year = "2001 model year"; }},
        RecordCase{"serial_range_short_line_reads_zeros", "Yold\nKM00", "M000000",
                   [](ResultRecord& r) { r.Year = ""; }},
        RecordCase{"serial_range_missing_column_3_demands_missing", "Yold\nKM", "M000000",
                   [](ResultRecord& r) { r.Year = "old"; }},
        RecordCase{"serial_range_missing_column_3_short_serial", "Yold\nKM", "M", [](ResultRecord& r) { r.Year = ""; }},
        RecordCase{"serial_range_short_serial_reads_zeros", "KM000000 000000 1990", "M00",
                   [](ResultRecord& r) { r.Year = "1990"; }},
        RecordCase{"year_line_then_serial_range", "Y1995\nKMA00000 A99999 1996", "MA01234",
                   [](ResultRecord& r) { r.Year = "1996"; }},
        RecordCase{"serial_range_then_year_line", "KMA00000 A99999 1996\nY1995", "MA01234",
                   [](ResultRecord& r) { r.Year = "1995"; }},
        RecordCase{"several_serial_ranges_last_applying_wins",
                   "KM000000 000099 1990\nKM000100 000199 1991\nKM000000 999999 1992\nKM500000 999999 1993", "M000150",
                   [](ResultRecord& r) { r.Year = "1992"; }}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// A set large enough to be compiled in two halves side by side: every record, in either half and across the seam,
// must apply as its text does, with texts shared between records and empty records in between.
TEST(CompiledRecordsTest, aLargeSetCompiledInHalvesAppliesEveryRecordAsItsText)
{
    std::vector<QString> texts;
    // Every seventh record (i % 7 == 0) is empty. The other records mix \r\n and \n line breaks.
    for (int i = 0; i < 10001; ++i) {
        QString memo;
        if (i % 7 != 0) {
            memo = QStringLiteral("NNation %1\r\nMModel %2\n").arg(i % 37).arg(i);
            // Every third record gets a K line whose high bound is i % 1000. For the serial
            // 000500, record 501 applies (501 ≥ 500) and record 3 does not.
            if (i % 3 == 0)
                memo += QStringLiteral("KM000000 %1 year %2\n").arg(i % 1000, 6, 10, QLatin1Char('0')).arg(i % 11);
            // The Y line comes last, so it decides Year in every non-empty memo even after a K
            // line applies.
            memo += QStringLiteral("%1%2\nCcomment %3\n\nY%4").arg(i % 10).arg(i).arg(i % 5).arg(1980 + i % 40);
        }
        texts.push_back(memo);
    }
    // The views point into texts, which is not changed again while they are in use.
    const std::vector<QStringView> memos(texts.begin(), texts.end());
    CompiledRecords records;
    // addAll returns one Range per memo, in input order. Ranges for identical texts may share
    // storage.
    const std::vector<CompiledRecords::Range> ranges = records.addAll(memos);
    records.finish();
    ASSERT_EQ(ranges.size(), memos.size());
    const QString serialChars = QStringLiteral("M000500");
    for (size_t i = 0; i < memos.size(); ++i) {
        ResultRecord fromText;
        ApplyCodeRecord(texts[i], serialChars, fromText);
        ResultRecord compiled;
        records.apply(ranges[i], SerialProbe::of(serialChars), compiled);
        // ASSERT stops at the first mismatching record, so a single fault is not reported ten
        // thousand times.
        ASSERT_EQ(compiled, fromText) << "record " << i;
    }
}

struct NumberCase
{
    // Read as UTF-8. At from, six characters are read: each digit counts its value, and any other
    // or missing character counts 0.
    const char* text;
    qsizetype from;
    qint32 number;
};

class SixCharacterNumberTest : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(SixCharacterNumberTest, readsDigitsAndCountsOthersAsZero)
{
    EXPECT_EQ(sixCharacterNumber(QString::fromUtf8(GetParam().text), GetParam().from), GetParam().number);
}

// "12" reads as 1,2,0,0,0,0, which gives 120000. "K99" read from position 2 sees "9" followed by
// five missing characters, which gives 900000. "M00A150" read from position 1 gives 150, because A
// counts 0.
INSTANTIATE_TEST_SUITE_P(Numbers, SixCharacterNumberTest,
                         ::testing::Values(NumberCase{"A01234", 0, 1234}, NumberCase{"123456", 0, 123456},
                                           NumberCase{"M00A150", 1, 150}, NumberCase{"12", 0, 120000},
                                           NumberCase{"", 0, 0}, NumberCase{"K99", 2, 900000}));

} // namespace
} // namespace karolix

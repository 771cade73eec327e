// A VIN as typed keys: read into the cells, then looked up in a small fixed reference set, by the engine as shipped
// and by the plain walk, which must agree.
#include "FuzzTarget.h"

#include "engine/Identify.h"
#include "engine/LangCode.h"
#include "engine/ReferenceSet.h"
#include "engine/VinKeys.h"

#include <QString>

#include <cstdlib>

namespace {

using karolix::ReferenceSet;

// Classes by bit mask of VIN positions (bit k-1 for position k). Covers exact codes, one and two wildcards, the
// model-year and check-digit codes, serial-range and picture lines, and a class of many codes.
const ReferenceSet& reference()
{
    static const ReferenceSet set = [] {
        std::vector<std::pair<qint32, QString>> manufacturers = {{1, QStringLiteral("АвтоВАЗ")},
                                                                 {2, QStringLiteral("Ford-Werke")},
                                                                 {4, QStringLiteral("Honda")}};
        std::vector<ReferenceSet::ClassRow> classes = {{1, 7},   {1, 248}, {1, 512},  {1, 1024},  {1, std::nullopt},
                                                       {2, 7},   {2, 48},  {2, 192},  {4, 7},     {4, 56},
                                                       {4, 256}, {4, 512}, {4, 1024}, {4, 130048}};
        std::vector<ReferenceSet::CodeRow> codes = {
            {1, 7, QStringLiteral("XTA"), QStringLiteral("NРоссия\nFАвтоВАЗ\n112")},
            {1, 248, QStringLiteral("21070"), QStringLiteral("MВАЗ-2107\nBседан\r\nK0000001 099999 1999")},
            {1, 248, QStringLiteral("2107*"), QStringLiteral("MВАЗ-2107\nCМодификация не описана")},
            {1, 512, QStringLiteral("YEAR"), QString()},
            {1, 1024, QStringLiteral("0"), QStringLiteral("PТольятти")},
            {1, 1024, QStringLiteral("*"), QStringLiteral("PТольятти\nCКод производства не описан")},
            {1, std::nullopt, QStringLiteral("X"), QStringLiteral("Cпустая маска")},
            {2, 7, QStringLiteral("WF0"), QStringLiteral("NГермания\nFFord-Werke GmbH")},
            {2, 48, QStringLiteral("XX"), QString()},
            {2, 192, QStringLiteral("GB"), QStringLiteral("MFord Mondeo\n27")},
            {2, 192, QStringLiteral("**"), QStringLiteral("CМодель не описана")},
            {4, 7, QStringLiteral("1HG"), QStringLiteral("NСША\nFHonda of America")},
            {4, 56, QStringLiteral("CG*"), QStringLiteral("MHonda Accord")},
            {4, 56, QStringLiteral("E**"), QStringLiteral("MHonda Civic")},
            {4, 256, QStringLiteral("ZHECK"), QString()},
            {4, 512, QStringLiteral("YEAR"), QString()},
            {4, 1024, QStringLiteral("A"), QStringLiteral("PМэрисвилл\nKA000000 500000 2001\nKAB00000 999999 2002")},
            {4, 130048, QStringLiteral("*******"), QStringLiteral("Cлюбой номер")},
        };
        // Enough codes in one class for it to be searched by lookup rather than walked: repeated texts, and
        // patterns with their '*' at either place.
        for (const char16_t first : u"ABCDE") {
            for (const char16_t second : u"0123456789") {
                if (first == 0 || second == 0)
                    continue;
                codes.push_back({2, 192, QString(QChar(first)) + QChar(second),
                                 QStringLiteral("MFord ") + QChar(first) + QChar(second)});
            }
        }
        codes.push_back({2, 192, QStringLiteral("A1"), QStringLiteral("Cthe second A1")});
        codes.push_back({2, 192, QStringLiteral("F*"), QStringLiteral("MFord F")});
        codes.push_back({2, 192, QStringLiteral("*7"), QStringLiteral("MFord 7")});
        return ReferenceSet::build(std::move(manufacturers), classes, codes);
    }();
    return set;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    reference();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace karolix;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const VinKeys::CellText read = VinKeys::readVin(text);
    if (read.refusedAt < 0 || read.length < 0)
        std::abort();
    if (read.refusedAt > 0 || read.length > 17)
        return 0;
    for (const QString& cell : read.cells) {
        if (cell.size() > 1)
            std::abort();
    }

    for (const bool sortByName : {false, true}) {
        const Options options{LangCode::English, sortByName};
        if (!(identify(reference(), read.cells, options) == identifyPlain(reference(), read.cells, options)))
            std::abort();
    }
    return 0;
}

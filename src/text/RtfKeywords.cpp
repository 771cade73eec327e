#include "RtfKeywords.h"

#include <string_view>
#include <unordered_map>
#include <utility>

namespace karolix {
namespace {

using Table = std::unordered_map<std::string_view, RtfKeyword>;

Table makeTable()
{
    Table t;
    // clang-format off
    // Groups whose text is not part of the page. Newer writers mark such groups with \*; these predate it.
    for (std::string_view d :
         {"annotation", "author",   "buptim",    "colorschememapping", "comment",  "creatim",  "datastore",
          "do",         "doccomm",  "fldinst",   "filetbl",            "footer",   "footerf",  "footerl",
          "footerr",    "footnote", "ftncn",     "ftnsep",             "ftnsepc",  "generator", "header",
          "headerf",    "headerl",  "headerr",   "info",               "keywords", "latentstyles",
          "listoverridetable",      "listtable", "nonshppict",         "object",   "operator", "pict",
          "printim",    "private",  "revtbl",    "revtim",             "rsidtbl",  "rxe",      "shp",
          "stylesheet", "subject",  "tc",        "template",           "themedata", "title",   "txe",
          "xe",         "xmlnstbl"})
        t.emplace(d, RtfKeyword{RtfWord::SkipDest});

    const std::pair<std::string_view, RtfWord> words[] = {
        {"fonttbl", RtfWord::FontTable},  {"colortbl", RtfWord::ColorTable},  {"ansi", RtfWord::Ansi},
        {"mac", RtfWord::Mac},            {"pc", RtfWord::Pc},                {"pca", RtfWord::Pca},
        {"ansicpg", RtfWord::AnsiCpg},    {"deff", RtfWord::DefaultFont},     {"fcharset", RtfWord::FontCharset},
        {"cpg", RtfWord::FontCodePage},   {"red", RtfWord::Red},              {"green", RtfWord::Green},
        {"blue", RtfWord::Blue},          {"plain", RtfWord::Plain},          {"b", RtfWord::Bold},
        {"i", RtfWord::Italic},           {"ulnone", RtfWord::UnderlineNone}, {"strike", RtfWord::Strike},
        {"striked", RtfWord::Strike},     {"v", RtfWord::Hidden},             {"f", RtfWord::FontNumber},
        {"fs", RtfWord::FontSize},        {"cf", RtfWord::Color},             {"pard", RtfWord::Pard},
        {"ql", RtfWord::AlignLeft},       {"qr", RtfWord::AlignRight},        {"qc", RtfWord::AlignCenter},
        {"qj", RtfWord::AlignJustify},    {"u", RtfWord::Unicode},            {"uc", RtfWord::UnicodeSkip},
        {"bin", RtfWord::Bin},
    };
    for (const auto& [name, word] : words)
        t.emplace(name, RtfKeyword{word});

    // Every underline style shows as a plain underline; \ulc (the underline's colour) is not one of them.
    for (std::string_view u : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth",
                               "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw",
                               "ulwave"})
        t.emplace(u, RtfKeyword{RtfWord::Underline});

    // Tables, pages and sections are flattened: a row or a page ends a paragraph, a cell ends at a tab stop.
    for (std::string_view p : {"par", "row", "nestrow", "page", "sect"})
        t.emplace(p, RtfKeyword{RtfWord::Par});

    const std::pair<std::string_view, char16_t> chars[] = {
        {"line", u'\u2028'},      {"tab", u'\t'},           {"cell", u'\t'},        {"nestcell", u'\t'},
        {"emdash", u'\u2014'},    {"endash", u'\u2013'},    {"emspace", u'\u2003'}, {"enspace", u'\u2002'},
        {"qmspace", u'\u2005'},   {"bullet", u'\u2022'},    {"lquote", u'\u2018'},  {"rquote", u'\u2019'},
        {"ldblquote", u'\u201c'}, {"rdblquote", u'\u201d'}, {"zwj", u'\u200d'},     {"zwnj", u'\u200c'},
    };
    for (const auto& [name, ch] : chars)
        t.emplace(name, RtfKeyword{RtfWord::Char, ch});
    // clang-format on
    return t;
}

} // namespace

const RtfKeyword* RtfKeywords::find(QByteArrayView name)
{
    static const Table table = makeTable();
    const auto found = table.find(std::string_view(name.data(), size_t(name.size())));
    return found == table.end() ? nullptr : &found->second;
}

} // namespace karolix

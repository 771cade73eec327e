#include "text/RtfSnippets.h"

#include <cctype>
#include <string>

namespace karolix::test {

std::ostream& operator<<(std::ostream& out, const RtfSnippet& snippet)
{
    return out << snippet.name;
}

const std::vector<RtfSnippet>& rtfSnippets()
{
    static const std::vector<RtfSnippet> snippets = {
        {"Cyrillic bytes under the document code page 1251",
         R"({\rtf1\ansi\ansicpg1251\deff0\deflang1049{\fonttbl{\f0\fnil\fcharset0 MS Sans Serif;}}
\viewkind4\uc1\pard\lang1049\f0\fs16 \'cf\'f0\'e8\'e2\'e5\'f2, \'ec\'e8\'f0\par
}
)",
         "[MS Sans Serif 8]Привет, мир"},
        {"a Cyrillic font in a Western document",
         R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fswiss\fcharset204{\*\panose 020b0604020202020204}Arial CYR;}}
\pard\f0\fs20 Caf\'e9 \f1\'c4\'e2\'e8\'e3\'e0\'f2\'e5\'eb\'fc\par
})",
         "[Arial 10]Café [Arial CYR 10]Двигатель"},
        {"a Central European font", R"({\rtf1\ansi\deff0{\fonttbl{\f0\fcharset238 Arial CE;}}\f0 Za\'bf\'f3\'b3\'e6})",
         "[Arial CE]Zażółć"},
        {"Unicode with one fallback byte, above 32767 negative",
         R"({\rtf1\ansi\uc1 \u1044?\u1074?\u1080?\u1075\'3f \u-10916?\u-10179?\u-8704? \u8364\'80})", "Двиг 한😀 €"},
        {"Unicode without fallback and with two, scoped to a group",
         R"({\rtf1\uc0\u1044\u1072 {\uc2\u1076\'e4\'e4}\u1072 !})", "Дада!"},
        {"nested groups restore the look", R"({\rtf1 a{\b b{\i c}d}e{\ul f{\ulnone g}h}i})",
         "a[b]b[b i]c[b]d[]e[u]f[]g[u]h[]i"},
        {"destinations that are not text",
         R"({\rtf1{\*\generator Riched20 10.0.19041;}{\info{\title T}{\author A}}{\stylesheet{\s0 Normal;}}A)"
         R"({\pict\wmetafile8\picw100\pich100 0102ffab}B{\*\shppict{\pict\pngblip\bin4 }{\}}}C{\*\unknown D}E)"
         R"({\header H}F{\field{\*\fldinst HYPERLINK "x"}{\fldrslt G}}{\v hidden}})",
         "ABCEFG"},
        {"toggles turned off by 0",
         R"({\rtf1 \b bold\b0  \i it\i0  \ul un\ul0  \ul u2\ulnone  \strike st\strike0  \b\i both\b0 i\i0 .})",
         "[b]bold[] [i]it[] [u]un[] [u]u2[] [s]st[] [b i]both[i]i[]."},
        {"paragraphs, line breaks and tabs", R"({\rtf1 one\line two\tab three\par four\par\par five})",
         "one<br>two\tthree\nfour\n\nfive"},
        {"escaped and named characters", R"({\rtf1 \{x\}\\y\~z\-w\_v\emdash\ldblquote q\rdblquote})",
         "{x}\\y\u00a0z\u00adw\u2011v\u2014\u201cq\u201d"},
        {"colour, size and \\plain",
         R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue128;}\cf1\fs28 red\cf2\b  navy\plain  plain\cf9  nine})",
         "[#ff0000 14]red[b #000080 14] navy[] plain nine"},
        {"alignment until \\pard", R"({\rtf1\pard\qc Title\par Sub\par\pard Body\par\qr Right})",
         "[center]Title\n[center]Sub\nBody\n[right]Right"},
        {"control words are case-sensitive", R"({\rtf1 \B x\I y\b z})", "xy[b]z"},
    };
    return snippets;
}

std::string testName(const char* name)
{
    std::string out;
    for (const char* c = name; *c; ++c)
        out += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return out;
}

} // namespace karolix::test

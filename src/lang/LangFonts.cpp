#include "LangFonts.h"

#include "engine/LangCode.h"

namespace karolix {

QList<FontTarget> LangFonts::faceGroup()
{
    constexpr LangWindow w = LangWindow::DescriptionWindow;
    return {{w, u"Label1"}, {w, u"Label4"}, {w, u"Label5"},  {w, u"Label6"},
            {w, u"Label8"}, {w, u"Label9"}, {w, u"Label10"}, {w, u"Label11"}};
}

QList<FontTarget> LangFonts::charsetGroup()
{
    constexpr LangWindow w = LangWindow::DescriptionWindow;
    constexpr LangWindow d = LangWindow::DescriptionReport;
    constexpr LangWindow m = LangWindow::MarkingReport;
    // clang-format off
    return {
        // description window
        {w, u"SpeedButton1"}, {w, u"SpeedButton2"}, {w, u"SpeedButton4"}, {w, u"SpeedButton5"}, {w, u"SpeedButton6"},
        {w, u"SpeedButton7"}, {w, u"SpeedButton9"}, {w, u"SpeedButton10"}, {w, u"SpeedButton11"},
        // description report: the check-digit value, the labels and the comment
        {d, u"QRDBText27"}, {d, u"QRLabel1"}, {d, u"QRLabel6"}, {d, u"QRLabel7"}, {d, u"QRLabel8"}, {d, u"QRLabel10"},
        {d, u"QRLabel11"}, {d, u"QRLabel12"}, {d, u"QRLabel13"}, {d, u"QRDBRichText1"},
        // marking report
        {m, u"QRLabel1"}, {m, u"QRLabel4"}, {m, u"QRLabel6"}, {m, u"QRLabel7"}, {m, u"QRLabel9"}, {m, u"QRLabel10"},
    };
    // clang-format on
}

std::optional<QString> LangFonts::face(quint16 code)
{
    switch (code) {
    case LangCode::Spanish:
    case LangCode::Portuguese:
        return QStringLiteral("Arial");
    case LangCode::Russian:
        return QStringLiteral("MS Sans Serif");
    default:
        return std::nullopt;
    }
}

std::optional<Charset> LangFonts::charset(quint16 code)
{
    switch (code) {
    case LangCode::Spanish:
    case LangCode::Portuguese:
        return Charset::Western;
    case LangCode::Russian:
        return Charset::Default;
    default:
        return std::nullopt;
    }
}

} // namespace karolix

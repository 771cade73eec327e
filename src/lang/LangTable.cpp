#include "LangTable.h"

#include "engine/LangCode.h"
#include "karolix/Version.h"

#include <array>

namespace karolix {

namespace {

// One text in every language. The designed column is what the windows carry before any language key;
// the four language columns are what the keys F11, F7, F8 and F12 put there.
struct Row
{
    LangWindow window;
    const char16_t* control;
    const char* designed;
    const char* russian;
    const char* spanish;
    const char* portuguese;
    const char* english;
};

using W = LangWindow;

// clang-format off
constexpr std::array kRows{
    // Main window: the password prompt and the search button.
    Row{W::MainWindow, u"Label2", "Введите пароль", "Пароль", "Password", "Password", "Password"},
    Row{W::MainWindow, u"SpeedButton1", "Поиск", "Поиск", "Busca", "Busca", "Search"},

    // About box.
    Row{W::AboutBox, u"Caption", "", "О программе", "About Karolix", "About Karolix", "About Karolix"},
    Row{W::AboutBox, u"Label4", "Версия " KAROLIX_VERSION_SHOWN, "Версия " KAROLIX_VERSION_SHOWN,
        "Version " KAROLIX_VERSION_SHOWN, "Version " KAROLIX_VERSION_SHOWN, "Version " KAROLIX_VERSION_SHOWN},

    // Description window.
    Row{W::DescriptionWindow, u"Caption", "Описание автомобиля", "Karolix", "Karolix", "Karolix", "Karolix"},
    Row{W::DescriptionWindow, u"Label1", "Страна-изготовитель", "Страна-изготовитель", "País de fabricación",
        "País de fabricação", "Nation of origin"},
    Row{W::DescriptionWindow, u"Label2", "Предприятие", "Предприятие", "Ensambladora", "Montadora", "Manufacturer"},
    Row{W::DescriptionWindow, u"Label3", "Марка, модель", "Марка, модель", "Marca, modelo", "Marca, modelo", "Model"},
    Row{W::DescriptionWindow, u"Label4", "Дата изготовления", "Дата изготовления", "Fecha de fabricación",
        "Data de fabricação", "Year"},
    Row{W::DescriptionWindow, u"Label5", "Место изготовления", "Место изготовления", "Local de fabricación",
        "Local de fabricação", "Assembly plant"},
    Row{W::DescriptionWindow, u"Label6", "Тип кузова", "Тип кузова", "Tipo de carrocería", "Tipo de carroçaria",
        "Body"},
    Row{W::DescriptionWindow, u"Label7", "Тип двигателя", "Тип двигателя", "Tipo de motor", "Tipo de motor",
        "Engine"},
    Row{W::DescriptionWindow, u"Label8", "Комментарий", "Комментарий", "Comentarios", "Comentários", "Commentary"},
    Row{W::DescriptionWindow, u"Label9", "Тип коробки передач", "Тип коробки передач", "Tipo de transmisión",
        "Tipo de transmissão", "Transmission"},
    Row{W::DescriptionWindow, u"Label10", "Номер автомобиля", "Номер автомобиля", "Número de chassi",
        "Número de chassi", "Sequential number"},
    Row{W::DescriptionWindow, u"Label11", "Контрольный знак", "Контрольный знак", "Dígito-verificador",
        "Dígito-verificador", "Check digit"},
    Row{W::DescriptionWindow, u"SpeedButton1", "Описание", "Описание", "Descripción", "Descrição", "Description"},
    Row{W::DescriptionWindow, u"SpeedButton2", "Маркировка", "Маркировка", "Marcación", "Marcação", "Stamp"},
    Row{W::DescriptionWindow, u"SpeedButton3", "Общий вид", "Общий вид", "Vista general", "Vista geral",
        "General view"},
    Row{W::DescriptionWindow, u"SpeedButton4", "Тактико-технические данные", "Тактико-технические данные",
        "Caracteristicas tecnicas", "Características técnicas", "Technical data"},
    Row{W::DescriptionWindow, u"SpeedButton5", "Расположение VIN ", "Расположение VIN ", "Localización del VIN",
        "Local de gravação do VIN", "VIN stamp location"},
    Row{W::DescriptionWindow, u"SpeedButton6", "Маркировка VIN ", "Маркировка VIN ", "Modelo da la marcación VIN",
        "Exemplo da marcação do VIN", "VIN stamp"},
    Row{W::DescriptionWindow, u"SpeedButton7", "Заводская табличка - расположение",
        "Заводская табличка - расположение", "Localización da la etiqueta del fabricante",
        "Localização da etiqueta do fabricante", "VIN plate location"},
    Row{W::DescriptionWindow, u"SpeedButton8", "Заводская табличка - маркировка", "Заводская табличка - маркировка",
        "Modelo de la etiqueta del fabricante", "Exemplo da etiqueta do fabricante", "VIN plate stamp"},
    Row{W::DescriptionWindow, u"SpeedButton9", "Номер двигателя - расположение ", "Номер двигателя - расположение ",
        "Número de motor - localización", "Número de motor - localização", "Engine No. location"},
    Row{W::DescriptionWindow, u"SpeedButton10", "Номер двигателя - маркировка ", "Номер двигателя - маркировка ",
        "Número del motor - modelo", "Número de motor-exemplo da marcação", "Engine No. stamp"},
    Row{W::DescriptionWindow, u"SpeedButton11", " Дополнительная информация ", " Дополнительная информация ",
        " Información complementaria ", " Informação complementar ", " Additional information "},
    Row{W::DescriptionWindow, u"SpeedButton12", " Двигатель ", " Двигатель ", " Motores ", " Motores ", " Engine "},
    Row{W::DescriptionWindow, u"CheckBox1", "На весь экран", "На весь экран", "Aumentar la pantalla",
        "Maximizar a tela", "On all screen"},

    // Description report; its heading QRLabel3 never changes.
    Row{W::DescriptionReport, u"ReportTitle", "Печать сведений об автомобиле", "Печать сведений об автомобиле",
        "Print", "Print", "Print"},
    Row{W::DescriptionReport, u"QRLabel2", " - описание автомобиля", " - описание автомобиля",
        " - description of car", " - description of car", " - description of car"},
    Row{W::DescriptionReport, u"QRLabel1", "Страна-изготовитель", "Страна-изготовитель", "País de fabricación",
        "País de fabricação", "Nation of origin"},
    Row{W::DescriptionReport, u"QRLabel4", "Предприятие", "Предприятие", "Ensambladora", "Montadora",
        "Manufacturer"},
    Row{W::DescriptionReport, u"QRLabel5", "Марка, модель", "Марка, модель", "Modelo", "Modelo", "Model"},
    Row{W::DescriptionReport, u"QRLabel6", "Дата изготовления", "Дата изготовления", "Fecha de fabricación",
        "Data de fabricação", "Year"},
    Row{W::DescriptionReport, u"QRLabel7", "Место изготовления", "Место изготовления", "Local de fabricación",
        "Local de fabricação", "Assemble plant"},
    Row{W::DescriptionReport, u"QRLabel8", "Тип кузова", "Тип кузова", "Tipo de carrocería", "Tipo de carroçaria",
        "Body"},
    Row{W::DescriptionReport, u"QRLabel9", "Тип двигателя", "Тип двигателя", "Tipo de motor", "Tipo de motor",
        "Engine"},
    Row{W::DescriptionReport, u"QRLabel10", "Комментарий", "Комментарий", "Comentarios", "Comentários",
        "Commentary"},
    Row{W::DescriptionReport, u"QRLabel11", "Тип коробки передач", "Тип коробки передач", "Tipo de transmisión",
        "Tipo de transmissão", "Transmission"},
    Row{W::DescriptionReport, u"QRLabel12", "Номер автомобиля", "Номер автомобиля", "Número de chassi",
        "Número de chassi", "Sequential number"},
    Row{W::DescriptionReport, u"QRLabel13", "Контрольный знак", "Контрольный знак", "Dígito-verificador",
        "Dígito-verificador", "Check digit"},

    // Marking report; its heading QRLabel3 never changes.
    Row{W::MarkingReport, u"ReportTitle", "Печать сведений о маркировочных обозначениях автомобиля",
        "Печать сведений о маркировочных обозначениях автомобиля", "Print", "Print", "Print"},
    Row{W::MarkingReport, u"QRLabel2", " - маркировочные обозначения автомобиля",
        " - маркировочные обозначения автомобиля", " - stamp of car", " - stamp of car", " - stamp of car"},
    Row{W::MarkingReport, u"QRLabel1", "Расположение VIN ", "Расположение VIN ", "Localización del VIN",
        "Local de gravação do VIN", "VIN stamp location"},
    Row{W::MarkingReport, u"QRLabel4", "Маркировка VIN", "Маркировка VIN", "Modelo da la marcación VIN",
        "Exemplo da marcação do VIN", "VIN stamp"},
    Row{W::MarkingReport, u"QRLabel5", "Заводская табличка", "Заводская табличка",
        "Modelo de la etiqueta del fabricante", "Exemplo da etiqueta do fabricante", "VIN plate"},
    Row{W::MarkingReport, u"QRLabel6", "Номер двигателя - расположение ", "Номер двигателя - расположение ",
        "Número de motor - localización", "Número de motor - localização", "Engine No. location"},
    Row{W::MarkingReport, u"QRLabel7", "Номер двигателя - маркировка", "Номер двигателя - маркировка",
        "Número del motor - modelo", "Número de motor - exemplo da marcação", "Engine No. stamp"},
    Row{W::MarkingReport, u"QRLabel8", "Общий вид", "Общий вид", "Vista general", "Vista geral", "General view"},
    Row{W::MarkingReport, u"QRLabel9", "Заводская табличка - расположение", "Заводская табличка - расположение",
        "Localización da la etiqueta del fabricante", "Localização da etiqueta do fabricante",
        "VIN plate location"},
    Row{W::MarkingReport, u"QRLabel10", "Номер двигателя - расположение ", "Номер двигателя - расположение ",
        "Numero de motor - localización", "Número de motor - localização", "Engine No. location"},

    // The product title with its version; the main window's designed caption.
    Row{W::Product, u"ProductTitle", "Karolix (Версия " KAROLIX_VERSION_SHOWN ")",
        "Karolix (Версия " KAROLIX_VERSION_SHOWN ")", "Karolix (Version " KAROLIX_VERSION_SHOWN ")",
        "Karolix (Version " KAROLIX_VERSION_SHOWN ")", "Karolix (Version " KAROLIX_VERSION_SHOWN ")"},
};
// clang-format on

const char* column(const Row& row, quint16 code)
{
    switch (code) {
    case LangCode::None:
        return row.designed;
    case LangCode::Russian:
        return row.russian;
    case LangCode::Spanish:
        return row.spanish;
    case LangCode::Portuguese:
        return row.portuguese;
    case LangCode::English:
        return row.english;
    default:
        return nullptr;
    }
}

bool isReport(LangWindow window)
{
    return window == LangWindow::DescriptionReport || window == LangWindow::MarkingReport;
}

} // namespace

std::optional<QString> LangTable::text(LangWindow window, QStringView control, quint16 code)
{
    for (const Row& row : kRows) {
        if (row.window != window || control != QStringView(row.control)) {
            continue;
        }
        const char* chosen = column(row, code);
        if (chosen == nullptr) {
            return std::nullopt;
        }
        return QString::fromUtf8(chosen);
    }
    return std::nullopt;
}

QStringList LangTable::controls(LangWindow window)
{
    QStringList names;
    for (const Row& row : kRows) {
        if (row.window == window) {
            names.append(QStringView(row.control).toString());
        }
    }
    return names;
}

std::optional<bool> LangTable::subtitlePrinted(LangWindow report, quint16 code)
{
    if (!isReport(report)) {
        return std::nullopt;
    }
    switch (code) {
    case LangCode::None:
    case LangCode::Russian:
    case LangCode::English:
        return true;
    case LangCode::Spanish:
    case LangCode::Portuguese:
        // The Western subtitle is English; a Spanish or Portuguese page prints without one.
        return false;
    default:
        return std::nullopt;
    }
}

QString LangTable::windowName(LangWindow window)
{
    switch (window) {
    case LangWindow::MainWindow:
        return QStringLiteral("TForm1");
    case LangWindow::AboutBox:
        return QStringLiteral("TAboutBox");
    case LangWindow::DescriptionWindow:
        return QStringLiteral("TForm3");
    case LangWindow::DescriptionReport:
        return QStringLiteral("TQuickReport11");
    case LangWindow::MarkingReport:
        return QStringLiteral("TQuickReport12");
    case LangWindow::Product:
        break;
    }
    return {};
}

} // namespace karolix

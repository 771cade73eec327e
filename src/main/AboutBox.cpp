#include "main/AboutBox.h"

#include "karolix/Version.h"
#include "main/Artwork.h"
#include "main/Fonts.h"
#include "widgets/CaptionFit.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace karolix {

namespace {

struct Place
{
    const char* name;
    int x, y, w, h;
};

// Pixels of the client area, 312 x 226.
constexpr Place kLayout[] = {
    {"Panel1", 0, 0, 315, 229}, {"ProgramIcon", 4, 4, 308, 222}, {"ProductName", 16, 7, 96, 22},
    {"Label4", 4, 26, 119, 33}, {"OKButton", 188, 184, 75, 25},  {"ProgressBar1", 27, 189, 263, 16},
};

template <typename W> W* named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QString());
    setFixedSize(312, 226);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Panel1 = named<QFrame>(this, "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);

    ProgramIcon = named<QLabel>(Panel1, "ProgramIcon");
    ProgramIcon->setPixmap(Artwork::productPicture());
    ProgramIcon->setScaledContents(true);

    const QPalette::ColorRole text = QPalette::WindowText;
    ProductName = named<QLabel>(Panel1, "ProductName");
    ProductName->setText(QStringLiteral("KAROLIX"));
    ProductName->setFont(Fonts::serif(19, true));
    ProductName->setAlignment(Qt::AlignCenter);

    Label4 = named<QLabel>(Panel1, "Label4");
    Label4->setText(QStringLiteral("Версия " KAROLIX_VERSION_SHOWN));
    Label4->setFont(Fonts::serif(13, true, true));
    Label4->setAlignment(Qt::AlignCenter);
    Label4->setWordWrap(true);

    for (QLabel* l : {ProductName, Label4}) {
        QPalette pal = l->palette();
        pal.setColor(text, Qt::blue);
        l->setPalette(pal);
        l->setAttribute(Qt::WA_TranslucentBackground);
    }

    OKButton = named<QPushButton>(Panel1, "OKButton");
    OKButton->setText(QStringLiteral("OK"));
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    ProgressBar1 = named<QProgressBar>(Panel1, "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    for (const Place& p : kLayout) {
        auto* w = findChild<QWidget*>(QString::fromLatin1(p.name));
        // Children are placed in their parent's coordinates; the panel's own frame starts at the client origin.
        w->setGeometry(p.x, p.y, p.w, p.h);
    }

    fitCaptions(this);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool AboutBox::event(QEvent* event)
{
    const bool done = QDialog::event(event);
    // The box has no caption, but Qt never leaves a native caption empty: it would show the application's name.
    // A blank one shows nothing.
    if ((event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange) && windowTitle().isEmpty()
        && windowHandle() != nullptr)
        windowHandle()->setTitle(QStringLiteral(" "));
    return done;
}

void AboutBox::makeSplash()
{
    OKButton->hide();
    ProgressBar1->show();
}

} // namespace karolix

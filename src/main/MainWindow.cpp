#include "main/MainWindow.h"

#include "engine/LangCode.h"
#include "engine/VinKeys.h"
#include "karolix/Version.h"
#include "main/AboutBox.h"
#include "main/Artwork.h"
#include "main/Fonts.h"
#include "main/Frame.h"
#include "store/IniFile.h"
#include "main/SearchCommand.h"
#include "main/WindowsKeys.h"
#include "store/DataModule.h"
#include "store/Dataset.h"
#include "store/StoreError.h"
#include "widgets/CaptionFit.h"
#include "widgets/DBEdit.h"
#include "widgets/KeyPreview.h"
#include "widgets/Messages.h"
#include "widgets/TextColour.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

namespace karolix {

namespace {

constexpr quint32 kPanelColour = 16443566; // Windows colour value: red 174, green 232, blue 250
constexpr quint32 kShapeBorder = 14143016; // red 40, green 206, blue 215

struct Place
{
    const char* name;
    int x, y, w, h; // w, h < 0: the control's own size
};

// Pixels of the client area (604 x 379); the VIN panel's own controls are placed in buildVinPanel().
constexpr Place kLayout[] = {
    {"Panel1", 0, 0, 604, 379},          {"Image1", 2, 2, 600, 110},          {"Panel2", 7, 155, 594, 89},
    {"SpeedButton1", 416, 269, 180, 80}, {"SpeedButton2", 196, 269, 214, 80}, {"SpeedButton3", 9, 269, 180, 80},
    {"Label2", 78, 188, -1, -1},         {"Password", 207, 188, 193, 21},     {"Label1", 6, 120, 592, 16},
};

// Which keys type a character into the chain. X11 hands Delete the text "\x7f" and Ctrl+letter a control code, but
// those keys type nothing: the cell's own editing deals with them and the chain's state stays as it was. Backspace,
// Enter and Escape do type their control character; Tab moves between controls.
bool producesCharacter(QChar c)
{
    return c.isPrint() || c == u'\b' || c == u'\r' || c == QChar(0x1b);
}

template <typename W> W* named(QWidget* parent, const QString& name)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

void setBackground(QWidget* w, const QColor& c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

QToolButton* commandButton(QWidget* parent, const char* name, const QString& caption, const QIcon& glyph)
{
    auto* b = named<QToolButton>(parent, QString::fromLatin1(name));
    b->setText(caption);
    b->setIcon(glyph);
    b->setIconSize(QSize(40, 40));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus); // the focus belongs to the VIN cells
    b->setFont(Fonts::serif(21, true, true));
    setTextColour(b, Qt::blue);
    b->setEnabled(false);
    return b;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Karolix (Версия " KAROLIX_VERSION_SHOWN ")"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(604, 379);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    buildControls();
    buildVinPanel();
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    connect(Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });
    for (int i = 0; i < 17; ++i)
        connect(DBEdit[static_cast<size_t>(i)], &karolix::DBEdit::changed, this, [this, i] { DBEdit1Change(i); });
    qApp->installEventFilter(this);
    fitCaptions(this);
    FormCreate();
}

MainWindow::~MainWindow()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void MainWindow::buildControls()
{
    Panel1 = named<QFrame>(this, QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    setBackground(Panel1, Fonts::fromWindows(kPanelColour));

    Image1 = named<QLabel>(Panel1, QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setStatusTip(QStringLiteral("О программе"));
    Image1->installEventFilter(this);

    Panel2 = named<QFrame>(Panel1, QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::NoFrame);
    setBackground(Panel2, Fonts::fromWindows(kPanelColour));
    Panel2->setStatusTip(QStringLiteral("Идентификационный код"));
    Panel2->setEnabled(false);
    Panel2->hide();

    SpeedButton1 = commandButton(Panel1, "SpeedButton1", QStringLiteral("Поиск"), Artwork::searchGlyph());
    SpeedButton1->setStatusTip(QStringLiteral("ИДЕНТИФИКАЦИЯ АВТОМОБИЛЯ (F1)"));
    SpeedButton2 = commandButton(Panel1, "SpeedButton2", QStringLiteral("Маркировка"), Artwork::markingGlyph());
    SpeedButton2->hide();
    SpeedButton3 = commandButton(Panel1, "SpeedButton3", QStringLiteral("Ввод данных"), Artwork::inputGlyph());
    SpeedButton3->hide();

    Label2 = named<QLabel>(Panel1, QStringLiteral("Label2"));
    Label2->setText(QStringLiteral("Введите пароль"));
    Label2->setFont(Fonts::serif(16, true));
    setTextColour(Label2, Qt::black);
    Label2->adjustSize();

    Password = named<QLineEdit>(Panel1, QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);

    Label1 = named<QLabel>(Panel1, QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("E-mail: ") + QString::fromLatin1(SupportEmail));
    Label1->setFont(Fonts::sans(13, true));
    Label1->setAlignment(Qt::AlignCenter);
    setTextColour(Label1, Qt::blue);
    Label1->hide();

    for (const Place& p : kLayout) {
        auto* w = findChild<QWidget*>(QString::fromLatin1(p.name));
        if (p.w < 0)
            w->move(p.x, p.y);
        else
            w->setGeometry(p.x, p.y, p.w, p.h);
    }

    Timer2 = named<QTimer>(this, QStringLiteral("Timer2"));
    Timer2->setInterval(600);
    Timer3 = named<QTimer>(this, QStringLiteral("Timer3"));
    Timer3->setInterval(40);
    Timer3->setSingleShot(true);
}

void MainWindow::buildVinPanel()
{
    Shape1 = named<QFrame>(Panel2, QStringLiteral("Shape1"));
    Shape1->setGeometry(0, 2, 591, 83);
    Shape1->setStyleSheet(QStringLiteral("#Shape1 { background: black; border: 2px solid %1; border-radius: 8px; }")
                              .arg(Fonts::fromWindows(kShapeBorder).name()));
    Shape2 = named<QFrame>(Panel2, QStringLiteral("Shape2"));
    Shape2->setGeometry(5, 7, 581, 73);
    Shape2->setStyleSheet(QStringLiteral("#Shape2 { background: white; border: 1px solid white; }"));

    for (int k = 1; k <= 17; ++k) {
        QLabel* number = named<QLabel>(Panel2, QStringLiteral("StaticText%1").arg(k));
        number->setText(QString::number(k));
        number->setGeometry(7 + 34 * (k - 1), 8, 34, 34);
        number->setAlignment(Qt::AlignCenter);
        number->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        number->setFont(Fonts::serif(29, true));
        number->setFocusPolicy(Qt::NoFocus);
        setTextColour(number, Qt::red);
        setBackground(number, Qt::blue);
        StaticText[static_cast<size_t>(k - 1)] = number;

        auto* cell = named<karolix::DBEdit>(Panel2, QStringLiteral("DBEdit%1").arg(k));
        cell->setUpperCase(true);
        cell->setGeometry(6 + 34 * (k - 1), 43, 35, 37);
        cell->setFixedHeight(37);
        cell->setMaxLength(1);
        cell->setAlignment(Qt::AlignCenter);
        cell->setFont(Fonts::serif(29, true));
        setTextColour(cell, Qt::blue);
        // Text reaches a cell only through the key chain: a paste is typed through it (see pasteIntoCells), and
        // the mouse ways around it (context menu, drop, middle-click selection) are closed.
        cell->setContextMenuPolicy(Qt::NoContextMenu);
        cell->setAcceptDrops(false);
        DBEdit[static_cast<size_t>(k - 1)] = cell;
    }
    DBEdit[0]->setStatusTip(QStringLiteral("Первая позиция"));
    DBEdit[1]->setStatusTip(QStringLiteral("Вторая позиция"));
    for (size_t i = 0; i + 1 < DBEdit.size(); ++i)
        QWidget::setTabOrder(DBEdit[i], DBEdit[i + 1]);
}

void MainWindow::FormCreate()
{
    m_programDir = QDir::currentPath();

    // No Windows directory here: a private, writable folder for the temporary picture files instead.
    m_windowsDir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/karolix");
    if (!QDir().mkpath(m_windowsDir))
        m_windowsDir = QDir::tempPath();

    // A header picture that cannot be shown is reported, but it must not cost the stored language: skipping the
    // settings here would write 0 over the operator's choice at exit.
    loadHeaderPicture();
    readSettings();

    Password->hide();
    Label2->hide();
}

void MainWindow::loadHeaderPicture()
{
    const QString path = m_programDir + QStringLiteral("/header.jpg");
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        Messages::error(this, QStringLiteral("Cannot load the header picture %1: %2. Put a JPEG file of that name "
                                             "into the program's folder.")
                                  .arg(QDir::toNativeSeparators(path), reader.errorString()));
        return;
    }
    Image1->setPixmap(QPixmap::fromImage(image));
}

QString MainWindow::settingsPath() const
{
    return m_programDir + QStringLiteral("/Karo.ini");
}

void MainWindow::readSettings()
{
    IniFile ini(settingsPath());
    QString error;
    if (!ini.load(&error)) {
        m_langCode = LangCode::None;
        Messages::error(this, error + QStringLiteral(" The interface language will not be saved at exit."));
        return;
    }
    m_langCode = IniFile::toLangCode(ini.value(QStringLiteral("Options"), QStringLiteral("Lang")), LangCode::None);
    m_settingsRead = true;
}

void MainWindow::FormDestroy()
{
    if (!m_settingsRead)
        return;
    // Re-read first: whatever else the file holds now is kept as it is.
    IniFile ini(settingsPath());
    QString error;
    if (ini.load(&error)) {
        ini.setValue(QStringLiteral("Options"), QStringLiteral("Lang"), QString::number(m_langCode));
        if (ini.save(&error))
            return;
    }
    Messages::error(this, error);
}

void MainWindow::makeReadyForInput()
{
    Panel2->setEnabled(true);
    Panel2->show();
    Label2->hide();
    Password->hide();
    SpeedButton1->setEnabled(true);
    SpeedButton2->setEnabled(true);
    SpeedButton3->setEnabled(true);
}

void MainWindow::bindCells(Dataset* inputTable)
{
    for (int k = 1; k <= 17; ++k)
        DBEdit[static_cast<size_t>(k - 1)]->setDataField(inputTable, QStringLiteral("C%1").arg(k));
}

void MainWindow::FormActivate()
{
    if (Panel2->isEnabled()) {
        DBEdit[0]->setFocus(Qt::OtherFocusReason);
        DBEdit[0]->selectAll();
    }
}

void MainWindow::Image1Click()
{
    if (m_frame && m_frame->aboutBox()) {
        m_frame->aboutBox()->exec();
        // Not every window system hands the activation back when a modal box closes; ask for it, so that
        // FormActivate puts the focus into the first cell again.
        activateWindow();
    }
}

void MainWindow::FormKeyDown(quint16 key)
{
    if (m_frame)
        m_frame->ApplyLanguage(key);
    if (Panel2->isEnabled() && key == WindowsKeys::F1)
        SpeedButton1Click();
}

void MainWindow::FormKeyUp(quint16 key)
{
    const int i = cellIndex(QApplication::focusWidget());
    if (i < 0)
        return;
    if (key == WindowsKeys::Right)
        focusCell(i == 16 ? 0 : i + 1);
    else if (key == WindowsKeys::Left)
        focusCell(i == 0 ? 16 : i - 1);
}

std::optional<QChar> MainWindow::FormKeyPress(QChar typed, QWidget* focused)
{
    QChar ch = VinKeys::translate(typed);
    const int cell = cellIndex(focused);
    if (VinKeys::isRefused(ch)) {
        m_keyAccepted = false;
        if (cell >= 0) {
            const QString content = DBEdit[static_cast<size_t>(cell)]->text();
            m_refusedCell = cell;
            m_lastKeyCell = cell;
            if (content.isEmpty())
                return std::nullopt;
            ch = content.at(0); // the cell keeps what it holds
        }
    } else {
        m_keyAccepted = true;
    }
    if (cell >= 0)
        m_lastKeyCell = cell;
    return ch;
}

void MainWindow::DBEditKeyPress(int index)
{
    if (index == 0) {
        if (m_keyAccepted)
            focusCell(1);
    } else {
        focusCell(index == 16 ? 0 : index + 1);
    }
}

bool MainWindow::inputTracking() const
{
    return !m_inputStopped && m_frame && m_frame->dataModule() && m_frame->dataModule()->inputTracking();
}

void MainWindow::stopInput()
{
    m_inputStopped = true;
    Timer2->stop();
    Timer3->stop();
}

void MainWindow::DBEdit1Change(int index)
{
    Q_UNUSED(index);
    if (!inputTracking())
        return;
    // Every accepted character is in the file at once: the last VIN typed survives a crash or a power cut.
    try {
        if (Dataset* input = m_frame->dataModule()->table(TableId::Input))
            input->refresh();
    } catch (const StoreError& e) {
        Messages::error(this, e.message());
        return;
    }
    if (m_lastKeyCell == 16 && m_keyAccepted)
        Timer3->start();
    if (m_keyAccepted)
        return;
    focusCell(m_refusedCell == 16 ? 0 : m_refusedCell + 1);
    focusCell(m_refusedCell);
}

void MainWindow::DBEditClick(int index)
{
    focusCell(index == 0 ? 1 : index - 1);
    focusCell(index);
}

void MainWindow::focusCell(int index)
{
    if (index < 0 || index > 16)
        return;
    karolix::DBEdit* cell = DBEdit[static_cast<size_t>(index)];
    cell->setFocus(Qt::OtherFocusReason);
    cell->selectAll();
}

int MainWindow::cellIndex(const QObject* widget) const
{
    for (size_t i = 0; i < DBEdit.size(); ++i) {
        if (DBEdit[i] == widget)
            return static_cast<int>(i);
    }
    return -1;
}

void MainWindow::SpeedButton1Click()
{
    if (m_frame && m_frame->search())
        m_frame->search()->run();
}

void MainWindow::Timer2Timer()
{
    if (m_frame && m_frame->search())
        m_frame->search()->blink();
}

void MainWindow::Timer3Timer()
{
    Timer3->stop();
    SpeedButton1Click();
}

// A character key in a VIN cell runs the whole chain here, in its order: FormKeyPress, the cell's key handler
// (which may move the focus on), the entry of the character into the cell where it was typed, and the change
// handler. Returns true when the key has been dealt with and the control must not see it.
void MainWindow::pasteIntoCells()
{
    // A pasted VIN is typed, character by character, into the focused cell and on: translated, refused and
    // searched exactly as if the operator had typed it. Line breaks and surrounding blanks of the copied text are
    // no part of it.
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            continue;
        QWidget* target = QApplication::focusWidget();
        if (cellIndex(target) < 0)
            return;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &release);
    }
}

bool MainWindow::previewKeyPress(QKeyEvent* key, QWidget* target)
{
    const QString text = key->text();
    if (text.size() != 1 || !producesCharacter(text.at(0)))
        return false;
    const int index = cellIndex(target);
    karolix::DBEdit* cell = index >= 0 ? DBEdit[static_cast<size_t>(index)] : nullptr;
    // What the cell shows now; the focus may leave it before the character goes in.
    const QString before = cell ? cell->text() : QString();
    const int selectionStart = cell ? cell->selectionStart() : -1;
    const int selectionLength = cell ? cell->selectedText().size() : 0;
    const int cursor = cell ? cell->cursorPosition() : 0;

    const std::optional<QChar> ch = FormKeyPress(text.at(0), target);
    if (!cell) {
        if (!ch)
            return true;
        if (*ch == text.at(0))
            return false;
        QKeyEvent translated(key->type(), 0, key->modifiers(), QString(*ch));
        QCoreApplication::sendEvent(target, &translated);
        return true;
    }
    if (!ch)
        return true;
    DBEditKeyPress(index);
    enterIntoCell(index, *ch, before, selectionStart, selectionLength, cursor);
    return true;
}

void MainWindow::enterIntoCell(int index, QChar ch, const QString& before, int selectionStart, int selectionLength,
                               int cursor)
{
    karolix::DBEdit* cell = DBEdit[static_cast<size_t>(index)];
    QString after = before;
    bool replaced = false;
    if (ch == QChar(u'\b')) {
        if (selectionLength > 0) {
            after.remove(selectionStart, selectionLength);
            replaced = true;
        } else if (cursor > 0) {
            after.remove(cursor - 1, 1);
            replaced = true;
        }
    } else if (ch.isPrint()) {
        // A typed character always lands in its cell, whatever the caret: a full cell without a selection (after
        // Home or End) takes it in place of what it held, as the focus has already moved on without it.
        const QString upper = QString(ch).toUpper();
        if (selectionLength > 0)
            after.replace(selectionStart, selectionLength, upper);
        else if (before.size() < cell->maxLength())
            after.insert(cursor, upper);
        else
            after = upper;
        replaced = true;
    }
    if (!replaced)
        return; // Enter, Escape and the like leave the content alone
    if (after != before)
        cell->setText(after); // the cell announces the change itself
    else
        DBEdit1Change(index); // the same character typed over itself is still a change of the cell
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && Image1->rect().contains(me->position().toPoint())) {
            Image1Click();
            return true;
        }
    }

    // Keyboard preview: every key meant for this window reaches the window's handlers before the focused control,
    // once.
    if (event->type() == QEvent::KeyPress && cellIndex(watched) >= 0
        && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        pasteIntoCells();
        return true;
    }
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
        && cellIndex(watched) >= 0 && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
        return true;

    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        && isFirstKeyDelivery(this, watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const quint16 vk = WindowsKeys::fromQtKey(key->key());
        if (event->type() == QEvent::KeyPress) {
            QPointer<QWidget> target(static_cast<QWidget*>(watched));
            FormKeyDown(vk);
            if (target && target->window() == this && previewKeyPress(key, target))
                return true;
        } else if (!key->isAutoRepeat()) {
            FormKeyUp(vk);
        }
    }

    if (event->type() == QEvent::MouseButtonRelease) {
        const int index = cellIndex(watched);
        if (index >= 0 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            DBEditClick(index);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace karolix

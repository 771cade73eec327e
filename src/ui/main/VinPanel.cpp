#include "ui/main/VinPanel.h"

#include "engine/VinKeys.h"
#include "store/DataModule.h"
#include "store/Dataset.h"
#include "store/StoreError.h"
#include "widgets/Controls.h"
#include "widgets/DBEdit.h"
#include "widgets/Fonts.h"
#include "widgets/KeyPreview.h"
#include "widgets/Messages.h"
#include "widgets/TextColour.h"
#include "widgets/WindowsKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

namespace karolix {

namespace {

constexpr quint32 kShapeBorder = 14143016; // Windows colour value: red 40, green 206, blue 215

// The cells and their numbers stand in position order, 34 pixels apart, in pixels of the panel.
constexpr int kNumberX = 7;
constexpr int kNumberY = 8;
constexpr int kNumberSide = 34;
constexpr int kCellX = 6;
constexpr int kCellY = 43;
constexpr int kCellW = 35;
constexpr int kCellH = 37;
constexpr int kStep = 34;

// Which keys type a character into the chain. X11 hands Delete the text "\x7f" and Ctrl+letter a control code, but
// those keys type nothing: the cell's own editing deals with them and the chain's state stays as it was. Backspace,
// Enter and Escape do type their control character; Tab moves between controls.
bool producesCharacter(QChar c)
{
    return c.isPrint() || c == u'\b' || c == u'\r' || c == QChar(0x1b);
}

} // namespace

VinPanel::VinPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Panel2"));
    setFrameStyle(QFrame::NoFrame);

    Shape1 = makeNamed<QFrame>(this, QStringLiteral("Shape1"));
    Shape1->setGeometry(0, 2, 591, 83);
    Shape1->setStyleSheet(QStringLiteral("#Shape1 { background: black; border: 2px solid %1; border-radius: 8px; }")
                              .arg(Fonts::fromWindows(kShapeBorder).name()));
    Shape2 = makeNamed<QFrame>(this, QStringLiteral("Shape2"));
    Shape2->setGeometry(5, 7, 581, 73);
    Shape2->setStyleSheet(QStringLiteral("#Shape2 { background: white; border: 1px solid white; }"));

    for (int k = 1; k <= 17; ++k) {
        QLabel* number = makeNamed<QLabel>(this, QStringLiteral("StaticText%1").arg(k));
        number->setText(QString::number(k));
        number->setGeometry(kNumberX + kStep * (k - 1), kNumberY, kNumberSide, kNumberSide);
        number->setAlignment(Qt::AlignCenter);
        number->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        number->setFont(Fonts::serif(29, true));
        number->setFocusPolicy(Qt::NoFocus);
        setTextColour(number, Qt::red);
        setBackgroundColour(number, Qt::blue);
        StaticText[static_cast<size_t>(k - 1)] = number;

        auto* cell = makeNamed<karolix::DBEdit>(this, QStringLiteral("DBEdit%1").arg(k));
        cell->setUpperCase(true);
        cell->setGeometry(kCellX + kStep * (k - 1), kCellY, kCellW, kCellH);
        cell->setFixedHeight(kCellH);
        cell->setMaxLength(1);
        cell->setAlignment(Qt::AlignCenter);
        cell->setFont(Fonts::serif(29, true));
        setTextColour(cell, Qt::blue);
        // Text reaches a cell only through the key chain: a paste is typed through it (see pasteIntoCells), and
        // the mouse ways around it (context menu, drop, middle-click selection) are closed.
        cell->setContextMenuPolicy(Qt::NoContextMenu);
        cell->setAcceptDrops(false);
        DBEdit[static_cast<size_t>(k - 1)] = cell;
        connect(cell, &karolix::DBEdit::changed, this, [this, k] { DBEdit1Change(k - 1); });
    }
    DBEdit[0]->setStatusTip(QStringLiteral("Первая позиция"));
    DBEdit[1]->setStatusTip(QStringLiteral("Вторая позиция"));
    for (size_t i = 0; i + 1 < DBEdit.size(); ++i)
        QWidget::setTabOrder(DBEdit[i], DBEdit[i + 1]);

    qApp->installEventFilter(this);
}

VinPanel::~VinPanel()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void VinPanel::bindCells(DataModule* module)
{
    m_module = module;
    Dataset* input = module->table(TableId::Input);
    for (int k = 1; k <= 17; ++k)
        DBEdit[static_cast<size_t>(k - 1)]->setDataField(input, QStringLiteral("C%1").arg(k));
}

bool VinPanel::inputTracking() const
{
    return !m_inputStopped && m_module && m_module->inputTracking();
}

std::optional<QChar> VinPanel::FormKeyPress(QChar typed, QWidget* focused)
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

void VinPanel::FormKeyUp(quint16 key)
{
    const int i = cellIndex(QApplication::focusWidget());
    if (i < 0)
        return;
    if (key == WindowsKeys::Right)
        focusCell(i == 16 ? 0 : i + 1);
    else if (key == WindowsKeys::Left)
        focusCell(i == 0 ? 16 : i - 1);
}

void VinPanel::DBEditKeyPress(int index)
{
    if (index == 0) {
        if (m_keyAccepted)
            focusCell(1);
    } else {
        focusCell(index == 16 ? 0 : index + 1);
    }
}

void VinPanel::DBEdit1Change(int index)
{
    Q_UNUSED(index);
    if (!inputTracking())
        return;
    // Every accepted character is in the file at once: the last VIN typed survives a crash or a power cut.
    try {
        if (Dataset* input = m_module->table(TableId::Input))
            input->refresh();
    } catch (const StoreError& e) {
        Messages::error(window(), e.message());
        return;
    }
    if (m_lastKeyCell == 16 && m_keyAccepted)
        emit seventeenthCellTyped();
    if (m_keyAccepted)
        return;
    focusCell(m_refusedCell == 16 ? 0 : m_refusedCell + 1);
    focusCell(m_refusedCell);
}

void VinPanel::DBEditClick(int index)
{
    focusCell(index == 0 ? 1 : index - 1);
    focusCell(index);
}

void VinPanel::focusCell(int index)
{
    if (index < 0 || index > 16)
        return;
    karolix::DBEdit* cell = DBEdit[static_cast<size_t>(index)];
    cell->setFocus(Qt::OtherFocusReason);
    cell->selectAll();
}

int VinPanel::cellIndex(const QObject* widget) const
{
    for (size_t i = 0; i < DBEdit.size(); ++i) {
        if (DBEdit[i] == widget)
            return static_cast<int>(i);
    }
    return -1;
}

void VinPanel::pasteIntoCells()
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

// A character key in a VIN cell runs the whole chain here, in its order: FormKeyPress, the cell's key handler
// (which may move the focus on), the entry of the character into the cell where it was typed, and the change
// handler. Returns true when the key has been dealt with and the control must not see it.
bool VinPanel::previewKeyPress(QKeyEvent* key, QWidget* target)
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

void VinPanel::enterIntoCell(int index, QChar ch, const QString& before, int selectionStart, int selectionLength,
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

bool VinPanel::eventFilter(QObject* watched, QEvent* event)
{
    const int cell = cellIndex(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (cell >= 0 && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            pasteIntoCells();
            return true;
        }
        // Keyboard preview: every key meant for the window reaches its handlers before the focused control, once.
        if (isFirstKeyDelivery(window(), watched)) {
            auto* key = static_cast<QKeyEvent*>(event);
            QPointer<QWidget> target(static_cast<QWidget*>(watched));
            if (m_keyDown)
                m_keyDown(WindowsKeys::fromQtKey(key->key()));
            if (target && target->window() == window() && previewKeyPress(key, target))
                return true;
        }
        break;
    case QEvent::KeyRelease:
        if (isFirstKeyDelivery(window(), watched) && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            FormKeyUp(WindowsKeys::fromQtKey(static_cast<QKeyEvent*>(event)->key()));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        if (cell < 0)
            break;
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
            return true; // the selection's paste would go around the chain
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            DBEditClick(cell);
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace karolix

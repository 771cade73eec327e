#include "RunningFrame.h"

#include "store/DataModule.h"
#include "store/Dataset.h"
#include "store/TableFiles.h"
#include "ui/main/MainWindow.h"
#include "ui/main/VinPanel.h"
#include "widgets/DBEdit.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace karolix::test {

RunningFrame::RunningFrame(int content) : m_dir(content), m_current(m_dir.path())
{
    Messages::clearShown();
    m_frame = std::make_unique<Frame>();
    m_frame->start();
    MainWindow* mw = m_frame->mainWindow();
    mw->show();
    mw->activateWindow();
    if (!QTest::qWaitForWindowActive(mw))
        qWarning("the main window did not become active");

    m_modalWatch = new QTimer(mw);
    m_modalWatch->setInterval(10);
    QObject::connect(m_modalWatch, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (m_whileShown)
            m_whileShown(modal);
        modal->close();
    });
    m_modalWatch->start();
}

RunningFrame::~RunningFrame()
{
    m_frame->shutDown();
}

MainWindow& RunningFrame::window()
{
    return *m_frame->mainWindow();
}

Dataset& RunningFrame::table(TableId id)
{
    return *m_frame->dataModule()->table(id);
}

void RunningFrame::setCells(const QString& cells)
{
    Dataset& input = table(TableId::Input);
    input.edit();
    for (int k = 1; k <= 17; ++k) {
        const QChar c = cells.at(k - 1);
        input.setField(QStringLiteral("C%1").arg(k), c == u'_' ? QString() : QString(c));
    }
    input.post();
}

QString RunningFrame::cellsShown()
{
    QString s;
    for (auto* cell : window().Panel2->DBEdit)
        s += cell->text().isEmpty() ? QStringLiteral("_") : cell->text();
    return s;
}

QString RunningFrame::cellsStored()
{
    Database db = TableFiles::openTable(m_dir.path(), tableNumber(TableId::Input), std::nullopt);
    QStringList columns;
    for (int k = 1; k <= 17; ++k)
        columns << QStringLiteral("C%1").arg(k);
    Statement st(db, QStringLiteral("SELECT %1 FROM input").arg(columns.join(u',')));
    QString s;
    const bool row = st.step();
    for (int k = 0; k < 17; ++k) {
        const QString v = row ? st.text(k) : QString();
        s += v.isEmpty() ? QStringLiteral("_") : v;
    }
    return s;
}

int RunningFrame::focusedCell()
{
    return window().Panel2->cellIndex(QApplication::focusWidget());
}

namespace {

// What the X11 platform puts into a key event's text for keys that type no printable character.
QString x11Text(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & Qt::ControlModifier) && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return QString(QChar(qtKey - Qt::Key_A + 1));
    switch (qtKey) {
    case Qt::Key_Backspace:
        return QStringLiteral("\b");
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Escape:
        return QStringLiteral("\x1b");
    case Qt::Key_Delete:
        return QStringLiteral("\x7f");
    default:
        return QString();
    }
}

} // namespace

void RunningFrame::key(int qtKey, Qt::KeyboardModifiers modifiers, std::optional<QString> text)
{
    const QString typed = text ? *text : x11Text(qtKey, modifiers);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window();
    QTest::sendKeyEvent(QTest::Press, target, Qt::Key(qtKey), typed, modifiers);
    target = QApplication::focusWidget() ? QApplication::focusWidget() : &window();
    QTest::sendKeyEvent(QTest::Release, target, Qt::Key(qtKey), typed, modifiers);
}

void RunningFrame::type(const QString& text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\b':
            key(Qt::Key_Backspace);
            break;
        case u'\r':
            key(Qt::Key_Return);
            break;
        case 0x1b:
            key(Qt::Key_Escape);
            break;
        default:
            key(c.toUpper().unicode(), Qt::NoModifier, QString(c));
            break;
        }
    }
}

int RunningFrame::failureMessages() const
{
    int n = 0;
    for (const auto& m : Messages::shown())
        n += m.kind == Messages::Kind::Information;
    return n;
}

void RunningFrame::addManufacturer(const QString& firma, const QList<Code>& codes)
{
    Dataset& firms = table(TableId::Manufacturers);
    Dataset& classes = table(TableId::Classes);
    Dataset& codeTable = table(TableId::Codes);
    firms.insert();
    firms.setField(QStringLiteral("Firma"), firma);
    firms.post();
    qint32 lastMask = -1;
    for (const Code& code : codes) {
        if (code.mask != lastMask) {
            classes.insert();
            classes.setField(QStringLiteral("Class"), code.mask);
            classes.post();
            lastMask = code.mask;
        }
        codeTable.insert();
        codeTable.setField(QStringLiteral("Main"), code.main);
        codeTable.setField(QStringLiteral("Memo"), code.memo);
        codeTable.post();
    }
}

void RunningFrame::onModal(const std::function<void(QWidget*)>& whileShown)
{
    m_whileShown = whileShown;
}

} // namespace karolix::test

#pragma once

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QToolButton;
class QWidget;

namespace karolix {

class Dataset;
class DBEdit;
class DBMemo;

// TForm3, the vehicle description window: the VIN as entered, the result fields with their labels, the comment,
// and the buttons for the reports, the pictures and the engine page. It holds no data of its own; every value
// comes from the input and result tables through data-aware controls. Created once, shown modally by the search
// command, hidden again when closed.
class DescriptionWindow : public QDialog
{
    Q_OBJECT

public:
    static constexpr int PictureButtonCount = 10; // SpeedButton3 .. SpeedButton12

    explicit DescriptionWindow(QWidget* parent = nullptr);
    ~DescriptionWindow() override;

    // The header cells follow C1 .. C17 of the input table, the result fields the result table.
    void bindTables(Dataset* inputTable, Dataset* resultTable);
    // Every key pressed while the window is open is first given to this (the frame's ApplyLanguage), as a
    // Windows virtual-key code.
    void setLanguageHandler(std::function<void(quint16)> handler) { m_languageHandler = std::move(handler); }
    // The main window's blinking timer, stopped whenever this window closes.
    void setBlinkTimer(QTimer* timer) { m_blinkTimer = timer; }

    // The texts of this window in language `code`, and for Spanish, Portuguese and Russian the face of the label
    // group; English keeps the fonts the previous language left. Any other code changes nothing.
    void applyLanguage(quint16 code);

    // The red marks and the blinking work on the text colours of MemoComment and DBEdit20.
    void setCommentColor(const QColor& color);
    QColor commentColor() const;
    void setCheckColor(const QColor& color);
    QColor checkColor() const;

    // Enables SpeedButton3 .. SpeedButton12, in that order.
    void setPictureButtonsEnabled(const std::array<bool, PictureButtonCount>& enabled);
    // CheckBox1: pictures stretched to the screen.
    bool fullScreen() const;

    // Shows the window modally and returns when it is closed.
    int showModal();
    // Every way of closing ends here (Escape, the close box, reject): FormClose runs first.
    void done(int result) override;

    // Handlers under the names the rest of the system knows them by.
    void FormCreate();
    void FormKeyDown(quint16 key);
    void FormClose();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton12Click();

    QFrame* Panel1 = nullptr;
    std::array<karolix::DBEdit*, 17> DBEdit{}; // DBEdit[0] is DBEdit1, bound to C1
    QFrame* Panel2 = nullptr;
    QWidget* ScrollBox = nullptr;
    std::array<QLabel*, 11> Label{}; // Label[0] is Label1
    karolix::DBEdit* EditNation = nullptr;
    karolix::DBEdit* EditFactory = nullptr;
    karolix::DBEdit* EditModel = nullptr;
    karolix::DBEdit* EditYear = nullptr;
    karolix::DBEdit* EditPlant = nullptr;
    karolix::DBEdit* EditBody = nullptr;
    karolix::DBEdit* EditEngine = nullptr;
    karolix::DBEdit* DBEdit18 = nullptr;
    karolix::DBEdit* DBEdit19 = nullptr;
    karolix::DBEdit* DBEdit20 = nullptr;
    DBMemo* MemoComment = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QFrame* Bevel1 = nullptr;
    std::array<QToolButton*, 12> SpeedButton{}; // SpeedButton[0] is SpeedButton1

signals:
    // SpeedButton1 and SpeedButton2: the description and marking reports.
    void descriptionReportRequested();
    void markingReportRequested();
    // SpeedButton3 .. SpeedButton11: the picture of picture table `pictureTable` (0 .. 8).
    void pictureRequested(int pictureTable);
    // SpeedButton12: the engine page.
    void engineTextRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildHeader();
    void buildResult();
    void buildButtons();
    karolix::DBEdit* resultField(const QString& name);
    void applyTexts(quint16 code);

    std::function<void(quint16)> m_languageHandler;
    QPointer<QTimer> m_blinkTimer;
    bool m_filtering = false;
};

} // namespace karolix

#pragma once

#include <QDialog>
#include <QPointer>
#include <QTextEdit>

class Notifier;
class QPushButton;

// The rich-text area of the help viewer: read-only; left-button presses, releases and
// double-clicks are swallowed, so the text scrolls (scroll bar, wheel, keys) but cannot be
// selected with the mouse.
class HelpTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit HelpTextView(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// The Tuning Help Viewer: one modeless, resizable window for the whole program that shows
// RTF help files, with a "Done" button centred below the text. It is created hidden; Done and
// the close box hide it and it keeps its last file until the next one is shown.
class CHelpDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* Caption = "Tuning Help Viewer";
    static constexpr const char* DoneText = "Done";
    // 536 x 374 dialog units of an 8-point dialog font.
    static constexpr int InitialWidth = 804;
    static constexpr int InitialHeight = 608;

    // File errors are reported through `notifier`.
    explicit CHelpDialog(Notifier& notifier, QWidget* parent = nullptr);

    // Shows the viewer (restored and activated), then loads `path` into it; false when the
    // file could not be read (reported; the previous text stays). Opened while a modal dialog
    // runs (help from the wizard), the viewer becomes that dialog's window until it closes, so
    // that it can be scrolled, raised and closed beside it.
    bool ShowHelpFile(const QString& path);
    // Replaces the text with the RTF file `path`. A file that cannot be opened or read is
    // reported and the previous text stays; false then. A damaged file shows as far as it is
    // readable.
    bool LoadRtfFile(const QString& path);

    QTextEdit* textView() const { return view_; }
    QPushButton* doneButton() const { return done_; }
    // The file shown, empty before the first.
    QString fileName() const { return fileName_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reportFileError(const QString& text);
    void followModalDialog();

    Notifier& notifier_;
    HelpTextView* view_ = nullptr;
    QPushButton* done_ = nullptr;
    QString fileName_;
    QPointer<QWidget> home_; // the owner to go back to while a modal dialog owns the viewer
};

/*
 * Shows RTF help texts in one reusable window that also stays usable while a modal dialog runs.
 * ShowHelpFile first settles which window owns the viewer, then shows it and loads the file, so an
 * error is reported with the viewer already on screen. While a modal dialog owns the viewer, home_
 * remembers the owner to return to, and an event filter on the dialog gives the viewer back when
 * the dialog hides. The document is replaced only after the read has succeeded, so the text and
 * fileName_ change together.
 */
#include "help/helpdialog.h"

#include "base/notifier.h"
#include "help/rtftextdocument.h"
#include "rtf/rtfreader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

HelpTextView::HelpTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setWordWrapMode(QTextOption::WordWrap);
}

void HelpTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QTextEdit::mousePressEvent(event);
}

void HelpTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QTextEdit::mouseReleaseEvent(event);
}

void HelpTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QTextEdit::mouseDoubleClickEvent(event);
}

void HelpTextView::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no button of its own, button() is NoButton there, so the buttons held down
    // are tested instead.
    if (event->buttons() & Qt::LeftButton)
        event->accept();
    else
        QTextEdit::mouseMoveEvent(event);
}

CHelpDialog::CHelpDialog(Notifier& notifier, QWidget* parent)
    : QDialog(parent), notifier_(notifier) {
    setWindowTitle(QString::fromLatin1(Caption));
    setModal(false);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    view_ = new HelpTextView(this);
    layout->addWidget(view_, 1);
    done_ = new QPushButton(QString::fromLatin1(DoneText), this);
    done_->setDefault(true);
    layout->addWidget(done_, 0, Qt::AlignHCenter);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    resize(InitialWidth, InitialHeight);
}

void CHelpDialog::followModalDialog() {
    QWidget* modal = QApplication::activeModalWidget();
    // Nothing to do without a modal dialog, when the viewer is itself the modal window, or when
    // the dialog already owns it.
    if (modal == nullptr || modal == this || modal == parentWidget())
        return;
    // A window of the modal dialog is not blocked by it: the viewer can be used beside it and
    // stays above it. It goes back to its own owner when the dialog closes, before the dialog
    // (and with it its children) can be deleted.
    if (home_.isNull() && modal != parentWidget())
        home_ = parentWidget();
    // setParent hides the widget and moves it, so the geometry is saved before and restored after.
    // Passing the flags keeps the viewer a window instead of embedding it in the dialog.
    const QRect geometry = this->geometry();
    setParent(modal, windowFlags());
    setGeometry(geometry);
    modal->installEventFilter(this);
}

bool CHelpDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only the hiding of the dialog that owns the viewer now counts, not that of its regular
    // owner.
    if (watched == parentWidget() && event->type() == QEvent::Hide && parentWidget()->isWindow() &&
        watched != home_.data()) {
        watched->removeEventFilter(this);
        // Read before setParent, which hides the viewer. If the earlier owner has been deleted
        // meanwhile, home_ is null and the viewer goes on without an owner.
        const bool shown = isVisible();
        const QRect geometry = this->geometry();
        setParent(home_.data(), windowFlags());
        home_.clear();
        setGeometry(geometry);
        if (shown)
            show();
    }
    return QDialog::eventFilter(watched, event);
}

bool CHelpDialog::ShowHelpFile(const QString& path) {
    // Must come before showNormal, because a change of owner leaves the viewer hidden.
    followModalDialog();
    showNormal();
    raise();
    activateWindow();
    return LoadRtfFile(path);
}

bool CHelpDialog::LoadRtfFile(const QString& path) {
    QFile file(path);
    const QString shown = QDir::toNativeSeparators(path);
    // A directory fails this test too and is reported as not found.
    if (!QFileInfo(path).isFile()) {
        reportFileError(QStringLiteral("%1 was not found.").arg(shown));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        reportFileError(
            QStringLiteral("%1 could not be opened: %2").arg(shown, file.errorString()));
        return false;
    }
    // One byte past the reader's limit, so that it knows the file was cut.
    const auto limit = static_cast<qint64>(rtf::Limits{}.maxInputBytes) + 1;
    const QByteArray bytes = file.read(limit);
    // A failed read can return the same empty array as an empty file, so the error state decides;
    // an empty file goes on to the reader.
    if (file.error() != QFileDevice::NoError) {
        reportFileError(QStringLiteral("%1 could not be read: %2").arg(shown, file.errorString()));
        return false;
    }
    // The previous document is the view's child, so the view deletes it.
    view_->setDocument(ReadRtfTextDocument(bytes, view_));
    view_->moveCursor(QTextCursor::Start);
    view_->verticalScrollBar()->setValue(0);
    fileName_ = path;
    return true;
}

void CHelpDialog::reportFileError(const QString& text) {
    notifier_.message(text.toStdString(), "", MessageIcon::Warning);
}

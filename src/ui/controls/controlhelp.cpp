/*
 * Links widgets to help, status and tool tip texts through an integer id kept as a dynamic
 * property on the widget, with the texts themselves held in one shared registry. A ControlHelpId
 * allocates the id, tags its widget and releases the id when destroyed. ControlHelpFilter sees
 * widget events, reads the id back and answers from the registry. Tool tips and status texts
 * belong to the exact widget under the pointer, while help for F1 and what's-this is also searched
 * for among its parents.
 */
#include "controls/controlhelp.h"

#include "base/notifier.h"
#include "controls/controlhelpregistry.h"
#include "controls/controltexts.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolTip>
#include <QWhatsThis>
#include <QWidget>

namespace {

ControlHelpRegistry& registry() {
    return ControlHelpRegistry::instance();
}

// The nearest widget from `widget` up to its window that carries an id in use.
int idFrom(const QWidget* widget) {
    // A label without an id inside a group box with id 7 in use yields 7. The window is itself
    // tested before the loop stops, so a dialog never borrows help from the widget that owns it.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const int id = ControlIdOf(w);
        if (registry().InUse(id))
            return id;
        if (w->isWindow())
            break;
    }
    return 0;
}

} // namespace

int ControlIdOf(const QWidget* widget) {
    if (widget == nullptr)
        return 0;
    // A missing property and a value that does not convert to a number both come out as 0, the
    // same as a null widget.
    const QVariant id = widget->property(ControlIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

// --- ControlHelpId -------------------------------------------------------------------------------

ControlHelpId::ControlHelpId(QWidget* control) : id_(registry().AllocateControlId(0)) {
    // The property stays on the widget after the id is released, which is why idFrom asks the
    // registry whether an id is in use.
    control->setProperty(ControlIdProperty, id_);
}

ControlHelpId::~ControlHelpId() {
    registry().ReleaseControlId(id_);
}

void ControlHelpId::setHelpText(const QString& definitionText) {
    registry().SetControlHelpText(id_, HelpTextWithLineBreaks(definitionText.toStdString()));
}

void ControlHelpId::setStatusText(const QString& text) {
    registry().SetControlStatusText(id_, text.toStdString());
}

void ControlHelpId::setToolTip(const QString& text) {
    registry().SetControlToolTip(id_, text.toStdString());
}

void ControlHelpId::setTexts(const QString& help, const QString& statusText,
                             const QString& toolTip) {
    setHelpText(help);
    setStatusText(statusText);
    setToolTip(toolTip);
}

// --- ControlHelpFilter ---------------------------------------------------------------------------

ControlHelpFilter::ControlHelpFilter(Notifier& notifier, QObject* parent)
    : QObject(parent), notifier_(notifier) {}

const std::string* ControlHelpFilter::helpTextFor(const QWidget* widget) {
    return registry().GetControlHelpText(idFrom(widget));
}

bool ControlHelpFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::ToolTip:
        return toolTip(widget, event);
    case QEvent::Enter:
        // The result is dropped and false returned, so the widget still gets its own enter and
        // leave handling.
        statusTip(widget, true);
        return false;
    case QEvent::Leave:
        statusTip(widget, false);
        return false;
    case QEvent::ShortcutOverride:
        return helpKeyOverride(widget, event);
    case QEvent::KeyPress:
        return helpKey(widget, event);
    case QEvent::QueryWhatsThis:
    case QEvent::WhatsThis:
        return whatsThis(widget, event);
    default:
        return false;
    }
}

bool ControlHelpFilter::toolTip(QWidget* widget, QEvent* event) {
    // Only the control the pointer is over answers, not its parents.
    const std::string* tip = registry().GetControlToolTip(ControlIdOf(widget));
    // Null lets the widget handle the event itself; an empty tip consumes it and hides any tip on
    // display.
    if (tip == nullptr)
        return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    if (tip->empty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), QString::fromStdString(*tip), widget);
    return true;
}

bool ControlHelpFilter::statusTip(QWidget* widget, bool entering) {
    const std::string* text = registry().GetControlStatusText(ControlIdOf(widget));
    if (text == nullptr)
        return false;
    // Leaving sends an empty text, which clears what entering displayed.
    QStatusTipEvent tip(entering ? QString::fromStdString(*text) : QString());
    QCoreApplication::sendEvent(widget, &tip);
    return true;
}

bool ControlHelpFilter::helpKeyOverride(QWidget* widget, QEvent* event) {
    // F1 over a control with a help text is the control's, not the window's help command.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
        helpTextFor(widget) == nullptr)
        return false;
    // Accepting the override makes Qt deliver F1 as an ordinary key press, which then reaches
    // helpKey, instead of triggering a shortcut.
    event->accept();
    return true;
}

bool ControlHelpFilter::helpKey(QWidget* widget, QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1)
        return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ShiftModifier) {
        if (!QWhatsThis::inWhatsThisMode())
            QWhatsThis::enterWhatsThisMode();
        // Shift+F1 is consumed even when what's-this mode is already on.
        return true;
    }
    if (modifiers != Qt::NoModifier)
        return false;
    const std::string* help = helpTextFor(widget);
    if (help == nullptr)
        return false;
    showHelp(*help);
    return true;
}

bool ControlHelpFilter::whatsThis(QWidget* widget, QEvent* event) {
    const std::string* help = helpTextFor(widget);
    if (help == nullptr)
        return false;
    // Accepting the query tells Qt that help exists here; only the later WhatsThis event displays
    // it.
    event->accept();
    if (event->type() == QEvent::WhatsThis) {
        // After what's-this mode has ended with this click.
        const std::string text = *help;
        // The text is captured by value because the registry's string may change before the timer
        // fires. Passing this as context drops the call if the filter is destroyed first.
        QTimer::singleShot(0, this, [this, text] { showHelp(text); });
    }
    return true;
}

void ControlHelpFilter::showHelp(const std::string& text) {
    // An empty help text still counts as found, so the callers consume the event without a
    // message.
    if (!text.empty())
        notifier_.message(text, std::string(), MessageIcon::None);
}

#pragma once

#include <QObject>
#include <QString>

class Notifier;
class QWidget;

// The property a run-time control carries its help registry id in (an int).
inline constexpr const char* ControlIdProperty = "torquillControlId";

// The registry id of `widget` (ControlIdProperty), 0 when it carries none.
int ControlIdOf(const QWidget* widget);

// A control's id in the process-wide help registry for the control's lifetime: taken when
// constructed (the lowest free one, 0 when all are taken), carried by the widget as
// ControlIdProperty, released with its texts when destroyed. Members of the run-time controls.
class ControlHelpId {
public:
    explicit ControlHelpId(QWidget* control);
    ~ControlHelpId();
    ControlHelpId(const ControlHelpId&) = delete;
    ControlHelpId& operator=(const ControlHelpId&) = delete;

    int id() const { return id_; }
    // The F1 help text, as the definition writes it (backslash-n becomes a line break). Only
    // the first help text registered for an id counts.
    void setHelpText(const QString& definitionText);
    // Status-bar prompt (up to 119 characters) and tool tip (up to 79).
    void setStatusText(const QString& text);
    void setToolTip(const QString& text);
    // All three from a definition block's HelpText, StatusBarTxt and ToolTip entries.
    void setTexts(const QString& help, const QString& statusText, const QString& toolTip);

private:
    int id_;
};

// Answers, from the help registry, the window system's requests about widgets carrying a
// registry id: tool tips, status-bar prompts (on entering and leaving the widget) and help:
// F1 on such a control, or a click on it in what's-this mode (Shift+F1 enters it), shows its
// help text in a message box (OK, the application's title); an empty help text shows
// nothing. Requests for other widgets take their ordinary way. Installed once on the
// application by the main window.
class ControlHelpFilter : public QObject {
    Q_OBJECT
public:
    ControlHelpFilter(Notifier& notifier, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The help text a control shows: the registry's for `widget` or its nearest ancestor that
    // carries an id. Null when none has a help text.
    static const std::string* helpTextFor(const QWidget* widget);

private:
    bool toolTip(QWidget* widget, QEvent* event);
    bool statusTip(QWidget* widget, bool entering);
    bool helpKeyOverride(QWidget* widget, QEvent* event);
    bool helpKey(QWidget* widget, QEvent* event);
    bool whatsThis(QWidget* widget, QEvent* event);
    void showHelp(const std::string& text);

    Notifier& notifier_;
};

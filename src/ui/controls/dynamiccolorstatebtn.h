#pragma once

#include "controls/controlhelp.h"

#include <QLabel>

// A three-state colour indicator: a centred label whose background shows its state (0 dark
// grey, 1 green, 2 blue; white text). A click or a double-click advances the state
// 0, 1, 2, 0, ... The dashboard item configuration gives it its state and reads it back.
class CDynamicColorStateBtn : public QLabel {
    Q_OBJECT
public:
    explicit CDynamicColorStateBtn(const QString& text = QString(), int state = 0,
                                   QWidget* parent = nullptr);

    int state() const { return state_; }
    void setState(int state);
    // The logical name of what the state belongs to (a data item).
    QString logicalName;

    void DrawFocusFrame(bool shown = true);
    ControlHelpId& help() { return help_; }
    int controlId() const { return help_.id(); }

signals:
    void stateChanged(int state);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyColours();

    ControlHelpId help_;
    int state_ = 0;
};

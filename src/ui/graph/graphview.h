#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class Canvas;
class CGraphEngine;
class QWheelEvent;

// A widget showing a graph engine's picture: painted from an off-screen image (the engine draws
// in XOR mode), taking the keyboard focus, tracking the pointer for call-outs and counting the
// wheel in whole notches.
class GraphView : public QWidget {
    Q_OBJECT
public:
    explicit GraphView(QWidget* parent = nullptr);

    // The picture as the widget paints it.
    virtual QImage render() = 0;

    // Qt key code to the engine's key, 0 for keys the engine does not take.
    static int engineKey(int qtKey);
    static int engineModifiers(Qt::KeyboardModifiers modifiers);

protected:
    // An image of the widget's size in the engine's background colour, with `draw` run on a
    // canvas over it in the widget's font.
    QImage drawnImage(const CGraphEngine& engine, const std::function<void(Canvas&)>& draw);
    // The whole notches the wheel turned, with what is left of a notch kept for the next turn;
    // a turn away from the user counts up.
    int wheelNotches(const QWheelEvent& event);
    void forgetWheel() { wheelRemainder_ = 0; }

    void paintEvent(QPaintEvent* event) override;

private:
    int wheelRemainder_ = 0;
};

#pragma once

#include <QAbstractButton>

// An on/off switch: a checkable button drawn as a rounded track with a knob, which a click or the space bar
// turns over. A change of its state, by the user or by the program, emits toggled().
class TToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit TToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

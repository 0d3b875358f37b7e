#pragma once
// A small dialog that centres itself over the window it belongs to: its parent, else the main
// window, else the screen. The anchor is taken when the dialog is made; the dialog is moved
// over it when it first shows.

#include <QPoint>

#include "ui/Dialog.h"

namespace quillon::ui {

class CDialogPositionable : public CDialog {
    Q_OBJECT
public:
    explicit CDialogPositionable(QWidget* parent = nullptr);

    bool anchored = false;
    QPoint anchor;        // global, pixels
    int centring = 3;     // bit 0: centre horizontally on the anchor, bit 1: vertically
    double fx = 0, fy = 0;

    // Moves the window over its anchor (without changing its size).
    void PositionOnAnchor();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool positioned_ = false;
};

}  // namespace quillon::ui

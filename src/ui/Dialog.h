#pragma once
// Base of the program's dialogs: Escape never closes a dialog by accident, and without a default
// button Enter presses nothing either. A dialog that wants Enter for its default button says so.

#include <QDialog>

class QPushButton;

namespace quillon::ui {

class CDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDialog(QWidget* parent = nullptr);

    // The button that Enter presses (null: Enter does nothing).
    void SetDefaultButton(QPushButton* button);
    // Takes the default away from every button of the dialog, as the dialogs do when they open.
    void RemoveDefaultButton();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Whether Escape may reach QDialog (and cancel); off unless a dialog turns it on.
    bool escapeCancels_ = false;

private:
    QPushButton* default_ = nullptr;
};

// The main window, for dialogs opened without a parent (set by the main window while it lives).
QWidget* MainWindow();
void SetMainWindow(QWidget* window);

}  // namespace quillon::ui

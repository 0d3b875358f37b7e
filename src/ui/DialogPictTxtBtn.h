#pragma once
// The message dialog every message and question of the program goes through: a picture, a
// wrapped text and up to three buttons with free labels, sized to its content.

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPixmap>
#include <QSize>
#include <QString>

#include "support/Prompter.h"
#include "ui/DialogPositionable.h"

class QLabel;
class QPushButton;
class QWidget;

namespace quillon::ui {

class CDialogPictTxtBtn : public CDialogPositionable {
    Q_OBJECT
public:
    enum Arrangement { Centred = 2, RightAligned = 32 };

    explicit CDialogPictTxtBtn(QWidget* parent = nullptr);

    QString title, text, first, second, third;
    QPixmap picture;
    int result = 0;               // 1 first button, 0 second or closed, 2 third
    bool closedByButton = false;
    bool noClose = false;
    int minWidth = 40, maxWidth = 1000, wrapWidth = 0, minHeight = 40, maxHeight = 800;
    QColor background;            // invalid: the button face colour
    int arrangement = 1;
    QSize buttonSize{75, 25};
    QFont textFont;
    QMargins textMargins{20, 16, 20, 16};     // left, top, right, bottom
    QMargins pictureMargins{20, 16, 20, 16};

    // Lays the dialog out from the fields above; called once before it shows.
    void Build();
    // The buttons as shown, from the left (null before Build).
    QList<QPushButton*> Buttons() const;
    QLabel* TextLabel() const { return textLabel_; }
    QWidget* ButtonStrip() const { return strip_; }

    int exec() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Finish(int messageResult, bool byButton);

    QLabel* textLabel_ = nullptr;
    QWidget* strip_ = nullptr;
    QList<QPushButton*> buttons_;
    bool built_ = false;
};

// The message procedure: beeps for `kind`, shows the message over `parent` with the kind's
// picture, and returns which button ended it.
MessageAnswer ShowMessage(QWidget* parent, MsgKind kind, const QString& text, const QString& first,
                          const QString* second = nullptr, const QString* third = nullptr,
                          const QString& title = {}, bool noClose = false);

// Configures `dialog` as the message procedure does (sizes, fonts, margins, picture, buttons).
void ConfigureMessage(CDialogPictTxtBtn& dialog, MsgKind kind, const QString& text, const QString& first,
                      const QString* second, const QString* third, const QString& title, bool noClose);

}  // namespace quillon::ui

/*
 * Lays out a message box from its public fields: a picture and a plain text side by side on a
 * background, and below them a strip of up to three equal buttons, in a window fixed to a size
 * computed from the measured blocks. ConfigureMessage fills those fields for the program's
 * messages, and ShowMessage runs the dialog. Every button and the window's close path end in
 * Finish, which records the result code and whether a button, or a close under noClose, ended the
 * dialog.
 */
#include "ui/DialogPictTxtBtn.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/Pictures.h"

namespace quillon::ui {

CDialogPictTxtBtn::CDialogPictTxtBtn(QWidget* parent) : CDialogPositionable(parent) {}

QList<QPushButton*> CDialogPictTxtBtn::Buttons() const { return buttons_; }

void CDialogPictTxtBtn::Build() {
    // Build runs at most once, since exec calls it and a caller may already have called it; a
    // second pass would add the widgets and buttons again.
    if (built_) return;
    built_ = true;
    if (noClose) setWindowFlag(Qt::WindowCloseButtonHint, false);
    QString caption = title;
    if (caption.isEmpty() && MainWindow()) caption = MainWindow()->windowTitle();
    setWindowTitle(caption);

    // The picture block and the text block, side by side.
    QSize pictureBlock(0, 0);
    QLabel* pictureLabel = nullptr;
    if (!picture.isNull()) {
        pictureLabel = new QLabel;
        pictureLabel->setPixmap(picture);
        // The device-independent size keeps a high-DPI pixmap at its logical size. The block adds
        // the picture margins, e.g. 32x32 with margins of 20 gives 72x72.
        const QSize shown = picture.deviceIndependentSize().toSize();
        pictureLabel->setFixedSize(shown);
        pictureBlock = shown.grownBy(pictureMargins);
    }
    QSize textBlock(0, 0);
    if (!text.isEmpty()) {
        textLabel_ = new QLabel(text);
        textLabel_->setFont(textFont);
        textLabel_->setTextFormat(Qt::PlainText);
        textLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        const QFontMetrics fm(textFont);
        int flags = Qt::TextExpandTabs;
        // Without a wrap width the text is measured in a huge box, so it keeps its own lines. With
        // one, words wrap at that width, and the width is then capped to it in case the measured
        // width comes out wider.
        QRect bounds(0, 0, wrapWidth > 0 ? wrapWidth : 100000, 100000);
        if (wrapWidth > 0) {
            flags |= Qt::TextWordWrap;
            textLabel_->setWordWrap(true);
        }
        QSize measured = fm.boundingRect(bounds, flags, text).size() + QSize(2, 2);
        if (wrapWidth > 0) measured.setWidth(std::min(measured.width(), wrapWidth));
        textLabel_->setFixedWidth(measured.width());
        textLabel_->setMinimumHeight(0);
        // With a fixed width and an ignored vertical policy, the height follows the dialog's fixed
        // size. The measured height is kept in the wantedHeight property.
        textLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
        textLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        textBlock = measured.grownBy(textMargins);
        textLabel_->setProperty("wantedHeight", measured.height());
    }

    // Buttons: a third label counts only when there is a second one.
    QStringList labels;
    if (!first.isEmpty()) labels << first;
    if (!second.isEmpty()) labels << second;
    // Labels holds 0 to 3 entries in the order first, second, third; e.g. first and third without
    // second gives a single button.
    if (!first.isEmpty() && !second.isEmpty() && !third.isEmpty()) labels << third;
    const int count = static_cast<int>(labels.size());
    // A label wider than the button (a large font) widens every button alike.
    int buttonWidth = buttonSize.width();
    // Temporary buttons measure each label's natural width.
    for (const QString& label : labels) buttonWidth = std::max(buttonWidth, QPushButton(label).sizeHint().width());

    int width = pictureBlock.width() + textBlock.width();
    int height = std::max(pictureBlock.height(), textBlock.height());
    const int strip = buttonSize.height() + 24;
    if (count > 0) {
        // Each button takes its width plus the 25 of spacing, with 15 added; e.g. three 75-pixel
        // buttons need at least 315 pixels.
        width = std::max(width, (buttonWidth + 25) * count + 15);
        height += strip;
    }
    // The limits apply only when they form a valid range starting at 1 or more; otherwise the
    // computed size stands.
    if (minWidth >= 1 && maxWidth >= minWidth) width = std::clamp(width, minWidth, maxWidth);
    if (minHeight >= 1 && maxHeight >= minHeight) height = std::clamp(height, minHeight, maxHeight);

    // The content area on the background colour.
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, background.isValid() ? background : palette().color(QPalette::Button));
    content->setPalette(pal);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    if (pictureLabel) {
        auto* box = new QVBoxLayout;
        box->setContentsMargins(pictureMargins);
        box->addWidget(pictureLabel, 0, Qt::AlignTop);
        row->addLayout(box);
    }
    if (textLabel_) {
        auto* box = new QVBoxLayout;
        box->setContentsMargins(textMargins);
        box->addWidget(textLabel_, 1);
        row->addLayout(box);
    }
    row->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(content, 1);

    // The button row on the button face colour.
    if (count > 0) {
        strip_ = new QWidget;
        strip_->setAutoFillBackground(true);
        strip_->setFixedHeight(strip);
        auto* buttons = new QHBoxLayout(strip_);
        buttons->setSpacing(25);
        const bool centred = arrangement == Centred;
        buttons->setContentsMargins(centred ? 0 : 20, 12, centred ? 0 : 20, 12);
        buttons->addStretch(1);
        // From the left: first, third, second.
        const int order[] = {0, 2, 1};
        // This order puts the third button between the first and the second. Indices beyond count
        // are skipped, so two buttons come out as first, second.
        for (int index : order) {
            if (index >= count) continue;
            auto* b = new QPushButton(labels[index]);
            b->setAutoDefault(false);
            b->setFixedSize(buttonWidth, std::max(buttonSize.height(), b->sizeHint().height()));
            // Index 0 (first) gives 1, index 1 (second) gives 0 and index 2 (third) gives 2, the
            // codes that `result` documents.
            const int messageResult = index == 0 ? 1 : index == 1 ? 0 : 2;
            connect(b, &QPushButton::clicked, this, [this, messageResult] { Finish(messageResult, true); });
            b->setProperty("messageResult", messageResult);
            buttons->addWidget(b);
            buttons_ << b;
        }
        if (centred) buttons->addStretch(1);
        outer->addWidget(strip_);
    }
    setFixedSize(width, height);
}

int CDialogPictTxtBtn::exec() {
    Build();
    return CDialogPositionable::exec();
}

void CDialogPictTxtBtn::Finish(int messageResult, bool byButton) {
    result = messageResult;
    closedByButton = byButton;
    // Result 1 ends as Accepted, 2 as the custom code 3 and 0 as Rejected, so exec's return value
    // tells the three apart.
    done(messageResult == 1 ? QDialog::Accepted : messageResult == 2 ? 3 : QDialog::Rejected);
}

void CDialogPictTxtBtn::closeEvent(QCloseEvent* event) {
    // Alt+F4 or the caption's Close: under noClose it counts as the second button.
    event->accept();
    // closedByButton takes noClose, so a caller that hid the close button sees this close as a
    // press of the second button.
    Finish(0, noClose);
}

void ConfigureMessage(CDialogPictTxtBtn& d, MsgKind kind, const QString& text, const QString& first,
                      const QString* second, const QString* third, const QString& title, bool noClose) {
    d.title = title;
    d.text = text;
    d.first = first;
    d.second = second ? *second : QString();
    d.third = third ? *third : QString();
    d.noClose = noClose;
    d.minWidth = 200;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    // The widest dialog is three sevenths of the primary screen width, but never under 200; e.g. a
    // 1920-pixel screen gives 822, and so a wrap width of 702.
    d.maxWidth = std::max(200, screenWidth * 3 / 7);
    // Beside the picture block (80) and the text's right margin (40) a text wrapped at the widest
    // still keeps its margin inside the widest dialog.
    d.wrapWidth = d.maxWidth - 120;
    d.picture = MessagePicture(kind, d.devicePixelRatioF());
    d.background = QColor(255, 255, 255);
    // The buttons are centred only when both second and third are set, that is with three buttons;
    // otherwise they are right-aligned.
    d.arrangement = !d.third.isEmpty() && !d.second.isEmpty() ? CDialogPictTxtBtn::Centred
                                                               : CDialogPictTxtBtn::RightAligned;
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    d.textFont = font;
    d.textMargins = QMargins(0, 16, 40, 16);
    d.pictureMargins = QMargins(20, 20, 20, 20);
}

MessageAnswer ShowMessage(QWidget* parent, MsgKind kind, const QString& text, const QString& first,
                          const QString* second, const QString* third, const QString& title, bool noClose) {
    QApplication::beep();
    CDialogPictTxtBtn dialog(parent);
    ConfigureMessage(dialog, kind, text, first, second, third, title, noClose);
    dialog.exec();
    return {dialog.result, dialog.closedByButton};
}

}  // namespace quillon::ui

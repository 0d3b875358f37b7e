/*
 * Asks for the record count of a new archive. Each edit recomputes RecordCountEstimate from the
 * typed text and the request's existing bytes, values and meters, and shows the result under the
 * field. OK copies the raw text into request_.enteredText for the caller to parse.
 */
#include "ui/DlgArchSelNumRec.h"

#include <algorithm>

#include <QApplication>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/EditNumeric.h"

namespace quillon::ui {

CDlgArchSelNumRec::CDlgArchSelNumRec(RecordCountRequest& request, QWidget* parent)
    : CDialogPositionable(parent), request_(request) {
    if (!request.title.empty()) setWindowTitle(QString::fromStdString(request.title));
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    setFont(font);
    edit_ = new CEditNumeric;
    edit_->revealKey = Qt::NoModifier;
    estimate_ = new QLabel;
    // Wide enough for the whole caption too: the window manager's title font is bold and the
    // caption shares the bar with its buttons.
    QFont caption = QApplication::font();
    caption.setBold(true);
    // The larger of the prompt text plus 8 and the bold caption plus 110 sets the width of the
    // fixed-size dialog.
    estimate_->setMinimumWidth(
        std::max(QFontMetrics(font).horizontalAdvance(QStringLiteral("-- zadej číslo od 1 d 65535 --")) + 8,
                 QFontMetrics(caption).horizontalAdvance(windowTitle()) + 110));
    ok_ = new QPushButton(QStringLiteral("OK"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(edit_, 0, 0);
    layout->addWidget(ok_, 0, 1);
    layout->addWidget(estimate_, 1, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    RemoveDefaultButton();
    connect(ok_, &QPushButton::clicked, this, [this] {
        request_.enteredText = edit_->text().toStdString();
        accept();
    });
    connect(edit_, &QLineEdit::textChanged, this, &CDlgArchSelNumRec::UpdateEstimate);
    UpdateEstimate();
    edit_->setFocus();
    edit_->selectAll();
}

void CDlgArchSelNumRec::UpdateEstimate() {
    const std::string text = RecordCountEstimate(edit_->text().toStdString(), request_.existingBytes, request_.values,
                                                 request_.meters);
    // Carriage returns are removed, so CRLF line breaks in the estimate show as single line breaks
    // in the label.
    estimate_->setText(QString::fromStdString(text).remove(QLatin1Char('\r')));
}

}  // namespace quillon::ui

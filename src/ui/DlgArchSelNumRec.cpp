#include "ui/DlgArchSelNumRec.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/EditNumeric.h"

namespace quillon::ui {

CDlgArchSelNumRec::CDlgArchSelNumRec(RecordCountRequest& request, QWidget* parent)
    : CDialogPositionable(parent), request_(request) {
    if (!request.title.empty()) setWindowTitle(QString::fromStdString(request.title));
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 90);
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    setFont(font);
    edit_ = new CEditNumeric;
    edit_->revealKey = Qt::NoModifier;
    estimate_ = new QLabel;
    estimate_->setMinimumWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("-- zadej číslo od 1 d 65535 --")) + 8);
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
    estimate_->setText(QString::fromStdString(text).remove(QLatin1Char('\r')));
}

}  // namespace quillon::ui

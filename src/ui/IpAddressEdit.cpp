#include "ui/IpAddressEdit.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace quillon::ui {

CIpAddressEdit::CIpAddressEdit(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        auto* field = new QLineEdit;
        field->setValidator(new QIntValidator(0, 255, field));
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        field->installEventFilter(this);
        fields_[static_cast<std::size_t>(i)] = field;
        layout->addWidget(field);
        if (i < 3) layout->addWidget(new QLabel(QStringLiteral(".")));
        if (i < 3)
            connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                if (text.size() == 3) Field(i + 1)->setFocus(), Field(i + 1)->selectAll();
            });
    }
    layout->addStretch(1);
    setFocusProxy(fields_[0]);
}

QString CIpAddressEdit::Text() const {
    QStringList parts;
    for (QLineEdit* f : fields_) parts << f->text();
    if (std::all_of(fields_.begin(), fields_.end(), [](QLineEdit* f) { return f->text().isEmpty(); })) return {};
    return parts.join(QLatin1Char('.'));
}

void CIpAddressEdit::SetText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        QString part = i < parts.size() ? parts[i].trimmed() : QString();
        bool ok = false;
        const int v = part.toInt(&ok);
        Field(i)->setText(ok && v >= 0 && v <= 255 && parts.size() == 4 ? QString::number(v) : QString());
    }
}

bool CIpAddressEdit::IsComplete() const {
    return std::all_of(fields_.begin(), fields_.end(), [](QLineEdit* f) { return !f->text().isEmpty(); });
}

bool CIpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        for (int i = 0; i < 3; ++i)
            if (watched == fields_[static_cast<std::size_t>(i)] &&
                (key->text() == QLatin1String(".") || key->text() == QLatin1String(","))) {
                Field(i + 1)->setFocus();
                Field(i + 1)->selectAll();
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillon::ui

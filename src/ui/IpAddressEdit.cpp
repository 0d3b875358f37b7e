/*
 * Builds an IPv4 editor from four QLineEdit fields separated by dot labels. Each field's validator
 * admits digits up to 255, or a dotted text so that it reaches the textEdited handler, which hands
 * it to Spread. The edit filters every field's focus and key events: dot, comma, Backspace, the
 * arrows and paste move focus between fields through MoveTo. advancedInto_ records the field
 * entered by the automatic three-digit move, so the dot typed next is swallowed instead of
 * skipping another field.
 */
#include "ui/IpAddressEdit.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QValidator>

namespace quillon::ui {

namespace {
// A field takes up to three digits of at most 255; a text with dots passes only so that a pasted
// address reaches the edit's handler, which spreads it over the fields.
class IpFieldValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        if (input.isEmpty()) return Intermediate;
        static const QRegularExpression dotted(QStringLiteral("^\\s*[0-9]{0,3}(\\.[0-9]{0,3}){1,3}\\s*$"));
        if (input.contains(QLatin1Char('.'))) return dotted.match(input).hasMatch() ? Intermediate : Invalid;
        if (input.size() > 3) return Invalid;
        bool ok = false;
        const int v = input.toInt(&ok);
        // toInt accepts a leading sign, so "+5" would parse; the '+' check rejects it, and "-1"
        // fails the range test.
        return ok && v >= 0 && v <= 255 && !input.contains(QLatin1Char('+')) ? Acceptable : Invalid;
    }
};

bool IsDigits(const QString& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}
}  // namespace

CIpAddressEdit::CIpAddressEdit(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < 4; ++i) {
        auto* field = new QLineEdit;
        field->setValidator(new IpFieldValidator(field));
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        field->installEventFilter(this);
        fields_[static_cast<std::size_t>(i)] = field;
        layout->addWidget(field);
        if (i < 3) layout->addWidget(new QLabel(QStringLiteral(".")));
        // textEdited fires only for user edits, so SetText's setText never triggers spreading or
        // the auto-advance.
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
            if (text.contains(QLatin1Char('.'))) return Spread(i, text);
            // The move happens only when the third digit lands at the end: typing "192" selects
            // field i+1 and marks it in advancedInto_.
            if (i < 3 && text.size() == 3 && Field(i)->cursorPosition() == 3) {
                MoveTo(i + 1, true);
                advancedInto_ = i + 1;
            }
        });
    }
    layout->addStretch(1);
    setFocusProxy(fields_[0]);
}

QString CIpAddressEdit::Text() const {
    if (std::all_of(fields_.begin(), fields_.end(), [](QLineEdit* f) { return f->text().isEmpty(); })) return {};
    QStringList parts;
    for (QLineEdit* f : fields_) {
        bool ok = false;
        // Numeric text drops leading zeros ("010" gives "10"); anything else is kept as typed.
        const int v = f->text().toInt(&ok);
        parts << (ok ? QString::number(v) : f->text());
    }
    return parts.join(QLatin1Char('.'));
}

void CIpAddressEdit::SetText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        const QString part = i < parts.size() ? parts[i].trimmed() : QString();
        const int v = part.toInt();
        // Without exactly four parts every field is cleared, e.g. "10.0.1" leaves all four empty;
        // a part such as "256" or "a" clears only its own field.
        Field(i)->setText(IsDigits(part) && part.size() <= 3 && v <= 255 && parts.size() == 4 ? QString::number(v)
                                                                                               : QString());
    }
}

bool CIpAddressEdit::IsComplete() const {
    return std::all_of(fields_.begin(), fields_.end(), [](QLineEdit* f) { return !f->text().isEmpty(); });
}

int CIpAddressEdit::IndexOf(QObject* field) const {
    for (int i = 0; i < 4; ++i)
        if (fields_[static_cast<std::size_t>(i)] == field) return i;
    return -1;
}

void CIpAddressEdit::MoveTo(int i, bool selectAll) {
    QLineEdit* f = Field(i);
    f->setFocus(Qt::OtherFocusReason);
    if (selectAll)
        f->selectAll();
    else
        f->setCursorPosition(static_cast<int>(f->text().size()));
}

void CIpAddressEdit::Spread(int i, const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    // Four parts always start at field 0. Fewer start at the field typed into: "1.2" pasted into
    // field 2 fills fields 2 and 3. Parts past field 3 are dropped.
    const int first = parts.size() == 4 ? 0 : i;
    int last = first;
    for (int k = 0; k < parts.size() && first + k < 4; ++k) {
        const QString& p = parts[k];
        const bool ok = IsDigits(p) && p.size() <= 3 && p.toInt() <= 255;
        Field(first + k)->setText(ok ? QString::number(p.toInt()) : QString());
        last = first + k;
    }
    // A spread counts as its own move, so a following dot is not swallowed.
    advancedInto_ = -1;
    MoveTo(last, false);
}

bool CIpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
    const int i = IndexOf(watched);
    if (i < 0) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) advancedInto_ = -1;
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    QLineEdit* field = Field(i);
    const bool dot = key->text() == QLatin1String(".") || key->text() == QLatin1String(",");
    // Read before it is cleared below, because any printable key or Backspace ends the moment in
    // which a dot belongs to the auto-advance.
    const int advanced = advancedInto_;
    if (!key->text().isEmpty() || key->key() == Qt::Key_Backspace) advancedInto_ = -1;
    // Only a dotted clipboard text is intercepted; otherwise the field's own paste runs and the
    // validator judges it.
    if (key->matches(QKeySequence::Paste)) {
        const QString pasted = QGuiApplication::clipboard()->text().trimmed();
        if (pasted.contains(QLatin1Char('.'))) {
            Spread(i, pasted);
            return true;
        }
    }
    if (dot) {
        // The dot after three digits closes a field that the move has closed already.
        if (advanced == i) return true;
        // A dot in an empty field or in the last field is swallowed without moving.
        if (i < 3 && !field->text().isEmpty()) MoveTo(i + 1, true);
        return true;
    }
    if (key->key() == Qt::Key_Backspace && i > 0 && field->text().isEmpty()) {
        MoveTo(i - 1, false);
        return true;
    }
    if (key->key() == Qt::Key_Left && i > 0 && field->cursorPosition() == 0 && !field->hasSelectedText()) {
        MoveTo(i - 1, false);
        return true;
    }
    if (key->key() == Qt::Key_Right && i < 3 && field->cursorPosition() == field->text().size() &&
        !field->hasSelectedText()) {
        MoveTo(i + 1, false);
        // MoveTo leaves the cursor at the end, so Right puts it back at the start of the next
        // field.
        Field(i + 1)->setCursorPosition(0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillon::ui

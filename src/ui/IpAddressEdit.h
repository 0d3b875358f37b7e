#pragma once
// An IPv4 address typed into four fields of 0–255. Typing three digits or a dot moves to the
// next field; the address is complete only when all four fields are filled.

#include <array>

#include <QWidget>

class QLineEdit;

namespace quillon::ui {

class CIpAddressEdit : public QWidget {
    Q_OBJECT
public:
    explicit CIpAddressEdit(QWidget* parent = nullptr);

    // "a.b.c.d"; empty fields stay empty ("192.168..1").
    QString Text() const;
    // Fills the fields from a dotted text; anything that is not a number 0–255 leaves a field empty.
    void SetText(const QString& text);
    bool IsComplete() const;
    QLineEdit* Field(int i) const { return fields_[static_cast<std::size_t>(i)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLineEdit*, 4> fields_{};
};

}  // namespace quillon::ui

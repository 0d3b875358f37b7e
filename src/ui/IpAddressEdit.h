#pragma once
// An IPv4 address typed into four fields of 0–255, as people type it: three digits move on to
// the next field and a "." typed right after such a move is swallowed (so "127.0.0.1" typed in
// one go lands in the four fields); a "." moves on; a whole address pasted into any field fills
// all four; Backspace in an empty field goes back. The address is complete only when all four
// fields are filled.

#include <array>

#include <QWidget>

class QLineEdit;

namespace quillon::ui {

class CIpAddressEdit : public QWidget {
    Q_OBJECT
public:
    explicit CIpAddressEdit(QWidget* parent = nullptr);

    // "a.b.c.d" with each field read as a number ("01" gives "1"), the form the settings file
    // reads back; empty fields stay empty ("192.168..1").
    QString Text() const;
    // Fills the fields from a dotted text; anything that is not a number 0–255 leaves a field empty.
    void SetText(const QString& text);
    bool IsComplete() const;
    QLineEdit* Field(int i) const { return fields_[static_cast<std::size_t>(i)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int IndexOf(QObject* field) const;
    void MoveTo(int i, bool selectAll);
    // A text with dots typed or pasted into field `i`: its parts fill the fields from `i` on
    // (all four when it is a whole address).
    void Spread(int i, const QString& text);

    std::array<QLineEdit*, 4> fields_{};
    // The field just entered by the three-digit move; a "." typed next belongs to that move.
    int advancedInto_ = -1;
};

}  // namespace quillon::ui

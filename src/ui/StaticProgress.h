#pragma once
// The progress window's bar: a filled part for the percentage (never beyond the full width) with
// its text centred over it.

#include <QString>
#include <QWidget>

namespace quillon::ui {

class CStaticProgress : public QWidget {
    Q_OBJECT
public:
    explicit CStaticProgress(QWidget* parent = nullptr);

    unsigned percent = 0;
    QString text = QStringLiteral("0%");

    void SetPos(unsigned newPercent, const QString* newText);
    // Width of the filled part for the current percentage.
    int FilledWidth() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillon::ui

/*
 * Shows the caller's `entries` as a drop-down list beside an OK button and hands back the position
 * of the picked entry in `chosen`. The caller fills `entries`, `chosen`, `title` and
 * `dropDownOnShow`, then calls exec(), which rebuilds the list through Build() before the dialog
 * runs, so changes made after construction still show. Key presses on the list are swallowed by
 * the event filter, and `dropDownOnShow` opens the list as soon as the dialog appears.
 */
#include "ui/ComboBoxSelDlg.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace quillon::ui {

CComboBoxSelDlg::CComboBoxSelDlg(QWidget* parent) : CDialogPositionable(parent) {
    escapeCancels_ = true;
    combo_ = new QComboBox;
    // Installing the filter on the combo lets eventFilter see its key presses before the combo
    // handles them.
    combo_->installEventFilter(this);
    ok_ = new QPushButton(QStringLiteral("OK"));
    SetDefaultButton(ok_);
    connect(ok_, &QPushButton::clicked, this, [this] {
        const int index = combo_->currentIndex();
        // Each item's data is its position in `entries`, so OK returns that position; with an
        // empty list the index is −1 and so is `chosen`.
        chosen = index >= 0 ? combo_->itemData(index).toInt() : -1;
        accept();
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->addWidget(combo_, 1);
    layout->addWidget(ok_);
    // The dialog takes the layout's size, so it grows with the combo's minimum width set in
    // Build().
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CComboBoxSelDlg::Build() {
    // Clearing first lets Build() run on every exec() without doubling the items.
    combo_->clear();
    int widest = 0;
    const QFontMetrics fm(combo_->font());
    for (int i = 0; i < entries.size(); ++i) {
        combo_->addItem(entries[i], i);
        widest = std::max(widest, fm.horizontalAdvance(entries[i]));
    }
    // The list is made wide enough for the longest entry plus a scroll bar and 30 pixels; e.g.
    // widest 120 and scroll-bar extent 16 give 166. An empty list, or one with only empty entries,
    // leaves the width as it was.
    if (widest > 0) combo_->setMinimumWidth(widest + combo_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 30);
    // A preselection out of range falls back to the first entry: `chosen` 5 with three entries
    // selects entry 0; an empty list selects nothing (−1).
    combo_->setCurrentIndex(chosen >= 0 && chosen < entries.size() ? chosen : (entries.isEmpty() ? -1 : 0));
    setWindowTitle(title);
    ok_->setFocus();
}

int CComboBoxSelDlg::exec() {
    Build();
    return CDialogPositionable::exec();
}

void CComboBoxSelDlg::showEvent(QShowEvent* event) {
    CDialogPositionable::showEvent(event);
    // The zero-delay timer opens the popup once control is back in the event loop, after the show
    // has been handled.
    if (dropDownOnShow) QTimer::singleShot(0, combo_, &QComboBox::showPopup);
}

bool CComboBoxSelDlg::eventFilter(QObject* watched, QEvent* event) {
    // The list is chosen with the mouse; keys other than Tab, Enter and Escape do nothing.
    if (watched == combo_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true consumes the key, so the combo never sees it.
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Return && key != Qt::Key_Enter &&
            key != Qt::Key_Escape)
            return true;
    }
    return CDialogPositionable::eventFilter(watched, event);
}

}  // namespace quillon::ui

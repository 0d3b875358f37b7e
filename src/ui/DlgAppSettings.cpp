/*
 * Edits the CSV column delimiter and decimal separator held in AppSettings. Load reads the stored
 * settings into the fields, and the two check boxes switch each field between typed input and the
 * locale's value. OnOk validates the fields, writes them back into settings and saves, closing
 * only when the save succeeds. The delimiter is shown through EscapeText and read back through
 * UnescapeText.
 */
#include "ui/DlgAppSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "support/EscapedText.h"
#include "support/Prompter.h"
#include "ui/WrappedToolTip.h"

namespace quillon::ui {

CDlgAppSettings::CDlgAppSettings(AppSettings& settings, CPrompter& prompter, QWidget* parent, LocaleInfo locale)
    : CDialog(parent), settings_(settings), prompter_(prompter), locale_(std::move(locale)) {
    setWindowTitle(QStringLiteral("Nastaveni"));
    auto* group = new QGroupBox(QStringLiteral("CSV soubory"));
    auto* grid = new QGridLayout(group);
    delimEdit_ = new QLineEdit;
    delimEdit_->setMaxLength(12);
    delimEdit_->setToolTip(WrappedToolTip(QStringLiteral(
        "Vlastní oddělovací znak nebo retězec znaků. Namísto znaku '\\' zadej '\\\\', namísto tabulátoru zadej '\\t' .")));
    decimalEdit_ = new QLineEdit;
    decimalEdit_->setMaxLength(1);
    decimalEdit_->setToolTip(
        WrappedToolTip(QStringLiteral("Jako oddělovač lze zadat znak ',' nebo '.' tj. desetinnou čárku nebo tečku.")));
    delimSystem_ = new QCheckBox(QStringLiteral("Převzít ze systému"));
    decimalSystem_ = new QCheckBox(QStringLiteral("Převzít ze systému"));
    grid->addWidget(new QLabel(QStringLiteral("Oddělovač sloupců")), 0, 0);
    grid->addWidget(delimEdit_, 0, 1);
    grid->addWidget(delimSystem_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Desetinný oddělovač ")), 1, 0);
    grid->addWidget(decimalEdit_, 1, 1);
    grid->addWidget(decimalSystem_, 1, 2);
    grid->setColumnMinimumWidth(1, 80);

    save_ = new QPushButton(QStringLiteral("Nastavení uložit"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(save_, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    RemoveDefaultButton();

    connect(delimSystem_, &QCheckBox::clicked, this, &CDlgAppSettings::DelimiterSystemClicked);
    connect(decimalSystem_, &QCheckBox::clicked, this, &CDlgAppSettings::DecimalSystemClicked);
    connect(save_, &QPushButton::clicked, this, &CDlgAppSettings::OnOk);
    Load();
}

void CDlgAppSettings::Load() {
    // The fields are filled only after LoadAppSettings has refreshed settings_.
    LoadAppSettings(settings_, locale_);
    delimSystem_->setChecked(settings_.delimiterFromSystem != 0);
    delimEdit_->setEnabled(settings_.delimiterFromSystem == 0);
    delimEdit_->setText(QString::fromStdString(EscapeText(settings_.csvDelim)));
    const int d = settings_.decimalLocale;
    // Only the point and comma codes count as a choice of the user's own. Any other code, the user
    // default included, means the separator comes from the locale, so its field is disabled.
    const bool own = d == LocaleInfo::kPoint || d == LocaleInfo::kComma;
    decimalSystem_->setChecked(!own);
    decimalEdit_->setEnabled(own);
    decimalEdit_->setText(QString::fromStdString(own ? locale_.DecimalSeparator(d) : locale_.UserDecimalSeparator()));
}

void CDlgAppSettings::DelimiterSystemClicked() {
    if (!delimSystem_->isChecked()) {
        delimEdit_->setEnabled(true);
        return;
    }
    // If the locale gives no list separator, the box is unticked again and the typed delimiter
    // stays editable.
    if (auto sep = locale_.ListSeparator()) {
        delimEdit_->setEnabled(false);
        delimEdit_->setText(QString::fromStdString(EscapeText(*sep)));
    } else {
        delimSystem_->setChecked(false);
    }
}

void CDlgAppSettings::DecimalSystemClicked() {
    if (!decimalSystem_->isChecked()) {
        decimalEdit_->setEnabled(true);
        return;
    }
    decimalEdit_->setEnabled(false);
    // Shows the locale's separator so that the user sees what will be used; OnOk stores only the
    // user-default code, not this text.
    decimalEdit_->setText(QString::fromStdString(locale_.UserDecimalSeparator()));
}

void CDlgAppSettings::OnOk() {
    const std::string delimText = delimEdit_->text().toStdString();
    std::string delim;
    // An empty field, or text that fails to unescape, is refused before anything is stored.
    if (delimText.empty() || !UnescapeText(delimText, delim)) {
        prompter_.Error("Oddělovač sloupců CSV souboru zadán chybně.");
        return;
    }
    const std::string decimal = decimalEdit_->text().toStdString();
    // With the system box ticked the decimal text is not checked, since it is the locale's own
    // value.
    if (!decimalSystem_->isChecked() && decimal != "." && decimal != ",") {
        prompter_.Error("Desetinný oddlělovač CSV souboru zadán chybně.");
        return;
    }
    // Both the escaped text and the unescaped delimiter are compared, so a match in either form is
    // refused.
    if (delimText == decimal || delim == decimal) {
        prompter_.Error("Oddělovač sloupců a desetinný oddělovač CSV souboru zadány stejné.");
        return;
    }
    settings_.csvDelim = delim;
    settings_.delimiterFromSystem = delimSystem_->isChecked() ? 1 : 0;
    settings_.decimalLocale = decimalSystem_->isChecked() ? LocaleInfo::kUserDefault
                              : decimal == "."            ? LocaleInfo::kPoint
                                                          : LocaleInfo::kComma;
    // settings_ already holds the new values when the save fails; the dialog then stays open.
    if (SaveAppSettings(settings_, prompter_)) accept();
}

}  // namespace quillon::ui

#pragma once
// The CSV settings: column delimiter and decimal separator, each typed or taken from the
// user's regional settings. Saved to the settings file when confirmed.

#include "app/AppSettings.h"
#include "support/LocaleInfo.h"
#include "ui/Dialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quillon {
class CPrompter;
}

namespace quillon::ui {

class CDlgAppSettings : public CDialog {
    Q_OBJECT
public:
    CDlgAppSettings(AppSettings& settings, CPrompter& prompter, QWidget* parent = nullptr,
                    LocaleInfo locale = LocaleInfo::FromEnvironment());

    QLineEdit* DelimiterEdit() const { return delimEdit_; }
    QLineEdit* DecimalEdit() const { return decimalEdit_; }
    QCheckBox* DelimiterFromSystem() const { return delimSystem_; }
    QCheckBox* DecimalFromSystem() const { return decimalSystem_; }
    QPushButton* SaveButton() const { return save_; }

    // OK: checks the fields, stores them and saves; closes only after a successful save.
    void OnOk();

private:
    void Load();
    void DelimiterSystemClicked();
    void DecimalSystemClicked();

    AppSettings& settings_;
    CPrompter& prompter_;
    LocaleInfo locale_;
    QLineEdit* delimEdit_;
    QLineEdit* decimalEdit_;
    QCheckBox* delimSystem_;
    QCheckBox* decimalSystem_;
    QPushButton* save_;
};

}  // namespace quillon::ui

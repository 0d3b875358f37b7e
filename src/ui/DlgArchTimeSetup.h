#pragma once
// When a new archive starts recording and how often: a main interval (a period, the same time
// every n months or weeks, or once) and an optional burst of extra samples after each main one.
// "Pokračovat" checks the fields and encodes them into Time0, RptPar and RptSampPar.

#include "config/ArchiveTimes.h"
#include "ui/Dialog.h"

class QCheckBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace quillon {
class CPrompter;
}

namespace quillon::ui {

class CEditNumeric;

class CDlgArchTimeSetup : public CDialog {
    Q_OBJECT
public:
    CDlgArchTimeSetup(ArchiveTimesRequest& request, CPrompter& prompter, QWidget* parent = nullptr);

    QDateEdit* StartDate() const { return startDate_; }
    QTimeEdit* StartTime() const { return startTime_; }
    QRadioButton* ModeButton(ArchiveTimesRequest::Mode mode) const;
    CEditNumeric* Days() const { return days_; }
    QTimeEdit* IntervalTime() const { return interval_; }
    CEditNumeric* Months() const { return months_; }
    CEditNumeric* Weeks() const { return weeks_; }
    QCheckBox* RepeatBox() const { return repeat_; }
    CEditNumeric* RepetitionDays() const { return repDays_; }
    QTimeEdit* RepetitionTime() const { return repTime_; }
    CEditNumeric* RepetitionCount() const { return repCount_; }
    QPushButton* ContinueButton() const { return continue_; }

    void OnContinue();

private:
    void ReadFields();
    QWidget* FieldOf(const std::string& message) const;

    ArchiveTimesRequest& request_;
    CPrompter& prompter_;
    QDateEdit* startDate_;
    QTimeEdit *startTime_, *interval_, *repTime_;
    QRadioButton *interval_r_, *months_r_, *weeks_r_, *once_r_;
    CEditNumeric *days_, *months_, *weeks_, *repDays_, *repCount_;
    QCheckBox* repeat_;
    QPushButton* continue_;
};

}  // namespace quillon::ui

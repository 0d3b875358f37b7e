/*
 * Collects the archiving schedule: a start date and time, one of four repetition modes with its
 * counts, and an optional extra repetition with its own interval and count. On Continue,
 * ReadFields copies every field into the request as numbers or raw text, and EncodeArchiveTimes
 * checks and encodes the request. On failure the error is shown, and FieldOf moves the focus to
 * the field that the message names by its opening words. The count fields stay text, so the
 * encoder judges bad entries itself.
 */
#include "ui/DlgArchTimeSetup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "support/Prompter.h"
#include "ui/EditNumeric.h"

namespace quillon::ui {

namespace {
// A click into a date or time field selects the section under it, so that the digits typed next
// replace it (with only the cursor placed, a full section takes no more digits).
class SectionOnClick : public QObject {
public:
    explicit SectionOnClick(QDateTimeEdit* edit) : QObject(edit), edit_(edit) {
        // The filter sits on the inner line edit, which receives the mouse clicks; without that
        // child nothing is installed.
        if (QLineEdit* line = edit->findChild<QLineEdit*>()) line->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The call is queued so that it runs after the edit has handled the release and moved its
        // current section to the click position.
        if (event->type() == QEvent::MouseButtonRelease)
            QMetaObject::invokeMethod(
                edit_, [e = edit_] { e->setSelectedSection(e->currentSection()); }, Qt::QueuedConnection);
        // The event is passed on, so the click still places the cursor as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    QDateTimeEdit* edit_;
};

QTimeEdit* TimeEdit(const QTime& t) {
    auto* e = new QTimeEdit(t);
    e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // The filter is parented to the edit and is deleted with it.
    new SectionOnClick(e);
    return e;
}
CEditNumeric* Count(const QString& text) {
    auto* e = new CEditNumeric;
    e->revealKey = Qt::NoModifier;
    e->setText(text);
    // The field is fixed to the width of six digits plus padding.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    return e;
}
}  // namespace

CDlgArchTimeSetup::CDlgArchTimeSetup(ArchiveTimesRequest& request, CPrompter& prompter, QWidget* parent)
    : CDialog(parent), request_(request), prompter_(prompter) {
    setWindowTitle(QStringLiteral("Nastavení časů pro archivaci"));
    const QDateTime now = QDateTime::currentDateTime();
    startDate_ = new QDateEdit(now.date());
    startDate_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    startDate_->setCalendarPopup(true);
    new SectionOnClick(startDate_);
    // The start date is limited to the years 2000 to 2099.
    startDate_->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
    startTime_ = TimeEdit(now.time());
    // The interval and repetition times start at zero. The count fields start at 0, and the
    // repetition count at 1, the lowest of the 1 to 31 shown beside it.
    interval_ = TimeEdit(QTime(0, 0, 0));
    repTime_ = TimeEdit(QTime(0, 0, 0));
    interval_r_ = new QRadioButton(QStringLiteral("s intervalem"));
    months_r_ = new QRadioButton(QStringLiteral("ve stejný čas za"));
    weeks_r_ = new QRadioButton(QStringLiteral("ve stejný čas za"));
    once_r_ = new QRadioButton(QStringLiteral("neopakovat"));
    auto* group = new QButtonGroup(this);
    for (QRadioButton* r : {interval_r_, months_r_, weeks_r_, once_r_}) group->addButton(r);
    // The group makes the four modes exclusive, and interval is the default.
    interval_r_->setChecked(true);
    days_ = Count(QStringLiteral("0"));
    months_ = Count(QStringLiteral("0"));
    weeks_ = Count(QStringLiteral("0"));
    repDays_ = Count(QStringLiteral("0"));
    repCount_ = Count(QStringLiteral("1"));
    repeat_ = new QCheckBox(QStringLiteral("Archivaci navíc zopakovat po :"));
    continue_ = new QPushButton(QStringLiteral("Pokračovat"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Začít archivovat od data a času :")));
    auto* start = new QHBoxLayout;
    start->addWidget(startDate_);
    start->addWidget(startTime_);
    start->addStretch(1);
    layout->addLayout(start);
    auto* note = new QLabel(QStringLiteral("* datum a čas se budou porovnávat s reálným časem v automatu"));
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Archivaci provádět :")));
    auto* modes = new QGridLayout;
    modes->addWidget(interval_r_, 0, 0);
    modes->addWidget(days_, 0, 1);
    modes->addWidget(new QLabel(QStringLiteral("dnů  a")), 0, 2);
    modes->addWidget(interval_, 0, 3);
    modes->addWidget(new QLabel(QStringLiteral("h:m:s")), 0, 4);
    modes->addWidget(months_r_, 1, 0);
    modes->addWidget(months_, 1, 1);
    modes->addWidget(new QLabel(QStringLiteral("mesíců")), 1, 2);
    modes->addWidget(weeks_r_, 2, 0);
    modes->addWidget(weeks_, 2, 1);
    modes->addWidget(new QLabel(QStringLiteral("týdnu")), 2, 2);
    modes->addWidget(once_r_, 3, 0);
    modes->setColumnStretch(5, 1);
    layout->addLayout(modes);
    layout->addSpacing(8);
    layout->addWidget(repeat_);
    auto* rep = new QGridLayout;
    rep->addWidget(repDays_, 0, 0);
    rep->addWidget(new QLabel(QStringLiteral("dnech  a")), 0, 1);
    rep->addWidget(repTime_, 0, 2);
    rep->addWidget(new QLabel(QStringLiteral("h:m:s,")), 0, 3);
    rep->addWidget(new QLabel(QStringLiteral("opakovaní s tímto intervalem provést")), 1, 0, 1, 4);
    rep->addWidget(repCount_, 2, 0);
    rep->addWidget(new QLabel(QStringLiteral("krát (1 až 31),")), 2, 1, 1, 3);
    rep->setColumnStretch(4, 1);
    rep->setContentsMargins(20, 0, 0, 0);
    layout->addLayout(rep);
    auto* after = new QLabel(QStringLiteral(
        "po dokončení zadaného počtu opakování začne platit opět hlavní interval archivace."));
    after->setWordWrap(true);
    layout->addWidget(after);
    layout->addWidget(continue_, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    RemoveDefaultButton();

    // The repetition fields start disabled to match the unticked box, and follow it afterwards.
    for (QWidget* w : std::initializer_list<QWidget*>{repDays_, repTime_, repCount_}) w->setEnabled(false);
    connect(repeat_, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{repDays_, repTime_, repCount_}) w->setEnabled(on);
    });
    connect(continue_, &QPushButton::clicked, this, &CDlgArchTimeSetup::OnContinue);
}

QRadioButton* CDlgArchTimeSetup::ModeButton(ArchiveTimesRequest::Mode mode) const {
    switch (mode) {
        case ArchiveTimesRequest::Mode::Interval: return interval_r_;
        case ArchiveTimesRequest::Mode::Months: return months_r_;
        case ArchiveTimesRequest::Mode::Weeks: return weeks_r_;
        case ArchiveTimesRequest::Mode::Once: return once_r_;
    }
    // Reached only for a mode value outside the four listed.
    return nullptr;
}

void CDlgArchTimeSetup::ReadFields() {
    ArchiveTimesRequest& r = request_;
    const QDate d = startDate_->date();
    const QTime t = startTime_->time();
    // Comma expressions assign several fields per statement. Within the limited date range Qt's
    // year, month and day are never negative, so the casts keep their values.
    r.year = static_cast<unsigned>(d.year()), r.month = static_cast<unsigned>(d.month()),
    r.day = static_cast<unsigned>(d.day());
    r.hour = static_cast<unsigned>(t.hour()), r.minute = static_cast<unsigned>(t.minute()),
    r.second = static_cast<unsigned>(t.second());
    // The exclusive group keeps exactly one mode checked, so the chain falls through to Once only
    // when Once is chosen.
    r.mode = interval_r_->isChecked() ? ArchiveTimesRequest::Mode::Interval
             : months_r_->isChecked() ? ArchiveTimesRequest::Mode::Months
             : weeks_r_->isChecked()  ? ArchiveTimesRequest::Mode::Weeks
                                      : ArchiveTimesRequest::Mode::Once;
    // The day, month, week and count fields go as raw text for EncodeArchiveTimes to check.
    r.days = days_->text().toStdString();
    r.intervalHours = static_cast<unsigned>(interval_->time().hour());
    r.intervalMinutes = static_cast<unsigned>(interval_->time().minute());
    r.intervalSeconds = static_cast<unsigned>(interval_->time().second());
    r.months = months_->text().toStdString();
    r.weeks = weeks_->text().toStdString();
    r.repeat = repeat_->isChecked();
    r.repetitionDays = repDays_->text().toStdString();
    r.repetitionHours = static_cast<unsigned>(repTime_->time().hour());
    r.repetitionMinutes = static_cast<unsigned>(repTime_->time().minute());
    r.repetitionSeconds = static_cast<unsigned>(repTime_->time().second());
    r.repetitionCount = repCount_->text().toStdString();
}

// The field a check's message is about, so the user lands where the fault is.
QWidget* CDlgArchTimeSetup::FieldOf(const std::string& message) const {
    auto starts = [&](const char* prefix) { return message.rfind(prefix, 0) == 0; };
    // Messages about the count go to the field of the chosen mode; e.g. with weeks chosen, a
    // message starting 'Zadaný počet' focuses the weeks field.
    if (starts("Zadaný počet")) return months_r_->isChecked() ? months_ : weeks_r_->isChecked() ? weeks_ : days_;
    // An interval message means the months field in months mode, and otherwise the interval time;
    // weeks mode also falls to the interval time.
    if (starts("Interval archivace")) return months_r_->isChecked() ? static_cast<QWidget*>(months_) : interval_;
    if (starts("Pocet dnů")) return repDays_;
    if (starts("Pocet zopakování") || starts("Interval všech")) return repCount_;
    if (starts("Intrerval zopakování")) return repTime_;
    // An unknown message leaves the focus where it was.
    return nullptr;
}

void CDlgArchTimeSetup::OnContinue() {
    ReadFields();
    std::string error;
    // Only a successful encode closes the dialog. On failure the request keeps the values just
    // read, and the dialog stays open for correction.
    if (EncodeArchiveTimes(request_, error)) {
        accept();
        return;
    }
    prompter_.Error(error);
    if (QWidget* field = FieldOf(error)) field->setFocus();
}

}  // namespace quillon::ui

/*
 * Edits when the agent checks for updates: at start, daily, or weekly on a chosen day, each with a
 * time of day. Three radio buttons pick the schedule. ApplyScheduleRule enables the day box only
 * for weekly and the time picker for both timed schedules. SaveTo and LoadFrom map the controls to
 * and from a TvlClient's Schedule, CheckDay and CheckTime.
 */
#include "manager/pages/SchedulePage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTimeEdit>

#include "model/DayAndTime.h"
#include "model/TvlClient.h"

namespace vellum::manager {

namespace {

// Keeps only the time-of-day part of the stored value; its date part is ignored.
QTime ClockTimeOf(TDateTime value)
{
    const TimeOfDay time = TimeOfDayFrom(value);
    return QTime(time.hour, time.minute, time.second);
}

}  // namespace

SchedulePage::SchedulePage(QWidget* parent) : QWidget(parent)
{
    auto* title = new QLabel("Check for application updates", this);
    title->setObjectName("lblSchedule");
    const char* captions[] = {"When application starts", "Daily", "Weekly"};
    for (int i = 0; i < 3; ++i) {
        rbSchedule_[i] = new QRadioButton(captions[i], this);
        rbSchedule_[i]->setObjectName(QString("rbSchedule%1").arg(i + 1));
        connect(rbSchedule_[i], &QRadioButton::toggled, this, [this](bool on) {
            // Checking one button also unchecks another, which fires toggled(false). Ignoring that
            // keeps it to one update per change.
            if (!on)
                return;
            ApplyScheduleRule();
            emit modifiedAlways();
        });
    }

    cbSchedule1_ = new QComboBox(this);
    cbSchedule1_->setObjectName("cbSchedule1");
    cbSchedule1_->addItems({" Monday", " Tuesday", " Wednesday", " Thursday", " Friday", " Saturday", " Sunday"});

    label35_ = new QLabel("At scheduled time", this);
    label35_->setObjectName("Label35");
    tpSchedule1_ = new QTimeEdit(this);
    tpSchedule1_->setObjectName("tpSchedule1");
    tpSchedule1_->setDisplayFormat("HH:mm:ss");

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->addWidget(title, 0, 0, 1, 3);
    grid->addWidget(rbSchedule_[0], 1, 0, 1, 3);
    grid->addWidget(rbSchedule_[1], 2, 0, 1, 3);
    grid->addWidget(rbSchedule_[2], 3, 0);
    grid->addWidget(cbSchedule1_, 3, 1);
    grid->addWidget(label35_, 4, 0, Qt::AlignRight);
    grid->addWidget(tpSchedule1_, 4, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(5, 1);
    grid->setColumnMinimumWidth(1, 130);

    connect(cbSchedule1_, &QComboBox::currentIndexChanged, this, &SchedulePage::edited);
    connect(tpSchedule1_, &QTimeEdit::timeChanged, this, &SchedulePage::edited);

    // Both start disabled. They stay so until a timed schedule is selected.
    cbSchedule1_->setEnabled(false);
    tpSchedule1_->setEnabled(false);
}

void SchedulePage::Select(int schedule)
{
    rbSchedule_[schedule]->setChecked(true);
    ApplyScheduleRule();
    emit modifiedAlways();
}

void SchedulePage::ApplyScheduleRule()
{
    // Daily and weekly both use the time. Only weekly uses the day.
    const bool timed = !rbSchedule_[0]->isChecked();
    cbSchedule1_->setEnabled(rbSchedule_[2]->isChecked());
    tpSchedule1_->setEnabled(timed);
    label35_->setEnabled(timed);
}

void SchedulePage::Reset()
{
    // Defaults are index 0, which is Monday, a time of 02:00 and the start schedule.
    cbSchedule1_->setCurrentIndex(0);
    tpSchedule1_->setTime(QTime(2, 0));
    // Select applies the rule and emits modifiedAlways even when button 0 was already checked, so
    // a reset is always announced.
    Select(0);
}

void SchedulePage::SaveTo(vellum::TvlClient& client) const
{
    // The buttons are tested weekly first, then daily; with neither checked the schedule is start.
    client.Schedule = rbSchedule_[2]->isChecked()   ? TvlSchedule::schWeek
                      : rbSchedule_[1]->isChecked() ? TvlSchedule::schDay
                                                    : TvlSchedule::schStart;
    // The box lists Monday first; the helper turns that position into the day value the client
    // stores.
    client.CheckDay = DayAtMondayFirstPosition(cbSchedule1_->currentIndex());
    // Only the time of day means something; the picker's date part is day 0.
    const QTime time = tpSchedule1_->time();
    client.CheckTime = DateTimeOf({time.hour(), time.minute(), time.second()});
}

void SchedulePage::LoadFrom(const vellum::TvlClient& client)
{
    // Any schedule value other than day or week is shown as the start schedule.
    switch (client.Schedule) {
    case TvlSchedule::schDay:
        Select(1);
        break;
    case TvlSchedule::schWeek:
        Select(2);
        break;
    default:
        Select(0);
        break;
    }
    // Day and time are restored for every schedule, so they are already set when a timed one is
    // chosen later.
    cbSchedule1_->setCurrentIndex(MondayFirstPositionOf(client.CheckDay));
    tpSchedule1_->setTime(ClockTimeOf(client.CheckTime));
}

}  // namespace vellum::manager

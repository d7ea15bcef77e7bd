// The controls of a task's timed runs.
#include "ScheduleBox.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTimeEdit>

namespace tarvik {
namespace {

constexpr int MinutesPerHour = 60;
// The interval shown until a schedule of the Every kind sets another value.
constexpr int DefaultEveryMinutes = 60;
// The order of the kind list.
constexpr int KindOff = 0;
// These indices must match the order of the items added to the kind list in the constructor.
constexpr int KindEvery = 1;
constexpr int KindDaily = 2;
// Monday to Sunday. Day i is stored as bit i + 1, so Monday is bit 1, Sunday is bit 7, and bit 0
// is never used.
const char* const DayCaptions[] = {"一", "二", "三", "四", "五", "六", "日"};

// Returns the control it names, so that creating and naming fit into one expression.
template <typename Control> Control* Named(Control* control, const char* name) {
    control->setObjectName(QString::fromUtf8(name));
    return control;
}

} // namespace

ScheduleBox::ScheduleBox(QWidget* parent) : QGroupBox(QStringLiteral("定时运行"), parent) {
    setObjectName(QStringLiteral("ScheduleBox"));
    auto* column = new QVBoxLayout(this);
    auto* first = new QHBoxLayout;
    column->addLayout(first);
    m_kind = Named(new QComboBox(this), "ScheduleKind");
    m_kind->addItems({QStringLiteral("不定时"), QStringLiteral("每隔"), QStringLiteral("每天")});
    first->addWidget(m_kind);
    m_minutes = Named(new QSpinBox(this), "ScheduleMinutes");
    m_minutes->setRange(1, Schedule::MaxEveryMinutes);
    m_minutes->setSuffix(QStringLiteral(" 分钟"));
    m_minutes->setValue(DefaultEveryMinutes);
    first->addWidget(m_minutes);
    m_time = Named(new QTimeEdit(this), "ScheduleTime");
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    first->addWidget(m_time);
    first->addWidget(new QLabel(QStringLiteral("运行"), this));
    m_action = Named(new QComboBox(this), "ScheduleAction");
    m_action->addItems({QStringLiteral("开始"), QStringLiteral("增量更新")});
    first->addWidget(m_action);
    first->addStretch();

    auto* days = new QHBoxLayout;
    column->addLayout(days);
    days->addWidget(new QLabel(QStringLiteral("仅在星期（都不选为每天）："), this));
    for (std::size_t i = 0; i < m_days.size(); ++i) {
        const std::string name = "ScheduleDay" + std::to_string(i + 1);
        m_days[i] = Named(new QCheckBox(QString::fromUtf8(DayCaptions[i]), this), name.c_str());
        days->addWidget(m_days[i]);
    }
    days->addStretch();
    connect(m_kind, &QComboBox::currentIndexChanged, this, &ScheduleBox::KindChanged);
    // Called directly, because no index change has been signalled yet; it disables the controls
    // for the initial "不定时".
    KindChanged();
}

void ScheduleBox::SetSchedule(const Schedule& schedule) {
    const int kind = schedule.kind == Schedule::Kind::Every   ? KindEvery
                     : schedule.kind == Schedule::Kind::Daily ? KindDaily
                                                              : KindOff;
    // Only the Every kind overwrites the interval, so other kinds leave the spin box at its
    // previous value (60 at first).
    if (schedule.kind == Schedule::Kind::Every) {
        m_minutes->setValue(schedule.everyMinutes);
    }
    // Example: minuteOfDay 570 shows as 09:30. The time and days are loaded for every kind, so
    // switching to daily shows them.
    m_time->setTime(
        QTime(schedule.minuteOfDay / MinutesPerHour, schedule.minuteOfDay % MinutesPerHour));
    for (std::size_t i = 0; i < m_days.size(); ++i) {
        m_days[i]->setChecked((schedule.weekdays & (1u << (i + 1))) != 0);
    }
    m_action->setCurrentIndex(schedule.update ? 1 : 0);
    // The kind is set last and KindChanged is called explicitly, because setCurrentIndex does not
    // signal when the index stays the same.
    m_kind->setCurrentIndex(kind);
    KindChanged();
}

Schedule ScheduleBox::Value() const {
    Schedule schedule;
    const int kind = m_kind->currentIndex();
    // Off returns a default Schedule, ignoring the other controls.
    if (kind == KindOff) {
        return schedule;
    }
    schedule.update = m_action->currentIndex() == 1;
    if (kind == KindEvery) {
        schedule.kind = Schedule::Kind::Every;
        // An interval schedule keeps only the action and the minutes; the time and days are not
        // read.
        schedule.everyMinutes = m_minutes->value();
        return schedule;
    }
    schedule.kind = Schedule::Kind::Daily;
    // Example: 09:30 gives 9 × 60 + 30 = 570. With no day checked, weekdays stays at Schedule's
    // default.
    schedule.minuteOfDay = m_time->time().hour() * MinutesPerHour + m_time->time().minute();
    for (std::size_t i = 0; i < m_days.size(); ++i) {
        if (m_days[i]->isChecked()) {
            schedule.weekdays |= 1u << (i + 1);
        }
    }
    return schedule;
}

// Only the controls that belong to the chosen kind are enabled; the action is enabled for both
// timed kinds.
void ScheduleBox::KindChanged() {
    const int kind = m_kind->currentIndex();
    m_minutes->setEnabled(kind == KindEvery);
    m_time->setEnabled(kind == KindDaily);
    for (QCheckBox* day : m_days) {
        day->setEnabled(kind == KindDaily);
    }
    m_action->setEnabled(kind != KindOff);
}

} // namespace tarvik

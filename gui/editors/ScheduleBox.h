// The task editor's "定时运行" group: off, every N minutes, or daily at a time (optionally only
// on chosen weekdays), and whether a timed run is "开始" or "增量更新".
#pragma once

#include "Schedule.h"

#include <QGroupBox>

#include <array>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QTimeEdit;

namespace tarvik {

class ScheduleBox final : public QGroupBox {
    Q_OBJECT
public:
    explicit ScheduleBox(QWidget* parent = nullptr);

    void SetSchedule(const Schedule& schedule);
    Schedule Value() const;

private:
    void KindChanged();

    QComboBox* m_kind = nullptr;
    QSpinBox* m_minutes = nullptr;
    QTimeEdit* m_time = nullptr;
    std::array<QCheckBox*, 7> m_days{};
    QComboBox* m_action = nullptr;
};

} // namespace tarvik

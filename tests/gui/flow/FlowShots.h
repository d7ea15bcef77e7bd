// Pictures of the screen along the flow, numbered in the order taken, in one folder.
#pragma once

#include <QString>
#include <QStringList>

namespace tarvik {

class FlowShots final {
public:
    explicit FlowShots(const QString& folder);

    // Saves the whole screen as "NN-name.png" once pending paints are done; false when the
    // picture could not be taken or written.
    bool Take(const QString& name);
    const QStringList& Files() const { return m_files; }

private:
    QString m_folder;
    QStringList m_files;
};

} // namespace tarvik

// The options dialog's 测试连接 off the window thread: the server is asked on a thread of its
// own, so the dialog answers while a server is silent, and 取消 ends the wait at once.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarvik {

class ServerCheck final : public QObject {
    Q_OBJECT

public:
    explicit ServerCheck(QObject* parent = nullptr);
    // Cancels what runs and waits for its thread (it looks at the cancellation every tenth of
    // a second).
    ~ServerCheck() override;
    ServerCheck(const ServerCheck&) = delete;
    ServerCheck& operator=(const ServerCheck&) = delete;

    // Tries the server at url; a check still running is cancelled first.
    void Start(const std::string& url);
    // Gives up the check: Finished does not come for it.
    void Cancel();
    bool Running() const { return m_current != nullptr; }

signals:
    // On the owner's thread: whether the server can be used, and the sentence saying so.
    void Finished(bool usable, const QString& message);

private:
    std::shared_ptr<std::atomic<bool>> m_current; // the running check's cancellation
    std::vector<std::thread> m_threads;
};

} // namespace tarvik

// One thread per check; its result comes back through the owner's event loop, and only if the
// check was not cancelled meanwhile.
#include "ServerCheck.h"

#include "DbUnavailable.h"
#include "ErrorText.h"
#include "ServerSchema.h"

#include <QMetaObject>

namespace tarvik {

ServerCheck::ServerCheck(QObject* parent) : QObject(parent) {}

ServerCheck::~ServerCheck() {
    Cancel();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

void ServerCheck::Cancel() {
    if (m_current != nullptr) {
        m_current->store(true);
        m_current.reset();
    }
}

void ServerCheck::Start(const std::string& url) {
    Cancel();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_current = cancelled;
    m_threads.emplace_back([this, url, cancelled] {
        bool usable = false;
        std::string message;
        try {
            if (!ServerSchema::CheckConnection(url, [&cancelled] { return cancelled->load(); })) {
                return;
            }
            usable = true;
            message = "连接成功：数据库服务器可以使用。";
        } catch (const DbError& error) {
            // The cause names the host and what to check; libpq's words follow as detail.
            message = WithDetail(error.Cause().empty() ? "无法连接数据库服务器" : error.Cause(),
                                 error.what());
        } catch (const std::exception& error) {
            message = WithDetail("无法连接数据库服务器", error.what());
        }
        // Queued to this object, which outlives the thread (its destructor joins it).
        QMetaObject::invokeMethod(
            this,
            [this, usable, cancelled, text = QString::fromStdString(message)] {
                if (cancelled->load()) {
                    return;
                }
                m_current.reset();
                emit Finished(usable, text);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tarvik

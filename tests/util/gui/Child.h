// The control of a window found by its object name, as every window test finds them.
#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace tarvik::test {

// The child of a window by object name; throws when there is none, which fails the test.
template <typename T> T& Child(const QObject& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromUtf8(name));
    if (child == nullptr) {
        throw std::runtime_error(std::string("no control named ") + name);
    }
    return *child;
}

} // namespace tarvik::test

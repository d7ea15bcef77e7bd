// Finding a control by its object name.
#pragma once

#include <QWidget>

#include <stdexcept>

namespace tarvik::test {

template <typename T>
T& Child(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromUtf8(name));
    if (child == nullptr) {
        throw std::runtime_error(std::string("no control named ") + name);
    }
    return *child;
}

} // namespace tarvik::test

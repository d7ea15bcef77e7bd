// The runtime and CLI tests run on a Qt Core application's main thread, the owner of every channel.
#include "CurlGlobal.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    tarvik::InitCurl();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

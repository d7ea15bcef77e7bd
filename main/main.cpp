// The desktop program tarvik: starts up and runs the message loop until the main window closes.
#include "StartUp.h"
#include "TMainFrm.h"
#include "TarvikApplication.h"

#include "CurlGlobal.h"

#include <curl/curl.h>

int main(int argc, char** argv) {
    tarvik::InitCurl();
    tarvik::TarvikApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    tarvik::StartUp startUp;
    if (!startUp.Run(tarvik::StartUp::AppDirFrom(QCoreApplication::arguments()))) {
        curl_global_cleanup();
        return 1;
    }
    QObject::connect(startUp.MainFrm(), &tarvik::TMainFrm::Closed, &app, &QCoreApplication::quit);
    const int result = app.exec();
    curl_global_cleanup();
    return result;
}

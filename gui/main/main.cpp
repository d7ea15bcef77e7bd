// The desktop program tarvik: starts up and runs the message loop until the main window closes.
#include "StartUp.h"
#include "TMainFrm.h"
#include "TarvikApplication.h"

#include "CurlGlobal.h"

#include <curl/curl.h>

int main(int argc, char** argv) {
    tarvik::InitCurl();
    int result = 1;
    {
        // The window and its workers, with their transfer handles, end before libcurl does.
        tarvik::TarvikApplication app(argc, argv);
        app.setQuitOnLastWindowClosed(false);
        tarvik::StartUp startUp;
        if (startUp.Run(tarvik::StartUp::AppDirFrom(QCoreApplication::arguments()))) {
            QObject::connect(startUp.MainFrm(), &tarvik::TMainFrm::Closed, &app,
                             &QCoreApplication::quit);
            result = app.exec();
        }
    }
    curl_global_cleanup();
    return result;
}

// A text browser that keeps a record's page to itself.
#include "PageBrowser.h"

#include <QImage>

namespace tarvik {

TPageBrowser::TPageBrowser(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QVariant TPageBrowser::loadResource(int type, const QUrl& /*name*/) {
    if (type == QTextDocument::ImageResource) {
        return QVariant(QImage());
    }
    return QVariant(QString());
}

} // namespace tarvik

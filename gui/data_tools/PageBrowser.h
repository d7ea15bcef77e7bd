// The viewer's web page: renders a record's HTML and nothing else. It runs no script (it has no
// script engine), follows no link and loads no resource, neither from the network nor the disk.
#pragma once

#include <QTextBrowser>

namespace tarvik {

class TPageBrowser final : public QTextBrowser {
    Q_OBJECT

public:
    explicit TPageBrowser(QWidget* parent = nullptr);

    // Every image, style sheet or page a document names comes back empty. The value is empty
    // but not null: a null value would let the document read a local file itself.
    QVariant loadResource(int type, const QUrl& name) override;
};

} // namespace tarvik

#pragma once

#include <QDialog>

namespace seiran::server {

// The version box ("バージョン情報") of the information menu: icon, product name, version, OK.
class ServerVersionBox final : public QDialog {
    Q_OBJECT
public:
    explicit ServerVersionBox(QWidget* parent = nullptr);
};

// The server's icon: a plug over a network line, drawn at the size asked for.
QPixmap serverIconPixmap(int size);

} // namespace seiran::server

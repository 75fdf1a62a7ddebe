/*
 * Draws the server's icon with QPainter and builds the fixed-size version dialog around it.
 * serverIconPixmap scales a drawing laid out on a 16-unit grid to any requested size, and the main
 * window uses it for its icon as well. The dialog places the 48-pixel icon beside the product name
 * and version from ServerMessages, with a single OK button that accepts.
 */
#include "ServerVersionBox.h"

#include "ServerMessages.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace seiran::server {

QPixmap serverIconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate is in 16ths of the size. At size 48, s = 3, so the outer rounded rectangle
    // runs from 3 to 45 pixels across and from 3 to 33 down.
    const double s = size / 16.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2E, 0x6B, 0x8E));
    p.drawRoundedRect(QRectF(1 * s, 1 * s, 14 * s, 10 * s), 2 * s, 2 * s);
    p.setBrush(QColor(0xE8, 0xF1, 0xF6));
    p.drawRect(QRectF(3 * s, 3 * s, 10 * s, 6 * s));
    p.setPen(QPen(QColor(0x2E, 0x6B, 0x8E), 1.2 * s));
    p.drawLine(QPointF(8 * s, 11 * s), QPointF(8 * s, 14 * s));
    p.drawLine(QPointF(2 * s, 14.5 * s), QPointF(14 * s, 14.5 * s));
    return pixmap;
}

ServerVersionBox::ServerVersionBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("VersionBox"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(serverIconPixmap(48));
    auto* product = new QLabel(msg::kProductName, this);
    product->setObjectName(QStringLiteral("ProductName"));
    QFont big = product->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    product->setFont(big);
    auto* version = new QLabel(msg::kVersionText, this);
    version->setObjectName(QStringLiteral("Version"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->setHorizontalSpacing(18);
    // The icon spans both text rows and sits at the top. The buttons span both columns on the
    // third row.
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(product, 0, 1);
    layout->addWidget(version, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2, Qt::AlignCenter);
    // The box is fixed at its natural size but kept at least 260 pixels wide, so a short version
    // text does not give a narrow box.
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

} // namespace seiran::server

/*
 * Renders SVG pictures from the program's resources into pixmaps and icons, registering the
 * resources before the first lookup. Message pictures and both icons are drawn through
 * RenderPicture, and each icon is built once and cached in a function static.
 */
#include "ui/Pictures.h"

#include <QPainter>
#include <QSvgRenderer>

// The resources live in a static library: they are registered on first use.
static void InitPictures() {
    // The local static's initializer runs only once, even when several threads arrive together.
    static const bool done = [] {
        Q_INIT_RESOURCE(quillon);
        return true;
    }();
    (void)done;
}

namespace quillon::ui {

QPixmap RenderPicture(const QString& name, QSize size, qreal devicePixelRatio) {
    // The pixmap is sized in device pixels (40 × 40 at ratio 1.5 gives 60 × 60); setting the ratio
    // afterwards makes it report its logical size.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    InitPictures();
    QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(name));
    // An unknown name yields a transparent pixmap of the requested size.
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QPixmap MessagePicture(MsgKind kind, qreal devicePixelRatio) {
    static const char* const names[] = {"error", "notice", "warning", "info"};
    return RenderPicture(QString::fromLatin1(names[static_cast<int>(kind)]), QSize(40, 40), devicePixelRatio);
}

namespace {
QIcon IconOf(const QString& name) {
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(RenderPicture(name, QSize(side, side)));
    return icon;
}
}  // namespace

QIcon ProgramIcon() {
    static const QIcon icon = IconOf(QStringLiteral("quillon"));
    return icon;
}

QIcon SettingsIcon() {
    static const QIcon icon = IconOf(QStringLiteral("settings"));
    return icon;
}

}  // namespace quillon::ui

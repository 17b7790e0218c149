/*
 * Reads the style sheet from the program's resources and lays it over the Fusion style for the
 * whole application.
 */
#include "ui/slate_classico.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

// Outside the namespace, as the resource's initialiser is a global function.
static void initStyleResource() { Q_INIT_RESOURCE(slate_classico); }

namespace varirid {

QString slateClassicoSheet() {
    // Must come before the open: resources linked from a static library are not registered by
    // themselves.
    initStyleResource();
    QFile sheet(QStringLiteral(":/styles/slate_classico.qss"));
    if (!sheet.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(sheet.readAll());
}

bool applySlateClassico(QApplication& app) {
    const QString sheet = slateClassicoSheet();
    if (sheet.isEmpty()) return false;
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(sheet);
    return true;
}

}  // namespace varirid

#include "application.h"

#include <QFile>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

#include "dialogs.h"
#include "messages.h"

#ifdef VARIRID_STYLE
// Outside the namespace, as the resource's initialiser is a global function.
static void initStyleResource() { Q_INIT_RESOURCE(slate_classico); }
#endif

namespace varirid {

void loadGermanTranslation(QApplication& app) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    }
}

void applyBuildStyle(QApplication& app) {
#ifdef VARIRID_STYLE
    // The style sheet travels inside this build as a resource.
    initStyleResource();
    QFile sheet(QStringLiteral(":/styles/slate_classico.qss"));
    if (!sheet.open(QIODevice::ReadOnly)) {
        QtDialogs(nullptr).error(QString::fromUtf8(messages::kStyleUnavailable));
        return;
    }
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
#else
    static_cast<void>(app);
#endif
}

}  // namespace varirid

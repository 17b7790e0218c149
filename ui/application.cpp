/*
 * Prepares the QApplication's language and look before main builds the window.
 */
#include "ui/application.h"

#include <QLibraryInfo>
#include <QTranslator>

#include "ui/dialogs.h"
#include "core/messages.h"

#ifdef VARIRID_STYLE
#include "ui/slate_classico.h"
#endif

namespace varirid {

void loadGermanTranslation(QApplication& app) {
    // Installing does not take ownership, so the application as parent keeps the translator alive.
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(translator);
    }
}

void applyBuildStyle(QApplication& app) {
#ifdef VARIRID_STYLE
    // No window exists yet, hence no parent; start-up continues once the box closes.
    if (!applySlateClassico(app)) QtDialogs(nullptr).error(QString::fromUtf8(messages::kStyleUnavailable));
#else
    static_cast<void>(app);
#endif
}

}  // namespace varirid

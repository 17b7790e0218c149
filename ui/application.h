#pragma once

#include <QApplication>

namespace varirid {

// Loads Qt's German translation so that stock buttons and dialogs read German.
void loadGermanTranslation(QApplication& app);

// Applies the build's visual style, if it has one; reports a failure in an error box.
void applyBuildStyle(QApplication& app);

}  // namespace varirid

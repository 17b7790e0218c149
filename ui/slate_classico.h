#pragma once

#include <QString>

class QApplication;

namespace varirid {

// The "Slate Classico" look of the 32-bit build: Qt's Fusion style under the style sheet that
// travels with the program as a resource, with the images the sheet names.

// The sheet's text; empty when the resource cannot be read.
QString slateClassicoSheet();

// Applies the look to the whole program. Returns false, changing nothing, when the sheet cannot
// be read.
bool applySlateClassico(QApplication& app);

}  // namespace varirid

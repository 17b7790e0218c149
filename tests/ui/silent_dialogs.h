#pragma once

#include <optional>

#include <QStringList>

#include "ui/dialogs.h"

namespace varirid {

// Dialogs for a window that nobody answers: every box is cancelled at once, and the error
// texts are kept for a test to look at.
class SilentDialogs : public Dialogs {
public:
    QStringList errors;

    std::optional<QString> inputQuery(const QString&, const QString&, const QString&) override { return {}; }
    void message(const QString&) override {}
    void error(const QString& text) override { errors << text; }
    std::optional<QString> saveFileName() override { return {}; }
};

}  // namespace varirid

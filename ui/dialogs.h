#pragma once

#include <optional>

#include <QString>

#include "core/defaults.h"

class QWidget;

namespace varirid {

// Every dialog the program shows goes through here, so that tests can answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The modal input box: the edited text after "OK", nothing after "Abbrechen".
    virtual std::optional<QString> inputQuery(const QString& title, const QString& prompt,
                                              const QString& initial) = 0;
    // A plain message box titled with the application title.
    virtual void message(const QString& text) = 0;
    // The error box titled with the application title.
    virtual void error(const QString& text) = 0;
    // The save dialog: the chosen full path, or nothing when cancelled.
    virtual std::optional<QString> saveFileName() = 0;
};

// The title of the program's boxes and its name to the desktop.
inline constexpr const char* kAppTitle = defaults::kProgramName;

// The dialogs on screen, owned by the main window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent);
    ~QtDialogs() override;

    std::optional<QString> inputQuery(const QString& title, const QString& prompt,
                                      const QString& initial) override;
    void message(const QString& text) override;
    void error(const QString& text) override;
    std::optional<QString> saveFileName() override;

private:
    QWidget* parent_;
    class SaveDialog;
    SaveDialog* save_ = nullptr;
    QString lastSaved_;
};

// The error box's text: the message with a period added when it lacks one.
QString errorBoxText(const QString& message);

}  // namespace varirid

#include "dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace varirid {

namespace {

constexpr int kInputMaxLength = 255;

void centreOnScreen(QWidget& dialog) {
    dialog.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = dialog.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
}

}  // namespace

// The save dialog lives as long as the window, so it keeps the last name and file type.
class QtDialogs::SaveDialog : public QFileDialog {
public:
    explicit SaveDialog(QWidget* parent) : QFileDialog(parent, QStringLiteral("Variridbild als PNG speichern")) {
        setObjectName(QStringLiteral("SavePictureDialog1"));
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setOption(QFileDialog::DontUseNativeDialog);
        setDefaultSuffix(QStringLiteral("png"));
        setNameFilters({QStringLiteral("Portable Network Graphics (*.png)"),
                        QStringLiteral("JPEG Dateien (*.jpg *.jpeg)"),
                        QStringLiteral("Compuserve GIF (*.gif)")});
        // The JPEG entry lists both extensions but reads "(*.jpg)" alone. The dialog filters
        // by the patterns it was given and shows the combo box's text, so only the text changes.
        if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            types->setItemText(1, QStringLiteral("JPEG Dateien (*.jpg)"));
        }
    }
};

QtDialogs::QtDialogs(QWidget* parent) : parent_(parent) {}

QtDialogs::~QtDialogs() = default;

std::optional<QString> QtDialogs::inputQuery(const QString& title, const QString& prompt, const QString& initial) {
    QDialog dialog(parent_, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(title);
    dialog.setModal(true);

    auto* label = new QLabel(prompt, &dialog);
    auto* edit = new QLineEdit(initial, &dialog);
    edit->setObjectName(QStringLiteral("InputEdit"));
    edit->setMaxLength(kInputMaxLength);
    edit->setMinimumWidth(160);
    edit->selectAll();
    label->setBuddy(edit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edit, 1);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(row);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    centreOnScreen(dialog);
    edit->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return edit->text();
}

void QtDialogs::message(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), text, QMessageBox::Ok, parent_);
    box.exec();
}

void QtDialogs::error(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kAppTitle), errorBoxText(text), QMessageBox::Ok,
                    parent_);
    box.exec();
}

std::optional<QString> QtDialogs::saveFileName() {
    if (!save_) save_ = new SaveDialog(parent_);
    // Opens with the full name chosen last time; the file type stays chosen by itself.
    if (!lastSaved_.isEmpty()) save_->selectFile(lastSaved_);
    if (save_->exec() != QDialog::Accepted || save_->selectedFiles().isEmpty()) return std::nullopt;
    lastSaved_ = save_->selectedFiles().constFirst();
    return lastSaved_;
}

QString errorBoxText(const QString& message) {
    if (message.endsWith(QLatin1Char('.'))) return message;
    return message + QLatin1Char('.');
}

}  // namespace varirid

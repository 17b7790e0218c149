#include "ui/dialogs.h"

#include <algorithm>
#include <iterator>

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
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

// The file types of the save dialog: the entry's text, the patterns it filters by, and the
// extension added to a name typed without one.
struct PictureType {
    const char* text;
    const char* filter;
    const char* suffix;
};

// The JPEG entry reads "(*.jpg)" but shows .jpeg files too: the dialog filters by the patterns
// it was given and shows the combo box's text, so only that text changes.
constexpr PictureType kPictureTypes[] = {
    {"Portable Network Graphics (*.png)", "Portable Network Graphics (*.png)", "png"},
    {"JPEG Dateien (*.jpg)", "JPEG Dateien (*.jpg *.jpeg)", "jpg"},
    {"Compuserve GIF (*.gif)", "Compuserve GIF (*.gif)", "gif"},
};

// The boxes carry a title and a close button only: they have a fixed size, and minimising a modal
// box hides the whole program with it.
constexpr Qt::WindowFlags kBoxFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// Some window managers (openbox) offer "minimise" on every window whatever its hints say. A modal
// box that is minimised takes the program with it, so the box shows itself again at once.
class StayRestored : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QWidget*>(watched);
        if (box && event->type() == QEvent::WindowStateChange && box->isMinimized()) {
            QTimer::singleShot(0, box, [box] {
                box->setWindowState(box->windowState() & ~Qt::WindowMinimized);
                box->activateWindow();
            });
        }
        return false;
    }
};

void keepRestored(QWidget& box) { box.installEventFilter(new StayRestored(&box)); }

// The window a box was opened from takes the keyboard back once the box has closed. Window
// managers pass the focus on as they see fit: openbox leaves it with no window when the save
// dialog closes right after a box of its own ("Ja" to replacing a file).
class FocusBack {
public:
    explicit FocusBack(QWidget* parent) : window_(parent ? parent->window() : nullptr) {}
    ~FocusBack() {
        if (window_ && window_->isVisible() && !window_->isMinimized()) window_->activateWindow();
    }
    FocusBack(const FocusBack&) = delete;
    FocusBack& operator=(const FocusBack&) = delete;

private:
    QPointer<QWidget> window_;
};

// Icons and type names for the save dialog's files from their names and kinds alone. Qt's own
// provider reads a file's first bytes to guess its type, for every file a folder lists, and
// opening a file can block: a FIFO nobody writes to, or /proc/kmsg for root. The model asks
// on the window's thread as well, so one such file stopped the whole program.
class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override {
        if (info.isRoot()) return icon(Drive);
        if (info.isDir()) return icon(Folder);
        const QIcon generic = icon(File);
        if (!info.isFile()) return generic;
        return QIcon::fromTheme(typeByName(info).iconName(), generic);
    }

    // The texts and their translations are Qt's, so that the column reads as it always did.
    QString type(const QFileInfo& info) const override {
        if (info.isRoot()) return QGuiApplication::translate("QAbstractFileIconProvider", "Drive");
        if (info.isFile()) {
            const QMimeType type = typeByName(info);
            return type.comment().isEmpty() ? type.name() : type.comment();
        }
        if (info.isDir()) {
#ifdef Q_OS_WIN
            return QGuiApplication::translate("QAbstractFileIconProvider", "File Folder", "Match Windows Explorer");
#else
            return QGuiApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms");
#endif
        }
        if (info.isSymLink()) return QGuiApplication::translate("QAbstractFileIconProvider", "Shortcut", "All other platforms");
        return QGuiApplication::translate("QAbstractFileIconProvider", "Unknown");
    }

private:
    QMimeType typeByName(const QFileInfo& info) const {
        const QList<QMimeType> byName = types_.mimeTypesForFileName(info.fileName());
        return byName.isEmpty() ? types_.mimeTypeForName(QStringLiteral("application/octet-stream")) : byName.first();
    }

    QMimeDatabase types_;
};

// The dialog does not own its icon provider, and its model may ask it until the model is gone:
// held in a base class that comes first, the provider outlives the dialog's children.
struct IconProviderHolder {
    NameOnlyIconProvider icons;
};

}  // namespace

// The save dialog lives as long as the window, so it keeps the last name and file type.
class QtDialogs::SaveDialog : private IconProviderHolder, public QFileDialog {
public:
    explicit SaveDialog(QWidget* parent) : QFileDialog(parent, QStringLiteral("Variridbild als PNG speichern")) {
        setObjectName(QStringLiteral("SavePictureDialog1"));
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        setOption(QFileDialog::DontUseNativeDialog);
        setIconProvider(&icons);
        setOption(QFileDialog::DontUseCustomDirectoryIcons);
        keepRestored(*this);
        setDefaultSuffix(QString::fromUtf8(kPictureTypes[0].suffix));
        QStringList filters;
        for (const PictureType& type : kPictureTypes) filters << QString::fromUtf8(type.filter);
        setNameFilters(filters);
        if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < types->count() && i < int(std::size(kPictureTypes)); ++i) {
                types->setItemText(i, QString::fromUtf8(kPictureTypes[i].text));
            }
        }
        fitToContents();
    }

    // A name typed without an extension gets the chosen type's, as users of other programs expect.
    void accept() override {
        const QString chosen = selectedNameFilter();
        for (const PictureType& type : kPictureTypes) {
            if (chosen == QLatin1String(type.text) || chosen == QLatin1String(type.filter)) {
                setDefaultSuffix(QString::fromUtf8(type.suffix));
            }
        }
        QFileDialog::accept();
    }

private:
    // Qt sizes the columns for English texts ("mp3Folder"), which cut the German ones, and the
    // side bar for the system look. Size both for what they show here, and the dialog around them.
    void fitToContents() {
        auto* files = findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* places = findChild<QListView*>(QStringLiteral("sidebar"));
        auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter"));
        if (!files || !places || !splitter) return;
        ensurePolished();  // the build's style sheet changes paddings and fonts

        const QLocale locale = QLocale::system();
        const QMimeDatabase types;
        // The widest text each of the columns size, type and date shows: a size just below 1 GiB,
        // Qt's German word for a folder and the picture types' names, a date with wide digits.
        const QStringList widest[] = {
            {locale.formattedDataSize(qint64{1023} * 1024 * 1024 + 1013 * 1024)},
            {QStringLiteral("Verzeichnis"), types.mimeTypeForName(QStringLiteral("image/jpeg")).comment(),
             types.mimeTypeForName(QStringLiteral("image/png")).comment(),
             types.mimeTypeForName(QStringLiteral("image/gif")).comment(),
             types.mimeTypeForName(QStringLiteral("image/bmp")).comment()},
            {locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat)},
        };
        const QFontMetrics metrics(files->font());
        const int itemMargin = 3 * metrics.averageCharWidth();
        QHeaderView* header = files->header();
        int columnsWidth = header->sectionSize(0);
        for (int column = 1; column <= int(std::size(widest)); ++column) {
            int width = header->sectionSizeHint(column);
            for (const QString& text : widest[column - 1]) {
                width = std::max(width, metrics.horizontalAdvance(text) + itemMargin);
            }
            header->resizeSection(column, width);
            columnsWidth += width;
        }

        const int placesWidth = places->sizeHintForColumn(0) + 2 * places->frameWidth() + itemMargin;
        const int filesWidth = columnsWidth + 2 * files->frameWidth() +
                               style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, files);
        splitter->setSizes({placesWidth, filesWidth});
        const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
        const int width = placesWidth + splitter->handleWidth() + filesWidth + margins.left() + margins.right();
        resize(std::max(width, sizeHint().width()), std::max(sizeHint().height(), 26 * metrics.height()));
    }
};

QtDialogs::QtDialogs(QWidget* parent) : parent_(parent) {}

QtDialogs::~QtDialogs() = default;

std::optional<QString> QtDialogs::inputQuery(const QString& title, const QString& prompt, const QString& initial) {
    const FocusBack focus(parent_);
    QDialog dialog(parent_, kBoxFlags);
    keepRestored(dialog);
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
    const FocusBack focus(parent_);
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), text, QMessageBox::Ok, parent_, kBoxFlags);
    keepRestored(box);
    box.exec();
}

void QtDialogs::error(const QString& text) {
    const FocusBack focus(parent_);
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kAppTitle), errorBoxText(text), QMessageBox::Ok,
                    parent_, kBoxFlags);
    keepRestored(box);
    box.exec();
}

std::optional<QString> QtDialogs::saveFileName() {
    const FocusBack focus(parent_);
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

// The dialogs on screen, driven as a user would: typed text, Enter and Escape, and Qt's
// German texts for the stock buttons and the replace question.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/application.h"
#include "ui/dialogs.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#endif

using namespace varirid;

namespace {

// Runs `answer` on the next modal widget of type T that is not `previous`, once it is open.
template <typename T>
void whenOpen(std::function<void(T*)> answer, QWidget* previous = nullptr) {
    QTimer::singleShot(20, [answer, previous] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal || modal == previous) {
            whenOpen<T>(answer, previous);
            return;
        }
        answer(modal);
    });
}

QStringList buttonTexts(QWidget* dialog) {
    QStringList texts;
    for (auto* button : dialog->findChildren<QAbstractButton*>()) {
        if (button->isVisible()) texts << button->text().remove(QLatin1Char('&'));
    }
    texts.sort();
    return texts;
}

// Chooses an entry of the save dialog's type list from the keyboard, as a user would.
void chooseType(QFileDialog* save, int entry) {
    auto* types = save->findChild<QComboBox*>("fileTypeCombo");
    QTest::keyClick(types, Qt::Key_Home);
    for (int i = 0; i < entry; ++i) QTest::keyClick(types, Qt::Key_Down);
}

#ifdef Q_OS_UNIX
// Notices anyone who opens a FIFO to read it, and lets that reader go on: a writer can open
// a FIFO without blocking only while it has a reader, and closing at once gives the reader
// an empty file instead of a wait for data that never comes.
class FifoWatch {
public:
    explicit FifoWatch(const QByteArray& path)
        : thread_([this, path] {
              while (!stop_) {
                  const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      opened_ = true;
                      ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          }) {}
    ~FifoWatch() {
        stop_ = true;
        thread_.join();
    }
    bool opened() const { return opened_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread thread_;
};
#endif

#ifdef Q_OS_LINUX
// The names of the files in a folder that anyone opened while it watched, as the kernel
// reports them; opening the folder itself to list it does not count.
class OpenWatch {
public:
    explicit OpenWatch(const QByteArray& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0 && inotify_add_watch(fd_, folder.constData(), IN_OPEN) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool watching() const { return fd_ >= 0; }
    QStringList opened() {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) names << QFile::decodeName(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        names.removeDuplicates();
        return names;
    }

private:
    int fd_;
};
#endif

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void inputBoxAcceptsTypedText() {
        QtDialogs dialogs(nullptr);
        QString title, label, selected;
        int maxLength = 0;
        QStringList buttons;
        whenOpen<QDialog>([&](QDialog* box) {
            title = box->windowTitle();
            label = box->findChild<QLabel*>()->text();
            auto* edit = box->findChild<QLineEdit*>();
            selected = edit->selectedText();
            maxLength = edit->maxLength();
            buttons = buttonTexts(box);
            QTest::keyClicks(edit, "300");  // replaces the selected text
            QTest::keyClick(edit, Qt::Key_Return);
        });
        const auto text = dialogs.inputQuery("Tiefe eingeben", "Neue Abbruchrtiefe?", "259");
        QCOMPARE(text, std::optional<QString>("300"));
        QCOMPARE(title, QString("Tiefe eingeben"));
        QCOMPARE(label, QString("Neue Abbruchrtiefe?"));
        QCOMPARE(selected, QString("259"));
        QCOMPARE(maxLength, 255);
        QCOMPARE(buttons, (QStringList{"Abbrechen", "OK"}));
    }

    void inputBoxCancels() {
        QtDialogs dialogs(nullptr);
        whenOpen<QDialog>([](QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QCOMPARE(dialogs.inputQuery("Parameter1 eingeben", "Imaginärer Parameter", "2"), std::nullopt);
        whenOpen<QDialog>([](QDialog* box) {
            box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
        QCOMPARE(dialogs.inputQuery("Parameter1 eingeben", "Imaginärer Parameter", "2"), std::nullopt);
    }

    void messageAndErrorBoxesAreTitledVaririd() {
        QtDialogs dialogs(nullptr);
        QString title, text;
        QStringList buttons;
        auto read = [&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            buttons = buttonTexts(box);
            box->button(QMessageBox::Ok)->click();
        };
        whenOpen<QMessageBox>(read);
        dialogs.message("Berechnung dauerte 0,53 Sekunden");
        QCOMPARE(title, QString("Varirid"));
        QCOMPARE(text, QString("Berechnung dauerte 0,53 Sekunden"));
        QCOMPARE(buttons, QStringList{"OK"});
        whenOpen<QMessageBox>(read);
        dialogs.error("Division durch Null");
        QCOMPARE(title, QString("Varirid"));
        QCOMPARE(text, QString("Division durch Null."));
    }

    // Under a window manager the boxes show a title and a close button only, and a box that is
    // minimised all the same (openbox offers it on every window) comes straight back.
    void boxesCanBeClosedButNotMinimised() {
        QtDialogs dialogs(nullptr);
        const struct {
            const char* name;
            std::function<void()> open;
        } boxes[] = {
            {"input box", [&] { dialogs.inputQuery("Tiefe eingeben", "Neue Abbruchrtiefe?", "259"); }},
            {"message box", [&] { dialogs.message("Berechnung dauerte 0,53 Sekunden"); }},
            {"error box", [&] { dialogs.error("Division durch Null"); }},
        };
        for (const auto& box : boxes) {
            Qt::WindowFlags flags;
            bool minimised = false, back = false;
            whenOpen<QDialog>([&](QDialog* open) {
                flags = open->windowFlags();
                open->setWindowState(Qt::WindowMinimized);
                minimised = open->isMinimized();
                back = QTest::qWaitFor([open] { return !open->isMinimized() && open->isVisible(); }, 2000);
                open->reject();
            });
            box.open();
            QVERIFY2(flags.testFlag(Qt::WindowTitleHint) && flags.testFlag(Qt::WindowCloseButtonHint), box.name);
            for (const Qt::WindowType button : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                                 Qt::WindowContextHelpButtonHint}) {
                QVERIFY2(!flags.testFlag(button), qPrintable(QString("%1 has 0x%2").arg(box.name).arg(button, 0, 16)));
            }
            QVERIFY2(minimised, box.name);
            QVERIFY2(back, box.name);
        }
    }

    // A name without an extension gets the chosen entry's; a typed one is kept. Each opening
    // shows the name and the type used the time before.
    void saveDialogAddsTheChosenTypesExtension() {
        const QString types[] = {"Portable Network Graphics (*.png)", "JPEG Dateien (*.jpg)",
                                 "Compuserve GIF (*.gif)"};
        const struct {
            int entry;
            const char* typed;
            const char* saved;
        } cases[] = {
            {1, "bild", "bild.jpg"},      {2, "bild", "bild.gif"},      {0, "bild", "bild.png"},
            {1, "bild.png", "bild.png"},  {2, "bild.jpeg", "bild.jpeg"}, {1, "bild.tif", "bild.tif"},
            {0, "Bild.GIF", "Bild.GIF"}, {1, "bild", "bild.jpg"},
        };
        QTemporaryDir dir;
        QtDialogs dialogs(nullptr);
        QString lastName, lastType = types[0];
        for (const auto& c : cases) {
            QString shownName, shownType;
            whenOpen<QFileDialog>([&](QFileDialog* save) {
                auto* name = save->findChild<QLineEdit*>("fileNameEdit");
                shownName = name->text();
                shownType = save->selectedNameFilter();
                save->setDirectory(dir.path());
                chooseType(save, c.entry);
                name->clear();
                QTest::keyClicks(name, c.typed);
                QTest::keyClick(save, Qt::Key_Return);
            });
            QCOMPARE(dialogs.saveFileName().value_or("(abgebrochen)"), dir.path() + "/" + c.saved);
            QCOMPARE(shownName, lastName);
            QCOMPARE(shownType, lastType);
            lastName = c.saved;
            lastType = types[c.entry];
        }
    }

    // Listing a folder opens none of its files: reading one can block for ever (a FIFO nobody
    // writes to, /proc/kmsg for root), and with it the whole program. Nor does a file's content
    // decide its type: a text without an extension reads as any file without one.
    void saveDialogListsAFolderWithoutOpeningItsFiles() {
#ifndef Q_OS_UNIX
        QSKIP("FIFOs are a Unix thing");
#else
        QTemporaryDir dir;
        const QString fifo = dir.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QFile text(dir.filePath("notiz"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("Ein Text ohne Dateiendung\n");
        text.close();
        QFile data(dir.filePath("daten"));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write(QByteArray(64, '\0'));
        data.close();
#ifdef Q_OS_LINUX
        OpenWatch opens(QFile::encodeName(dir.path()));
        QVERIFY(opens.watching());
#endif
        const FifoWatch fifoReaders(QFile::encodeName(fifo));

        QtDialogs dialogs(nullptr);
        QStringList types;
        bool fifoIcon = false;
        whenOpen<QFileDialog>([&](QFileDialog* save) {
            auto* files = save->findChild<QFileSystemModel*>();
            save->setDirectory(dir.path());
            // The types come with the rest of what the model gathers for each file.
            const auto typeOf = [files](const QString& path) { return files->type(files->index(path)); };
            QTRY_VERIFY_WITH_TIMEOUT(!typeOf(fifo).isEmpty() && !typeOf(text.fileName()).isEmpty() &&
                                         !typeOf(data.fileName()).isEmpty(),
                                     60000);
            types = QStringList{typeOf(fifo), typeOf(text.fileName()), typeOf(data.fileName())};
            fifoIcon = !files->fileIcon(files->index(fifo)).isNull();
            save->reject();
        });
        QCOMPARE(dialogs.saveFileName(), std::nullopt);
        QVERIFY2(!fifoReaders.opened(), "the dialog opened the FIFO");
#ifdef Q_OS_LINUX
        const QStringList opened = opens.opened();
        QVERIFY2(opened.isEmpty(), qPrintable("the dialog opened " + opened.join(", ")));
#endif
        QVERIFY(fifoIcon);
        QCOMPARE(types[1], types[2]);
#endif
    }

    // Each box and dialog leaves the keyboard with the window it was opened from, also when the
    // save dialog closes right after its own question: the menu's access keys work at once.
    void theWindowHasTheKeyboardAgainAfterEachBox() {
        QTemporaryDir dir;
        QFile existing(dir.filePath("bild.png"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        QWidget window;
        auto* field = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusWidget(), field);
        QtDialogs dialogs(&window);
        const struct {
            const char* name;
            std::function<void()> open;
        } boxes[] = {
            {"input box",
             [&] {
                 whenOpen<QDialog>([](QDialog* box) { QTest::keyClick(box, Qt::Key_Return); });
                 dialogs.inputQuery("Tiefe eingeben", "Neue Abbruchrtiefe?", "259");
             }},
            {"message box",
             [&] {
                 whenOpen<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
                 dialogs.message("Berechnung dauerte 0,53 Sekunden");
             }},
            {"error box",
             [&] {
                 whenOpen<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
                 dialogs.error("Division durch Null");
             }},
            {"replace question answered with \"Ja\"",
             [&] {
                 whenOpen<QFileDialog>([&](QFileDialog* save) {
                     save->setDirectory(dir.path());
                     whenOpen<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, save);
                     // Set and accepted, not typed: the name of a file that is there opens the
                     // completion list once the folder is read, and it would take the keys. Set
                     // in the name field itself: selectFile() leaves the field alone while it
                     // has the focus, which it may have by now, and the dialog would then
                     // accept the folder, that is, open it and stay.
                     save->findChild<QLineEdit*>("fileNameEdit")->setText(QFileInfo(existing.fileName()).fileName());
                     static_cast<QDialog*>(save)->accept();  // the file dialog's own, through QDialog
                 });
                 QCOMPARE(dialogs.saveFileName(), std::optional<QString>(existing.fileName()));
             }},
            {"save dialog cancelled",
             [&] {
                 // It opens with the last name, whose completion list would take an Escape.
                 whenOpen<QFileDialog>([](QFileDialog* save) { save->reject(); });
                 QCOMPARE(dialogs.saveFileName(), std::nullopt);
             }},
        };
        for (const auto& box : boxes) {
            box.open();
            QTRY_VERIFY2(QApplication::activeWindow() == &window, box.name);
            QVERIFY2(QApplication::focusWidget() == field, box.name);
        }
    }

    void saveDialogAddsPngAndAsksBeforeReplacing() {
        QTemporaryDir dir;
        QtDialogs dialogs(nullptr);
        QString title;
        QStringList types;
        QStringList jpegPatterns;
        whenOpen<QFileDialog>([&](QFileDialog* save) {
            title = save->windowTitle();
            auto* combo = save->findChild<QComboBox*>("fileTypeCombo");
            for (int i = 0; combo && i < combo->count(); ++i) types << combo->itemText(i);
            // The JPEG entry reads "(*.jpg)" but lists .jpeg files too.
            save->selectNameFilter("JPEG Dateien (*.jpg)");
            if (auto* files = save->findChild<QFileSystemModel*>()) jpegPatterns = files->nameFilters();
            save->selectNameFilter("Portable Network Graphics (*.png)");
            save->setDirectory(dir.path());
            QTest::keyClicks(save->findChild<QLineEdit*>("fileNameEdit"), "bild");
            QTest::keyClick(save, Qt::Key_Return);
        });
        const auto first = dialogs.saveFileName();
        QCOMPARE(first, std::optional<QString>(dir.path() + "/bild.png"));
        QCOMPARE(title, QString("Variridbild als PNG speichern"));
        QCOMPARE(types, (QStringList{"Portable Network Graphics (*.png)", "JPEG Dateien (*.jpg)",
                                     "Compuserve GIF (*.gif)"}));
        QCOMPARE(jpegPatterns, (QStringList{"*.jpg", "*.jpeg"}));

        // The file exists now: the dialog opens with the last name and asks before replacing it.
        QFile file(*first);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QString question;
        QString shownName;
        whenOpen<QFileDialog>([&](QFileDialog* save) {
            shownName = save->findChild<QLineEdit*>("fileNameEdit")->text();
            whenOpen<QMessageBox>(
                [&](QMessageBox* box) {
                    question = box->text();
                    box->button(QMessageBox::Yes)->click();
                },
                save);
            QTest::keyClick(save, Qt::Key_Return);
        });
        QCOMPARE(dialogs.saveFileName(), first);
        QCOMPARE(shownName, QString("bild.png"));
        QVERIFY2(question.contains("bild.png existiert bereits") && question.contains("überschrieben"), qPrintable(question));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    loadGermanTranslation(app);
    DialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "dialogs_test.moc"

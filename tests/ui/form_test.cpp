#include <deque>
#include <functional>
#include <optional>

#include <QAction>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QMutex>
#include <QTemporaryDir>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "core/buffer_platform.h"
#include "ui/dialogs.h"
#include "core/error.h"
#include "ui/mandelbrot_form.h"
#include "ui/picture_area.h"
#include "ui/qt_render_platform.h"
#include "core/render.h"

using namespace varirid;

namespace {

// Answers the window's dialogs from a script and records what they showed.
class ScriptedDialogs : public Dialogs {
public:
    // One input box as it was asked for; initial is the text preset in the box, which the tests
    // use to see the current value as the form formats it.
    struct Query {
        QString title, prompt, initial;
    };
    // Taken from the front, one for each input box. An empty queue cancels as well, so a test that
    // scripts nothing gets a cancelled box.
    std::deque<QString> answers;  // a null string cancels the box
    std::function<void()> whileOpen;  // runs while any box is open
    std::vector<Query> queries;
    QStringList messages;
    QStringList errors;

    std::optional<QString> inputQuery(const QString& title, const QString& prompt, const QString& initial) override {
        queries.push_back({title, prompt, initial});
        // Runs after the question is recorded and before an answer is taken, so the hook can look
        // at the query and can still change the script for this very box.
        if (whileOpen) whileOpen();
        if (answers.empty()) return std::nullopt;
        const QString answer = answers.front();
        answers.pop_front();
        // Tests for null and not for empty: a text that is empty but not null goes back to the
        // form as something the user entered.
        if (answer.isNull()) return std::nullopt;
        return answer;
    }
    void message(const QString& text) override {
        messages << text;
        if (whileOpen) whileOpen();
    }
    void error(const QString& text) override {
        // Stored after errorBoxText has completed it, so tests compare with the final text, such
        // as "Division durch Null." with its period.
        errors << errorBoxText(text);
        if (whileOpen) whileOpen();
    }
    std::optional<QString> saveFileName() override {
        if (whileOpen) whileOpen();
        // Here only an empty queue cancels; a queued name goes back as it is, with no test for
        // null.
        if (saveNames.empty()) return std::nullopt;
        const QString name = saveNames.front();
        saveNames.pop_front();
        return name;
    }
    std::deque<QString> saveNames;
};

// The headless picture of the same view and settings, in the window's pixel layout.
QImage headlessPicture(const ViewRecord& view, int w, int h, bool julia = false, bool autoColour = false) {
    ViewRecord copy = view;
    BufferPlatform platform(w, h);
    Zeichnen(copy, PassSwitches{autoColour, julia}, platform);
    return QImage(reinterpret_cast<const uchar*>(platform.pixels().data()), w, h, w * 4, QImage::Format_RGB32)
        .copy();
}

// Compares size first and then the colour alone: the mask drops the top byte, so 0xFF102030 and
// 0x00102030 are equal. Images that went through a file or the clipboard may differ in that byte
// without looking different.
bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) return false;
        }
    }
    return true;
}

// QCOMPARE compares doubles fuzzily; bounds must match to the bit.
#define EXPECT_SAME_DOUBLE(actual, expected)                                                              \
    QVERIFY2((actual) == (expected), qPrintable(QString("%1 is %2, expected %3")                         \
                                                    .arg(#actual)                                         \
                                                    .arg(double(actual), 0, 'g', 17)                      \
                                                    .arg(double(expected), 0, 'g', 17)))

// The separator comes from the program's own function, so expected texts follow the locale that
// the test runs under.
QString separator() { return QString::fromStdString(systemDecimalSeparator()); }

// Replaces every point in the text: "x: 2.560" becomes "x: 2,560" under a comma locale. Use it for
// texts whose points are all decimal points, since the period of a sentence would change too.
QString dec(const char* pointText) { return QString::fromUtf8(pointText).replace(QLatin1Char('.'), separator()); }


// Every status text the window sets while it lives, in order, taken from the window's
// status log: a pass may show a text and replace it before the event loop runs again, so
// sampling the status line would miss it on a slow machine.
class StatusLog {
public:
    StatusLog() {
        QLoggingCategory::setFilterRules("varirid.status.info=true");
        current_ = this;
        previous_ = qInstallMessageHandler(&StatusLog::handle);
    }
    ~StatusLog() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules("varirid.status.info=false");
        current_ = nullptr;
    }
    StatusLog(const StatusLog&) = delete;
    StatusLog& operator=(const StatusLog&) = delete;

    // The texts set, each once where the same text was set again in a row.
    QStringList texts() const {
        QMutexLocker lock(&mutex_);
        return texts_;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (current_ && context.category && qstrcmp(context.category, "varirid.status") == 0) {
            QMutexLocker lock(&current_->mutex_);
            if (current_->texts_.isEmpty() || current_->texts_.back() != message) current_->texts_ << message;
            return;
        }
        if (current_ && current_->previous_) current_->previous_(type, context, message);
    }

    static inline StatusLog* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QStringList texts_;
};

// Counts the paint events that a widget gets while the window's status line shows a pass
// under way.
class PaintWatch : public QObject {
public:
    // The filter is installed on the watched widget and goes away with this object, so a watch can
    // live on the stack for the length of one command.
    PaintWatch(QWidget* watched, std::function<QString()> status) : status_(std::move(status)) {
        watched->installEventFilter(this);
    }
    int duringPass = 0;
    int withShare = 0;  // while the status line showed the share done

protected:
    // Reads the status at the moment a paint event is delivered. The text "Rechne.... 12 %"
    // satisfies both conditions, so a paint that counts in withShare during a pass counts in
    // duringPass too.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const QString status = status_();
            if (status.startsWith("Rechne....")) ++duringPass;
            if (status.endsWith(" %")) ++withShare;
        }
        // False lets the event go on to the widget; true would swallow the paint that is being
        // counted.
        return false;
    }

private:
    std::function<QString()> status_;
};

// What a pass with the colour factor 0 leaves when it stops: every pixel it counted black,
// every other one as in `before`. Returns how many pixels differ from `before`, or -1 when
// one of those is not black.
int64_t blackWhereChanged(const QImage& picture, const QImage& before) {
    // A pixel that was black before and is written black again does not count, so the result can
    // be lower than the number of pixels the pass wrote. Both images must have the same size,
    // because the loop takes its limits from picture alone.
    int64_t changed = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb now = picture.pixel(x, y) & 0xFFFFFF;
            if (now == (before.pixel(x, y) & 0xFFFFFF)) continue;
            if (now != 0) return -1;
            ++changed;
        }
    }
    return changed;
}

}  // namespace

class FormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedDialogs> dialogs;
    // Holds a bare pointer to the dialogs above, so the form has to be destroyed before them. The
    // order of the two members gives that, and cleanup() does the same by hand.
    std::unique_ptr<TMandelbrot> form;
    QString defaultStyle;

    // Returns once the window is exposed. By then the first pass has run, which tests rely on when
    // they read the picture or expect passCount() to be 1.
    void showForm() {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    // What a test saw from inside a long pass.
    struct InsidePass {
        // Polled on the timer and stored only when the text differs from the last one stored, so
        // neighbours in the list always differ.
        QStringList statuses;
        int picturePaints = 0;
        int panelPaintsWithShare = 0;
        // Whether a menu was open once the command had returned, which would mean that the access
        // key had got through.
        bool popupAfter = false;
    };

    enum class Ending { Escape, Close };

    // Starts a pass with `start` and, once the status line shows its share done, tries to
    // start commands (a click on the picture, a menu's access key), asks the picture to
    // repaint and then ends the pass through the window system: Escape or closing the window.
    InsidePass interrupt(const std::function<void()>& start, Ending ending = Ending::Escape) {
        InsidePass seen;
        StatusLog log;
        PaintWatch picture(form->pictureArea(), [this] { return form->statusText(); });
        PaintWatch panel(form->findChild<QLabel*>("Panel1"), [this] { return form->statusText(); });
        QWindow* window = form->windowHandle();
        const QPoint inPicture = form->pictureArea()->mapTo(form.get(), QPoint(20, 20));
        enum { Waiting, Tried, Ended } step = Waiting;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const QString status = form->statusText();
            if (step == Waiting && status.endsWith(" %")) {
                QTest::mouseClick(window, Qt::LeftButton, {}, inPicture);
                QTest::keyClick(window, Qt::Key_B, Qt::AltModifier);
                form->pictureArea()->update();
                step = Tried;
            } else if (step == Tried && picture.duringPass > 0) {
                step = Ended;
                if (ending == Ending::Escape) {
                    QTest::keyClick(window, Qt::Key_Escape);
                } else {
                    window->close();
                }
            }
        });
        timer.start();
        start();
        timer.stop();
        seen.statuses = log.texts();
        seen.picturePaints = picture.duringPass;
        seen.panelPaintsWithShare = panel.withShare;
        seen.popupAfter = QApplication::activePopupWidget() != nullptr;
        return seen;
    }

    // A view whose pass runs for hours: with the cross-term factor 0 every row iterates
    // the real map u <- u*u - k, k = x + y*y, which is chaotic for many pixels with k near 2.
    // Their orbits never escape, and an exact repeat, the only thing that could cut them
    // short, takes on the order of 1e9 steps among so many doubles. Auto colours at depth
    // 2147483647 give the factor 0: whatever a stopped pass wrote is black.
    void setUpLongPasses() {
        // The parameter is set while the depth is still the initial 259, so the pass that it
        // starts ends by itself. Flipping the colour switch draws nothing. Passes become long only
        // when the depth is raised afterwards.
        showForm();
        dialogs->answers.push_back("0");
        form->menuItem("Mandelbortparameter11")->trigger();
        form->menuItem("AutomatischeFarbauswahl1")->trigger();
    }

    // Call it after setUpLongPasses(). The form stores the new depth before it starts the pass, so
    // stopping that pass leaves 2147483647 in the view and the next drawing command runs long as
    // well.
    void setLongDepth() {
        dialogs->answers.push_back("2147483647");
        interrupt([&] { form->menuItem("Abbruchtiefe1")->trigger(); });
        QCOMPARE(form->view().Tiefe, 2147483647);
        QCOMPARE(form->statusText(), QString("Abgebrochen"));
    }

private slots:
    // Runs once before the first test, while the application still has its own style; cleanup()
    // compares with this name.
    void initTestCase() { defaultStyle = QApplication::style()->name(); }

    // Runs before each test and before each data row, so bounds, switches and scripted answers do
    // not carry over from one row to the next.
    void init() {
        dialogs = std::make_unique<ScriptedDialogs>();
        form = std::make_unique<TMandelbrot>(dialogs.get());
    }
    void cleanup() {
        // The form goes first because it still holds a pointer to the dialogs.
        form.reset();
        dialogs.reset();
        // The style belongs to the application and outlives the form. It is put back here and not
        // in the test that changes it, because cleanup() also runs after a failed check.
        if (QApplication::style()->name() != defaultStyle) QApplication::setStyle(defaultStyle);
    }

    // Looks at a form that is built but not shown. The bounds are still the unfitted -0.6 and 2.1,
    // the picture is white and the status line empty; fitting and drawing come with the first
    // show.
    void creationNeitherFitsNorDraws() {
        const ViewRecord& v = form->view();
        EXPECT_SAME_DOUBLE(v.Links, -0.6);
        EXPECT_SAME_DOUBLE(v.Rechts, 2.1);
        QCOMPARE(v.Tiefe, 259);
        QCOMPARE(v.Skalefaktor, 62246);
        QCOMPARE(form->picture().size(), QSize(362, 240));
        QCOMPARE(form->picture().pixel(100, 100), qRgb(255, 255, 255));
        QVERIFY(form->statusText().isEmpty());
    }

    // The fit gives both axes the same scale and keeps the centre: 2.4 over 240 rows is 0.01 for
    // each pixel, so 362 columns span 3.62, and around the centre 0.75 that gives 2.56 and -1.06.
    // Links is the larger value, so x falls from left to right.
    void showingDrawsTheFittedBaseArea() {
        showForm();
        const ViewRecord& v = form->view();
        QCOMPARE(form->pictureArea()->size(), QSize(362, 240));
        // The client area is the picture's 240 rows plus 14 for the status line below it.
        QCOMPARE(form->centralWidget()->size(), QSize(362, 254));
        EXPECT_SAME_DOUBLE(v.Links, 2.56);
        EXPECT_SAME_DOUBLE(v.Rechts, -1.06);
        EXPECT_SAME_DOUBLE(v.Oben, -1.2);
        EXPECT_SAME_DOUBLE(v.Unten, 1.2);
        QVERIFY(form->statusText().startsWith(dec("2.560000 - -1.060000 / 1.200000 - -1.200000, Zeit für Zeichnen ")));
        QVERIFY(samePixels(form->picture(), headlessPicture(v, 362, 240)));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The window is sized around the picture in any style. The Windows styles place the menu
    // bar a pixel below its size hint, which once cost the picture its last row.
    void windowFitsThePictureInEachStyle_data() {
        QTest::addColumn<QString>("style");
        QTest::newRow("Fusion") << "Fusion";
        QTest::newRow("Windows") << "Windows";
    }

    void windowFitsThePictureInEachStyle() {
        QFETCH(QString, style);
        // create() gives null for a style this Qt build lacks, hence the check; setStyle() then
        // takes ownership of the object.
        QStyle* chosen = QStyleFactory::create(style);
        QVERIFY2(chosen, qPrintable(style + " is not available"));
        QApplication::setStyle(chosen);
        // init() built its form under the earlier style, so a new one is needed to have its sizes
        // worked out under the chosen style.
        form = std::make_unique<TMandelbrot>(dialogs.get());
        showForm();
        const QWidget* client = form->centralWidget();
        QCOMPARE(form->pictureArea()->geometry(), QRect(0, 0, 362, 240));
        QCOMPARE(form->findChild<QLabel*>("Panel1")->geometry(), QRect(0, 240, 362, 14));
        // QRect::bottom() is the last row inside the rectangle, so the client starts one row below
        // it. The menu bar's real geometry is used, not its size hint, because the two can differ
        // between styles.
        QCOMPARE(client->geometry(), QRect(0, form->menuBar()->geometry().bottom() + 1, 362, 254));
        QCOMPARE(form->size(), QSize(362, client->y() + 254));
        // One pass shows that settling the layout caused no second resize with a second drawing.
        QCOMPARE(form->passCount(), 1);
        QVERIFY(samePixels(form->picture(), headlessPicture(form->view(), 362, 240)));
    }

    // Walks the tree menu by menu and collects each title followed by its items in one flat list,
    // so one comparison covers texts, access keys, order and nesting.
    void menuTree() {
        const QStringList expected = {"&Datei", "&Speichern", "Nur Rechnen", "Bild speichern",
                                      "&Bearbeiten", "&Zoom Hinein", "Zoom Heraus", "&Grundmenge", "&Kopieren", "Julia Menge",
                                      "&Parameter", "Abbruchtiefe", "&Mandelbortparameter 1", "Mandelbrot&parameter 2",
                                      "Farbskalierungsfaktor", "Automatische Farbauswahl"};
        QStringList captions;
        for (QAction* top : form->menuBar()->actions()) {
            captions << top->text();
            for (QAction* item : top->menu()->actions()) {
                captions << item->text();
                QVERIFY(item->shortcut().isEmpty());
                QVERIFY(!item->isSeparator());
                // The two switches are the only checkable items, and both start unchecked.
                QCOMPARE(item->isCheckable(), item->text() == "Julia Menge" || item->text() == "Automatische Farbauswahl");
                QVERIFY(!item->isChecked());
            }
        }
        QCOMPARE(captions, expected);
        QCOMPARE(form->windowTitle(), QString("Mandelbrot"));
    }

    // A press makes its point the new centre; the left button halves the span, the right doubles
    // it and the middle keeps it. Left at column 181: x is 2.56 - 181 * 0.01 = 0.75 and half the
    // new span is 0.905, which gives 1.655 and -0.155. The digits are written out, as in
    // -0.15500000000000003, because the comparison is exact.
    void mousePresses_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("X");
        QTest::addColumn<int>("Y");
        QTest::addColumn<double>("links");
        QTest::addColumn<double>("rechts");
        QTest::addColumn<double>("oben");
        QTest::addColumn<double>("unten");
        QTest::newRow("left centre") << int(Qt::LeftButton) << 181 << 120 << 1.655 << -0.15500000000000003 << -0.6 << 0.6;
        QTest::newRow("right centre") << int(Qt::RightButton) << 181 << 120 << 4.37 << -2.87 << -2.4 << 2.4;
        QTest::newRow("middle centre") << int(Qt::MiddleButton) << 181 << 120 << 2.56 << -1.06 << -1.2 << 1.2;
        // The top row stands for y = 1.2, although Oben is -1.2. The new centre is thus 1.2, and
        // 0.6 to either side gives 0.6 and 1.8.
        QTest::newRow("left corner") << int(Qt::LeftButton) << 0 << 0 << 3.465 << 1.655 << 0.6 << 1.7999999999999998;
        QTest::newRow("middle corner") << int(Qt::MiddleButton) << 0 << 0 << 4.37 << 0.75 << 0.0 << 2.4;
        QTest::newRow("left far corner") << int(Qt::LeftButton) << 361 << 239 << -0.1449999999999998
                                         << -1.9549999999999998 << -1.79 << -0.5900000000000002;
    }

    void mousePresses() {
        QFETCH(int, button);
        QFETCH(int, X);
        QFETCH(int, Y);
        showForm();
        // Through the widget, with a modifier that must not matter. QTest takes the point (0, 0)
        // for "the centre", so that one press goes to the handler directly.
        if (X == 0 && Y == 0) {
            form->runHandler([&] { form->Image1MouseDown(Qt::MouseButton(button), 0, 0); });
        } else {
            QTest::mouseClick(form->pictureArea(), Qt::MouseButton(button), Qt::ShiftModifier, QPoint(X, Y));
        }
        const ViewRecord& v = form->view();
        QFETCH(double, links);
        QFETCH(double, rechts);
        QFETCH(double, oben);
        QFETCH(double, unten);
        EXPECT_SAME_DOUBLE(v.Links, links);
        EXPECT_SAME_DOUBLE(v.Rechts, rechts);
        EXPECT_SAME_DOUBLE(v.Oben, oben);
        EXPECT_SAME_DOUBLE(v.Unten, unten);
        QVERIFY(form->statusText().contains(", Zeit für Zeichnen "));
        QVERIFY(samePixels(form->picture(), headlessPicture(v, 362, 240)));
    }

    // The back button starts no pass, so the position text stays visible; with the other three
    // buttons the pass's own text replaces it. The corner (0, 0) is x = 2.56 and y = 1.2.
    void otherButtonsOnlyWriteTheStatusText() {
        showForm();
        // copy() gives the snapshot pixels of its own, so a later drawing cannot change the image
        // it is compared with.
        const QImage before = form->picture().copy();
        form->runHandler([&] { form->Image1MouseDown(Qt::BackButton, 0, 0); });
        QCOMPARE(form->statusText(), dec("x: 2.560, y: 1.200 (0/0)"));
        EXPECT_SAME_DOUBLE(form->view().Links, 2.56);
        QCOMPARE(form->picture(), before);
    }

    // Column 181 is x = 0.75 before and after the first press, so both presses keep the centre and
    // the span goes 3.62, 1.81, 3.62. The start must come back to the last bit, without rounding
    // drift.
    void leftThenRightReturnsToTheStart() {
        showForm();
        form->Image1MouseDown(Qt::LeftButton, 181, 120);
        form->Image1MouseDown(Qt::RightButton, 181, 120);
        EXPECT_SAME_DOUBLE(form->view().Links, 2.56);
        EXPECT_SAME_DOUBLE(form->view().Rechts, -1.06);
        EXPECT_SAME_DOUBLE(form->view().Oben, -1.2);
        EXPECT_SAME_DOUBLE(form->view().Unten, 1.2);
    }

    // Unlike a mouse press, the menu zoom scales the bounds themselves: 2.56 and -1.06 become 1.28
    // and -0.53, so the centre moves from 0.75 to 0.375. Zooming out doubles them again. The base
    // area resets the bounds but leaves the Julia switch on, which the last picture proves.
    void menuZoomsAndBaseArea() {
        showForm();
        form->menuItem("ZoomHinein1")->trigger();
        EXPECT_SAME_DOUBLE(form->view().Links, 1.28);
        EXPECT_SAME_DOUBLE(form->view().Rechts, -0.53);
        EXPECT_SAME_DOUBLE(form->view().Oben, -0.6);
        EXPECT_SAME_DOUBLE(form->view().Unten, 0.6);
        form->menuItem("ZoomHGeraus1")->trigger();
        EXPECT_SAME_DOUBLE(form->view().Links, 2.56);
        EXPECT_SAME_DOUBLE(form->view().Unten, 1.2);
        form->menuItem("ZoomHGeraus1")->trigger();
        EXPECT_SAME_DOUBLE(form->view().Links, 5.12);
        EXPECT_SAME_DOUBLE(form->view().Rechts, -2.12);
        form->menuItem("JuliaMenge")->trigger();
        form->menuItem("Grundmenge1")->trigger();
        EXPECT_SAME_DOUBLE(form->view().Links, 2.56);
        EXPECT_SAME_DOUBLE(form->view().Rechts, -1.06);
        QVERIFY(form->menuItem("JuliaMenge")->isChecked());
        QVERIFY(samePixels(form->picture(), headlessPicture(form->view(), 362, 240, true)));
    }

    // A switch takes effect with the next pass. The final middle press at the centre keeps the
    // bounds, so what it draws depends on the switches alone: Julia off again, auto colours on.
    void checkItemsFlipAndDrawNothing() {
        showForm();
        const QImage before = form->picture().copy();
        const QString status = form->statusText();
        for (const char* name : {"JuliaMenge", "AutomatischeFarbauswahl1"}) {
            QAction* item = form->menuItem(name);
            item->trigger();
            QVERIFY(item->isChecked());
            QCOMPARE(form->picture(), before);
            QCOMPARE(form->statusText(), status);
        }
        form->menuItem("JuliaMenge")->trigger();
        QVERIFY(!form->menuItem("JuliaMenge")->isChecked());
        form->Image1MouseDown(Qt::MiddleButton, 181, 120);
        QVERIFY(samePixels(form->picture(), headlessPicture(form->view(), 362, 240, false, true)));
    }

    // The initial texts are the form's starting values: depth 259, parameters 2 and 8, colour
    // factor 62246.
    void inputBoxes_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("initial");
        QTest::newRow("depth") << "Abbruchtiefe1" << "Tiefe eingeben" << "Neue Abbruchrtiefe?" << "259";
        QTest::newRow("param1") << "Mandelbortparameter11" << "Parameter1 eingeben" << "Imaginärer Parameter" << "2";
        QTest::newRow("param2") << "Mandelbrotparameter21" << "Parameter1 eingeben" << "Abbruch-Parameter" << "8";
        QTest::newRow("factor") << "Farbskalierungsfaktor1" << "Parameter1 eingeben" << "Imaginärer Parameter" << "62246";
    }

    void inputBoxes() {
        QFETCH(QString, item);
        showForm();
        const QString status = form->statusText();
        // No answer is scripted, so the box reports a cancel; the unchanged status line shows that
        // the command did nothing further.
        form->menuItem(item.toUtf8().constData())->trigger();  // cancelled
        QCOMPARE(dialogs->queries.size(), size_t(1));
        QTEST(dialogs->queries[0].title, "title");
        QTEST(dialogs->queries[0].prompt, "prompt");
        QTEST(dialogs->queries[0].initial, "initial");
        QCOMPARE(form->statusText(), status);
    }

    // Rows that expect 259 hold text that is refused, which leaves the old depth in place. The
    // hexadecimal rows give 1 * 256 + 2 * 16 + 12 = 300. 2147483648 is one more than a 32-bit int
    // can hold, and a negative depth is accepted as it is.
    void depthBox_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("depth");
        QTest::newRow("leading blank") << " 300" << 300;
        QTest::newRow("trailing blank") << "300 " << 259;
        QTest::newRow("exponent") << "3e2" << 259;
        QTest::newRow("empty") << QString("") << 259;
        QTest::newRow("dollar") << "$12C" << 300;
        QTest::newRow("x") << "x12C" << 300;
        QTest::newRow("0x") << "0x12C" << 300;
        QTest::newRow("negative") << "-5" << -5;
        QTest::newRow("too large") << "2147483648" << 259;
    }

    void depthBox() {
        QFETCH(QString, text);
        showForm();
        form->picture();  // drawn once at start
        dialogs->answers.push_back(text);
        form->menuItem("Abbruchtiefe1")->trigger();
        QTEST(form->view().Tiefe, "depth");
        // With auto colours off, a new depth leaves the colour factor as it was.
        QCOMPARE(form->view().Skalefaktor, 62246);
        QVERIFY(form->statusText().contains("Zeit für Zeichnen"));
        QVERIFY(samePixels(form->picture(), headlessPicture(form->view(), 362, 240)));
    }

    void decimalBoxFollowsTheLocale() {
        // The test runs under both a German and an English locale.
        QCOMPARE(separator(), qgetenv("LC_ALL").startsWith("de") ? QString(",") : QString("."));
        showForm();
        const bool comma = separator() == ",";
        // Blanks on both sides are accepted here, while the depth box refuses a trailing one.
        dialogs->answers.push_back(comma ? " 2,5 " : " 2.5 ");
        form->menuItem("Mandelbortparameter11")->trigger();
        EXPECT_SAME_DOUBLE(form->view().Param1, 2.5);
        dialogs->answers.push_back(comma ? "2.5" : "2,5");
        form->menuItem("Mandelbortparameter11")->trigger();
        EXPECT_SAME_DOUBLE(form->view().Param1, 2.5);
        // The box shows the stored value with the locale's separator, so the preset text can be
        // confirmed unchanged.
        QCOMPARE(dialogs->queries.back().initial, dec("2.5"));
        // Exponents are valid in this box, unlike in the depth box, where "3e2" is refused.
        dialogs->answers.push_back("1E-3");
        form->menuItem("Mandelbortparameter11")->trigger();
        EXPECT_SAME_DOUBLE(form->view().Param1, 0.001);
        dialogs->answers.push_back("4");
        form->menuItem("Mandelbrotparameter21")->trigger();
        EXPECT_SAME_DOUBLE(form->view().Param2, 4.0);
    }

    void computeOnlyTimesTheBaseAreaWithoutDrawing() {
        showForm();
        // Zooming first makes the picture differ from the base area. The timing run then has to
        // set the bounds back to the base area while the zoomed pixels stay on screen.
        form->Image1MouseDown(Qt::LeftButton, 181, 120);
        const QImage zoomed = form->picture().copy();
        form->menuItem("NurRechnen1")->trigger();
        QCOMPARE(form->picture(), zoomed);
        EXPECT_SAME_DOUBLE(form->view().Links, 2.56);
        QVERIFY(!form->view().Onlycalc);
        QCOMPARE(dialogs->messages.size(), 1);
        // The separator is escaped because a bare point in the pattern would match any character.
        // The time must have exactly two decimals, as in "0.12".
        QVERIFY(QRegularExpression("^Berechnung dauerte \\d+" + QRegularExpression::escape(separator()) +
                                   "\\d\\d Sekunden$")
                    .match(dialogs->messages[0])
                    .hasMatch());
        QVERIFY(form->statusText().startsWith(dec("2.560000 - -1.060000 / 1.200000 - -1.200000")));
    }

    // Depth 0 alone draws without an error; together with auto colours it divides by zero. The
    // depth is therefore set first, the switch is flipped next, and the zoom is the first command
    // to fail.
    void errorsGoToTheErrorBoxAndTheProgramGoesOn() {
        showForm();
        dialogs->answers.push_back("0");
        form->menuItem("Abbruchtiefe1")->trigger();
        form->menuItem("AutomatischeFarbauswahl1")->trigger();
        form->menuItem("ZoomHinein1")->trigger();
        QCOMPARE(dialogs->errors, QStringList{"Division durch Null."});
        // The failed pass never reached its closing text, so the text from its start is still
        // there.
        QCOMPARE(form->statusText(), QString("Rechne...."));
        EXPECT_SAME_DOUBLE(form->view().Links, 1.28);  // stored before the pass failed
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        // A failing timing run still lets later passes draw.
        form->menuItem("NurRechnen1")->trigger();
        QCOMPARE(dialogs->errors.size(), 2);
        QVERIFY(!form->view().Onlycalc);
        QVERIFY(dialogs->messages.isEmpty());
        // With auto colours off again, depth 0 no longer causes the division, so this pass draws
        // normally.
        form->menuItem("AutomatischeFarbauswahl1")->trigger();
        form->menuItem("Grundmenge1")->trigger();
        QVERIFY(samePixels(form->picture(), headlessPicture(form->view(), 362, 240)));
    }

    void resizingFitsAndKeepsOldPixels() {
        showForm();
        // With auto colours at depth 0 every pass fails before it draws, so the picture shows
        // what the resize itself leaves: the old pixels at the top-left, new ones white.
        form->menuItem("AutomatischeFarbauswahl1")->trigger();
        dialogs->answers.push_back("0");
        form->menuItem("Abbruchtiefe1")->trigger();
        const QImage before = form->picture().copy();
        form->resize(form->width() + 362, form->height());
        QTRY_COMPARE(form->picture().width(), 724);
        QCOMPARE(dialogs->errors, QStringList({"Division durch Null.", "Division durch Null."}));
        EXPECT_SAME_DOUBLE(form->view().Links, 4.37);
        EXPECT_SAME_DOUBLE(form->view().Rechts, -2.87);
        QVERIFY(samePixels(form->picture().copy(0, 0, 362, 240), before));
        QImage white(362, 240, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(samePixels(form->picture().copy(362, 0, 362, 240), white));

        form->menuItem("AutomatischeFarbauswahl1")->trigger();
        dialogs->answers.push_back("259");
        form->menuItem("Abbruchtiefe1")->trigger();
        QVERIFY(samePixels(form->picture(), headlessPicture(form->view(), 724, 240)));

        // No pixels: the fit fails in the error box, keeps the bounds and runs no pass; the
        // next size draws again.
        const int menu = form->height() - form->centralWidget()->height();
        const ViewRecord fitted = form->view();
        const int passes = form->passCount();
        const QString status = form->statusText();
        form->resize(form->width(), menu + 14);
        QTRY_COMPARE(form->picture().height(), 0);
        QTRY_COMPARE(dialogs->errors.size(), 3);  // the two above and this one
        QCOMPARE(dialogs->errors.back(), QString("Gleitkommadivision durch Null."));
        QCOMPARE(form->passCount(), passes);
        QCOMPARE(form->statusText(), status);
        EXPECT_SAME_DOUBLE(form->view().Links, fitted.Links);
        EXPECT_SAME_DOUBLE(form->view().Rechts, fitted.Rechts);
        form->resize(form->width(), menu + 14 + 100);
        QTRY_COMPARE(form->picture().height(), 100);
        QVERIFY(samePixels(form->picture(), headlessPicture(form->view(), 724, 100)));
    }

    // The fit of a picture area without pixels divides by zero: by the width, or by the ratio
    // 0 when only the height is 0; zero by zero is an invalid operation. Its message goes to the
    // error box, the bounds stay, and no pass runs.
    void aPictureAreaWithoutPixelsShowsTheFitsError_data() {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QString>("error");
        QTest::newRow("no height") << QSize(362, 0) << "Gleitkommadivision durch Null.";
        QTest::newRow("no width") << QSize(0, 240) << "Gleitkommadivision durch Null.";
        QTest::newRow("neither") << QSize(0, 0) << "Ungültige Gleitkommaoperation.";
    }

    void aPictureAreaWithoutPixelsShowsTheFitsError() {
        QFETCH(QSize, area);
        QFETCH(QString, error);
        showForm();
        const ViewRecord before = form->view();
        const int passes = form->passCount();
        // As the layout would place it; the form reads the area's size when notified.
        form->pictureArea()->resize(area);
        form->runHandler([&] { form->FormResize(); });
        QCOMPARE(dialogs->errors, QStringList{error});
        QCOMPARE(form->pictureArea()->pictureSize(), area);
        QCOMPARE(form->passCount(), passes);
        EXPECT_SAME_DOUBLE(form->view().Links, before.Links);
        EXPECT_SAME_DOUBLE(form->view().Rechts, before.Rechts);
    }

    void copyPutsTheWholePictureOnTheClipboard() {
        showForm();
        form->menuItem("Kopieren1")->trigger();
        QVERIFY(dialogs->errors.isEmpty());
        const QImage copied = QGuiApplication::clipboard()->image();
        // The clipboard may hand the image back in another pixel format, so it is converted before
        // the comparison.
        QVERIFY(samePixels(copied.convertToFormat(QImage::Format_RGB32), form->picture()));
        // The clipboard keeps its copy when the picture changes.
        form->Image1MouseDown(Qt::LeftButton, 181, 120);
        QVERIFY(samePixels(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                           copied.convertToFormat(QImage::Format_RGB32)));
    }

    // The last extension decides, in upper or lower case: ".png.gif" is saved as GIF. Refused
    // names must leave no file behind, not even an empty one, which the folder listings before and
    // after the command show.
    void saveChoosesTheFormatByExtension() {
        showForm();
        QTemporaryDir dir;
        const QString base = dir.path() + "/bild";
        // The common end of both refusals. It already closes with a period, so errorBoxText adds
        // none.
        const QString written = " wird nicht unterstützt, das Bild wurde nicht gespeichert. "
                                "Mögliche Dateiendungen sind .png, .jpg, .jpeg, .gif und .bmp.";
        const struct {
            const char* name;
            const char* format;  // as Qt's reader names it; null: nothing is written, the error box says why
            QString error;
        } cases[] = {{".PNG", "png", {}},
                     {".Png", "png", {}},
                     {".JPEG", "jpeg", {}},
                     {".jpg", "jpeg", {}},
                     {".bmp", "bmp", {}},
                     {".png.gif", "gif", {}},
                     {"_ä.png", "png", {}},  // read back under the same name
                     {".TIF", nullptr, "Das Dateiformat \".TIF\"" + written},
                     {".bmpä", nullptr, "Das Dateiformat \".bmpä\"" + written},
                     {"", nullptr, "Ein Dateiname ohne Dateiendung" + written},
                     {"s.neu/bild", nullptr, "Ein Dateiname ohne Dateiendung" + written}};
        // The last case becomes "bilds.neu/bild": the point belongs to the folder and must not
        // count as the start of an extension. The folder has to exist, or the save could fail for
        // another reason.
        QVERIFY(QDir(dir.path()).mkdir("bilds.neu"));
        for (const auto& c : cases) {
            const QString path = base + c.name;
            const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            dialogs->saveNames.push_back(path);
            form->menuItem("Speichern1")->trigger();
            if (!c.format) {
                QCOMPARE(dialogs->errors, QStringList{c.error});
                dialogs->errors.clear();
                QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
                QCOMPARE(QDir(dir.path() + "/bilds.neu").entryList(QDir::Files | QDir::Hidden), QStringList());
                continue;
            }
            QVERIFY(dialogs->errors.isEmpty());
            QImageReader reader(path);
            QCOMPARE(reader.format(), QByteArray(c.format));
            QCOMPARE(reader.size(), QSize(362, 240));
        }
    }

    // After "Nur Rechnen" the view holds the base area while the screen still shows the zoomed
    // picture. The file has to match the screen, so saving must not render again from the view.
    // PNG loses nothing, which allows an exact comparison.
    void saveWritesThePictureAsItIsNow() {
        showForm();
        form->Image1MouseDown(Qt::LeftButton, 181, 120);
        const QImage drawn = form->picture().copy();
        form->menuItem("NurRechnen1")->trigger();
        QTemporaryDir dir;
        const QString path = dir.path() + "/nach_nur_rechnen.png";
        dialogs->saveNames.push_back(path);
        form->menuItem("Speichern1")->trigger();
        QVERIFY(samePixels(QImage(path).convertToFormat(QImage::Format_RGB32), drawn));
    }

    void saveIntoAMissingFolderShowsTheErrorBox() {
        showForm();
        QTemporaryDir dir;
        const QString path = dir.path() + "/fehlt/bild.png";
        dialogs->saveNames.push_back(path);
        form->menuItem("Speichern1")->trigger();
        QCOMPARE(dialogs->errors.size(), 1);
        // The extension is valid, so the failure comes from creating the file. Only the beginning
        // and the closing period are compared, because the text between them may depend on the
        // system.
        QVERIFY2(dialogs->errors[0].startsWith("Datei \"" + path + "\" kann nicht erstellt werden. "),
                 qPrintable(dialogs->errors[0]));
        QVERIFY(dialogs->errors[0].endsWith("."));
        QVERIFY(!QFile::exists(path));
    }

    void minimisingAndRestoringDrawEachTime() {
        showForm();
        QCOMPARE(form->passCount(), 1);
        form->setWindowState(Qt::WindowMinimized);
        QTRY_COMPARE(form->passCount(), 2);
        form->setWindowState(Qt::WindowNoState);
        QTRY_COMPARE(form->passCount(), 3);
        // Leaves time for a late resize event, which would show up as a fourth pass.
        QTest::qWait(50);
        QCOMPARE(form->passCount(), 3);
        EXPECT_SAME_DOUBLE(form->view().Oben, -1.2);
    }

    void statusTextNeverSizesTheWindow() {
        showForm();
        const QSize before = form->size();
        auto* panel = form->findChild<QLabel*>("Panel1");
        QVERIFY(panel);
        // 500 characters are far wider than the 362 pixels of the window, so a label that passed
        // its size hint on to the layout would widen it and start another pass.
        panel->setText(QString(500, QLatin1Char('8')));
        QTest::qWait(50);
        QCOMPARE(form->size(), before);
        QCOMPARE(form->passCount(), 1);

        // Narrower than the text: only the menu bar's own minimum limits the width.
        const int narrow = form->menuBar()->minimumSizeHint().width();
        // Makes sure that the width tried next is really small, so the check of narrow windows
        // means something.
        QVERIFY(narrow < 100);
        form->resize(narrow, before.height());
        QTRY_COMPARE(form->width(), narrow);
        QTRY_COMPARE(form->picture().width(), narrow);
        QCOMPARE(panel->width(), narrow);
    }

    // The columns separate passes that run before the box opens from those of the whole command.
    // The depth box opens before its pass (0 of 1), the timing message after it (1 of 1), saving
    // runs none, and the error box follows a pass that failed but still counts.
    void boxesHoldTheWindowsSize_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("passesBefore");  // that the command runs before its box
        QTest::addColumn<int>("passes");        // that the command runs
        QTest::newRow("input box") << "Abbruchtiefe1" << "259" << 0 << 1;
        QTest::newRow("timing message") << "NurRechnen1" << QString() << 1 << 1;
        QTest::newRow("save dialog") << "Speichern1" << QString() << 0 << 0;
        QTest::newRow("error box") << "ZoomHinein1" << QString() << 1 << 1;
    }

    // A window manager could resize the window under the "Nur Rechnen" box, which ran a
    // pass with Onlycalc still true and left the new area blank.
    void boxesHoldTheWindowsSize() {
        QFETCH(QString, item);
        QFETCH(QString, answer);
        QFETCH(int, passesBefore);
        QFETCH(int, passes);
        showForm();
        if (item == "ZoomHinein1") {  // a pass that fails at once shows the error box
            form->menuItem("AutomatischeFarbauswahl1")->trigger();
            dialogs->answers.push_back("0");
            form->menuItem("Abbruchtiefe1")->trigger();
            // Setting depth 0 under auto colours has already produced an error box; it is removed
            // so that the list starts empty for the command under test.
            dialogs->errors.clear();
        }
        const QSize size = form->size();
        const int before = form->passCount();
        QSize sizeInBox;
        int passesInBox = -1;
        bool onlycalcAfterForcedResize = false;
        // A null answer marks a row whose command shows no input box, so nothing is queued for it.
        if (!answer.isNull()) dialogs->answers.push_back(answer);
        bool opened = false;
        // Set only now, after the preparation, whose boxes must not use up the single run of this
        // hook.
        dialogs->whileOpen = [&] {
            if (opened) return;  // the first box only
            opened = true;
            form->resize(size.width() + 100, size.height() + 50);
            QCoreApplication::processEvents();
            sizeInBox = form->size();
            // A size notification that comes all the same waits for the command's end.
            QResizeEvent forced(size + QSize(100, 50), size);
            // Sent straight to the form, past the size limits that hold the window while the box
            // is open.
            QCoreApplication::sendEvent(form.get(), &forced);
            passesInBox = form->passCount();
            onlycalcAfterForcedResize = form->view().Onlycalc;
        };
        form->menuItem(item.toUtf8().constData())->trigger();
        QCOMPARE(sizeInBox, size);
        QCOMPARE(passesInBox, before + passesBefore);
        QCOMPARE(onlycalcAfterForcedResize, item == "NurRechnen1");
        // The extra pass belongs to the forced resize event, which waited for the command to end:
        // the depth box gives 1 + 1, saving 0 + 1.
        QCOMPARE(form->passCount(), before + passes + 1);
        QVERIFY(!form->view().Onlycalc);
        // Left out for the error box, where each pass fails before it draws and the picture
        // therefore does not show the current view.
        if (item != "ZoomHinein1") QVERIFY(samePixels(form->picture(), headlessPicture(form->view(), 362, 240)));

        // Without a box the user resizes at will.
        form->resize(size.width() + 100, size.height());
        QTRY_COMPARE(form->width(), size.width() + 100);
        QTRY_COMPARE(form->picture().width(), 462);
        form->resize(60, size.height());
        QTRY_COMPARE(form->width(), 60);
    }

    // A box does not hold a maximised window's size: a window manager takes the maximised state
    // from a window that cannot be resized (openbox restores it to its old place, still at the
    // maximised size). Restored while the box is open, the window has its old size again and
    // draws at it once the box has closed.
    void aBoxLeavesAMaximisedWindowToTheWindowManager() {
        showForm();
        const QSize normal = form->size();
        form->setWindowState(Qt::WindowMaximized);
        QTRY_VERIFY(form->width() > normal.width() && form->height() > normal.height());
        // Waits until the picture has caught up with the maximised size, so that the count taken
        // next already includes that pass.
        QTRY_COMPARE(form->picture().size(), form->pictureArea()->size());
        const int passes = form->passCount();
        bool resizableInBox = false;
        bool restoredInBox = false;
        int passesInBox = -1;
        dialogs->answers.push_back("259");
        dialogs->whileOpen = [&] {
            // A window held at its size has equal minimum and maximum sizes, so a difference shows
            // that it can still be resized.
            resizableInBox = form->minimumSize() != form->maximumSize();
            form->setWindowState(Qt::WindowNoState);
            // Keeps handling events while the box is open, for at most 5000 ms, since the window
            // manager answers the restore in its own time.
            restoredInBox = QTest::qWaitFor([&] { return form->size() == normal; }, 5000);
            passesInBox = form->passCount();
        };
        form->menuItem("Abbruchtiefe1")->trigger();
        QVERIFY(resizableInBox);
        QVERIFY(restoredInBox);
        QCOMPARE(passesInBox, passes);
        QCOMPARE(form->windowState(), Qt::WindowNoState);
        QCOMPARE(form->size(), normal);
        QCOMPARE(form->picture().size(), QSize(362, 240));
        QVERIFY(samePixels(form->picture(), headlessPicture(form->view(), 362, 240)));
    }

    void escapeStopsThePassAsAnErrorWould_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("depth box") << "Abbruchtiefe1";
        // "Image1" stands for a press on the picture and not for a menu item; the test treats it
        // separately.
        QTest::newRow("mouse press") << "Image1";
        QTest::newRow("menu zoom") << "ZoomHinein1";
        QTest::newRow("Nur Rechnen") << "NurRechnen1";
    }

    void escapeStopsThePassAsAnErrorWould() {
        QFETCH(QString, command);
        setUpLongPasses();
        if (command != "Abbruchtiefe1") setLongDepth();
        const QImage before = form->picture().copy();
        const int passes = form->passCount();
        InsidePass seen;
        if (command == "Abbruchtiefe1") {
            dialogs->answers.push_back("2147483647");
            seen = interrupt([&] { form->menuItem("Abbruchtiefe1")->trigger(); });
        } else if (command == "Image1") {
            seen = interrupt([&] { QTest::mouseClick(form->pictureArea(), Qt::LeftButton, {}, QPoint(181, 120)); });
        } else {
            seen = interrupt([&] { form->menuItem(command.toUtf8().constData())->trigger(); });
        }

        // The pass went on painting, showed its share and took no other command.
        // A click shows its point first; the pass shows "Rechne...." and then its share.
        const qsizetype passStart = seen.statuses.indexOf("Rechne....");
        QVERIFY2(passStart >= 0 && passStart + 1 < seen.statuses.size(), qPrintable(seen.statuses.join('|')));
        const QRegularExpression share("^Rechne\\.\\.\\.\\. (\\d|[1-9]\\d) %$");
        QVERIFY2(share.match(seen.statuses[passStart + 1]).hasMatch(), qPrintable(seen.statuses.join('|')));
        QVERIFY(seen.picturePaints > 0);
        QVERIFY(seen.panelPaintsWithShare > 0);
        QVERIFY(!seen.popupAfter);
        QCOMPARE(form->passCount(), passes + 1);

        // What an error would leave, but no box and its own status text.
        QCOMPARE(form->statusText(), QString("Abgebrochen"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(dialogs->errors.isEmpty());
        QVERIFY(dialogs->messages.isEmpty());
        QVERIFY(!form->view().Onlycalc);
        QCOMPARE(form->view().Tiefe, 2147483647);
        const ViewRecord& v = form->view();
        if (command == "NurRechnen1") {
            QCOMPARE(form->picture(), before);
            EXPECT_SAME_DOUBLE(v.Links, 2.56);
            EXPECT_SAME_DOUBLE(v.Unten, 1.2);
        } else {
            const int64_t written = blackWhereChanged(form->picture(), before);
            QVERIFY2(written >= 0, "the picture is not the pixels counted before a stop and the old ones");
            QVERIFY(written < int64_t(362) * 240);
            if (command == "Abbruchtiefe1") {
                QVERIFY(written > 0);  // the quick pixels of the base area, at least
                EXPECT_SAME_DOUBLE(v.Links, 2.56);
            } else if (command == "Image1") {
                EXPECT_SAME_DOUBLE(v.Links, 1.655);
                EXPECT_SAME_DOUBLE(v.Unten, 0.6);
            } else {
                EXPECT_SAME_DOUBLE(v.Links, 1.28);
                EXPECT_SAME_DOUBLE(v.Unten, 0.6);
            }
        }

        // The next pass draws as ever.
        dialogs->answers.push_back("259");
        form->menuItem("Abbruchtiefe1")->trigger();
        dialogs->answers.push_back("2");
        form->menuItem("Mandelbortparameter11")->trigger();
        form->menuItem("AutomatischeFarbauswahl1")->trigger();
        form->menuItem("Grundmenge1")->trigger();
        QVERIFY(samePixels(form->picture(), headlessPicture(form->view(), 362, 240)));
        QVERIFY(form->statusText().contains("Zeit für Zeichnen"));
    }

    // A size change during a pass must not start a pass inside it: it waits, and one pass
    // at the new size follows once the first has stopped.
    void aSizeChangeDuringAPassWaitsForItsEnd() {
        setUpLongPasses();
        setLongDepth();
        const int passes = form->passCount();
        const QSize size = form->size();
        QSize pictureDuringPass;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!form->statusText().endsWith(" %")) return;
            // The invalid default size serves as the mark for "not resized yet". The first timeout
            // that sees a share resizes the window, and each later one sends Escape. It has to go
            // on doing so because the pass at the new size is just as long and must be stopped
            // too.
            if (!pictureDuringPass.isValid()) {
                form->resize(size.width() + 100, size.height());
                QCoreApplication::processEvents();
                pictureDuringPass = form->picture().size();
            } else {
                QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
            }
        });
        timer.start();
        form->menuItem("ZoomHinein1")->trigger();
        timer.stop();
        QCOMPARE(form->width(), size.width() + 100);
        QCOMPARE(pictureDuringPass, QSize(362, 240));
        // One pass for the zoom and one for the waiting size change. Both have run by the time
        // trigger() returns.
        QCOMPARE(form->passCount(), passes + 2);
        QCOMPARE(form->picture().size(), QSize(462, 240));
        QCOMPARE(form->statusText(), QString("Abgebrochen"));
        QVERIFY(dialogs->errors.isEmpty());
    }

    // Closing has to stop the pass as well, or the command would go on running behind a hidden
    // window. The test owns the form, so its status text can still be read after the window is
    // closed.
    void closingDuringAPassClosesTheWindow() {
        setUpLongPasses();
        dialogs->answers.push_back("2147483647");
        interrupt([&] { form->menuItem("Abbruchtiefe1")->trigger(); }, Ending::Close);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->statusText(), QString("Abgebrochen"));
        QVERIFY(dialogs->errors.isEmpty());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // A period is added only where the text lacks one.
    void errorBoxAddsAPeriod() {
        QCOMPARE(errorBoxText("Division durch Null"), QString("Division durch Null."));
        QCOMPARE(errorBoxText("Schon da."), QString("Schon da."));
    }
};

// Creates the QApplication that widgets need and runs the slots. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(FormTest)
#include "form_test.moc"

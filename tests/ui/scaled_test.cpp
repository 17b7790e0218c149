// The window on a screen scaled by 2: one picture pixel per device pixel.

#include <QtTest>

#include "buffer_platform.h"
#include "dialogs.h"
#include "mandelbrot_form.h"
#include "picture_area.h"
#include "render.h"

using namespace varirid;

namespace {

class NoDialogs : public Dialogs {
public:
    QStringList errors;
    std::optional<QString> inputQuery(const QString&, const QString&, const QString&) override { return {}; }
    void message(const QString&) override {}
    void error(const QString& text) override { errors << text; }
    std::optional<QString> saveFileName() override { return {}; }
};

}  // namespace

class ScaledTest : public QObject {
    Q_OBJECT

private slots:
    void pictureHasDevicePixels() {
        NoDialogs dialogs;
        TMandelbrot form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.devicePixelRatio(), 2.0);
        QCOMPARE(form.pictureArea()->size(), QSize(362, 240));
        QCOMPARE(form.picture().size(), QSize(724, 480));

        ViewRecord view = form.view();
        BufferPlatform platform(724, 480);
        Zeichnen(view, PassSwitches{}, platform, view.Links, view.Rechts, view.Oben, view.Unten);
        const QImage expected(reinterpret_cast<const uchar*>(platform.pixels().data()), 724, 480, 724 * 4,
                              QImage::Format_RGB32);
        QCOMPARE(form.picture().convertToFormat(QImage::Format_RGB32), expected);

        // A press at logical (90, 60) is at picture pixel (180, 120).
        QTest::mouseClick(form.pictureArea(), Qt::MiddleButton, {}, QPoint(90, 60));
        QVERIFY(dialogs.errors.isEmpty());
        const ViewRecord after = form.view();
        const double x = ((180.0 / 724) * (view.Rechts - view.Links)) + view.Links;
        QVERIFY(after.Links == x - (view.Rechts - view.Links) / 2);
    }
};

QTEST_MAIN(ScaledTest)
#include "scaled_test.moc"

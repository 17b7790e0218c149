// The window on a screen scaled by 2: one picture pixel per device pixel.

#include <QtTest>

#include "core/buffer_platform.h"
#include "ui/mandelbrot_form.h"
#include "ui/picture_area.h"
#include "core/render.h"
#include "tests/ui/silent_dialogs.h"

using namespace varirid;

class ScaledTest : public QObject {
    Q_OBJECT

private slots:
    void pictureHasDevicePixels() {
        SilentDialogs dialogs;
        TMandelbrot form(&dialogs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.devicePixelRatio(), 2.0);
        QCOMPARE(form.pictureArea()->size(), QSize(362, 240));
        QCOMPARE(form.picture().size(), QSize(724, 480));

        ViewRecord view = form.view();
        BufferPlatform platform(724, 480);
        Zeichnen(view, PassSwitches{}, platform);
        const QImage expected(reinterpret_cast<const uchar*>(platform.pixels().data()), 724, 480, 724 * 4,
                              QImage::Format_RGB32);
        QCOMPARE(form.picture().convertToFormat(QImage::Format_RGB32), expected);

        // A press at logical (90, 60) is at picture pixel (180, 120) of 724 x 480, a quarter of
        // the way down from Unten and just under a quarter across from Links; the middle
        // button centres the view there at the same size.
        QTest::mouseClick(form.pictureArea(), Qt::MiddleButton, {}, QPoint(90, 60));
        QVERIFY(dialogs.errors.isEmpty());
        const ViewRecord after = form.view();
        // Exact; the logical position read as a picture pixel (90 of 724) would be far off.
        QVERIFY(after.Links == 3.47);
        QVERIFY(after.Rechts == -0.1499999999999999);
        QVERIFY(after.Oben == -0.6);
        QVERIFY(after.Unten == 1.7999999999999998);
    }
};

QTEST_MAIN(ScaledTest)
#include "scaled_test.moc"

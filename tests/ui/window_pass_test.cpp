#include "ui/window_pass.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include "core/buffer_platform.h"

namespace varirid {

class WindowPassTest : public QObject {
    Q_OBJECT

private slots:
    // Half a second into a pass the status shows the share done, 100 times the pixels done
    // over all of them, cut to a whole number: 29 of 100 is 29 %, where 100 times the share
    // 29/100 would round to 28. It is looked at again every tenth of a second.
    void showsHundredTimesThePixelsDoneOverAllOfThem() {
        BufferPlatform platform(10, 10);
        WindowPass pass(platform, 100);
        QThread::msleep(600);
        const struct {
            int64_t done;
            const char* shown;
        } steps[] = {{29, "Rechne.... 29 %"}, {57, "Rechne.... 57 %"}, {99, "Rechne.... 99 %"}, {100, "Rechne.... 100 %"}};
        for (const auto& step : steps) {
            pass.poll(step.done);
            QCOMPARE(platform.statusText(), std::string(step.shown));
            QThread::msleep(150);
        }
    }

    void aThirdIsThirtyThreePercent() {
        BufferPlatform platform(3, 1);
        WindowPass pass(platform, 3);
        QThread::msleep(600);
        pass.poll(1);
        QCOMPARE(platform.statusText(), std::string("Rechne.... 33 %"));
    }
};

}  // namespace varirid

QTEST_GUILESS_MAIN(varirid::WindowPassTest)
#include "window_pass_test.moc"

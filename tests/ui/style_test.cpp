// The 32-bit build's style sheet: every text colour against the background it is drawn on, in
// every state, keeps a contrast ratio of at least 4.5:1 (relative luminance as the web's
// accessibility guidelines compute it), and every image at least the 3:1 those guidelines ask
// of graphics. Read from the sheet itself, so a changed colour is caught. The menu bar's
// overflow button is drawn as well: part of it is the Fusion style's, which the sheet's
// colours do not reach.

#include <algorithm>
#include <cmath>
#include <vector>

#include <QAction>
#include <QColor>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QtTest>

#include "ui/mandelbrot_form.h"
#include "tests/ui/silent_dialogs.h"
#include "ui/slate_classico.h"

namespace {

// Each property of each rule, by selector: later rules win, as in the sheet.
QHash<QString, QHash<QString, QString>> readRules(const QString& sheet) {
    QHash<QString, QHash<QString, QString>> rules;
    QString text = sheet;
    // Comments go first, since a brace, comma or semicolon inside one would be taken for part of a
    // rule. The lazy match stops at the nearest end mark, and the dot must match newlines for
    // comments of several lines.
    text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    for (const auto& match : rule.globalMatch(text)) {
        // A rule for "A, B" is stored under A and again under B, so a lookup needs just one of the
        // names.
        for (const QString& selector : match.captured(1).split(QLatin1Char(','))) {
            for (const QString& declaration : match.captured(2).split(QLatin1Char(';'))) {
                const int colon = declaration.indexOf(QLatin1Char(':'));
                // The blank piece after the last semicolon has no colon and is dropped here.
                if (colon < 0) continue;
                // A later rule for the same selector replaces only the properties it repeats; the
                // others stay.
                rules[selector.trimmed()][declaration.left(colon).trimmed()] = declaration.mid(colon + 1).trimmed();
            }
        }
    }
    return rules;
}

// Undoes the gamma curve of each channel, then weights the three. The weights add up to 1, so
// black gives 0 and white 1.
double luminance(const QColor& colour) {
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// The lighter colour is always the dividend, so the argument order doesn't matter. Equal colours
// give 1, white on black 1.05 / 0.05 = 21.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double kTextContrast = 4.5;
constexpr double kGraphicContrast = 3.0;

using Rules = QHash<QString, QHash<QString, QString>>;

// Where a rule's unset properties come from: the rule without its last state, then the widget
// without its sub-control, object name and ancestors, then QWidget. "QMenu::item:disabled"
// goes to "QMenu::item" and "QMenu"; "QMenuBar QToolButton#name" to "QMenuBar QToolButton" and
// "QMenuBar", the widget it sits on.
QString outerSelector(const QString& selector) {
    static const QRegularExpression lastState(QStringLiteral("(?<!:):[A-Za-z-]+$"));
    if (const auto m = lastState.match(selector); m.hasMatch()) return selector.left(m.capturedStart());
    if (const int sub = selector.lastIndexOf(QStringLiteral("::")); sub >= 0) return selector.left(sub);
    const int space = selector.lastIndexOf(QLatin1Char(' '));
    if (const int hash = selector.lastIndexOf(QLatin1Char('#')); hash > space) return selector.left(hash);
    if (space >= 0) return selector.left(space).trimmed();
    return selector == QLatin1String("QWidget") ? QString() : QStringLiteral("QWidget");
}

QString ownBackground(const QHash<QString, QString>& properties) {
    QString value = properties.value(QStringLiteral("background-color"));
    if (value.isEmpty()) value = properties.value(QStringLiteral("background")).section(QLatin1Char(' '), 0, 0);
    return value == QLatin1String("transparent") || value == QLatin1String("none") ? QString() : value;
}

// The colour a rule draws with: its own or that of the rules it falls back on. A transparent
// background shows the one behind it.
QString effective(const Rules& rules, QString selector, const QString& property) {
    for (; !selector.isEmpty(); selector = outerSelector(selector)) {
        const auto properties = rules.value(selector);
        const QString value =
            property == QLatin1String("background") ? ownBackground(properties) : properties.value(property);
        if (!value.isEmpty()) return value;
    }
    return {};
}

// The images a sheet names, by rule: "image: url(...)" and "qproperty-icon: url(...)".
QHash<QString, QString> imagesOf(const Rules& rules) {
    static const QRegularExpression url(QStringLiteral("^url\\((.*)\\)$"));
    QHash<QString, QString> images;
    for (auto rule = rules.begin(); rule != rules.end(); ++rule) {
        for (const char* property : {"image", "qproperty-icon"}) {
            const auto m = url.match(rule.value().value(QString::fromLatin1(property)));
            if (m.hasMatch()) images[rule.key()] = m.captured(1).trimmed();
        }
    }
    return images;
}

// Where an image's opaque pixels meet something else: its edge or a transparent pixel, where
// whatever lies behind the image shows, or a pixel of another colour.
struct Edges {
    QSet<QRgb> outline;                   // against whatever is behind the image
    QList<std::pair<QRgb, QRgb>> inside;  // two colours side by side
};

Edges edgesOf(const QImage& image) {
    Edges edges;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    auto opaque = [&](int x, int y) { return qAlpha(argb.pixel(x, y)) == 255; };
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            if (!opaque(x, y)) continue;
            const QRgb here = argb.pixel(x, y);
            for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const int nx = x + step.x(), ny = y + step.y();
                if (nx < 0 || ny < 0 || nx >= argb.width() || ny >= argb.height() || !opaque(nx, ny)) {
                    edges.outline.insert(here);
                } else if (argb.pixel(nx, ny) != here) {
                    edges.inside.append({here, argb.pixel(nx, ny)});
                }
            }
        }
    }
    return edges;
}

}  // namespace

class StyleTest : public QObject {
    Q_OBJECT

private slots:
    void textKeepsItsContrastInEveryState() {
        QFile file(QStringLiteral(VARIRID_STYLE_SHEET));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const auto rules = readRules(QString::fromUtf8(file.readAll()));
        // What is drawn where: the text's rule and property, the background's rule and property.
        const struct {
            // Selectors are looked up as exact text, state included: nothing is inherited from a
            // more general rule, so each pair names the rule that really holds the colour.
            const char* text;
            const char* textProperty;
            const char* background;
        } pairs[] = {
            {"QWidget", "color", "QWidget"},
            {"QWidget:disabled", "color", "QWidget"},
            {"QWidget", "selection-color", "QWidget"},
            {"QMenuBar", "color", "QMenuBar"},
            {"QMenuBar", "color", "QMenuBar::item:selected"},
            {"QMenu", "color", "QMenu"},
            {"QMenu", "color", "QMenu::item:selected"},
            {"QMenu::item:disabled", "color", "QMenu::item:disabled"},
            {"QMenu::item:disabled", "color", "QMenu::item:disabled:selected"},
            {"QLabel#Panel1", "color", "QLabel#Panel1"},
            {"QPushButton", "color", "QPushButton"},
            {"QPushButton", "color", "QPushButton:hover"},
            {"QPushButton", "color", "QPushButton:pressed"},
            {"QPushButton:disabled", "color", "QPushButton:disabled"},
            {"QLineEdit", "color", "QLineEdit"},
            {"QLineEdit:disabled", "color", "QLineEdit:disabled"},
            {"QComboBox:disabled", "color", "QComboBox:disabled"},
            {"QAbstractItemView", "color", "QAbstractItemView"},
            {"QHeaderView::section", "color", "QHeaderView::section"},
            {"QToolTip", "color", "QToolTip"},
        };
        // The first pair that fails ends the test, and the pairs after it are not checked.
        for (const auto& pair : pairs) {
            const QString name = QString("%1 %2 on %3").arg(pair.text, pair.textProperty, pair.background);
            const QString textColour = rules.value(pair.text).value(pair.textProperty);
            const QString backgroundProperty =
                QString(pair.textProperty) == "selection-color" ? "selection-background-color" : "background-color";
            const QString backgroundColour = rules.value(pair.background).value(backgroundProperty);
            // A missing rule or property gives an empty string, which is no colour name, so a
            // renamed selector fails here and is not skipped.
            QVERIFY2(QColor::isValidColorName(textColour) && QColor::isValidColorName(backgroundColour),
                     qPrintable(name + ": no colour"));
            const double ratio = contrast(QColor::fromString(textColour), QColor::fromString(backgroundColour));
            // The message rounds, the check does not: 4.496 fails though it is printed as 4.50.
            QVERIFY2(ratio >= 4.5, qPrintable(QString("%1: %2").arg(name).arg(ratio, 0, 'f', 2)));
        }
    }

    // Every rule that sets a text or background colour, and every selection colour, paired
    // with what it is drawn on or with: a rule added to the sheet is checked without a list.
    void everyColourPairOfTheSheetKeepsItsContrast() {
        const QString sheet = varirid::slateClassicoSheet();
        QVERIFY(!sheet.isEmpty());
        const auto rules = readRules(sheet);
        const QStringList textProperties = {"color", "background-color", "background"};
        const QStringList selectionProperties = {"selection-color", "selection-background-color"};
        QStringList checked;
        for (auto rule = rules.begin(); rule != rules.end(); ++rule) {
            const QString& selector = rule.key();
            const auto sets = [&](const QStringList& properties) {
                return std::any_of(properties.begin(), properties.end(),
                                   [&](const QString& p) { return rule.value().contains(p); });
            };
            std::vector<std::pair<QString, QString>> pairs;
            if (sets(textProperties)) pairs.emplace_back("color", "background");
            if (sets(selectionProperties)) pairs.emplace_back("selection-color", "selection-background-color");
            for (const auto& [fore, back] : pairs) {
                const QString name = selector + ": " + fore + " on " + back;
                const QString foreground = effective(rules, selector, fore);
                const QString background = effective(rules, selector, back);
                QVERIFY2(QColor::isValidColorName(foreground) && QColor::isValidColorName(background),
                         qPrintable(name + ": no colour"));
                const double ratio = contrast(QColor::fromString(foreground), QColor::fromString(background));
                QVERIFY2(ratio >= kTextContrast,
                         qPrintable(QString("%1: %2 on %3, %4").arg(name, foreground, background).arg(ratio, 0, 'f', 2)));
                checked << name;
            }
        }
        // The pairs of the states, which fall back on their widget's rule.
        for (const char* expected :
             {"QMenuBar::item:selected: color on background", "QMenu::item:disabled:selected: color on background",
              "QPushButton:hover: color on background", "QWidget: selection-color on selection-background-color",
              "QMenuBar QToolButton#qt_menubar_ext_button:hover: color on background"}) {
            QVERIFY2(checked.contains(QString::fromLatin1(expected)), expected);
        }
    }

    // An image is drawn on its widget's background in every state the sheet gives that widget
    // (a check box on a menu, on its selected item and on a disabled one): its outline keeps
    // the contrast against each, and each of its colours against its neighbours.
    void everyImageOfTheSheetShowsOnItsBackgrounds() {
        const QString sheet = varirid::slateClassicoSheet();
        QVERIFY(!sheet.isEmpty());
        const auto rules = readRules(sheet);
        const auto images = imagesOf(rules);
        QVERIFY(images.contains("QMenuBar QToolButton#qt_menubar_ext_button"));
        QVERIFY(images.contains("QMenu::indicator:non-exclusive:checked"));
        for (auto entry = images.begin(); entry != images.end(); ++entry) {
            const QString& selector = entry.key();
            const QImage image(entry.value());
            QVERIFY2(!image.isNull(), qPrintable(selector + ": cannot read " + entry.value()));
            // The widget is the selector up to its first sub-control or state.
            const QString widget = selector.section(QLatin1Char(':'), 0, 0);
            QSet<QString> backgrounds;
            for (auto rule = rules.begin(); rule != rules.end(); ++rule) {
                if (rule.key() == widget || rule.key().startsWith(widget + ':')) {
                    backgrounds.insert(effective(rules, rule.key(), "background"));
                }
            }
            const Edges edges = edgesOf(image);
            QVERIFY2(!edges.outline.isEmpty(), qPrintable(selector + ": no opaque pixel"));
            for (const QString& background : backgrounds) {
                for (const QRgb colour : edges.outline) {
                    const double ratio = contrast(QColor(colour), QColor::fromString(background));
                    QVERIFY2(ratio >= kGraphicContrast, qPrintable(QString("%1: %2 on %3, %4")
                                                                      .arg(selector, QColor(colour).name(), background)
                                                                      .arg(ratio, 0, 'f', 2)));
                }
            }
            for (const auto& [a, b] : edges.inside) {
                const double ratio = contrast(QColor(a), QColor(b));
                QVERIFY2(ratio >= kGraphicContrast,
                         qPrintable(QString("%1: %2 beside %3, %4")
                                        .arg(selector, QColor(a).name(), QColor(b).name())
                                        .arg(ratio, 0, 'f', 2)));
            }
        }
    }

    // At 200 pixels the window's menu bar has no room for "Parameter", which goes into the
    // overflow button. Drawn as the user sees it, in each state, the button's "»" must stand out
    // from the button's own background. The 64-bit program shows the system's look, the 32-bit
    // one the sheet; the sheet itself is drawn in both builds.
    void overflowButtonShowsItsGlyph_data() {
        QTest::addColumn<bool>("slate");
        QTest::addColumn<QString>("state");
        for (const bool slate : {false, true}) {
            for (const char* state : {"normal", "hover", "pressed"}) {
                QTest::addRow("%s, %s", slate ? "Slate Classico" : "system look", state) << slate << QString(state);
            }
        }
    }

    void overflowButtonShowsItsGlyph() {
        QFETCH(bool, slate);
        QFETCH(QString, state);
        if (slate) {
            QVERIFY(varirid::applySlateClassico(*qApp));
        } else {
            qApp->setStyleSheet(QString());
            qApp->setStyle(systemStyle);
        }
        varirid::SilentDialogs dialogs;
        varirid::TMandelbrot form(&dialogs);
        form.resize(200, form.height());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QMenuBar* bar = form.menuBar();
        auto* button = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible());
        QVERIFY(button->menu());
        QStringList overflow;
        for (QAction* action : button->menu()->actions()) overflow << action->text();
        QVERIFY2(overflow.contains("&Parameter"), qPrintable(overflow.join(", ")));

        if (state == "hover") button->setAttribute(Qt::WA_UnderMouse);
        if (state == "pressed") button->setDown(true);
        // The glyph is what the icon adds; each of its pixels is held against the same pixel of
        // the button drawn without it, which is what lies behind it, gradients and frames included.
        const QImage drawn = bar->grab(button->geometry()).toImage();
        const QIcon icon = button->icon();
        QVERIFY(!icon.isNull());
        button->setIcon(QIcon());
        const QImage behind = bar->grab(button->geometry()).toImage();
        button->setIcon(icon);
        QCOMPARE(behind.size(), drawn.size());
        int glyph = 0, standingOut = 0;
        double strongest = 1;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y) == behind.pixel(x, y)) continue;
                ++glyph;
                const double ratio = contrast(QColor(drawn.pixel(x, y)), QColor(behind.pixel(x, y)));
                strongest = std::max(strongest, ratio);
                if (ratio >= kGraphicContrast) ++standingOut;
            }
        }
        QVERIFY2(standingOut >= 8, qPrintable(QString("%1 of the glyph's %2 pixels stand out, the strongest at %3")
                                                  .arg(standingOut)
                                                  .arg(glyph)
                                                  .arg(strongest, 0, 'f', 2)));
    }

    void initTestCase() { systemStyle = qApp->style()->name(); }

private:
    QString systemStyle;
};

QTEST_MAIN(StyleTest)

#include "style_test.moc"

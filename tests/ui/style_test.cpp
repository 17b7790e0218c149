// The 32-bit build's style sheet: every text colour against the background it is drawn on, in
// every state, keeps a contrast ratio of at least 4.5:1 (relative luminance as the web's
// accessibility guidelines compute it). Read from the sheet itself, so a changed colour is caught.

#include <cmath>

#include <QColor>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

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
};

// No application object is needed, as the test only reads a file and computes with colours.
QTEST_APPLESS_MAIN(StyleTest)

#include "style_test.moc"

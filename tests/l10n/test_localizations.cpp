// The three catalogues, the loader's lookup and fallback, and the language kept in the preferences
// store under "app_language".
#include "core/services/settings_service.h"
#include "core/services/storage_service.h"
#include "core/state/language_notifier.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data fills the
// table for the slot it is named after, and that slot runs once for each row and reads its columns
// with QFETCH by name.
class TestLocalizations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sharedKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("fr");
        QTest::addColumn<QString>("ar");
        QTest::newRow("cancel") << "cancel" << "Cancel" << "Annuler" << "إلغاء";
        QTest::newRow("ok") << "ok" << "OK" << "OK" << "موافق";
        QTest::newRow("retry") << "retry" << "Retry" << "Réessayer" << "إعادة المحاولة";
        QTest::newRow("clear") << "clear" << "Clear" << "Effacer" << "مسح";
        QTest::newRow("settings") << "settings" << "Settings" << "Paramètres" << "الإعدادات";
        QTest::newRow("arguments") << "arguments" << "Arguments" << "Arguments" << "المعاملات";
    }
    void sharedKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, en);
        QFETCH(QString, fr);
        QFETCH(QString, ar);
        QCOMPARE(lookupAppLocalizations(QStringLiteral("en")).text(key), en);
        QCOMPARE(lookupAppLocalizations(QStringLiteral("fr")).text(key), fr);
        QCOMPARE(lookupAppLocalizations(QStringLiteral("ar")).text(key), ar);
        // The typed getter is the same text as the table's.
        const AppLocalizations& french = lookupAppLocalizations(QStringLiteral("fr"));
        // Reads the property by name through the meta-object, so the key in the table must also be
        // the name of the property.
        QCOMPARE(french.property(key.toLatin1().constData()).toString(), fr);
    }

    void everyCatalogueHasTheSameKeys()
    {
        QStringList en = lookupAppLocalizations(QStringLiteral("en")).keys();
        QStringList fr = lookupAppLocalizations(QStringLiteral("fr")).keys();
        QStringList ar = lookupAppLocalizations(QStringLiteral("ar")).keys();
        // Sorted first, so that only the set of keys counts and not the order in which a catalogue
        // lists them. A key listed twice in one language still fails, because the lists are
        // compared whole.
        en.sort();
        fr.sort();
        ar.sort();
        QCOMPARE(fr, en);
        QCOMPARE(ar, en);
        // Every key has its property on the catalogue, or its method when the text takes a value.
        const QMetaObject& meta = AppLocalizations::staticMetaObject;
        for (const QString& key : std::as_const(en)) {
            const QByteArray name = key.toLatin1();
            // Both lookups give -1 for an unknown name. A key "x" passes with a property x or with
            // an invokable x(QString); a method with other parameters does not count.
            const bool reachable = meta.indexOfProperty(name.constData()) >= 0
                || meta.indexOfMethod(QMetaObject::normalizedSignature((name + "(QString)").constData())) >= 0;
            QVERIFY2(reachable, qPrintable(key));
        }
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("catalogue");  // empty: unsupported
        QTest::newRow("en") << "en" << "en";
        QTest::newRow("fr_CA") << "fr_CA" << "fr";
        QTest::newRow("ar-EG") << "ar-EG" << "ar";
        QTest::newRow("de") << "de" << "";
        // "iw" is first replaced by "he", which has no catalogue either, so the row ends like
        // "de".
        QTest::newRow("iw is he") << "iw" << "";
    }
    void lookup()
    {
        QFETCH(QString, locale);
        QFETCH(QString, catalogue);
        QCOMPARE(AppLocalizationsDelegate::isSupported(locale), !catalogue.isEmpty());
        // resolve() answers for an unsupported locale too, with "en", while
        // lookupAppLocalizations() throws for the same one.
        QCOMPARE(AppLocalizationsDelegate::resolve(locale), catalogue.isEmpty() ? QStringLiteral("en") : catalogue);
        if (!catalogue.isEmpty()) {
            QCOMPARE(lookupAppLocalizations(locale).localeName(), catalogue);
            return;
        }
        try {
            lookupAppLocalizations(locale);
            // QFAIL records the failure and returns from the slot. It throws nothing, so the
            // handler below cannot take it for the expected error.
            QFAIL("an unsupported locale must not load");
        } catch (const UnsupportedLocaleError& e) {
            const QString message = QString::fromStdString(e.what());
            QVERIFY(message.startsWith(QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"") +
                                       locale + QStringLiteral("\".")));
        }
        QVERIFY(!AppLocalizationsDelegate::shouldReload());
    }

    void deprecatedSubtagsAreReplaced()
    {
        QCOMPARE(canonicalLanguageCode(QStringLiteral("iw")), QStringLiteral("he"));
        QCOMPARE(canonicalLanguageCode(QStringLiteral("in_ID")), QStringLiteral("id"));
        QCOMPARE(canonicalLanguageCode(QStringLiteral("FR")), QStringLiteral("fr"));
    }

    void languageIsStoredAndReadBackAtStart()
    {
        // The directory and the file in it outlive the inner block, which stands for the first
        // run. The services of that run are destroyed at its end, and the second run has nothing
        // but the file to learn the language from.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("preferences.json"));
        {
            StorageService storage(file);
            QCoro::waitFor(storage.init());
            SettingsService settings;
            QCoro::waitFor(settings.init(storage));
            LanguageNotifier language(settings);
            QCOMPARE(language.state(), QStringLiteral("en"));  // nothing stored
            LocalizationScope scope(&language);
            QSignalSpy changed(&scope, &LocalizationScope::localeChanged);
            QCoro::waitFor(language.setLanguage(QStringLiteral("fr")));
            // Asks the store itself, so the test does not rest on what the notifier remembers.
            QCOMPARE(storage.getString(QStringLiteral("app_language")), std::optional<QString>(QStringLiteral("fr")));
            QCOMPARE(changed.count(), 1);
            // The scope was made while the language was English, so this shows that an existing
            // scope changes its catalogue.
            QCOMPARE(scope.current()->cancel(), QStringLiteral("Annuler"));
        }
        // The next start is French from the first frame.
        StorageService storage(file);
        QCoro::waitFor(storage.init());
        SettingsService settings;
        QCoro::waitFor(settings.init(storage));
        LanguageNotifier language(settings);
        QCOMPARE(language.state(), QStringLiteral("fr"));
        LocalizationScope scope(&language);
        QCOMPARE(scope.localeName(), QStringLiteral("fr"));
        QCOMPARE(scope.current()->retry(), QStringLiteral("Réessayer"));
    }

    void arabicRunsRightToLeftAndGermanIsEnglish()
    {
        SettingsService settings;  // without a store: in memory only
        LanguageNotifier language(settings);
        LocalizationScope scope(&language);
        // Arabic comes first on purpose: the German step then proves that the direction is set
        // back, not merely that it was left-to-right from the start.
        QCoro::waitFor(language.setLanguage(QStringLiteral("ar")));
        QVERIFY(scope.rightToLeft());
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QCoro::waitFor(language.setLanguage(QStringLiteral("de")));
        // The choice is kept as "de" although the texts are English: the fallback happens in the
        // scope, not in the notifier's state.
        QCOMPARE(language.state(), QStringLiteral("de"));
        QCOMPARE(scope.localeName(), QStringLiteral("en"));
        QVERIFY(!scope.rightToLeft());
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    }
};

// Creates the application object before the slots run.
QTEST_MAIN(TestLocalizations)
#include "test_localizations.moc"

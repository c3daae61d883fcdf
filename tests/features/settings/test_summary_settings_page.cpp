// The summary settings page's view of the live holder: serialised changes, the inert state while
// summaries are off, custom dialects across restarts, reset.
#include "core/services/service_locator.h"
#include "features/settings/presentation/summary_settings_page.h"

#include "await_task.h"
#include "property_signals.h"
#include "core/logging/logger_service.h"
#include "core/services/storage_service.h"
#include "features/chat/presentation/summary_settings_notifier.h"
#include "features/settings/presentation/settings_page_texts.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zarn;
using namespace zarn::test;

// Drives the settings page over a live holder that is backed by a real preferences file in a
// temporary folder. Changes go in through the page's setters, which return before the work is
// done, so the tests await settled() before they read a result. Results are then read from the
// page, from the same holder, or from a second holder built on the same store, which shows what a
// restart would find. init() gives each test an empty file, so tests start from the default
// settings and do not depend on their order.
class TestSummarySettingsPage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Replaced by init() before each test. All holders made within one test share it, so a later
    // holder sees what an earlier one stored.
    std::unique_ptr<StorageService> m_storage;

    // Returns a holder whose first load has ended, so callers can dereference state().value() at
    // once. Each call loads again from the store. The page takes the holder as a raw pointer, so
    // the tests declare the holder first and the page after it, and the page is destroyed first.
    std::unique_ptr<SummarySettingsNotifier> holder()
    {
        auto notifier = std::make_unique<SummarySettingsNotifier>(*m_storage, serviceLocator().get<LoggerService>());
        awaitTask(notifier->future());
        return notifier;
    }

private Q_SLOTS:
    void initTestCase() { serviceLocator().get<LoggerService>().setConsoleEnabled(false); }

    // Qt Test runs this before each test function and again before each data row, so the rows of
    // one table do not see each other's changes.
    void init()
    {
        // The file has to go before the new store loads it, or the last test's values would come
        // back. For the first test there is no file yet and the failed removal does no harm.
        QFile::remove(m_dir.filePath("prefs.json"));
        m_storage = std::make_unique<StorageService>(m_dir.filePath("prefs.json"));
        awaitTask(m_storage->init());
    }

    // Five changes are made without waiting in between. Each must build on the result of the one
    // before: a change that started from an older copy of the settings would write back the old
    // values of the other fields.
    void quickChangesNeverOverwriteEachOther()
    {
        auto live = holder();
        SummarySettingsPage page(live.get());
        page.setSwitch("autoGenerateEnabled", false);
        page.setStyle(2);
        page.setLength(0);
        page.setSwitch("allowManualGeneration", true);
        page.selectDialect("french_fr");
        awaitTask(page.settled());
        // Reads through a new holder, so the values come from the store and not from the memory of
        // the live one. The entity is copied before the temporary holder is destroyed at the end
        // of the statement.
        const SummarySettingsEntity stored = *holder()->state().value();
        QVERIFY(!stored.autoGenerateEnabled);
        // Index 2 given to setStyle() is stored as technical, and index 0 given to setLength() as
        // shortLength, so these lines also pin how list indexes map to the enums.
        QCOMPARE(stored.style, SummaryStyle::technical);
        QCOMPARE(stored.length, SummaryLength::shortLength);
        QVERIFY(stored.allowManualGeneration);
        QCOMPARE(stored.selectedDialectId, QStringLiteral("french_fr"));
        QCOMPARE(page.style(), 2);
    }

    // Each row names a change and lists the notify signals it must cause, in order. A name without
    // a branch of its own in the test is taken as the name of a switch.
    void aChangeSignalsOnlyItsFields_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("signalled");
        QTest::newRow("switch") << "autoGenerateEnabled" << QStringList{"autoGenerateEnabledChanged()"};
        // The switch is on by default and is set to on again, so nothing may be signalled.
        QTest::newRow("switch to its value") << "showSummaries" << QStringList{};
        QTest::newRow("style") << "style" << QStringList{"styleChanged()"};
        QTest::newRow("length") << "length" << QStringList{"lengthChanged()"};
        QTest::newRow("dialect") << "dialect" << QStringList{"selectedDialectIdChanged()"};
        // The first saved prompt changes two properties: the text itself, and whether there is
        // one.
        QTest::newRow("custom prompt") << "prompt" << QStringList{"customSummaryPromptChanged()", "hasCustomPromptChanged()"};
        // The custom dialects are a model: its rows change, no property does.
        QTest::newRow("dialect added") << "add" << QStringList{};
    }

    void aChangeSignalsOnlyItsFields()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, signalled);
        auto live = holder();
        SummarySettingsPage page(live.get());
        // The expected lists do not contain stateChanged(), whose name is passed here; the spy
        // below counts that signal separately.
        PropertySignals recorder(page, "stateChanged");
        QSignalSpy whole(&page, &SummarySettingsPage::stateChanged);
        // The last branch passes true for showSummaries, which equals its default, and false for
        // autoGenerateEnabled, which differs from it.
        if (change == QLatin1String("style"))
            page.setStyle(2);
        else if (change == QLatin1String("length"))
            page.setLength(0);
        else if (change == QLatin1String("dialect"))
            page.selectDialect("french_fr");
        else if (change == QLatin1String("prompt"))
            QVERIFY(page.saveCustomPrompt("Be short."));
        else if (change == QLatin1String("add"))
            page.addDialect("Mine", "Speak like me", "", "", "");
        else
            page.setSwitch(change, change == QLatin1String("showSummaries"));
        awaitTask(page.settled());
        QCOMPARE(recorder.take(), signalled);
        // Shows that the added dialect did arrive in the model, although its row expects no
        // property signal.
        QCOMPARE(page.customDialects()->count(), change == QLatin1String("add") ? 1 : 0);
        // Reads as an implication: where property signals are expected, stateChanged must have
        // fired too. Rows that expect none are not held to it.
        QVERIFY(signalled.isEmpty() || !whole.isEmpty());  // C++ observers hear of every change
    }

    // With summaries off, the other switches, the style and the dialects keep their values, while
    // the custom prompt can still be saved.
    void everythingButTheMasterSwitchIsInertWhileOff()
    {
        auto live = holder();
        SummarySettingsPage page(live.get());
        // The calls below follow without waiting, so the off state must count for them before this
        // change has settled.
        page.setSwitch("showSummaries", false);
        page.setSwitch("smartReadIntegration", false);
        page.setStyle(3);
        page.selectDialect("arabic_saudi");
        page.addDialect("Mine", "Speak like me", "", "", "");
        awaitTask(page.settled());
        SummarySettingsEntity s = *live->state().value();
        QVERIFY(!s.showSummaries);
        QVERIFY(s.smartReadIntegration);
        // Index 3 would have given casual, as the end of this test shows; conversational is the
        // default that stayed.
        QCOMPARE(s.style, SummaryStyle::conversational);
        QCOMPARE(s.selectedDialectId, QStringLiteral("english_us"));
        QVERIFY(s.customDialects.isEmpty());
        // The prompt editor's save still works, and the master switch turns things back on.
        QVERIFY(!page.saveCustomPrompt("   "));
        // The return value tells whether the text was accepted. Blank text is refused, and padding
        // is trimmed before storing.
        QVERIFY(page.saveCustomPrompt("  Be short. "));
        page.setSwitch("showSummaries", true);
        page.setStyle(3);
        awaitTask(page.settled());
        // The entity is a copy, so it has to be read again to show the later changes.
        s = *live->state().value();
        QCOMPARE(s.customSummaryPrompt, QStringLiteral("Be short."));
        QCOMPARE(s.style, SummaryStyle::casual);
    }

    // Each block ends by destroying its page and holder, and the next one loads from the store,
    // which plays the restart.
    void customDialectsSurviveARestart()
    {
        QString id;
        {
            auto live = holder();
            SummarySettingsPage page(live.get());
            QSignalSpy saved(&page, &SummarySettingsPage::dialectSaved);
            page.addDialect("  Casablanca ", " Speak Darija ", " ", "Latin letters", "");
            awaitTask(page.settled());
            QCOMPARE(saved.size(), 1);
            QVERIFY(saved[0][0].toBool() && saved[0][1].toBool());
            QCOMPARE(page.customDialects()->count(), 1);
            const QModelIndex added = page.customDialects()->index(0);
            id = added.data(SummaryDialectModel::DialectIdRole).toString();
            QCOMPARE(added.data(SummaryDialectModel::NameRole).toString(), QStringLiteral("Casablanca"));
            // A description of one blank counts as no description, just as the name loses its
            // padding.
            QCOMPARE(added.data(SummaryDialectModel::DescriptionRole).toString(), QString());
            QCOMPARE(page.selectedDialectId(), QStringLiteral("english_us"));
            // Selecting and editing are queued together. The edit must keep the id, or the
            // selection would point to a dialect that no longer exists.
            page.selectDialect(id);
            page.editDialect(id, "Casa", "Speak Darija, briefly", "", "", "Moroccan humour");
            awaitTask(page.settled());
        }
        {
            auto live = holder();
            SummarySettingsPage page(live.get());
            QCOMPARE(page.customDialects()->count(), 1);
            const QModelIndex edited = page.customDialects()->index(0);
            QCOMPARE(edited.data(SummaryDialectModel::DialectIdRole).toString(), id);
            QCOMPARE(edited.data(SummaryDialectModel::NameRole).toString(), QStringLiteral("Casa"));
            // An emptied optional text clears it.
            QCOMPARE(edited.data(SummaryDialectModel::ScriptHintRole).toString(), QString());
            QCOMPARE(edited.data(SummaryDialectModel::CulturalContextRole).toString(), QStringLiteral("Moroccan humour"));
            QCOMPARE(page.selectedDialectId(), id);
            QSignalSpy deleted(&page, &SummarySettingsPage::dialectDeleted);
            // The deleted dialect is the selected one, so the selection has to fall back to
            // english_us, which the new holder below confirms from the store.
            page.deleteDialect(id, "Casa");
            awaitTask(page.settled());
            QCOMPARE(deleted.size(), 1);
            QVERIFY(deleted[0][0].toBool());
        }
        auto live = holder();
        QVERIFY(live->state().value()->customDialects.isEmpty());
        QCOMPARE(live->state().value()->selectedDialectId, QStringLiteral("english_us"));
    }

    // The reset is queued behind the other changes and must win over them, even though summaries
    // are off by then.
    void resetRestoresTheDefaults()
    {
        auto live = holder();
        SummarySettingsPage page(live.get());
        page.addDialect("Mine", "Rules", "", "", "");
        page.setStyle(1);
        page.saveCustomPrompt("Custom");
        page.setSwitch("showSummaries", false);
        page.resetToDefaults();
        awaitTask(page.settled());
        QCOMPARE(*live->state().value(), SummarySettingsEntity{});
        // After a reset the dialects stay stored as an empty list, while the prompt's key has no
        // value at all.
        QCOMPARE(*m_storage->getString(SummarySettingsNotifier::kCustomDialects), QStringLiteral("[]"));
        QVERIFY(!m_storage->getString(SummarySettingsNotifier::kCustomPrompt));
    }

    void builtInRowsInTheirOrder()
    {
        auto live = holder();
        SummarySettingsPage page(live.get());
        const SummaryDialectModel* rows = page.builtInDialects();
        // Checked first so that row 6 below is known to be the last one.
        QCOMPARE(rows->count(), 7);
        QCOMPARE(rows->index(0).data(SummaryDialectModel::DialectIdRole).toString(), QStringLiteral("moroccan_darija"));
        QCOMPARE(rows->index(6).data(SummaryDialectModel::DialectIdRole).toString(), QStringLiteral("arabic_saudi"));
        QCOMPARE(page.styles()->index(1).data(SummaryOptionModel::OptionDescriptionRole).toString(),
                 QStringLiteral("Professional, structured tone"));
        QCOMPARE(page.lengths()->index(2).data(SummaryOptionModel::OptionLabelRole).toString(), QStringLiteral("Long"));
    }

    void pageTextsInThreeLanguages()
    {
        for (const QString& key : SettingsPageTexts::keys()) {
            const QString en = SettingsPageTexts::text(key, "en");
            // The key is given as the message, so a failure in the loop names the text it
            // concerns.
            QVERIFY2(!en.isEmpty() && !SettingsPageTexts::text(key, "fr").isEmpty(), qPrintable(key));
            // Arabic always differs from English (French may not: "Volume").
            QVERIFY2(SettingsPageTexts::text(key, "ar") != en, qPrintable(key));
        }
        QCOMPARE(SettingsPageTexts::format("dialectDeleted", "fr", "Casa"), QStringLiteral("Casa supprimé"));
        QCOMPARE(SettingsPageTexts::format("summaryLoadFailed", "en", "disk full"),
                 QStringLiteral("Failed to load settings: disk full"));
    }
};

// A QCoreApplication is enough, as no window is created. The .moc include below is needed because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestSummarySettingsPage)
#include "test_summary_settings_page.moc"

// Summary dialects, settings and the prompts built from them.
#include "features/chat/domain/entities/summary_settings_entity.h"

#include "core/utils/json_reader.h"

#include <QTest>

using namespace zarn;

// Checks how summary settings turn into prompt text, using plain values with no files, network or
// shared members, so the tests can run in any order. A selected id is looked up among the built-in
// dialects and then the custom ones, and the template found is followed by a style line and a goal
// line. A non-blank custom prompt replaces that whole text. The other tests cover the JSON form of
// a dialect and the numbers and names tied to styles and lengths.
class TestSummaryDialects : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builtInsAreFixed()
    {
        const auto& dialects = SummaryDialectRegistry::builtInDialects();
        QStringList ids;
        for (const auto& d : dialects) {
            ids << d.id();
            QVERIFY(d.isBuiltIn());
            // Four line breaks and none at the end make five lines. The prompt builder adds its
            // own blank line before the style, so a trailing break here would leave one too many.
            QCOMPARE(d.promptTemplate().count(QLatin1Char('\n')), 4);
            QVERIFY(!d.promptTemplate().endsWith(QLatin1Char('\n')));
        }
        // The order is part of the check, and the two index lookups below depend on it: 2 is
        // Amazigh and 3 is French.
        QCOMPARE(ids, QStringList({"moroccan_darija", "arabic_official", "moroccan_amazigh", "french_fr", "english_us",
                                   "english_uk", "arabic_saudi"}));
        QCOMPARE(dialects[2].scriptHint(), std::optional<QString>(QStringLiteral("Prefer Tifinagh (ⵜⴰⵎⴰⵣⵉⵖⵜ) when possible")));
        QCOMPARE(dialects[3].promptTemplate().split('\n').last(),
                 QStringLiteral("- Évitez les anglicismes inutiles sauf s'ils sont présents dans le message"));
    }

    void resolvesIds()
    {
        const SummaryDialect custom(QStringLiteral("c-1"), QStringLiteral("Pirate"), QStringLiteral("Arr"));
        // Shares its id with a built-in dialect to show which of the two wins.
        const SummaryDialect shadow(QStringLiteral("french_fr"), QStringLiteral("Fake French"), QStringLiteral("x"));
        QCOMPARE(SummaryDialectRegistry::resolveById(QStringLiteral("english_uk"))->name(), QStringLiteral("English (UK)"));
        QCOMPARE(*SummaryDialectRegistry::resolveById(QStringLiteral("c-1"), {custom}), custom);
        // The registry reports an unknown id as nothing and picks no substitute. The fallback
        // belongs to the settings, as the end of this test shows.
        QCOMPARE(SummaryDialectRegistry::resolveById(QStringLiteral("nowhere"), {custom}), std::nullopt);
        // The built-in dialect wins over a custom one with the same id, so a custom entry cannot
        // replace it.
        QVERIFY(SummaryDialectRegistry::resolveById(QStringLiteral("french_fr"), {shadow})->isBuiltIn());

        SummarySettingsEntity settings;
        settings.selectedDialectId = QStringLiteral("nowhere");
        QCOMPARE(settings.selectedDialect().id(), QStringLiteral("english_us"));
    }

    void effectivePrompt_data()
    {
        // Optional, so that having no custom prompt and having a blank one stay separate cases.
        QTest::addColumn<std::optional<QString>>("custom");
        QTest::addColumn<QString>("dialectId");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("expected");
        const QString us = SummaryDialectRegistry::resolveById(QStringLiteral("english_us"))->promptTemplate();
        const QString goal = QStringLiteral("\nGoal: Be very productive, informative, and supportive.\n");
        QTest::newRow("defaults") << std::optional<QString>() << "english_us" << 0
                                  << us + "\n\nStyle: conversational and friendly" + goal;
        // Three spaces count as no custom prompt, so the template and the line for style 2 are
        // used.
        QTest::newRow("blank custom ignored") << std::optional<QString>("   ") << "english_us" << 2
                                              << us + "\n\nStyle: technical and precise" + goal;
        // Trimming serves just to detect a blank prompt. Otherwise the text is used as it stands,
        // outer spaces included, and no style or goal line follows.
        QTest::newRow("custom kept untrimmed") << std::optional<QString>("  Be brief.  ") << "english_us" << 1
                                               << "  Be brief.  ";
        // With an empty template the dialect's name stands in for it: "Pirate" gives "Summarize in
        // Pirate", followed by the usual style and goal lines.
        QTest::newRow("empty template") << std::optional<QString>() << "c-empty" << 3
                                        << "Summarize in Pirate\n\nStyle: casual and informal" + goal;
    }

    void effectivePrompt()
    {
        QFETCH(std::optional<QString>, custom);
        QFETCH(QString, dialectId);
        QFETCH(int, style);
        SummarySettingsEntity settings;
        // The custom dialect is present for each row, but just the one selecting c-empty uses it.
        // A fresh entity has no custom prompt, so passing nullopt leaves it without one.
        settings = settings.copyWith({.customSummaryPrompt = custom, .style = static_cast<SummaryStyle>(style),
                                      .selectedDialectId = dialectId,
                                      .customDialects = QList<SummaryDialect>{
                                          SummaryDialect(QStringLiteral("c-empty"), QStringLiteral("Pirate"), QString())}});
        QTEST(settings.getEffectivePrompt(), "expected");
    }

    void dialectInstruction()
    {
        // The full stop inside the bracket belongs to the dialect's own text and the one after it
        // to the sentence, hence ".).".
        QCOMPARE(SummaryPromptUtils::dialectInstruction(SummaryDialectRegistry::defaultDialect()),
                 QStringLiteral("Summarize in English (US) using Latin script (EN-US) (US business, tech, and "
                                "pop-culture references.). Keep the dialect consistent."));
        // Without the optional details, the "using" phrase and the bracket disappear entirely and
        // leave no empty remains.
        QCOMPARE(SummaryPromptUtils::dialectInstruction(SummaryDialect(QStringLiteral("x"), QStringLiteral("Pirate"), {})),
                 QStringLiteral("Summarize in Pirate. Keep the dialect consistent."));
    }

    void dialectJson()
    {
        // An empty template is accepted, and a missing isBuiltIn reads as false.
        const SummaryDialect read = SummaryDialect::fromJson(Json::parse(R"({"id":"a","name":"B","promptTemplate":""})"));
        QVERIFY(!read.isBuiltIn());
        QVERIFY(!read.description() && !read.scriptHint() && !read.culturalContext());
        // Absent optional texts are written as null and not left out. Comparing the serialized
        // text fixes the order of the members too.
        QCOMPARE(read.toJson().dump(),
                 std::string(R"({"id":"a","name":"B","promptTemplate":"","isBuiltIn":false,"description":null,"scriptHint":null,"culturalContext":null})"));
        const SummaryDialect french = *SummaryDialectRegistry::resolveById(QStringLiteral("french_fr"));
        QCOMPARE(SummaryDialect::fromJson(french.toJson()), french);
        const SummaryDialect copy = french.copyWith({.name = QStringLiteral("Mine")});
        // A copy of a built-in dialect loses that status even though it keeps the id french_fr.
        QVERIFY(!copy.isBuiltIn());
        QCOMPARE(copy.id(), QStringLiteral("french_fr"));
        QCOMPARE(copy.scriptHint(), french.scriptHint());

        // In order: no id, a number as the name, no template, a string as the flag, a number as
        // the script hint, and a list in place of an object. The template may be empty but not
        // absent.
        for (const char* bad : {R"({"name":"B","promptTemplate":""})", R"({"id":"a","name":1,"promptTemplate":""})",
                                R"({"id":"a","name":"B"})", R"({"id":"a","name":"B","promptTemplate":"","isBuiltIn":"no"})",
                                R"({"id":"a","name":"B","promptTemplate":"","scriptHint":2})", "[]"})
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, SummaryDialect::fromJson(Json::parse(bad)));
    }

    void stylesAndLengths()
    {
        QCOMPARE(SummaryStyleInfo::temperature(SummaryStyle::casual), 0.8);
        QCOMPARE(SummaryStyleInfo::temperature(SummaryStyle::technical), 0.2);
        QCOMPARE(SummaryLengthInfo::maxOutputTokens(SummaryLength::shortLength), 1500);
        QCOMPARE(SummaryLengthInfo::maxOutputTokens(SummaryLength::longLength), 2500);
        // The text form drops the suffix of the enumerator, as short alone is a reserved word in
        // C++.
        QCOMPARE(SummaryLengthInfo::text(SummaryLength::shortLength), QStringLiteral("SummaryLength.short"));
        QCOMPARE(SummaryStyleInfo::label(SummaryStyle::formal), QStringLiteral("Formal"));
        QVERIFY(SummarySettingsEntity().toString().startsWith(
            QStringLiteral("SummarySettingsEntity(showSummaries: true, autoGenerateEnabled: true")));
        QCOMPARE(SummarySettingsEntity(), SummarySettingsEntity());
        // Manual generation is off by default, so switching it on has to make the two entities
        // unequal.
        QVERIFY(!(SummarySettingsEntity() == SummarySettingsEntity().copyWith({.allowManualGeneration = true})));
    }
};

QTEST_GUILESS_MAIN(TestSummaryDialects)
#include "test_summary_dialects.moc"

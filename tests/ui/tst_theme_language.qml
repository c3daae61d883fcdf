import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Zarn

Item {
    id: root
    width: 400
    height: 200

    Component {
        id: screen
        Item {
            width: 300
            height: 50
            LayoutMirroring.enabled: AppLocalizations.rightToLeft
            LayoutMirroring.childrenInherit: true
            property alias cancelText: cancel.text
            Row {
                anchors.fill: parent
                Text { id: cancel; objectName: "cancel"; width: 100; text: AppLocalizations.current.cancel }
                Text { objectName: "ok"; width: 100; text: AppLocalizations.current.ok }
            }
        }
    }

    TestCase {
        name: "ThemeAndLanguage"
        when: windowShown

        function cleanup() {
            LanguageProvider.changeLanguage("en");
            ThemeModeProvider.setMode(ThemeModeProvider.System);
            tryCompare(AppLocalizations, "localeName", "en");
        }

        function test_toggleFromSystemGivesLightThenDark() {
            compare(ThemeModeProvider.state, ThemeModeProvider.System);
            compare(AppTheme.dark, false);
            ThemeModeProvider.toggleTheme();
            compare(ThemeModeProvider.state, ThemeModeProvider.Light);
            compare(AppTheme.dark, false);
            ThemeModeProvider.toggleTheme();
            compare(ThemeModeProvider.state, ThemeModeProvider.Dark);
            compare(AppTheme.dark, true);
            tryCompare(AppTheme.colors, "surface", AppTheme.theme.colorScheme.surface, 2000);
        }

        function test_switchingLanguageChangesVisibleTexts() {
            const view = createTemporaryObject(screen, root);
            compare(view.cancelText, "Cancel");
            LanguageProvider.changeLanguage("fr");
            tryCompare(view, "cancelText", "Annuler");
            compare(LanguageProvider.state, "fr");
            compare(findChild(view, "ok").text, "OK");
            compare(Qt.application.layoutDirection, Qt.LeftToRight);
        }

        function test_arabicMirrorsTheLayout() {
            const view = createTemporaryObject(screen, root);
            const cancel = findChild(view, "cancel");
            compare(cancel.x, 0);
            LanguageProvider.changeLanguage("ar");
            tryCompare(view, "cancelText", "إلغاء");
            verify(AppLocalizations.rightToLeft);
            // The first item of the row now stands on the right.
            tryCompare(cancel, "x", 200);
            compare(Qt.application.layoutDirection, Qt.RightToLeft);
        }

        function test_unsupportedLanguageFallsBackToEnglish() {
            LanguageProvider.changeLanguage("fr");
            tryCompare(AppLocalizations, "localeName", "fr");
            const view = createTemporaryObject(screen, root);
            LanguageProvider.changeLanguage("de");
            tryCompare(LanguageProvider, "state", "de");
            tryCompare(AppLocalizations, "localeName", "en");
            compare(view.cancelText, "Cancel");
        }

        function test_rootViewBindsThemeAndLanguage() {
            const component = Qt.createComponent("qrc:/Zarn/qml/ZarnApp.qml");
            compare(component.status, Component.Ready, component.errorString());
            const app = createTemporaryObject(component, root);
            compare(app.title, "ZARN");
            compare(app.supportedLocales, ["en", "ar", "fr"]);
            compare(app.color, AppTheme.colors.surface);
            LanguageProvider.changeLanguage("ar");
            tryCompare(app.locale, "name", "ar_EG");
            verify(app.LayoutMirroring.enabled);
            LanguageProvider.changeLanguage("fr");
            tryCompare(app.locale, "name", "fr_FR");
            verify(!app.LayoutMirroring.enabled);
            ThemeModeProvider.setMode(ThemeModeProvider.Dark);
            compare(app.Material.theme, Material.Dark);
            tryCompare(app, "color", AppTheme.theme.colorScheme.surface, 2000);
            app.close();
        }

        function test_qtControlTextsFollowTheLanguage() {
            LanguageProvider.changeLanguage("fr");
            tryCompare(AppLocalizations, "localeName", "fr");
            // Qt's own texts (standard dialog buttons) come from Qt's French catalogue.
            compare(qsTranslate("QPlatformTheme", "Cancel"), "Annuler");
        }
    }
}

pragma Singleton
import QtQuick
import Zarn.Ui
import Zarn.Chat

// The style sheet of rendered Markdown, built from the theme in force on every call: the same sizes
// in light and dark, only the colours differ. Bindings that call getTheme() follow theme changes.
QtObject {
    function getTheme() { return AppTheme.dark ? darkTheme() : lightTheme() }
    function darkTheme() { return build() }
    function lightTheme() { return build() }

    function build() {
        const c = AppTheme.colors;
        const t = AppTheme.text;
        const headingStyles = [t.headlineMedium, t.headlineSmall, t.titleLarge, t.titleMedium, t.titleSmall, t.titleSmall];
        const link = c.primary.toString();
        const codeGround = Qt.tint(c.surface, AppTheme.alpha(c.onSurface, AppTheme.dark ? 0.14 : 0.08));
        const css = "a { color: " + link + "; text-decoration: none; } "
                  + "code { font-family: monospace; font-size: 90%; color: " + c.onSurface.toString()
                  + "; background-color: " + codeGround.toString() + "; } "
                  + "s { text-decoration: line-through; }";
        return {
            textColor: c.onSurface,
            mutedColor: c.onSurfaceVariant,
            paragraph: { pixelSize: t.bodyLarge.pixelSize, lineHeight: 1.5 },
            headings: headingStyles.map(function(s, i) {
                return { pixelSize: s.pixelSize, weight: i < 2 ? Font.Bold : Font.DemiBold };
            }),
            linkColor: c.primary,
            quoteBarColor: c.primary,
            tableBorderColor: c.outlineVariant,
            tableHeadColor: AppTheme.alpha(c.onSurface, 0.05),
            ruleColor: c.outlineVariant,
            blockSpacing: 12,
            listIndent: 22,
            css: css,
            // Rich text with the sheet's link, inline-code and strikethrough styles.
            styled: function(html) { return "<html><head><style>" + css + "</style></head><body>" + html + "</body></html>"; }
        };
    }
}

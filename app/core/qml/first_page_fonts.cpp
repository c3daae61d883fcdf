/*
 * Gathers the fonts used in a Qt Quick item tree, stores them as JSON, and later prepares them
 * ahead of use. collect() yields entries that write() saves; read() brings them back, and a
 * FontWarmUp built from them handles one entry per event loop turn. Fonts travel as their QFont
 * string form, which serves as the key for merging duplicates and as the input from which the font
 * is rebuilt. A warm-up runs through its list once: after the end or a stop(), start() does
 * nothing.
 */
#include "first_page_fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QSaveFile>
#include <QSet>
#include <QTextLayout>
#include <QTimer>

namespace zarn {

namespace {

constexpr qsizetype kMaxSampleLength = 16;

bool isTextItem(const QQuickItem* item) { return item->inherits("QQuickText"); }

// Editable items hold what the user types (keys among it): only their font is kept.
bool isEditableText(const QQuickItem* item) { return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"); }

// The first character of each script in text that sample does not hold yet (spaces and combining
// marks aside), up to the sample's limit.
void addScripts(QString& sample, QSet<int>& scripts, const QString& text)
{
    // Goes by code points, so a character outside the basic plane is classed as a whole.
    // Punctuation and digits share the Common script: "Hi, мир 5" gives "H,м".
    for (const char32_t codePoint : text.toUcs4()) {
        if (sample.size() >= kMaxSampleLength)
            return;
        if (QChar::isSpace(codePoint))
            continue;
        const QChar::Script script = QChar::script(codePoint);
        if (script == QChar::Script_Inherited || scripts.contains(script))
            continue;
        scripts.insert(script);
        sample += QString::fromUcs4(&codePoint, 1);
    }
}

// entries and scriptsOfEntry grow together and share their indexes; indexOfFont maps a font's key
// to that index.
struct Collector {
    QList<FirstPageFonts::Entry> entries;
    QHash<QString, qsizetype> indexOfFont;
    QList<QSet<int>> scriptsOfEntry;

    void visit(const QQuickItem* item)
    {
        const bool display = isTextItem(item);
        if (display || isEditableText(item))
            add(item->property("font").value<QFont>(), display ? item->property("text").toString() : QString());
        for (const QQuickItem* child : item->childItems())
            visit(child);
        // A closed popup's content sits outside the item tree; it is built with the page all the same.
        for (const QObject* child : item->children()) {
            if (child->inherits("QQuickPopup")) {
                if (const auto* content = child->property("contentItem").value<QQuickItem*>(); content && !content->isVisible())
                    visit(content);
            }
        }
    }

    void add(const QFont& font, const QString& text)
    {
        const QString key = font.toString();
        auto found = indexOfFont.constFind(key);
        if (found == indexOfFont.constEnd()) {
            // At the limit new fonts are ignored, but those already listed go on gathering
            // scripts.
            if (entries.size() >= FirstPageFonts::kMaxEntries)
                return;
            // The size before the append is the index of the new entry, so both appends below must
            // follow: with 3 entries stored, the new one gets index 3.
            found = indexOfFont.insert(key, entries.size());
            entries.append({key, QString()});
            scriptsOfEntry.append(QSet<int>());
        }
        addScripts(entries[*found].sample, scriptsOfEntry[*found], text);
    }
};

}  // namespace

QList<FirstPageFonts::Entry> FirstPageFonts::collect(QQuickItem* root)
{
    Collector collector;
    if (root)
        collector.visit(root);
    return collector.entries;
}

QList<FirstPageFonts::Entry> FirstPageFonts::read(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // Each step gives an empty value for input of the wrong shape, so a damaged file ends as an
    // empty list.
    const QJsonArray fonts = QJsonDocument::fromJson(in.readAll()).object().value(QLatin1String("fonts")).toArray();
    QList<Entry> entries;
    for (const QJsonValue& value : fonts) {
        if (entries.size() >= kMaxEntries)
            break;
        const QJsonValue font = value.toObject().value(QLatin1String("font"));
        const QJsonValue sample = value.toObject().value(QLatin1String("sample"));
        // A missing sample is accepted and reads as empty. A bad entry is dropped alone and does
        // not count towards the limit.
        if (!font.isString() || font.toString().isEmpty() || !(sample.isString() || sample.isUndefined()))
            continue;
        entries.append({font.toString(), sample.toString().left(kMaxSampleLength)});
    }
    return entries;
}

bool FirstPageFonts::write(const QString& file, const QList<Entry>& entries)
{
    QJsonArray fonts;
    for (const Entry& entry : entries)
        fonts.append(QJsonObject{{QStringLiteral("font"), entry.font}, {QStringLiteral("sample"), entry.sample}});
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // keeps the previous list. commit() also fails after a write error, which is why the result of
    // write() is not checked here.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QJsonDocument(QJsonObject{{QStringLiteral("fonts"), fonts}}).toJson(QJsonDocument::Compact));
    return out.commit();
}

// An empty prepare falls back to prepareFont().
FontWarmUp::FontWarmUp(QList<FirstPageFonts::Entry> entries, QObject* parent, Prepare prepare)
    : QObject(parent), m_entries(std::move(entries)), m_prepare(prepare ? std::move(prepare) : Prepare(&FontWarmUp::prepareFont))
{
}

void FontWarmUp::start()
{
    if (m_running || m_next >= m_entries.size())
        return;
    m_running = true;
    // Bound to this object, so a turn still queued when it is destroyed never runs.
    QTimer::singleShot(0, this, &FontWarmUp::next);
}

void FontWarmUp::stop()
{
    // A turn already queued still arrives; the cleared flag makes next() return without preparing
    // anything.
    m_running = false;
    m_next = m_entries.size();
}

void FontWarmUp::next()
{
    if (!m_running)
        return;
    // m_next advances before the call is made, so if m_prepare calls stop(), the check below finds
    // the end and queues no further turn.
    m_prepare(m_entries.at(m_next++));
    if (m_next >= m_entries.size()) {
        m_running = false;
        return;
    }
    QTimer::singleShot(0, this, &FontWarmUp::next);
}

void FontWarmUp::prepareFont(const FirstPageFonts::Entry& entry)
{
    QFont font;
    // A string that QFont cannot parse skips this entry only; the warm-up goes on with the next
    // one.
    if (entry.font.isEmpty() || !font.fromString(entry.font))
        return;
    // The engine of the script-neutral text (line heights), then those the sample's scripts need.
    (void)QFontMetricsF(font).height();
    if (entry.sample.isEmpty())
        return;
    // The layout is discarded on return; what remains is the font data Qt keeps for the calling
    // thread, so this has to run on the thread that will use the fonts.
    QTextLayout layout(entry.sample, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

}  // namespace zarn

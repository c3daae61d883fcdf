#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QQuickItem;

namespace zarn {

// The fonts that the first page of the last start drew, kept in a small file of the data folder. A
// start prepares them on the interface thread while it waits (for the keyring, for the QML loader
// thread), so that building the page finds them ready: Qt keeps font engines per thread, and making
// one asks fontconfig for its rendering settings, about half a millisecond each.
class FirstPageFonts {
public:
    struct Entry {
        // QFont::toString().
        QString font;
        // A few characters to lay out: the first of each script the text shows. Never the text.
        QString sample;
        bool operator==(const Entry&) const = default;
    };

    // More would only lengthen the preparation of a page that shows that many.
    static constexpr qsizetype kMaxEntries = 48;

    // The fonts of the text items under root (Text, TextInput, TextEdit, visible or not: a hidden item
    // lays its text out too), each once, in the order of the items.
    static QList<Entry> collect(QQuickItem* root);

    // The list in file; none when the file is missing or is not such a list.
    static QList<Entry> read(const QString& file);
    // Replaces the file with the list; false when it cannot be written.
    static bool write(const QString& file, const QList<Entry>& entries);
};

// Prepares fonts one per turn of the event loop, so that anything else the loop has to do waits for
// one font at most.
class FontWarmUp : public QObject {
    Q_OBJECT
public:
    using Prepare = std::function<void(const FirstPageFonts::Entry&)>;

    explicit FontWarmUp(QList<FirstPageFonts::Entry> entries, QObject* parent = nullptr, Prepare prepare = {});

    void start();
    // The entries not prepared yet are dropped: the page is being built.
    void stop();
    bool isRunning() const { return m_running; }

    // Makes the font's engines for this thread and shapes the sample with them.
    static void prepareFont(const FirstPageFonts::Entry& entry);

private:
    void next();

    QList<FirstPageFonts::Entry> m_entries;
    Prepare m_prepare;
    qsizetype m_next = 0;
    bool m_running = false;
};

}  // namespace zarn

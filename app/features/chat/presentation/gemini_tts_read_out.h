#pragma once

#include "features/chat/presentation/models/read_out_holder.h"

namespace zarn {

class GeminiTtsNotifier;

// The read-out holder as the bubbles and switches see it (`geminiTtsProvider` in QML), backed by
// the speech engine's GeminiTtsNotifier: operations go to the notifier and every state it
// publishes is mirrored here. Adds the playback `progress` and `toggleTalkMode`.
class GeminiTtsReadOut : public zarn::ReadOutHolder {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
public:
    // The notifier is not owned and must outlive this view of it (the process-wide one does).
    explicit GeminiTtsReadOut(GeminiTtsNotifier& notifier, QObject* parent = nullptr);

    double progress() const { return m_progress; }

    void speak(const QString& text, const QString& messageId) override;
    void smartRead(const QString& text, const QString& messageId) override;
    void stop() override;
    void toggleTalkMode() override;

Q_SIGNALS:
    void progressChanged();

private:
    void sync();

    GeminiTtsNotifier& m_notifier;
    double m_progress = 0.0;
};

}  // namespace zarn

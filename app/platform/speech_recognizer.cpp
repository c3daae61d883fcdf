/*
 * Throws from every call; the unreachable co_return makes each function a coroutine, so the
 * exception is held in the task and surfaces at co_await.
 */
#include "platform/speech_recognizer.h"

namespace zarn {

QCoro::Task<bool> UnavailableSpeechRecognizer::initialize(ErrorListener, StatusListener)
{
    throw MissingSpeechRecognizer();
    co_return false;
}

QCoro::Task<> UnavailableSpeechRecognizer::listen(QString, ResultListener)
{
    throw MissingSpeechRecognizer();
    co_return;
}

QCoro::Task<> UnavailableSpeechRecognizer::stop()
{
    throw MissingSpeechRecognizer();
    co_return;
}

}  // namespace zarn

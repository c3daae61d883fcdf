#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <vector>

namespace zarn {

// One step of start-up. The order of the table is the order in which services come to life.
struct StartupStep {
    QString name;
    std::function<QCoro::Task<>()> run;
};

// The fixed start-up order; later services join at their place here.
std::vector<StartupStep> startupSteps();

// Runs every step once, strictly one after the other, with a turn of the event loop after each. An
// unguarded step's failure ends start-up with that error. `afterStep`, if given, hears each step's
// name once it is done: work that needs only the services so far can start beside the remaining steps.
QCoro::Task<> initializeServices(std::function<void(const QString& step)> afterStep = {});

}  // namespace zarn

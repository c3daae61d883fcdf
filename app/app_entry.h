#pragma once

// The application library's entries, as the host program loads them by name.
//
// zarn_entry(argc, argv): runs the whole application in the caller's QGuiApplication and returns its
// exit code.
//
// zarn_start(argc, argv, host): starts the application in the host's event loop and returns it (null
// when it cannot start at all). The root view is created hidden and handed to the host, which shows
// it inside its own window; a start-up failure is shown by the application, which then ends the
// event loop itself, and reported to the host. zarn_stop ends what zarn_start started: remote
// sessions get their end (bounded), the root view and its engine go.

class QQuickWindow;

extern "C" {

struct ZarnHost {
    void* context;
    // The root view exists (hidden); the host places and shows it.
    void (*rootCreated)(void* context, QQuickWindow* root);
    // The application could not start; it has said why.
    void (*startFailed)(void* context);
};

struct ZarnApplication;

using ZarnEntry = int (*)(int argc, char** argv);
using ZarnStart = ZarnApplication* (*)(int argc, char** argv, const ZarnHost* host);
using ZarnStop = void (*)(ZarnApplication* application);
}

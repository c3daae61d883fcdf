pragma Singleton
import QtQuick

// A floating message that outlives a navigation: the root shell shows it over whatever page comes.
// AppSnackBar.show(text, durationMs).
QtObject {
    signal showRequested(string text, int durationMs)

    function show(text: string, durationMs: int): void {
        showRequested(text, durationMs);
    }
}

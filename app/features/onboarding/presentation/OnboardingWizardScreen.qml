import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zarn.Ui
import Zarn.Onboarding

// "/onboarding": the header with the progress, and the step the onboarding state names, switched
// with a 300 ms fade and slide (also going back).
RoutePage {
    id: screen

    readonly property int currentStep: OnboardingProvider.currentStep
    // Not before the page has its size: the header would lay its texts out twice, at both sizes.
    readonly property bool compactHeader: width > 0 && width < 600

    // The steps are built from their files: only the step shown is loaded before the page's first
    // frame; the others load on the QML loader thread soon after, so that the next step is ready when
    // asked. The first step is a type this file uses: its files load on the loader thread with this
    // one's, before the page is built, instead of on the interface thread while it is.
    readonly property list<url> stepFiles: [Qt.resolvedUrl("StepLanguage.qml"), Qt.resolvedUrl("StepTheme.qml"),
        Qt.resolvedUrl("Step1ZarnKey.qml"), Qt.resolvedUrl("Step2GeminiKey.qml")]
    property var _stepComponents: [languageStep]

    Component {
        id: languageStep
        StepLanguage {}
    }

    function stepComponent(index: int): Component {
        const loaded = _stepComponents[index];
        if (loaded && loaded.status === Component.Ready)
            return loaded;
        // Still loading (or not asked yet): a synchronous request waits for the load under way.
        const component = Qt.createComponent(stepFiles[index]);
        _stepComponents[index] = component;
        return component;
    }

    onCurrentStepChanged: steps.replace(steps.currentItem, stepComponent(currentStep))
    // The other steps load once the first has had time to show: loading them beside its first frame
    // would slow that frame down.
    Timer {
        interval: 300
        running: true
        onTriggered: {
            for (let i = 0; i < screen.stepFiles.length; ++i) {
                if (!screen._stepComponents[i])
                    screen._stepComponents[i] = Qt.createComponent(screen.stepFiles[i], Component.Asynchronous);
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        OnboardingHeader {
            Layout.fillWidth: true
            currentStep: screen.currentStep
            compact: screen.compactHeader
        }
        StackView {
            id: steps
            objectName: "stepArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            initialItem: screen.stepComponent(screen.currentStep)

            replaceEnter: Transition {
                ParallelAnimation {
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.OutCubic }
                    NumberAnimation { property: "x"; from: steps.width / 10; to: 0; duration: 300; easing.type: Easing.OutCubic }
                }
            }
            replaceExit: Transition {
                ParallelAnimation {
                    NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300; easing.type: Easing.InCubic }
                    NumberAnimation { property: "x"; from: 0; to: steps.width / 10; duration: 300; easing.type: Easing.InCubic }
                }
            }
        }
    }
}

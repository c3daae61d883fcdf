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
    readonly property bool compactHeader: width < 600

    function stepComponent(index: int): Component {
        return index === 0 ? languageStep : index === 1 ? themeStep : index === 2 ? zarnStep : aiStep
    }

    onCurrentStepChanged: steps.replace(steps.currentItem, stepComponent(currentStep))

    Component { id: languageStep; StepLanguage {} }
    Component { id: themeStep; StepTheme {} }
    Component { id: zarnStep; Step1ZarnKey {} }
    Component { id: aiStep; Step2GeminiKey {} }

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

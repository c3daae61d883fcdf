#include "ui_qml_types.h"

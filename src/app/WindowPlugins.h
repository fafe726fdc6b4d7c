#pragma once

#include <QtQml/QQmlExtensionPlugin>

// The QML modules the main window loads, all linked statically. Included once by each program that
// opens the window (the app, and the tests that drive it whole).
Q_IMPORT_QML_PLUGIN(Quillet_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_AuthoringPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_MediaPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_QuizPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SpeechPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_StudyPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_UiPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_WebImportPlugin)

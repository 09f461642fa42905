#pragma once

#include <QString>

class QWidget;

// Asks for the name to save a file as: the save dialog with `proposed` selected and `suffix`
// added to a name typed without one. Empty when the user cancelled.
QString askSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                        const QString& filter, const QString& suffix);

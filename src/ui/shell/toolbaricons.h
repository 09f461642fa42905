#pragma once

#include <QIcon>

// The tool bar's pictures that the widget style does not provide, drawn here so that they
// look the same on every desktop.
enum class ToolGlyph { Cut, Copy, Paste, Print, Settings, Dashboard, WriteToController };

QIcon toolBarIcon(ToolGlyph glyph);

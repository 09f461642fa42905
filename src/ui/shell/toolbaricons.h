#pragma once

#include <QIcon>

// The tool bar's pictures, drawn here so that they look the same on every desktop and follow
// its palette: strokes on the bar's background take the palette's button text colour.
enum class ToolGlyph {
    Cut,
    Copy,
    Paste,
    Print,
    Settings,
    Dashboard,
    WriteToController,
    FileNew,
    FileOpen,
    FileSave,
    StartLog,
    StopLog,
    DataView,
    Faults,
    About,
    ContextHelp,
};

// The glyph as an icon drawn on demand at any size and device pixel ratio, in the application
// palette of the moment (disabled: the disabled text colour, faded).
QIcon toolBarIcon(ToolGlyph glyph);

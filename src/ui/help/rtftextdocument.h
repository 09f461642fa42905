#pragma once

#include "rtf/rtfdocument.h"

#include <QByteArray>
#include <QString>

class QObject;
class QTextDocument;

// Lays out what the RTF reader read as a QTextDocument: paragraphs with their fonts, sizes,
// styles, colours, alignment, indents and spacing; list items as QTextLists; tables with
// their column widths; pictures as image resources of their shown size. PNG, JPEG and DIB
// pictures are decoded; metafiles and pictures that do not decode show as a grey placeholder
// of the same size.
QTextDocument* BuildTextDocument(const rtf::Document& doc, QObject* parent = nullptr);

// Reads `rtfBytes` and lays them out; `complete` (when given) tells whether the whole file
// was readable.
QTextDocument* ReadRtfTextDocument(const QByteArray& rtfBytes, QObject* parent = nullptr,
                                   bool* complete = nullptr);

// The resource name of picture `index` in a document built here.
QString RtfPictureName(int index);

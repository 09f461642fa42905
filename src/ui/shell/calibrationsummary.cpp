/*
 * Shows the document's title, transmission type, description and definition file as four stacked
 * labels on a white page. The constructor builds the empty labels and then calls refresh(), which
 * fills them. Nothing here listens to the document, so refresh() has to be called again after it
 * changes.
 */
#include "shell/calibrationsummary.h"

#include "document/gdxdoc.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr const char* NoTransmission = "None";

QLabel* label(QWidget* parent, double scale, bool bold) {
    auto* l = new QLabel(parent);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    f.setBold(bold);
    l->setFont(f);
    l->setWordWrap(true);
    // Document texts reach these labels, and with automatic format detection a text containing
    // tags could be rendered as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

CalibrationSummary::CalibrationSummary(CGDXDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    // Without this a plain child widget does not paint its Window colour, and the white set below
    // would not appear.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    title_ = label(this, 1.6, true);
    transmission_ = label(this, 1.2, false);
    description_ = label(this, 1.0, false);
    definition_ = label(this, 0.9, false);
    definition_->setForegroundRole(QPalette::PlaceholderText);
    for (QLabel* l : {title_, transmission_, description_, definition_})
        layout->addWidget(l);
    layout->addStretch(1);
    refresh();
}

QString CalibrationSummary::transmissionText() const {
    const ApplicationIdentity& id = doc_.identity();
    // An empty type and the word "None" both count as not chosen.
    if (id.transmissionType.empty() || id.transmissionType == NoTransmission)
        return tr("No transmission type chosen");
    return QString::fromLatin1(id.transmissionType.c_str());
}

void CalibrationSummary::refresh() {
    const ApplicationIdentity& id = doc_.identity();
    title_->setText(QString::fromStdString(doc_.GetTitle()));
    transmission_->setText(transmissionText());
    description_->setText(QString::fromLatin1(id.description.c_str()));
    // The two-argument arg() replaces both places in one pass, so a "%2" inside the file name
    // stays as it is.
    definition_->setText(
        QStringLiteral("%1 (%2)").arg(QString::fromLatin1(id.definitionFileName.c_str()),
                                      QString::fromStdString(doc_.productDirectory())));
}

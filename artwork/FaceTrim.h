// The parts of the meter face around the scale, the same on both faces: the
// case around the face, the hub, the type-plate print with its screws, and
// the name bar under the face. Also the type helpers the pictures share.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QString>

namespace artwork {

// A font chosen by family name, at a pixel size, rendered the same on every
// machine that has the family: grey-scale smoothing, no hinting.
QFont PrintFont(const QString& family, int pixelSize, bool bold);
// Draws text with the painter's font so that its inked top lies on row top
// and its inked left end, middle or right end (align) on column x.
void DrawInkedText(QPainter& p, const QString& text, const QColor& colour, double x, double top,
                   Qt::AlignmentFlag align = Qt::AlignHCenter);

void PaintCase(QPainter& p, const QPainterPath& face);
void PaintHub(QPainter& p);
void PaintTypePlates(QPainter& p, const QColor& ink);
void PaintNameBar(QPainter& p);
void PaintScrewHead(QPainter& p, QPointF centre, double radius, double slotDegrees);

}  // namespace artwork

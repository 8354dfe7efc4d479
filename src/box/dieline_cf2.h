#pragma once

#include "box/dieline.h"

#include <QByteArray>
#include <QString>

// The dieline in the CF2 format of cutting tables and die makers: millimetres (UM), the bounding
// box of the blank (LL, UR), scale 1, each line as "L,pointage,type,0,x1,y1,x2,y2,0,0" with type
// 1 for cuts and 2 for creases. `name` (the design's name) is written in ASCII; other characters
// become "_".
QByteArray dielineCf2(const Dieline& dieline, const QString& name);

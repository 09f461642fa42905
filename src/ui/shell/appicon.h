#pragma once

#include <QIcon>
#include <QImage>

// The program's icon: shift curves over a grid on a blue tile. The same picture is installed
// for the desktop (desktop/torquill.svg and PNG renderings of this code).
QImage renderApplicationIcon(int size);
QIcon applicationIcon();
